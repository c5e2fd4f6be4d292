// Topology traps into the manager: 20,000 SNMPv1 topology traps a round
// (10,000 vertex creations, 5,000 arcs between them, 5,000 state changes)
// sent over loopback to trapd, turned into updates of dadi's model, and
// counted when their notification reaches a session that watches those
// three kinds. The anchor is net-snmp's snmptrapd receiving the same
// datagrams, counted as the lines it prints. Both sides keep at most 64
// traps outstanding: above that the kernel drops datagrams at a full
// receive buffer, for either side alike. Rounds take turns.
//
// usage: bench_dadi_traps [ROUNDS] [DIR]   (default 5; the model's storage
//        on the isolation's tmpfs, or in DIR, a directory on a disk, so
//        that its syncs cost what they cost there)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../figures.h"
#include "../line_counter.h"
#include "../reexec_isolated.h"
#include "../v1_datagram.h"
#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "zrotsession.h"

namespace {

const int kVertices = 10000, kArcs = 5000, kStates = 5000, kTraps = kVertices + kArcs + kStates;
const long kWindow = 64;
const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/dadib"};

// The agent model's variable of a table column: 1.3.6.1.4.1.2.5.3.a.b.1.col.
struct Var {
    std::vector<ObjectID> oid;
    bool integer;
    long number;
    std::string text;
};
Var column(int a, int b, int col, long n) { return {{1, 3, 6, 1, 4, 1, 2, 5, 3, ObjectID(a), ObjectID(b), 1, ObjectID(col)}, true, n, ""}; }
Var column(int a, int b, int col, const std::string& s) {
    return {{1, 3, 6, 1, 4, 1, 2, 5, 3, ObjectID(a), ObjectID(b), 1, ObjectID(col)}, false, 0, s};
}

std::string datagram(uint32_t specific, std::vector<Var> vars) {
    ObjectID ent[] = {1, 3, 6, 1, 4, 1, 2, 5, 3};
    std::vector<QZsnmpVarBind> vb(vars.size());
    std::vector<int32_t> numbers(vars.size());
    for (size_t i = 0; i < vars.size(); i++) {
        vb[i] = QZsnmpVarBind{};
        vb[i].oid = vars[i].oid.data();
        vb[i].oid_length = uint32_t(vars[i].oid.size());
        if (vars[i].integer) {
            numbers[i] = int32_t(vars[i].number);
            vb[i].type = QZASN_INTEGER;
            vb[i].val.integer = &numbers[i];
            vb[i].val_len = sizeof(int32_t);
        } else {
            vb[i].type = QZASN_OCTET_STR;
            vb[i].val.string = reinterpret_cast<uint8_t*>(&vars[i].text[0]);
            vb[i].val_len = uint32_t(vars[i].text.size());
        }
        if (i + 1 < vars.size()) vb[i].next_variable = &vb[i + 1];
    }
    QZsnmpPdu pdu{};
    pdu.command = 0xA4;
    pdu.enterprise = ent;
    pdu.enterprise_length = 9;
    const uint8_t agent[4] = {10, 1, 2, 3};
    std::memcpy(&pdu.agent_addr, agent, 4);
    pdu.generic_type = 6;
    pdu.specific_type = int32_t(specific);
    pdu.time = 100;
    pdu.variables = vb.data();
    return v1Datagram(&pdu);
}

// The round's traps, its names its own so every creation is new.
std::vector<std::string> roundTraps(int round) {
    std::vector<std::string> out;
    out.reserve(kTraps);
    auto name = [&](int i) { return "r" + std::to_string(round) + "v" + std::to_string(i); };
    for (int i = 0; i < kVertices; i++)
        out.push_back(datagram(0x70000000, {column(1, 1, 2, 6), column(1, 1, 3, name(i))}));
    for (int i = 0; i < kArcs; i++)
        out.push_back(datagram(0x7000000E, {column(3, 1, 4, 6), column(3, 1, 5, name(2 * i)), column(3, 1, 7, 6),
                                            column(3, 1, 8, name(2 * i + 1)), column(3, 1, 9, 0)}));
    for (int i = 0; i < kStates; i++)
        out.push_back(datagram(0x70000002, {column(1, 1, 2, 6), column(1, 1, 3, name(i)), column(1, 1, 10, 2)}));
    return out;
}

// Notifications that reached the watching session so far.
class Watcher {
public:
    Watcher() : session(noDataStorageAppl, nullptr, -1, nullptr), tables(&session) {
        // Vertex creations and state changes, arc creations.
        Entry mask;
        mask.setTableId(trapGenerationId);
        mask.setValidAttributes(0x7FFF);
        for (int i = 0; i < 15; i++) mask.getRow().slot[i].num = (i == 0 || i == 2 || i == 8) ? TRAP_ON_7603 : TRAP_OFF_7603;
        ok = GtmGetError() == 0 && tables.setGTMNotifMask(mask) == 0;
    }
    long count() {
        EntryLst notes;
        if (tables.queryNotify(notes) == 0) seen += notes.length();
        return seen;
    }
    bool ok = false;

private:
    TopoMgrSessionAppl session;
    TopoTables tables;
    long seen = 0;
};

using Clock = std::chrono::steady_clock;

// Sends the datagrams with at most kWindow ahead of what arrived; traps
// per second from the first send to the last arrival, 0 when some never
// arrived.
template <class Count>
double run(uint16_t port, const std::vector<std::string>& traps, Count arrived) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const long base = arrived();
    long got = 0;
    Clock::time_point t0 = Clock::now(), last = t0;
    size_t sent = 0;
    while (got < long(traps.size())) {
        while (sent < traps.size() && long(sent) - got < kWindow) {
            sendto(fd, traps[sent].data(), traps[sent].size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            sent++;
        }
        long now = arrived() - base;
        if (now != got) {
            got = now;
            last = Clock::now();
        } else if (Clock::now() - last > std::chrono::seconds(5)) {
            std::fprintf(stderr, "bench_dadi_traps: %ld of %zu traps arrived\n", got, traps.size());
            close(fd);
            return 0;
        } else {
            usleep(100);
        }
    }
    close(fd);
    return double(traps.size()) / std::chrono::duration<double>(last - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The rounds inTurns takes at most (one in a quick run).
    const int rounds = qzbench::rounds(argc > 1 ? std::atoi(argv[1]) : 5);
    for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/sockets", "/usr/QZ/log",
                          "/usr/QZ/pids", "/tmp/dadib"})
        mkdir(d, 0755);
    const char* disk = argc > 2 ? argv[2] : nullptr;
    if (disk != nullptr) {
        mkdir("/usr/QZ/databases", 0755);
        if (mount(disk, "/usr/QZ/databases", nullptr, MS_BIND, nullptr) != 0) {
            std::fprintf(stderr, "bench_dadi_traps: cannot put the storage in %s: %s\n", disk, strerror(errno));
            return 1;
        }
    }
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    qztest::writeFile("/tmp/dadib/snmptrapd.conf", "disableAuthorization yes\n", 0644);

    const uint16_t trapdPort = qztest::freeLoopbackPort();
    uint16_t anchorPort = qztest::freeLoopbackPort();
    while (anchorPort == trapdPort) anchorPort = qztest::freeLoopbackPort();
    pid_t trapd = qztest::startProgram(
        {qztest::binPath("trapd"), "-p", std::to_string(trapdPort), "-b", "127.0.0.1", "-t", "0"});
    if (!qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000)) {
        std::fprintf(stderr, "bench_dadi_traps: trapd did not start\n");
        return 1;
    }
    // The whole run comes from one sender, loopback, at the rate the window
    // allows: dadi's guard against a flooding agent (100 adding traps a
    // second, 20,000 objects) is opened as an administrator would for a
    // known bulk loader, or it would refuse nearly all of it.
    const long objects = long(rounds) * (kVertices + kArcs) + 1000;
    pid_t dadi = qztest::startProgram({qztest::binPath("dadi"), "-o", std::to_string(objects), "-r", "10000000"},
                                      {"QZD_IDLE_DEADLINE_MS=600000"});
    if (!qztest::waitForUnixSocket("/usr/QZ/sockets/gtm.socket", 20000)) {
        std::fprintf(stderr, "bench_dadi_traps: dadi did not start\n");
        return 1;
    }
    const char* const anchorOut = "/tmp/dadib/anchor.out";
    const std::string pipeline = "exec stdbuf -oL /usr/sbin/snmptrapd -f -Lo -n -C -c /tmp/dadib/snmptrapd.conf -On "
                                 "-F 'trap %N %w %q\\n' udp:127.0.0.1:" +
                                 std::to_string(anchorPort) + " > " + anchorOut;
    pid_t anchor = qztest::startProgram({"/bin/sh", "-c", pipeline}, kNetSnmpEnv);

    Watcher watcher;
    if (!watcher.ok) {
        std::fprintf(stderr, "bench_dadi_traps: no watching session\n");
        return 1;
    }
    LineCounter lines(anchorOut);
    // dadi's subscription to trapd stands once a probe vertex is told.
    const std::string probe = datagram(0x70000000, {column(1, 1, 2, 6), column(1, 1, 3, std::string("probe"))});
    int probeFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    auto sendTo = [&](uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(probeFd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    bool ready = qztest::eventually(
        [&] {
            sendTo(trapdPort);
            return watcher.count() > 0;
        },
        20000);
    ready = ready && qztest::eventually(
                         [&] {
                             sendTo(anchorPort);
                             return lines.count() > 0;
                         },
                         20000);
    close(probeFd);
    if (!ready) {
        std::fprintf(stderr, "bench_dadi_traps: the probe trap did not arrive (snmptrapd comes with "
                             "tools/setup-deps.sh)\n");
        return 1;
    }
    // The probe may have been told more than once.
    usleep(200000);
    watcher.count();
    lines.count();

    std::vector<std::vector<std::string>> traps;
    for (int r = 0; r < rounds; r++) traps.push_back(roundTraps(r));
    std::printf("storage: %s\n", disk != nullptr ? disk : "tmpfs");
    std::printf("bench_dadi_traps: %d topology traps a round (%d vertex creations, %d arcs, %d state changes), "
                "%zu to %zu bytes a datagram, at most %ld outstanding\n",
                kTraps, kVertices, kArcs, kStates, traps[0][0].size(), traps[0][kVertices].size(), kWindow);
    qzbench::Figure ours, anchorRate;
    int round = 0, anchorRound = 0;
    bool whole = true;
    qzbench::inTurns(rounds, {[&] {
                                  double r = run(trapdPort, traps[round++], [&] { return watcher.count(); });
                                  whole = whole && r > 0;
                                  ours.add(r);
                              },
                              [&] {
                                  double r = run(anchorPort, traps[anchorRound++], [&] { return lines.count(); });
                                  whole = whole && r > 0;
                                  anchorRate.add(r);
                              }});
    // Every trap was applied, not only told: the rows are in the model.
    {
        TopoMgrSessionAppl s(noDataStorageAppl, nullptr, -1, nullptr);
        TopoTables t(&s);
        for (tableIds table : {vertexTableId, arcTableId}) {
            Entry q;
            q.setTableId(table);
            q.setNameBinding(table == arcTableId ? _ARC_VERTEX_VERTEX_NAME_BINDING : _VERTEX_NAME_BINDING);
            EntryLst rows;
            t.queryEntry(q, rows, gtmQueryTable);
            // The rounds run: inTurns stops short of its cap once they agree.
            const long want = table == arcTableId ? long(round) * kArcs : long(round) * kVertices + 1;
            if (rows.length() != want) {
                std::fprintf(stderr, "bench_dadi_traps: the model holds %d rows of table %d, not %ld\n", rows.length(),
                             table, want);
                whole = false;
            }
        }
    }
    const qzbench::Figure ratio = ours.over(anchorRate);
    std::printf("anchor  snmptrapd receiving the same datagrams: %s\n", anchorRate.text("%.0f", " traps/s").c_str());
    std::printf("ours    trapd into dadi, counted at a watching session: %s\n", ours.text("%.0f", " traps/s").c_str());
    std::printf("ratio   %s (goal: 1 or more)%s\n", ratio.text("%.2f", "x").c_str(),
                ratio.median() >= 1 ? "" : "   goal not met");
    qzbench::warnIfUntrusted("anchor", anchorRate);
    qzbench::warnIfUntrusted("ours", ours);
    qzbench::goalLine({"topology traps through trapd into dadi / snmptrapd receiving them", " traps/s", "%.0f", false,
                       1.0},
                      anchorRate, ours, ratio);
    for (pid_t p : {anchor, dadi, trapd}) qztest::stopProgram(p);
    return whole ? 0 : 1;
}
