// 10,000 vertices and 30,000 arcs created in one graph through a session with
// dadi, then every vertex and every arc read back, in rows per second; each
// beside the raw exchange of the same packets over a UNIX-domain socket pair
// (the socket type of the daemon's local line) measured in the same run, so
// that like is set beside like:
//
// - creation: each row travels one way as one 256-byte packet and a query
//   answers after all of them; the anchor sends as many packets one way and
//   then makes one round trip;
// - reading back: one query per table, answered by a packet for each row; the
//   anchor sends one packet and gets as many back.
//
// The ratio then shows what the entry coding, the daemon's table store and
// its SQLite file cost per row. The same graph is then built and read through
// the graph API (checks on: every vertex and arc asks dadi about its graph and
// the arc's endpoints' memberships first, each a round trip), set beside one
// raw round trip per object created, and its listing
// (vadoGetVerticesInGraph, vadoGetArcsInGraph) beside the raw stream of as
// many packets.
//
// Reading back repeats: each round reads everything and measures its anchor
// again, and the figures are the rounds' medians with their spread. Creation
// runs once (the rows it makes stay); its anchor is the median of rounds.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces, the
// freshly built programs in /usr/QZ/bin), so it never touches the station's
// own daemon or tables.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtmtestentries.h"
#include "qzfdio.h"
#include "qzwdb.h"
#include "vado.h"
#include "zrotsession.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Packets per second over a socketpair of 256-byte packets: `out` of them
// sent before `back` of them come back, `trips` times. (1, 1, n): n round
// trips; (n, 1, 1): n one-way packets closed by an answer; (1, n, 1): one
// question answered by n packets.
double rawPackets(int out, int back, int trips) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    std::thread peer([&] {
        char b[PDU_PACKET_SIZE] = {};
        for (int t = 0; t < trips; t++) {
            for (int i = 0; i < out; i++)
                if (!QZreadFull(sv[1], b, sizeof b)) return;
            for (int i = 0; i < back; i++)
                if (!QZwriteFull(sv[1], b, sizeof b)) return;
        }
    });
    char p[PDU_PACKET_SIZE] = {};
    Clock::time_point t0 = Clock::now();
    for (int t = 0; t < trips; t++) {
        for (int i = 0; i < out; i++)
            if (!QZwriteFull(sv[0], p, sizeof p)) break;
        for (int i = 0; i < back; i++)
            if (!QZreadFull(sv[0], p, sizeof p)) break;
    }
    double rate = static_cast<double>(trips) * (out > back ? out : back) / seconds(t0);
    peer.join();
    close(sv[0]);
    close(sv[1]);
    return rate;
}

Entry vertex(int i) { return gtmtest::vertex("v" + std::to_string(i)); }

Entry arc(int a, int z, int index) { return gtmtest::arc("v" + std::to_string(a), "v" + std::to_string(z), index); }

// Every row of a table; the count, or -1.
long readAll(TopoTables& t, tableIds table, nameBinding7603Type binding) {
    Entry q;
    q.setTableId(table);
    q.setNameBinding(binding);
    EntryLst result;
    if (t.queryEntry(q, result, gtmQueryTable) != 0) return -1;
    return result.length();
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    // The short form (a test run that shows it still works) a fifth as large.
    const int kVertices = qzbench::quick() ? 2000 : 10000, kArcs = 3 * kVertices;
    const int kRounds = 5;

    pid_t dadi = fork();
    if (dadi == 0) {
        execl("/usr/QZ/bin/dadi", "dadi", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct stat st;
    for (int i = 0; i < 2000 && stat(GTM_SOCKET_PATH, &st) != 0; i++) usleep(10000);
    TopoMgrSessionAppl session(noDataStorageAppl, nullptr, -1, nullptr);
    if (GtmGetError() != 0) {
        fprintf(stderr, "bench_topology: dadi does not answer (0x%08X)\n", static_cast<unsigned>(GtmGetError()));
        kill(dadi, SIGTERM);
        return 1;
    }
    TopoTables tables(&session);

    qzbench::Figure anchor, readRate, apiAnchor, apiReadRate, createAnchor, apiCreateAnchor;
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kVertices; i++) {
        Entry v = vertex(i);
        if (session.send7603Trap(v) != 0) return 1;
    }
    for (int i = 0; i < kArcs; i++) {
        Entry a = arc(i % kVertices, (i * 7 + 1) % kVertices, i / kVertices + 1);
        if (session.send7603Trap(a) != 0) return 1;
    }
    // The changes are one-way: a query on the same line answers after all.
    long vertices = readAll(tables, vertexTableId, _VERTEX_NAME_BINDING);
    double createRate = (kVertices + kArcs) / seconds(t0);

    // One read first, untimed: the first after the creation finds the
    // daemon's pages cold, which no later one does.
    long arcs = readAll(tables, arcTableId, _ARC_VERTEX_VERTEX_NAME_BINDING);
    qzbench::inTurns(kRounds, {[&] {
                                   // Two queries, one per table, each answered by its rows.
                                   double a = rawPackets(1, kVertices, 1), b = rawPackets(1, kArcs, 1);
                                   anchor.add((kVertices + kArcs) / (kVertices / a + kArcs / b));
                                   createAnchor.add(rawPackets(kVertices + kArcs, 1, 1));
                               },
                               [&] {
                                   Clock::time_point r0 = Clock::now();
                                   vertices = readAll(tables, vertexTableId, _VERTEX_NAME_BINDING);
                                   arcs = readAll(tables, arcTableId, _ARC_VERTEX_VERTEX_NAME_BINDING);
                                   readRate.add((vertices + arcs) / seconds(r0));
                               }});

    if (vertices != kVertices || arcs != kArcs) {
        fprintf(stderr, "bench_topology: read back %ld vertices and %ld arcs\n", vertices, arcs);
        kill(dadi, SIGTERM);
        return 1;
    }

    // The graph API: the same shape in a graph of its own.
    char net[] = "1.3.6.1.4.1.99.13.2";
    auto name = [](int i) { return "n" + std::to_string(i); };
    if (QZwDbMakeDbDir("default") != 0 || vadoInit(nullptr, 0, 1) != 0) {
        fprintf(stderr, "bench_topology: vadoInit: %s\n", vadoGetErrorMsg(vadoGetError()));
        kill(dadi, SIGTERM);
        return 1;
    }
    t0 = Clock::now();
    vadoCreateRootGraph(net, "bench", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < kVertices && vadoGetError() == 0; i++)
        vadoCreateVertexInGraph(net, "bench", ETHERNET_CSMACD, name(i).c_str(), nullptr, nullptr, nullptr,
                                STATUS_NORMAL);
    vadoProtocolType ether;
    ether.graphProtocol = nullptr;
    ether.vertexProtocol = ETHERNET_CSMACD;
    for (int i = 0; i < kArcs && vadoGetError() == 0; i++)
        vadoCreateArcInGraph(net, "bench", ARC_VERTEX_VERTEX_NAME_BINDING, ether, name(i % kVertices).c_str(), ether,
                             name((i * 7 + 1) % kVertices).c_str(), i / kVertices + 1, nullptr, nullptr, nullptr,
                             STATUS_NORMAL);
    if (vadoGetError() != 0) {
        fprintf(stderr, "bench_topology: creation: %s\n", vadoGetErrorMsg(vadoGetError()));
        kill(dadi, SIGTERM);
        return 1;
    }
    vadoVertexList* vl = vadoGetVerticesInGraph(net, "bench");  // after every change
    double apiCreateRate = (kVertices + kArcs) / seconds(t0);
    vadoFreeVertexList(vl);
    long apiVertices = 0, apiArcs = 0;
    qzbench::inTurns(kRounds, {[&] {
                                   double a = rawPackets(1, kVertices, 1), b = rawPackets(1, kArcs, 1);
                                   apiAnchor.add((kVertices + kArcs) / (kVertices / a + kArcs / b));
                                   apiCreateAnchor.add(rawPackets(1, 1, 20000));
                               },
                               [&] {
                                   Clock::time_point r0 = Clock::now();
                                   vadoVertexList* v = vadoGetVerticesInGraph(net, "bench");
                                   vadoArcList* a = vadoGetArcsInGraph(net, "bench");
                                   apiReadRate.add(((v ? v->count : 0) + (a ? a->count : 0)) / seconds(r0));
                                   apiVertices = v ? v->count : -1;
                                   apiArcs = a ? a->count : -1;
                                   vadoFreeVertexList(v);
                                   vadoFreeArcList(a);
                               }});
    vadoDone();

    kill(dadi, SIGTERM);
    waitpid(dadi, nullptr, 0);
    const qzbench::Figure readRatio = readRate.over(anchor), apiReadRatio = apiReadRate.over(apiAnchor);
    printf("10,000 vertices and 30,000 arcs through a session with dadi, rows per second:\n");
    printf("anchor  raw 256-byte packets one way, then one round trip: %s\n",
           createAnchor.text("%.0f", " /s").c_str());
    printf("ours    created %.0f rows/s (one run)\n", createRate);
    printf("ratio   created / raw one-way packets %.3f (one run)\n", createRate / createAnchor.median());
    printf("anchor  raw: one packet out, one back per row (two queries): %s\n", anchor.text("%.0f", " /s").c_str());
    printf("ours    read back (get of all vertices, all arcs) %s\n", readRate.text("%.0f", " rows/s").c_str());
    printf("ratio   read / raw stream of the same packets %s\n", readRatio.text("%.3f").c_str());
    qzbench::warnIfUntrusted("session read / raw stream", readRatio);
    printf("anchor  raw 256-byte round trips, one per object: %s\n", apiCreateAnchor.text("%.0f", " /s").c_str());
    printf("ours    graph API (checks on): created %.0f objects/s (one run)\n", apiCreateRate);
    printf("ratio   graph API created / raw round trips %.3f (one run)\n", apiCreateRate / apiCreateAnchor.median());
    printf("anchor  raw stream of one packet per object (two queries): %s\n", apiAnchor.text("%.0f", " /s").c_str());
    printf("ours    vadoGetVerticesInGraph + vadoGetArcsInGraph %s\n", apiReadRate.text("%.0f", " objects/s").c_str());
    printf("ratio   graph API read / raw stream %s\n", apiReadRatio.text("%.3f").c_str());
    qzbench::warnIfUntrusted("graph API read / raw stream", apiReadRatio);
    {
        qzbench::Figure created, apiCreated;
        created.add(createRate);
        apiCreated.add(apiCreateRate);
        // The creates are one run each: a create grows the store, so a second
        // round would not do the same work. The reads' goals are from their
        // figures as they are (0.47x and 0.02x): a third slower fails.
        const char* oneRun = "one run, as a create grows the store and a second round would do other work";
        qzbench::figureLine("dadi session: rows created / raw one-way packets", "/s", "%.0f", createAnchor, created,
                            created.over(createAnchor), oneRun);
        qzbench::goalLine({"dadi session: rows read back / raw stream of the same packets", "/s", "%.0f", false, 0.3},
                          anchor, readRate, readRatio);
        qzbench::figureLine("graph API: objects created / raw round trips", "/s", "%.0f", apiCreateAnchor, apiCreated,
                            apiCreated.over(apiCreateAnchor), oneRun);
        qzbench::goalLine({"graph API: objects read / raw stream", "/s", "%.0f", false, 0.014}, apiAnchor, apiReadRate,
                          apiReadRatio);
    }
    // The figures stand for what was read; a short read fails the run.
    if (apiVertices != kVertices || apiArcs != kArcs) {
        fprintf(stderr, "bench_topology: the graph API read back %ld vertices and %ld arcs\n", apiVertices, apiArcs);
        return 1;
    }
    return 0;
}
