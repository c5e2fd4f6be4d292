// updateNodeQZwDbFields on 1,000 new nodes of 10 interfaces each, every
// interface correlated by its physical address with one of 1,000 ethernet
// vertex objects that the XX Map rows made first; then a status change of
// every interface, mirrored node by node. Each phase's rate (nodes per
// second) is set beside raw SQLite writing the same field values into a
// table of objects, fields and values, one transaction per node, in the same
// run and in turns. Each round runs in a child process with a database of
// its own.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own database.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "GTMNotify.h"
#include "TableRow.h"
#include "topm_mirror.h"

#include <arpa/inet.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int kNodes = 1000, kIfs = 10, kRounds = 3;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string hexOf(int k, int j) {
    char b[16];
    snprintf(b, sizeof b, "0000%04X%02X%02X", k, j, 0);
    return b;
}

bool run(const char* cmd) { return system(cmd) == 0; }

bool failAt(int line) {
    fprintf(stderr, "bench_ipmap_mirror: the engine's round failed at line %d\n", line);
    return false;
}

// One round of the engine's mirroring: {new nodes per second, status
// changes per second}, or negative on failure.
bool engineRound(int round, double out[2]) {
    // The mirror opens the default database: a fresh one each round.
    (void)round;
    std::string dir = "/usr/QZ/databases/default";
    if (!run("rm -rf /usr/QZ/databases/default") || QZwDbMakeDbDir("default") != 0) return failAt(__LINE__);
    std::string load = "/usr/QZ/bin/qzw_fields -c -D " + dir + " " QZ_SOURCE_DIR "/platform/qzw_fields/base.fields " +
                       QZ_SOURCE_DIR "/topology/ipmap/conf/xxmap.fields >/dev/null";
    if (!run(load.c_str()) || QZwDbInit() != 0) return failAt(__LINE__);
    std::string seed = "cp " QZ_SOURCE_DIR "/topology/graphapi/conf/oid_to_protocol /usr/QZ/conf/oid_to_protocol";
    if (!run("mkdir -p /usr/QZ/conf") || !run(seed.c_str())) return failAt(__LINE__);
    topoHandle_struct th{};
    th.dbname = const_cast<char*>("bench");
    // The engine's trace stays off, as the topology daemon runs it.
    if (initTopoQZwDbFields(&th) != 0) return failAt(__LINE__);

    // The rows' vertex objects, one per node: its first interface's address.
    // Made in one batch, as are the engine's objects below: the set-up is
    // not what is measured.
    if (QZwDbBeginBatch() != 0) return failAt(__LINE__);
    for (int k = 0; k < kNodes; ++k) {
        std::string name = hexOf(k, 0);
        OctetString n(name.data(), static_cast<unsigned>(name.size()));
        rowType r{};
        r.vertexEntry.vertexProtocol = 6;
        r.vertexEntry.vertexName = &n;
        Entry e;
        e.setTableId(vertexTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(_VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3);
        e.setRow(r);
        GTMNotifyToRow(&e);
        if (e.getApplVarId() == 0 || e.getApplVarId() == static_cast<uint32_t>(-1)) return failAt(__LINE__);
    }
    std::vector<NodeInfo> nodes;
    for (int k = 0; k < kNodes; ++k) {
        std::string host = "host" + std::to_string(k);
        NodeInfo n = newNode(host.c_str(), 2, 0, 1);
        n->node_obj.obj_id = allocNodeObjectId(&th, n);
        IfInfo* at = &n->node_ifs;
        for (int j = 0; j < kIfs; ++j) {
            std::vector<Octet> lla = {0, 0, static_cast<Octet>(k >> 8), static_cast<Octet>(k), static_cast<Octet>(j), 0};
            uint32_t addr = htonl((10u << 24) | (static_cast<uint32_t>(k) << 8) | static_cast<uint32_t>(j + 1));
            IfInfo i = newInterface("le", 6, 2, addr, htonl(0xFFFFFF00u), 6, lla.data(), 0);
            i->if_node = n;
            i->if_nodeid = n->node_obj.obj_id;
            i->if_obj.obj_id = allocIfObjectId(&th, i, 0);
            *at = i;
            at = &i->if_next;
            ++n->node_ifcnt;
        }
        if (n->node_obj.obj_id == 0) return failAt(__LINE__);
        nodes.push_back(n);
    }
    if (QZwDbEndBatch(1) != 0) return failAt(__LINE__);
    Clock::time_point t0 = Clock::now();
    for (NodeInfo n : nodes)
        if (updateNodeQZwDbFields(&th, n) != 0) return failAt(__LINE__);
    out[0] = kNodes / seconds(t0);
    for (NodeInfo n : nodes) {
        n->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
        for (IfInfo i = n->node_ifs; i; i = i->if_next) {
            i->if_obj.obj_status = 4;
            i->if_obj.obj_mflags = TOPO_CHG_STATUS;
        }
    }
    t0 = Clock::now();
    for (NodeInfo n : nodes)
        if (updateNodeQZwDbFields(&th, n) != 0) return failAt(__LINE__);
    out[1] = kNodes / seconds(t0);
    for (NodeInfo n : nodes) freeNode(n);
    return true;
}

// The same values with raw SQLite: a node's own fields and each interface's,
// one transaction per node; then each interface's status and the node's
// list, one transaction per node.
bool anchorRound(int round, double out[2]) {
    std::string path = "/usr/QZ/databases/anchor" + std::to_string(round) + ".db";
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "CREATE TABLE v(obj INTEGER, field INTEGER, value TEXT, PRIMARY KEY(obj, field))", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO v VALUES(?, ?, ?)", -1, &put, nullptr);
    auto value = [&](int obj, int field, const std::string& text) {
        sqlite3_bind_int(put, 1, obj);
        sqlite3_bind_int(put, 2, field);
        sqlite3_bind_text(put, 3, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(put);
        sqlite3_reset(put);
    };
    const int nodeFields = 12, ifFields = 14;
    Clock::time_point t0 = Clock::now();
    for (int k = 0; k < kNodes; ++k) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int node = k * (kIfs + 1) + 1;
        for (int f = 0; f < nodeFields; ++f) value(node, f, "host" + std::to_string(k));
        for (int j = 0; j < kIfs; ++j)
            for (int f = 0; f < ifFields; ++f) value(node + 1 + j, f, hexOf(k, j));
        value(node, 99, std::string(kIfs * 100, 'x'));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    out[0] = kNodes / seconds(t0);
    t0 = Clock::now();
    for (int k = 0; k < kNodes; ++k) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int node = k * (kIfs + 1) + 1;
        for (int j = 0; j < kIfs; ++j) value(node + 1 + j, 3, "4");
        value(node, 99, std::string(kIfs * 100, 'y'));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    out[1] = kNodes / seconds(t0);
    sqlite3_finalize(put);
    sqlite3_close(db);
    return true;
}

// Runs f in a child with its own database; its two rates come back by pipe.
bool inChild(bool (*f)(int, double*), int round, double out[2]) {
    int fd[2];
    if (pipe(fd) != 0) return false;
    fflush(nullptr);
    pid_t p = fork();
    if (p == 0) {
        close(fd[0]);
        double r[2] = {-1, -1};
        bool ok = f(round, r);
        ssize_t w = write(fd[1], r, sizeof r);
        _exit(ok && w == sizeof r ? 0 : 1);
    }
    close(fd[1]);
    ssize_t n = read(fd[0], out, 2 * sizeof(double));
    close(fd[0]);
    int st = 0;
    waitpid(p, &st, 0);
    return n == 2 * sizeof(double) && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("QZ_ISOLATED") == nullptr) return reexecIsolated(argc, argv);
    qzbench::Figure newNodes, newAnchor, changes, changeAnchor;
    bool ok = true;
    int round = 0;
    qzbench::inTurns(kRounds, {[&] {
                                   double r[2];
                                   if (!inChild(engineRound, round, r)) ok = false;
                                   newNodes.add(r[0]);
                                   changes.add(r[1]);
                               },
                               [&] {
                                   double r[2];
                                   if (!inChild(anchorRound, round++, r)) ok = false;
                                   newAnchor.add(r[0]);
                                   changeAnchor.add(r[1]);
                               }});
    if (!ok) {
        fprintf(stderr, "bench_ipmap_mirror: a round failed\n");
        return 1;
    }
    struct Line {
        const char* what;
        qzbench::Figure& figure;
        qzbench::Figure& anchor;
    } lines[] = {{"new nodes, 10 interfaces, correlated", newNodes, newAnchor},
                 {"status change of every interface", changes, changeAnchor}};
    for (const Line& l : lines) {
        qzbench::Figure ratio = l.figure.over(l.anchor);
        printf("%s: %s nodes/s; raw SQLite %s nodes/s; ratio %s\n", l.what, l.figure.text().c_str(),
               l.anchor.text().c_str(), ratio.text("%.2f").c_str());
        qzbench::warnIfUntrusted(l.what, l.figure);
        qzbench::warnIfUntrusted("raw SQLite", l.anchor);
        qzbench::warnIfUntrusted("ratio", ratio);
        qzbench::figureLine((std::string("node mirroring / raw SQLite, ") + l.what).c_str(), " nodes/s", "%.0f",
                            l.anchor, l.figure, ratio);
    }
    return 0;
}
