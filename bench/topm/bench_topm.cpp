// 10,000 nodes with three interfaces each (30,000 interfaces on 1,000
// segments of 100 networks) stored through the object API into the private
// ndbm store, then loadTopology, then lookups: by host name (findObject) and
// by neighbour (findNodesInSeg of each node's segment, findNodeByAddr of each
// node's address). Each phase's rate is set beside the same rows inserted in
// one transaction and queried (indexed name, segment join, indexed address)
// with raw SQLite in the same run; the peak RSS closes the report. The
// engine's lookups by name and address walk the loaded sets (the first match
// in set order is the answer), so they grow with the topology; the SQLite
// anchor uses indexes.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own store.
#include "../reexec_isolated.h"
#include "topo_graph.h"

#include <arpa/inet.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kNets = 100, kSegsPerNet = 10, kNodes = 10000, kIfsPerNode = 3;
const int kSegs = kNets * kSegsPerNet;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TopoObjectId netId(int n) { return 1000 + n; }
TopoObjectId segId(int s) { return 2000 + s; }
TopoObjectId nodeId(int k) { return 100000 + 4 * k; }
TopoObjectId ifId(int k, int j) { return nodeId(k) + 1 + j; }
// Interface j of node k sits on segment (3k + j) mod 1000, in that segment's network.
int segOf(int k, int j) { return (kIfsPerNode * k + j) % kSegs; }
int netOfSeg(int s) { return s / kSegsPerNet; }
std::string hostName(int k) { return "host" + std::to_string(k) + ".bench.example"; }
// 10.<net>.<seg-in-net>.<host>, distinct for every interface.
uint32_t ifAddr(int k, int j) {
    int s = segOf(k, j);
    int slot = (kIfsPerNode * k + j) / kSegs;  // 0..29 within the segment
    return htonl((10u << 24) | (static_cast<uint32_t>(netOfSeg(s)) << 16) |
                 (static_cast<uint32_t>(s % kSegsPerNet) << 8) | static_cast<uint32_t>(slot + 1));
}

struct Rates {
    double store, load, reload, byName, bySeg, byAddr;
};

bool fail(const char* what) {
    fprintf(stderr, "bench_topm: %s: %s\n", what, topoErrorText(nullptr));
    return false;
}

bool runEngine(Rates& r) {
    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "bench", nullptr);
    if (th == nullptr)
        return fail("open");
    Clock::time_point t0 = Clock::now();
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    if (updateTopoInfo(th, ti) < 0)
        return fail("summary record");
    freeTopoInfo(ti);
    for (int n = 0; n < kNets; n++) {
        Network w = newNetworkByNumber(htonl((10u << 24) | (static_cast<uint32_t>(n) << 16)), htonl(0xFFFF0000u),
                                       nullptr);
        w->net_obj.obj_id = netId(n);
        if (updateNetwork(th, w) < 0)
            return fail("network");
        freeNetwork(w);
    }
    for (int s = 0; s < kSegs; s++) {
        Segment g = newSegment(("seg" + std::to_string(s)).c_str(), TOPO_BUS_SEG);
        g->seg_obj.obj_id = segId(s);
        g->seg_netid = netId(netOfSeg(s));
        g->seg_segid = static_cast<segid_t>(s % kSegsPerNet + 1);
        if (updateSegment(th, g) < 0)
            return fail("segment");
        freeSegment(g);
    }
    for (int k = 0; k < kNodes; k++) {
        NodeInfo node = newNode(hostName(k).c_str(), 2, 0, 1);
        node->node_obj.obj_id = nodeId(k);
        for (int j = 0; j < kIfsPerNode; j++) {
            Octet lla[6] = {0x08, 0x00, static_cast<Octet>(k >> 8), static_cast<Octet>(k), static_cast<Octet>(j), 1};
            IfInfo i = newInterface("en", 6, 2, ifAddr(k, j), htonl(0xFFFF0000u), 6, lla, 0);
            i->if_obj.obj_id = ifId(k, j);
            i->if_segid = segId(segOf(k, j));
            i->if_netid = netId(netOfSeg(segOf(k, j)));
            attachInterface(node, i);
        }
        if (updateNodeInfo(th, node) < 0)
            return fail("node");
        freeNode(node);
    }
    double storeTime = seconds(t0);
    const double rows = kNets + kSegs + kNodes + kNodes * kIfsPerNode;
    r.store = rows / storeTime;

    th->lflags |= HASH_LLA | PROPAGATE_STATUS;
    t0 = Clock::now();
    TopoInfo topo = loadTopology(th, 0);
    double loadTime = seconds(t0);
    if (topo == nullptr || topo->topo_nodecnt != kNodes || topo->topo_ifcnt != kNodes * kIfsPerNode)
        return fail("load");
    r.load = rows / loadTime;
    // The first load places every segment member and writes the nodes with
    // their positions; a second load finds them placed.
    unloadTopology(topo);
    t0 = Clock::now();
    topo = loadTopology(th, 0);
    if (topo == nullptr || topo->topo_nodecnt != kNodes)
        return fail("reload");
    r.reload = rows / seconds(t0);

    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        Obj o = findObject(topo, hostName(k).c_str(), TOPO_NODE);
        if (o == nullptr || o->obj_id != nodeId(k))
            return fail("findObject");
    }
    r.byName = kNodes / seconds(t0);

    t0 = Clock::now();
    long pairs = 0;
    for (int k = 0; k < kNodes; k++) {
        Wrapper l = findNodesInSeg(topo, segId(segOf(k, 0)));
        pairs += wrapperListLength(l);
        wrapperListFree(l);
    }
    r.bySeg = kNodes / seconds(t0);
    if (pairs != static_cast<long>(kNodes) * 30)
        fprintf(stderr, "bench_topm: %ld segment pairs\n", pairs);

    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        NodeInfo n = findNodeByAddr(topo, ifAddr(k, 1), nullptr);
        if (n == nullptr || n->node_obj.obj_id != nodeId(k))
            return fail("findNodeByAddr");
    }
    r.byAddr = kNodes / seconds(t0);
    unloadTopology(topo);
    closeTopologyHandle(th);
    return true;
}

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "bench_topm: sqlite: %s\n", err);
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool runSqlite(Rates& r) {
    unlink("/tmp/bench_topm.sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open("/tmp/bench_topm.sqlite", &db) != SQLITE_OK)
        return false;
    if (!exec(db, "CREATE TABLE nets(id INTEGER PRIMARY KEY, addr INTEGER, mask INTEGER, name TEXT);"
                  "CREATE TABLE segs(id INTEGER PRIMARY KEY, netid INTEGER, segid INTEGER, name TEXT);"
                  "CREATE TABLE nodes(id INTEGER PRIMARY KEY, name TEXT, status INTEGER);"
                  "CREATE TABLE ifs(id INTEGER PRIMARY KEY, nodeid INTEGER, segid INTEGER, netid INTEGER,"
                  " addr INTEGER, lla BLOB);"
                  "CREATE INDEX nodes_name ON nodes(name); CREATE INDEX ifs_seg ON ifs(segid);"
                  "CREATE INDEX ifs_addr ON ifs(addr);"))
        return false;
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    sqlite3_stmt *net, *seg, *node, *ifs;
    sqlite3_prepare_v2(db, "INSERT INTO nets VALUES(?,?,?,?)", -1, &net, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO segs VALUES(?,?,?,?)", -1, &seg, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO nodes VALUES(?,?,2)", -1, &node, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO ifs VALUES(?,?,?,?,?,?)", -1, &ifs, nullptr);
    for (int n = 0; n < kNets; n++) {
        sqlite3_bind_int64(net, 1, netId(n));
        sqlite3_bind_int64(net, 2, (10u << 24) | (static_cast<uint32_t>(n) << 16));
        sqlite3_bind_int64(net, 3, 0xFFFF0000u);
        sqlite3_bind_text(net, 4, ("10." + std::to_string(n)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(net);
        sqlite3_reset(net);
    }
    for (int s = 0; s < kSegs; s++) {
        sqlite3_bind_int64(seg, 1, segId(s));
        sqlite3_bind_int64(seg, 2, netId(netOfSeg(s)));
        sqlite3_bind_int(seg, 3, s % kSegsPerNet + 1);
        sqlite3_bind_text(seg, 4, ("seg" + std::to_string(s)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(seg);
        sqlite3_reset(seg);
    }
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(node, 1, nodeId(k));
        sqlite3_bind_text(node, 2, hostName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(node);
        sqlite3_reset(node);
        for (int j = 0; j < kIfsPerNode; j++) {
            unsigned char lla[6] = {0x08, 0x00, static_cast<unsigned char>(k >> 8), static_cast<unsigned char>(k),
                                    static_cast<unsigned char>(j), 1};
            sqlite3_bind_int64(ifs, 1, ifId(k, j));
            sqlite3_bind_int64(ifs, 2, nodeId(k));
            sqlite3_bind_int64(ifs, 3, segId(segOf(k, j)));
            sqlite3_bind_int64(ifs, 4, netId(netOfSeg(segOf(k, j))));
            sqlite3_bind_int64(ifs, 5, ifAddr(k, j));
            sqlite3_bind_blob(ifs, 6, lla, 6, SQLITE_TRANSIENT);
            sqlite3_step(ifs);
            sqlite3_reset(ifs);
        }
    }
    exec(db, "COMMIT");
    const double rows = kNets + kSegs + kNodes + kNodes * kIfsPerNode;
    r.store = rows / seconds(t0);
    sqlite3_finalize(net);
    sqlite3_finalize(seg);
    sqlite3_finalize(node);
    sqlite3_finalize(ifs);

    // "Loading": every row read back.
    t0 = Clock::now();
    long n = 0;
    for (const char* q : {"SELECT * FROM nets", "SELECT * FROM segs", "SELECT * FROM nodes", "SELECT * FROM ifs"}) {
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, q, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            n++;
        sqlite3_finalize(st);
    }
    r.load = rows / seconds(t0);
    r.reload = r.load;

    sqlite3_stmt* byName;
    sqlite3_prepare_v2(db, "SELECT id FROM nodes WHERE name = ?", -1, &byName, nullptr);
    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_text(byName, 1, hostName(k).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(byName) != SQLITE_ROW)
            return false;
        sqlite3_reset(byName);
    }
    r.byName = kNodes / seconds(t0);
    sqlite3_finalize(byName);

    sqlite3_stmt* bySeg;
    sqlite3_prepare_v2(db, "SELECT nodes.id, ifs.id FROM ifs JOIN nodes ON nodes.id = ifs.nodeid WHERE ifs.segid = ?",
                       -1, &bySeg, nullptr);
    t0 = Clock::now();
    long pairs = 0;
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(bySeg, 1, segId(segOf(k, 0)));
        while (sqlite3_step(bySeg) == SQLITE_ROW)
            pairs++;
        sqlite3_reset(bySeg);
    }
    r.bySeg = kNodes / seconds(t0);
    sqlite3_finalize(bySeg);

    sqlite3_stmt* byAddr;
    sqlite3_prepare_v2(db, "SELECT nodes.id FROM ifs JOIN nodes ON nodes.id = ifs.nodeid WHERE ifs.addr = ?", -1,
                       &byAddr, nullptr);
    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(byAddr, 1, ifAddr(k, 1));
        if (sqlite3_step(byAddr) != SQLITE_ROW)
            return false;
        sqlite3_reset(byAddr);
    }
    r.byAddr = kNodes / seconds(t0);
    sqlite3_finalize(byAddr);
    sqlite3_close(db);
    (void)n;
    (void)pairs;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED"))
        return reexecIsolated(argc, argv);
    Rates sql{}, ours{};
    if (!runSqlite(sql)) {
        fprintf(stderr, "bench_topm: the SQLite anchor failed\n");
        return 1;
    }
    if (!runEngine(ours))
        return 1;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("10,000 nodes x 3 interfaces, 1,000 segments, 100 networks (41,100 rows):\n");
    printf("%-44s %14s %14s %8s\n", "phase", "anchor SQLite", "ours", "ratio");
    const struct {
        const char* name;
        double a, o;
    } rows[] = {{"store (rows/s; SQLite: one transaction)", sql.store, ours.store},
                {"first load (rows/s; SQLite: read every row)", sql.load, ours.load},
                {"reload (rows/s; SQLite: read every row)", sql.reload, ours.reload},
                {"findObject by host name (lookups/s)", sql.byName, ours.byName},
                {"findNodesInSeg (lookups/s; SQLite: join)", sql.bySeg, ours.bySeg},
                {"findNodeByAddr (lookups/s)", sql.byAddr, ours.byAddr}};
    for (const auto& r : rows)
        printf("%-44s %14.0f %14.0f %8.3f\n", r.name, r.a, r.o, r.o / r.a);
    printf("peak RSS %ld KiB\n", ru.ru_maxrss);
    return 0;
}
