// 10,000 vertices and 30,000 arcs created in one graph through a session with
// dadi, then every vertex and every arc read back, in rows per second; beside
// the raw round trip of a 256-byte packet over a UNIX-domain socket pair (the
// socket type of the daemon's local line) measured in the same run. Each
// created row travels as one packet, so the ratio shows what the entry
// coding, the daemon's table store and its SQLite file cost per row.
//
// The same graph is then built and read through the graph API (checks on:
// every vertex and arc asks dadi about its graph and the arc's endpoints'
// memberships first), and listed with vadoGetVerticesInGraph and
// vadoGetArcsInGraph.
//
// Reading back repeats: each round reads everything and measures the anchor
// again, and the figures are the rounds' medians with their spread. Creation
// runs once (the rows it makes stay).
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
#include "qzwdb.h"
#include "vado.h"
#include "zrotsession.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Round trips per second of one 256-byte packet over a socketpair.
double rawRoundTrips(int count) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    std::thread echo([fd = sv[1]] {
        char b[PDU_PACKET_SIZE];
        for (;;) {
            size_t got = 0;
            while (got < sizeof b) {
                ssize_t r = read(fd, b + got, sizeof b - got);
                if (r <= 0) return;
                got += static_cast<size_t>(r);
            }
            if (write(fd, b, sizeof b) != static_cast<ssize_t>(sizeof b)) return;
        }
    });
    char p[PDU_PACKET_SIZE] = {};
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < count; i++) {
        if (write(sv[0], p, sizeof p) != static_cast<ssize_t>(sizeof p)) break;
        size_t got = 0;
        while (got < sizeof p) {
            ssize_t r = read(sv[0], p + got, sizeof p - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
    }
    double rate = count / seconds(t0);
    close(sv[0]);
    echo.join();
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
    const int kVertices = 10000, kArcs = 30000;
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

    qzbench::Figure anchor, readRate, apiAnchor, apiReadRate;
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
    qzbench::inTurns(kRounds, {[&] { anchor.add(rawRoundTrips(20000)); },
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
    qzbench::inTurns(kRounds, {[&] { apiAnchor.add(rawRoundTrips(20000)); },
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
    if (apiVertices != kVertices || apiArcs != kArcs) {
        fprintf(stderr, "bench_topology: the graph API read back %ld vertices and %ld arcs\n", apiVertices, apiArcs);
        return 1;
    }
    const qzbench::Figure readRatio = readRate.over(anchor), apiReadRatio = apiReadRate.over(apiAnchor);
    printf("10,000 vertices and 30,000 arcs through a session with dadi, rows per second:\n");
    printf("anchor  raw 256-byte round trips over a socketpair: %s\n", anchor.text("%.0f", " /s").c_str());
    printf("ours    created %.0f rows/s (one run), read back (get of all vertices, all arcs) %s\n", createRate,
           readRate.text("%.0f", " rows/s").c_str());
    printf("ratio   created / raw round trips %.2f (one run), read / raw round trips %s\n",
           createRate / anchor.median(), readRatio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("session read / raw round trips", readRatio);
    printf("anchor  raw 256-byte round trips beside the graph API's reads: %s\n",
           apiAnchor.text("%.0f", " /s").c_str());
    printf("ours    graph API (checks on): created %.0f objects/s (one run), vadoGetVerticesInGraph + "
           "vadoGetArcsInGraph %s\n",
           apiCreateRate, apiReadRate.text("%.0f", " objects/s").c_str());
    printf("ratio   graph API created / raw round trips %.3f (one run), read / raw round trips %s\n",
           apiCreateRate / apiAnchor.median(), apiReadRatio.text("%.3f").c_str());
    qzbench::warnIfUntrusted("graph API read / raw round trips", apiReadRatio);
    return 0;
}
