// qztopmd's request rate on its local socket TOPM.s: reading a node with
// three interfaces by id (slot 15) right after an update (the store answers),
// reading it again once a lookup by name loaded the daemon's topology (the
// loaded node answers) and updating one field group of it (slot 19, stored,
// mirrored and reported), each beside a raw round trip of the
// same request and reply sizes on a UNIX stream socket pair, in the same run.
// The last lines give the anchor (raw round trips per second), our figure
// and the ratio: medians of rounds that measure both in turns, with their
// spread.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own daemon or stores.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "clnt_fixture.h"
#include "qzfdio.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace clnttest;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Round trips per second of `request` bytes out and `reply` bytes back.
double rawRate(size_t request, size_t reply, int rounds) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    std::thread peer([&] {
        std::string in(request, '\0'), out(reply, 'r');
        for (int i = 0; i < rounds; ++i)
            if (!QZreadFull(sv[1], &in[0], request) || !QZwriteFull(sv[1], out.data(), reply)) return;
    });
    std::string out(request, 'q'), in(reply, '\0');
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i)
        if (!QZwriteFull(sv[0], out.data(), request) || !QZreadFull(sv[0], &in[0], reply)) break;
    double s = seconds(t0);
    peer.join();
    close(sv[0]);
    close(sv[1]);
    return rounds / s;
}

// atLeast: the goal of the ratio, where one is set (above 0).
void report(const char* what, size_t request, size_t reply, const qzbench::Figure& anchor,
            const qzbench::Figure& ours, double atLeast = 0) {
    const qzbench::Figure ratio = ours.over(anchor);
    printf("%-12s %5zu/%-6zu %16.0f %14.0f %8.3f  (median of %zu, spread %.0f%%)\n", what, request, reply,
           anchor.median(), ours.median(), ratio.median(), ratio.rounds(), ratio.spread() * 100);
    qzbench::warnIfUntrusted(what, ratio);
    const std::string line = std::string("qztopmd ") + what + " / a bare round trip of the same bytes";
    if (atLeast > 0) qzbench::goalLine({line.c_str(), "/s", "%.0f", false, atLeast}, anchor, ours, ratio);
    else qzbench::figureLine(line.c_str(), "/s", "%.0f", anchor, ours, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 5000;
    unsetenv("ZRSERVER");
    unsetenv("TOPM_DATABASE");
    if (QZwDbMakeDbDir("default") != 0) return 1;
    auto fields = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
    if (fields.status != 0 || QZwDbInit() != 0) {
        fprintf(stderr, "no object database: %s\n", fields.err.c_str());
        return 1;
    }
    pid_t daemon = qztest::startProgram({qztest::binPath("qztopmd")});
    if (daemon <= 0 || !qztest::waitForUnixSocket(topm_sockpath, 20000)) {
        fprintf(stderr, "qztopmd did not start\n");
        return 1;
    }
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    if (!th) {
        fprintf(stderr, "open: %s\n", topoErrorText(nullptr));
        return 1;
    }
    TopoStoreSwitch* sw = th->swtch;
    Network net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0", th);
    Segment seg = makeSegment(201, "net-a.Segment1", 101, th);
    NodeInfo node = makeNode(301, "host-a",
                             {{311, "10.1.0.5", 1, 101, 201}, {312, "10.1.0.6", 2, 101, 201}, {313, "10.1.0.7", 3, 101, 201}},
                             th);
    if (sw->updateNetwork(th, net) || sw->updateSegment(th, seg) || sw->updateNodeInfo(th, node)) {
        fprintf(stderr, "populate: %s\n", topoErrorText(th));
        return 1;
    }
    const TopoObjectId id = node->node_obj.obj_id;

    // The sizes on the line: request and reply of each kind.
    const clntPriv_struct* priv = static_cast<clntPriv_struct*>(th->priv);
    getNodeByIDMessage getReq(priv, id, 0);
    objRespMessage getRep;
    getRep.setRecord(reinterpret_cast<Obj>(node));
    node->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
    setString(&node->node_syslocation, "room 000000");
    updateObjMessage updReq(priv, reinterpret_cast<Obj>(node));
    respMessage updRep;
    const size_t getOut = wire(getReq).size() + 4, getIn = wire(getRep).size() + 4;
    const size_t updOut = wire(updReq).size() + 4, updIn = wire(updRep).size() + 4;

    const int updates = rounds / 5;
    qzbench::Figure getRate, loadedRate, updRate, rawGet, rawLoaded, rawUpd;
    bool failed = false;
    int written = 0;
    auto getsPerSecond = [&] {
        auto t0 = Clock::now();
        for (int i = 0; i < rounds && !failed; ++i) {
            NodeInfo n = sw->getNodeInfo(th, id);
            failed = !n;
            freeNode(n);
        }
        return rounds / seconds(t0);
    };
    qzbench::inTurns(5, {[&] { getRate.add(getsPerSecond()); },
                         [&] { rawGet.add(rawRate(getOut, getIn, rounds)); },
                         [&] {
                             // A lookup by name loads the daemon's topology
                             // (untimed); the gets then find it current.
                             NodeInfo byName = sw->getNodeInfoByName(th, "host-a");
                             failed = !byName;
                             freeNode(byName);
                             if (!failed) loadedRate.add(getsPerSecond());
                         },
                         [&] { rawLoaded.add(rawRate(getOut, getIn, rounds)); },
                         [&] {
                             char text[32];
                             auto t0 = Clock::now();
                             for (int i = 0; i < updates && !failed; ++i) {
                                 snprintf(text, sizeof text, "room %06d", written++ % 1000000);
                                 setString(&node->node_syslocation, text);
                                 node->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
                                 for (IfInfo p = node->node_ifs; p; p = p->if_next) p->if_obj.obj_mflags = 0;
                                 failed = sw->updateNodeInfo(th, node) != 0;
                             }
                             updRate.add(updates / seconds(t0));
                         },
                         [&] { rawUpd.add(rawRate(updOut, updIn, updates)); }});
    if (failed) return 1;

    printf("qztopmd on TOPM.s, a node with three interfaces (%d reads and %d updates a round):\n", rounds, updates);
    printf("%-12s %12s %16s %14s %8s\n", "request", "bytes out/in", "anchor trips/s", "ours req/s", "ratio");
    report("get-node", getOut, getIn, rawGet, getRate, 0.8);
    report("get-loaded", getOut, getIn, rawLoaded, loadedRate, 0.8);
    report("update-node", updOut, updIn, rawUpd, updRate);

    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);
    closeTopologyHandle(th);
    qztest::stopProgram(daemon);
    return 0;
}
