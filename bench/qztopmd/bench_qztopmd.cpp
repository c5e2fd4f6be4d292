// qztopmd's request rate on its local socket TOPM.s, each beside a raw round
// trip of the same request and reply sizes on a UNIX stream socket pair, in
// the same run:
//  - get-node-each: each of 5,000 stored nodes with three interfaces read
//    once by id (slot 15) right after a write, so that neither the loaded
//    topology nor a reply the daemon keeps can answer: the store answers
//    every get, as it does for a client walking the nodes;
//  - get-node-kept: one node read 5,000 times, all but the first answered
//    from the replies the daemon keeps of the store's answers;
//  - get-loaded: that node read again once a lookup by name loaded the
//    daemon's topology (the loaded node answers);
//  - update-node: one field group of it updated (slot 19: stored, mirrored
//    and reported).
// Every reply read is compared whole with the node stored (every field, its
// interfaces' and their addresses), and the first that differs ends the run
// with a failure. The last lines give
// the anchor (raw round trips per second), our figure and the ratio: medians
// of rounds that measure both in turns, with their spread.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own daemon or stores.
//
// usage: bench_qztopmd [READS]  (default 5000: the reads a round of each get,
//        the nodes stored; a fifth as many updates)
#include "../figures.h"
#include "../reexec_isolated.h"
#include "clnt_fixture.h"
#include "qzfdio.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// What the daemon sets in a node of its own, in its own time (as it stores,
// mirrors and reports a change, and lays out the node's connections): the
// time stamps, each of which must lie within the run; the store's chain of
// the interfaces, which must run from the node through each in turn; and
// where each interface sits and what it meets. Checked, they are then left
// out of the node's form (set to 0). False when one is not as it must be.
bool daemonsOwn(NodeInfo n, TimeStamp from, TimeStamp to) {
    bool ok = true;
    auto stamp = [&](TimeStamp& t, bool unsetToo) {
        ok = ok && ((t >= from && t <= to) || (unsetToo && t == 0));
        t = 0;
    };
    auto obj = [&](Obj o) {
        stamp(o->obj_ctime, false);
        stamp(o->obj_mtime, false);
        stamp(o->obj_stime, true);
    };
    obj(&n->node_obj);
    ok = ok && n->node_first_ifid == (n->node_ifs ? n->node_ifs->if_obj.obj_id : 0);
    n->node_first_ifid = 0;
    for (IfInfo p = n->node_ifs; p; p = p->if_next) {
        obj(&p->if_obj);
        stamp(p->if_segchangetime, true);
        ok = ok && p->if_nodeid == n->node_obj.obj_id &&
             p->if_next_ifid == (p->if_next ? p->if_next->if_obj.obj_id : 0);
        p->if_nodeid = p->if_next_ifid = 0;
        p->if_position = 0;
        p->if_neighbornode = p->if_neighborif = 0;
    }
    return ok;
}

TimeStamp wallNow() { return TimeStamp(time(nullptr)); }

// A node's form, without what the daemon sets of its own (see daemonsOwn):
// every other field the store keeps, its interfaces' and their addresses
// among them, as the store's own codec writes it; "" when what the daemon
// set is not as it must be or the node does not encode.
std::string storedForm(NodeInfo n, TimeStamp since) {
    char* data = nullptr;
    int length = 0;
    if (!n || !daemonsOwn(n, since, wallNow() + 1) || !encodeNodeInfo(n, &data, &length)) return "";
    std::string s(data, size_t(length));
    free(data);
    return s;
}

// Where two forms part: "byte N of M".
std::string whereTheyDiffer(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "byte " + std::to_string(at) + " of " + std::to_string(b.size());
}

// The form every reply of a node must have: that of the record sent, with
// the daemon's own left out (the record's chain of interfaces as the store
// makes it, its stamps the client's). The record is changed.
std::string sentForm(NodeInfo sent) {
    sent->node_first_ifid = sent->node_ifs ? sent->node_ifs->if_obj.obj_id : 0;
    for (IfInfo p = sent->node_ifs; p; p = p->if_next) {
        p->if_nodeid = sent->node_obj.obj_id;
        p->if_next_ifid = p->if_next ? p->if_next->if_obj.obj_id : 0;
    }
    return storedForm(sent, 0);
}

// atLeast: the goal of the ratio, where one is set (above 0).
void report(const char* what, const char* whose, size_t request, size_t reply, const qzbench::Figure& anchor,
            const qzbench::Figure& ours, double atLeast = 0) {
    const qzbench::Figure ratio = ours.over(anchor);
    printf("%-13s %5zu/%-6zu %16.0f %14.0f %8.3f  (median of %zu, spread %.0f%%)\n", what, request, reply,
           anchor.median(), ours.median(), ratio.median(), ratio.rounds(), ratio.spread() * 100);
    qzbench::warnIfUntrusted(what, ratio);
    const std::string line = std::string("qztopmd ") + what + " (" + whose + ") / a bare round trip of the same bytes";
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
    const TimeStamp since = wallNow() - 1;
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
    // What every reply of the node must be, byte for byte (see sentForm).
    auto formOf = [](NodeInfo n) {
        NodeInfo copy = copyNode(n);
        const std::string form = sentForm(copy);
        freeNode(copy);
        return form;
    };
    std::string nodeIs = formOf(node);

    // The nodes each read once a round: as many as the reads of one node, of
    // the same shape (three interfaces, names of one length) so that each
    // reply has the same bytes. Far more than the replies the daemon keeps.
    std::vector<TopoObjectId> each;
    std::vector<std::string> eachIs;
    const Clock::time_point began = Clock::now();
    for (int k = 0; k < rounds; ++k) {
        char name[32];
        snprintf(name, sizeof name, "host-%06d", k);
        std::vector<IfPlan> ifs;
        std::vector<std::string> addrs;
        for (int j = 0; j < 3; ++j) {
            const int a = 3 * k + j;
            addrs.push_back("10.1." + std::to_string(1 + a / 250) + "." + std::to_string(a % 250 + 1));
        }
        for (int j = 0; j < 3; ++j)
            ifs.push_back({TopoObjectId(1000000 + 3 * k + j), addrs[j].c_str(), Octet(j + 1), 101, 201});
        NodeInfo n = makeNode(TopoObjectId(100000 + k), name, ifs, th);
        // Link-level addresses of their own, as a network's cards have.
        int a = 3 * k;
        for (IfInfo p = n->node_ifs; p; p = p->if_next, ++a) {
            p->if_physaddr[3] = Octet(a >> 16);
            p->if_physaddr[4] = Octet(a >> 8);
            p->if_physaddr[5] = Octet(a);
        }
        if (sw->updateNodeInfo(th, n)) {
            fprintf(stderr, "populate node %d: %s\n", k, topoErrorText(th));
            return 1;
        }
        each.push_back(n->node_obj.obj_id);
        eachIs.push_back(sentForm(n));
        freeNode(n);
    }

    printf("%d nodes of three interfaces stored in %.1f s\n", rounds, seconds(began));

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
    NodeInfo first = sw->getNodeInfo(th, each.front());
    if (!first) {
        fprintf(stderr, "get: %s\n", topoErrorText(th));
        return 1;
    }
    getNodeByIDMessage eachReq(priv, each.front(), 0);
    objRespMessage eachRep;
    eachRep.setRecord(reinterpret_cast<Obj>(first));
    const size_t eachOut = wire(eachReq).size() + 4, eachIn = wire(eachRep).size() + 4;
    freeNode(first);
    const size_t updOut = wire(updReq).size() + 4, updIn = wire(updRep).size() + 4;

    const int updates = rounds / 5;
    qzbench::Figure eachRate, getRate, loadedRate, updRate, rawEach, rawGet, rawLoaded, rawUpd;
    bool failed = false;
    int written = 0;
    // A reply that is not the node stored, whole, ends the run with a failure
    // at once; only the gets made count.
    auto check = [&](NodeInfo n, const std::string& is, TopoObjectId of) {
        const std::string got = storedForm(n, since);
        if (got != is) {
            fprintf(stderr, "get of node %u: %s\n", unsigned(of),
                    !n ? topoErrorText(th)
                       : got.empty() ? "a reply whose time stamps or chain of interfaces are not as stored"
                                     : ("a reply that is not the node stored (it differs at " +
                                        whereTheyDiffer(got, is) + ")").c_str());
            failed = true;
        }
        freeNode(n);
        return !failed;
    };
    auto update = [&] {
        char text[32];
        snprintf(text, sizeof text, "room %06d", written++ % 1000000);
        setString(&node->node_syslocation, text);
        node->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
        for (IfInfo p = node->node_ifs; p; p = p->if_next) p->if_obj.obj_mflags = 0;
        if (sw->updateNodeInfo(th, node) != 0) {
            fprintf(stderr, "update: %s\n", topoErrorText(th));
            failed = true;
        }
    };
    // After updates, what the node's replies must be now (its new location).
    auto restored = [&] { nodeIs = formOf(node); };
    // Gets of the nodes of(0) .. of(count - 1), timed: each reply is kept as
    // it comes and compared once the timing is done, so that the comparing
    // takes nothing from the rate; a missing or wrong reply ends the run.
    // The gets made a second, or 0.
    std::vector<NodeInfo> replies;
    replies.reserve(std::max(each.size(), size_t(rounds)));
    auto timedGets = [&](size_t count, const std::function<TopoObjectId(size_t)>& of,
                         const std::function<const std::string&(size_t)>& is) {
        size_t made = 0;
        auto t0 = Clock::now();
        for (NodeInfo n; made < count && (n = sw->getNodeInfo(th, of(made))) != nullptr; ++made) replies.push_back(n);
        const double took = seconds(t0);
        for (size_t i = 0; i < replies.size(); ++i)
            if (failed) freeNode(replies[i]);
            else check(replies[i], is(i), of(i));
        replies.clear();
        if (!failed && made < count) check(nullptr, is(made), of(made));
        return failed ? 0.0 : double(made) / took;
    };
    auto getsPerSecond = [&](qzbench::Figure& rate) {
        const double r = timedGets(size_t(rounds), [&](size_t) { return id; },
                                   [&](size_t) -> const std::string& { return nodeIs; });
        if (!failed) rate.add(r);
    };
    qzbench::inTurns(5, {[&] {
                             if (failed) return;
                             // A write first (untimed): the loaded topology
                             // and every reply kept are then out of date, and
                             // the store answers each get.
                             update();
                             restored();
                             if (failed) return;
                             const double r = timedGets(each.size(), [&](size_t i) { return each[i]; },
                                                        [&](size_t i) -> const std::string& { return eachIs[i]; });
                             if (!failed) eachRate.add(r);
                         },
                         [&] { rawEach.add(rawRate(eachOut, eachIn, int(each.size()))); },
                         [&] {
                             if (!failed) getsPerSecond(getRate);
                         },
                         [&] { rawGet.add(rawRate(getOut, getIn, rounds)); },
                         [&] {
                             if (failed) return;
                             // A lookup by name loads the daemon's topology
                             // (untimed); the gets then find it current.
                             if (check(sw->getNodeInfoByName(th, "host-a"), nodeIs, id)) getsPerSecond(loadedRate);
                         },
                         [&] { rawLoaded.add(rawRate(getOut, getIn, rounds)); },
                         [&] {
                             int made = 0;
                             auto t0 = Clock::now();
                             for (; made < updates && !failed; ++made) update();
                             if (!failed) updRate.add(made / seconds(t0));
                             restored();
                         },
                         [&] { rawUpd.add(rawRate(updOut, updIn, updates)); }});
    if (failed) {
        fprintf(stderr, "bench_qztopmd: a wrong reply ends the run\n");
        return 1;
    }

    printf("qztopmd on TOPM.s, nodes with three interfaces (%zu nodes each read once, one node read %d times and "
           "updated %d times, a round):\n",
           each.size(), rounds, updates);
    printf("%-13s %12s %16s %14s %8s\n", "request", "bytes out/in", "anchor trips/s", "ours req/s", "ratio");
    const std::string n = std::to_string(rounds);
    report("get-node-each", (n + " nodes each read once: the store answers").c_str(), eachOut, eachIn, rawEach, eachRate, 0.8);
    report("get-node-kept", ("one node read " + n + " times: a reply kept answers").c_str(), getOut, getIn, rawGet, getRate, 0.8);
    report("get-loaded", "the loaded topology answers", getOut, getIn, rawLoaded, loadedRate, 0.8);
    report("update-node", "stored, mirrored and reported", updOut, updIn, rawUpd, updRate);

    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);
    closeTopologyHandle(th);
    qztest::stopProgram(daemon);
    return 0;
}
