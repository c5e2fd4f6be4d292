// The client store against the real qztopmd: every store slot, with the
// edge cases of the interface out-pointers, empty lists and refused updates;
// opening and closing; the host, port and version rules.
#include "clnt_fixture.h"

#include "topo_log.h"

#include <sys/stat.h>

#include <cstdio>

using namespace clnttest;

namespace {

// Gives each test a daemon of its own and one open handle. Calls go through the switch found in
// that handle, so they take the same path as those of a client program.
class ClntStore : public Daemon {
protected:
    void SetUp() override {
        Daemon::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // looked for here; otherwise the daemon would be started on a station that is only half
        // made.
        if (HasFatalFailure()) return;
        start();
        th = openTopologyClnt(nullptr, nullptr);
        ASSERT_NE(nullptr, th) << topoErrorText(nullptr) << log();
        sw = th->swtch;
    }
    void TearDown() override {
        // The handle is closed while the daemon still runs; the base class stops the daemon
        // afterwards and checks that it exits with status 0. th is still null when the open
        // failed.
        if (th) closeTopologyHandle(th);
        Daemon::TearDown();
    }

    // Stores one network 10.1.0.0/16 with a segment, a node with three
    // interfaces (two in the network) and a node with one.
    void populate() {
        // The order counts: makeSegment and makeNode turn 101 and 201 into real object ids through
        // R(), which knows them once the network and segment makers have run. A failed ASSERT
        // leaves populate() alone, so callers test HasFatalFailure() before going on.
        Network net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0", th);
        ASSERT_EQ(0, sw->updateNetwork(th, net)) << topoErrorText(th);
        freeNetwork(net);
        Segment seg = makeSegment(201, "net-a.Segment1", 101, th);
        seg->seg_segid = 1;
        ASSERT_EQ(0, sw->updateSegment(th, seg)) << topoErrorText(th);
        freeSegment(seg);
        NodeInfo a = makeNode(301, "host-a",
                              {{311, "10.1.0.5", 0x11, 101, 201}, {312, "10.1.0.6", 0x12, 101, 201},
                               {313, "10.2.0.7", 0x13, 0, 0}},
                              th);
        ASSERT_EQ(0, sw->updateNodeInfo(th, a)) << topoErrorText(th);
        freeNode(a);
        NodeInfo b = makeNode(302, "host-b", {{321, "10.1.0.9", 0x21, 101, 201}}, th);
        ASSERT_EQ(0, sw->updateNodeInfo(th, b)) << topoErrorText(th);
        freeNode(b);
    }

    TopoHandle th = nullptr;
    TopoStoreSwitch* sw = nullptr;
};

TEST_F(ClntStore, OpenGivesTheDatabaseNameAndTheSwitch) {
    EXPECT_EQ(&clnt_switch, th->swtch);
    EXPECT_STREQ("default", th->dbname);
    EXPECT_EQ(1, pingTopologyServer(th));
    // The ping also works without a handle. DaemonDownGivesStatus7AndPing0 covers the opposite
    // answer, 0.
    EXPECT_EQ(1, pingTopologyServer(nullptr));
}

TEST_F(ClntStore, LookupSlotsFindWhatWasStored) {
    populate();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::function<Obj()> call;
        int kind;
        TopoObjectId id;
    };
    // Results of different record types are viewed as Obj so that one loop can check kind, id and
    // status. Expected ids are kept as fixed numbers and translated with R() in the loop, since
    // the real ids differ from them.
    const std::vector<Case> cases = {
        {"2 getObjByName", [&] { return sw->getObjByName(th, "host-b", TOPO_NODE); }, TOPO_NODE, 302},
        {"3 getObjByID", [&] { return sw->getObjByID(th, R(201), TOPO_ANY); }, TOPO_SEGMENT, 201},
        {"6 getNetworkByName", [&] { return reinterpret_cast<Obj>(sw->getNetworkByName(th, "net-a")); }, TOPO_NETWORK, 101},
        {"7 getNetworkByAddr", [&] { return reinterpret_cast<Obj>(sw->getNetworkByAddr(th, ip("10.1.0.0"))); }, TOPO_NETWORK, 101},
        {"8 getNetworkByID", [&] { return reinterpret_cast<Obj>(sw->getNetworkByID(th, R(101))); }, TOPO_NETWORK, 101},
        {"10 getSegmentByName", [&] { return reinterpret_cast<Obj>(sw->getSegmentByName(th, "net-a.Segment1")); }, TOPO_SEGMENT, 201},
        {"11 getSegmentByID", [&] { return reinterpret_cast<Obj>(sw->getSegmentByID(th, R(201))); }, TOPO_SEGMENT, 201},
        {"14 getNodeInfoByName", [&] { return reinterpret_cast<Obj>(sw->getNodeInfoByName(th, "host-a")); }, TOPO_NODE, 301},
        {"15 getNodeInfo", [&] { return reinterpret_cast<Obj>(sw->getNodeInfo(th, R(301))); }, TOPO_NODE, 301},
    };
    for (const Case& c : cases) {
        Obj o = c.call();
        ASSERT_NE(nullptr, o) << c.what << ": " << topoErrorText(th) << log();
        EXPECT_EQ(c.kind, o->obj_ttype) << c.what;
        EXPECT_EQ(R(c.id), o->obj_id) << c.what;
        EXPECT_EQ(0, th->errstat) << c.what;
        // host-a has to come back whole from each lookup that finds it. ifIds() does not sort, so
        // this checks the order 311, 312, 313 as well as the members, and then that each interface
        // points back to this very node.
        if (o->obj_ttype == TOPO_NODE && o->obj_id == R(301)) {
            NodeInfo n = reinterpret_cast<NodeInfo>(o);
            EXPECT_EQ((std::vector<TopoObjectId>{311, 312, 313}), ifIds(n)) << c.what;
            EXPECT_EQ(3u, n->node_ifcnt) << c.what;
            for (IfInfo p = n->node_ifs; p; p = p->if_next) EXPECT_EQ(n, p->if_node) << c.what;
        }
        // The record belongs to the caller after the lookup; freeObject takes any of the kinds in
        // the table.
        freeObject(o);
    }

    // A name nobody has: none, with the daemon's status in the handle.
    EXPECT_EQ(nullptr, sw->getNodeInfoByName(th, "nobody"));
    EXPECT_NE(0, th->errstat);
    // A failed call leaves the same status in two places, the handle and the global topo_errstat,
    // so callers without a handle can read it too.
    EXPECT_EQ(th->errstat, topo_errstat);

    TopoInfo ti = sw->getTopoInfo(th);
    ASSERT_NE(nullptr, ti) << topoErrorText(th);
    EXPECT_EQ(TOPO_TOPINFO, ti->topo_obj.obj_ttype);
    freeTopoInfo(ti);
}

TEST_F(ClntStore, NodeLookupsStoreTheMatchingInterface) {
    populate();
    if (HasFatalFailure()) return;
    const Octet lla312[6] = {0, 1, 2, 3, 4, 0x12};
    struct Case {
        const char* what;
        std::function<NodeInfo(IfInfo*)> call;
        TopoObjectId node;
        TopoObjectId iface;   // 0: the node has no interface that matches
    };
    const std::vector<Case> cases = {
        {"16 by address", [&](IfInfo* p) { return sw->getNodeInfoByAddr(th, ip("10.1.0.6"), p); }, 301, 312},
        {"17 by link-level address", [&](IfInfo* p) { return sw->getNodeInfoByLLA(th, lla312, 6, p); }, 301, 312},
        {"18 by interface id", [&](IfInfo* p) { return sw->getNodeInfoByIfID(th, R(313), p); }, 301, 313},
    };
    for (const Case& c : cases) {
        // The marker 1 is neither null nor a real interface, so a pointer the call did not write
        // can be told from one it set to null. It must not be dereferenced, hence the checks on
        // the id come after the call.
        IfInfo ifp = reinterpret_cast<IfInfo>(1);
        NodeInfo n = c.call(&ifp);
        ASSERT_NE(nullptr, n) << c.what << ": " << topoErrorText(th);
        EXPECT_EQ(R(c.node), n->node_obj.obj_id) << c.what;
        ASSERT_NE(nullptr, ifp) << c.what;
        EXPECT_EQ(R(c.iface), ifp->if_obj.obj_id) << c.what;
        // The interface is part of the returned node and not a separate record. freeNode(n)
        // releases it too, so ifp is dead after that line.
        EXPECT_EQ(n, ifp->if_node) << c.what;
        freeNode(n);
        // A null out-pointer: only the node.
        n = c.call(nullptr);
        ASSERT_NE(nullptr, n) << c.what;
        freeNode(n);
    }
    // No node: the out-pointer is not written.
    IfInfo untouched = reinterpret_cast<IfInfo>(1);
    EXPECT_EQ(nullptr, sw->getNodeInfoByAddr(th, ip("10.9.9.9"), &untouched));
    EXPECT_EQ(reinterpret_cast<IfInfo>(1), untouched);
}

TEST_F(ClntStore, ListSlots) {
    // An empty topology gives empty lists, not none.
    for (int kind : {TOPO_NETWORK, TOPO_SEGMENT, TOPO_NODE}) {
        // This runs before populate(), while the store holds no records. Callers can therefore
        // tell an empty result, a list of length 0, from a failure, which is null.
        Wrapper l = sw->listAllObjs(th, kind);
        ASSERT_NE(nullptr, l) << kind << ": " << topoErrorText(th);
        EXPECT_EQ(0, wrapperListLength(l));
        wrapperListFreeAll(l);
    }
    populate();
    if (HasFatalFailure()) return;
    // host-a's 10.2.0.7 lies in no stored network: the daemon's loaded
    // topology makes a network and a segment for it and stores them, so the
    // store's lists and the loaded topology's name the same objects.
    IfInfo outside = nullptr;
    NodeInfo a = sw->getNodeInfoByAddr(th, ip("10.2.0.7"), &outside);
    ASSERT_NE(nullptr, a) << topoErrorText(th);
    ASSERT_NE(nullptr, outside);
    ASSERT_NE(0u, outside->if_netid);
    ASSERT_NE(0u, outside->if_segid);
    // The daemon chose these two ids, so they are registered under the fixed numbers 102 and 202
    // for ids() and R() to use below. They are read before freeNode(a), because outside lies
    // inside a.
    realIds()[102] = outside->if_netid;
    realIds()[202] = outside->if_segid;
    freeNode(a);
    struct Case {
        const char* what;
        std::function<Wrapper()> call;
        std::vector<TopoObjectId> ids;
    };
    // ids() sorts, so the expected numbers ascend whatever order the daemon sends. A node is
    // listed once per network: host-a has both 311 and 312 in network 101, yet the answer is 301
    // and 302. Network 102 gives 301 alone, through interface 313.
    const std::vector<Case> cases = {
        {"20 listNetworks", [&] { return sw->listNetworks(th); }, {101, 102}},
        {"21 listSegments", [&] { return sw->listSegments(th); }, {201, 202}},
        {"22 listNodes", [&] { return sw->listNodes(th); }, {301, 302}},
        {"23 listAllObjs", [&] { return sw->listAllObjs(th, TOPO_NODE); }, {301, 302}},
        // Created, and modified, since the start of time: everything stored;
        // since a time to come: nothing, as an empty list.
        {"24 listChangedObjs", [&] { return sw->listChangedObjs(th, 1, 0x1); }, {101, 102, 201, 202, 301, 302}},
        {"24 listChangedObjs, later", [&] { return sw->listChangedObjs(th, 0x7fffffff, 0x1); }, {}},
        {"25 listChanged", [&] { return sw->listChanged(th, 1); }, {101, 102, 201, 202, 301, 302}},
        {"25 listChanged, later", [&] { return sw->listChanged(th, 0x7fffffff); }, {}},
        {"26 listNodesInNet", [&] { return sw->listNodesInNet(th, R(101)); }, {301, 302}},
        {"26 listNodesInNet, the made network", [&] { return sw->listNodesInNet(th, R(102)); }, {301}},
        {"27 listNodesInSeg", [&] { return sw->listNodesInSeg(th, R(201)); }, {301, 302}},
        {"28 listSegsInNet", [&] { return sw->listSegsInNet(th, R(101)); }, {201}},
        {"28 listSegsInNet, the made network", [&] { return sw->listSegsInNet(th, R(102)); }, {202}},
    };
    for (const Case& c : cases) {
        Wrapper l = c.call();
        ASSERT_NE(nullptr, l) << c.what << ": " << topoErrorText(th);
        EXPECT_EQ(c.ids, ids(l)) << c.what;
        // wrapperListFreeAll releases the records along with the list, so nothing taken from l may
        // be used afterwards.
        wrapperListFreeAll(l);
    }

    Wrapper nodes = sw->listNodes(th);
    // The list is circular. nodes itself is a head without a record, so the walk starts at its
    // next and ends on coming back to it; an empty list ends at once.
    for (Wrapper w = nodes->next; w != nodes; w = w->next) {
        NodeInfo n = static_cast<NodeInfo>(w->first);
        // Nodes in a list carry their interfaces just as single lookups do: 3 for host-a and 1 for
        // host-b.
        EXPECT_EQ(n->node_obj.obj_id == R(301) ? 3u : 1u, n->node_ifcnt);
    }
    wrapperListFreeAll(nodes);

    // A list of a network nobody has: none, with a status.
    EXPECT_EQ(nullptr, sw->listSegsInNet(th, 999));
    EXPECT_NE(0, th->errstat);
}

TEST_F(ClntStore, NumberSlots) {
    populate();
    if (HasFatalFailure()) return;
    Network net = sw->getNetworkByID(th, R(101));
    ASSERT_NE(nullptr, net);
    // The same unchanged record is passed twice and yields consecutive numbers, so the count is
    // kept on the store's side and each call uses up a number.
    int first = sw->getNextSegID(th, net);
    EXPECT_GT(first, 0) << topoErrorText(th);
    EXPECT_EQ(first + 1, sw->getNextSegID(th, net)) << "the store counts on";
    freeNetwork(net);

    EXPECT_EQ(ip("255.255.0.0"), static_cast<ipAddr_t>(sw->getNetMask(th, ip("10.1.0.5"), 0)));
    EXPECT_EQ(0, th->errstat);

    // A failed getNextSegID is 0 with the daemon's status.
    Network ghost = makeNetwork(999, "ghost", "10.9.0.0", "255.255.0.0");
    EXPECT_EQ(0, sw->getNextSegID(th, ghost));
    EXPECT_NE(0, th->errstat);
    freeNetwork(ghost);
}

TEST_F(ClntStore, UpdatesChangeAndDelete) {
    populate();
    if (HasFatalFailure()) return;
    Segment seg = sw->getSegmentByID(th, R(201));
    ASSERT_NE(nullptr, seg);
    setString(&seg->seg_obj.obj_name, "renamed");
    // Assigned rather than or-ed in, so the name is the one change this update announces.
    seg->seg_obj.obj_mflags = TOPO_CHG_NAME;
    ASSERT_EQ(0, sw->updateSegment(th, seg)) << topoErrorText(th);
    EXPECT_EQ(static_cast<flag_t>(TOPO_CHG_NAME), seg->seg_obj.obj_mflags) << "the client leaves the masks";
    freeSegment(seg);
    // Finding the segment under its new name shows that the change reached the store, and not
    // merely that the request was accepted.
    Segment again = sw->getSegmentByName(th, "renamed");
    ASSERT_NE(nullptr, again) << topoErrorText(th);
    freeSegment(again);

    // Deleting one interface: its mask and the node's interface-list bit.
    NodeInfo a = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, a);
    // Interfaces arrive in the order 311, 312, 313, so two steps from the first lead to 313. The
    // second read must then show 311 and 312.
    a->node_ifs->if_next->if_next->if_obj.obj_mflags = TOPO_CHG_DELETED;
    a->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    ASSERT_EQ(0, sw->updateNodeInfo(th, a)) << topoErrorText(th);
    freeNode(a);
    a = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ((std::vector<TopoObjectId>{311, 312}), ifIds(a));
    freeNode(a);

    // The summary: stored new, read, changed and read again.
    TopoInfo fresh = newTopoInfo();
    // The fixture has no maker for the summary, so its object id is allocated here before the
    // record is stored.
    fresh->topo_obj.obj_id = allocTopoObjectId(th, fresh);
    ASSERT_EQ(0, sw->updateTopoInfo(th, fresh)) << topoErrorText(th);
    freeTopoInfo(fresh);
    TopoInfo ti = sw->getTopoInfo(th);
    ASSERT_NE(nullptr, ti) << topoErrorText(th);
    ti->topo_scale_x = 7;
    // One bit announces the one changed field. The record is freed before the next read, so the 7
    // checked below can come only from the daemon.
    ti->topo_obj.obj_mflags = TOPO_CHG_TOPO_SCALE;
    EXPECT_EQ(0, sw->updateTopoInfo(th, ti)) << topoErrorText(th);
    freeTopoInfo(ti);
    ti = sw->getTopoInfo(th);
    ASSERT_NE(nullptr, ti);
    EXPECT_EQ(7, ti->topo_scale_x);
    freeTopoInfo(ti);
}

TEST_F(ClntStore, RefusedUpdateKeepsTheMasksAndLogsOneLine) {
    populate();
    if (HasFatalFailure()) return;
    char* text = nullptr;
    size_t size = 0;
    // The log is collected in memory. The buffer is complete once the stream is closed, so text is
    // read after fclose, and the test has to free it.
    FILE* logStream = open_memstream(&text, &size);
    setDbLogFile(logStream);
    // A change the store cannot apply in place: the daemon refuses it.
    Network dup = sw->getNetworkByID(th, R(101));
    ASSERT_NE(nullptr, dup);
    setString(&dup->net_obj.obj_name, "net-dup");
    dup->net_obj.obj_mflags = TOPO_CHG_NAME | TOPO_CHG_REFUSED;
    // The masks are saved before the call because a refused update must leave them as they were:
    // the caller can then still see which changes are pending.
    flag_t masks = dup->net_obj.obj_mflags;
    EXPECT_EQ(-1, sw->updateNetwork(th, dup));
    EXPECT_NE(0, th->errstat);
    EXPECT_EQ(masks, dup->net_obj.obj_mflags);
    // The log lets go of the stream before it is closed; in the other order a later log line would
    // write to a closed stream.
    clearDbLogFile();
    fclose(logStream);
    std::string logged = text ? text : "";
    free(text);
    EXPECT_NE(std::string::npos, logged.find("DEBUG: updateObjectClnt(net-dup): reply.getErrStat() failed: ")) << logged;
    // The second search starts one character further on, so it cannot match the first hit again.
    // Were the name missing altogether, npos + 1 would wrap to 0 and the second search would find
    // nothing either, so it is the expectation above that proves the line is there.
    size_t first = logged.find("updateObjectClnt");
    EXPECT_EQ(std::string::npos, logged.find("updateObjectClnt", first + 1)) << "one line: " << logged;
    freeNetwork(dup);
    // Nothing of it was stored.
    Network stored = sw->getNetworkByID(th, R(101));
    ASSERT_NE(nullptr, stored);
    EXPECT_STREQ("net-a", stored->net_obj.obj_name);
    freeNetwork(stored);
}

// ---- opening without the real daemon ---------------------------------------------------------------

class ClntOpen : public ::testing::Test {
protected:
    // Clears the settings that steer host and port, so that values from the surrounding
    // environment cannot redirect an open. No daemon is started here; tests that need one build a
    // ScriptedDaemon, which takes over the socket path.
    void SetUp() override {
        unsetenv("ZRSERVER");
        unsetenv("TOPM_SERVER");
        unsetenv("TOPM_PORT");
        unsetenv("TOPM_DATABASE");
    }
};

TEST_F(ClntOpen, DaemonDownGivesStatus7AndPing0) {
    // With the socket file gone the connect has nothing to reach, even if an earlier run left a
    // file behind. The status is zeroed next, so the one checked must come from this open.
    unlink(topm_sockpath);
    topo_errstat = 0;
    EXPECT_EQ(nullptr, openTopologyClnt("default", nullptr));
    EXPECT_EQ(TOPO_E_CONNECT, topo_errstat);
    EXPECT_NE(0, topo_errno);
    EXPECT_EQ(0, pingTopologyServer(nullptr));
}

TEST_F(ClntOpen, RefusedOpenGivesExactlyThatStatusAndStillCloses) {
    ScriptedDaemon d([](topmMessage& m) -> std::string {
        if (m.getMessageType() == TOPM_OPEN_REQUEST) {
            openRespMessage r;
            // Both numbers must reach the caller unchanged: the first as topo_errstat, the second,
            // 71, as topo_errno.
            r.setErrStat(TOPO_E_VERSION, 71);
            return wire(r);
        }
        respMessage r;
        return wire(r);
    });
    EXPECT_EQ(nullptr, openTopologyClnt("somewhere", nullptr));
    EXPECT_EQ(TOPO_E_VERSION, topo_errstat);
    EXPECT_EQ(71, topo_errno);
    ASSERT_TRUE(qztest::eventually([&] { return d.types().size() == 2; }, 20000));
    EXPECT_EQ((std::vector<int>{TOPM_OPEN_REQUEST, TOPM_CLOSE}), d.types());
    // The open request: the name and version 2.
    openRequestMessage expect("somewhere", 2);
    EXPECT_EQ(wire(expect), d.requests()[0]);
    // The close carries the identifier words still 0.
    closeMessage close;
    EXPECT_EQ(wire(close), d.requests()[1]);
}

TEST_F(ClntOpen, ReplyOfAnotherTypeIsStatus5AndUnread) {
    ScriptedDaemon d([](topmMessage& m) -> std::string {
        if (m.getMessageType() == TOPM_OPEN_REQUEST) {
            openRespMessage r;
            r.setClientId(7, 8);
            r.setDbName("x");
            return wire(r);
        }
        if (m.getMessageType() == TOPM_NULL) {
            intRespMessage r;   // not the plain reply the ping expects
            r.setValue(5);
            return wire(r);
        }
        respMessage r;
        return wire(r);
    });
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    EXPECT_STREQ("x", th->dbname);
    int handled = 0;
    // The lambda captures nothing and so converts to a plain function pointer; it reaches the
    // counter through the pointer registered with it. A count of 1 means that the failed call was
    // reported once.
    setClntErrorHandler(th, [](TopoHandle, void* n) { return ++*static_cast<int*>(n); }, &handled);
    nullMessage ping;
    respMessage reply;
    EXPECT_EQ(2, clntCall(th, ping, reply));
    EXPECT_EQ(TOPO_E_MSGTYPE, th->errstat);
    EXPECT_EQ(1, handled);
    // Every later request carries the identifier the open gave.
    getNodeByIDMessage get(static_cast<clntPriv_struct*>(th->priv), 5, 0);
    EXPECT_EQ(7u, get.getClientId()[0]);
    EXPECT_EQ(8u, get.getClientId()[1]);
    closeTopologyHandle(th);
}

TEST_F(ClntOpen, ObjectReplyWithoutRecordIsStatus26) {
    ScriptedDaemon d([](topmMessage& m) -> std::string {
        if (m.getMessageType() == TOPM_OPEN_REQUEST) {
            openRespMessage r;
            r.setDbName("x");
            return wire(r);
        }
        if (m.getMessageType() == TOPM_GET_NODE_BY_ID) {
            // Status 0 and a record of length -1.
            TopmBufferOut out;
            // The reply is put together word by word: the type, two status words of 0, then the
            // record length. The message itself reads well, so it is the missing record that makes
            // getNodeInfo fail.
            uint32_t type = htonl(TOPM_OBJ_RESP);
            out.put(&type, 4);
            sendWord(out, 0);
            sendWord(out, 0);
            sendWord(out, -1);
            return out.bytes;
        }
        respMessage r;
        return wire(r);
    });
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    EXPECT_EQ(nullptr, th->swtch->getNodeInfo(th, 5));
    EXPECT_EQ(TOPO_E_XDR, th->errstat);
    EXPECT_EQ(0, th->errnum);
    // getTopoInfo asks with no name and kind 0.
    EXPECT_EQ(nullptr, th->swtch->getTopoInfo(th));
    auto reqs = d.requests();
    getObjMessage expect(static_cast<clntPriv_struct*>(th->priv), nullptr, 0);
    EXPECT_EQ(wire(expect), reqs.back());
    closeTopologyHandle(th);
}

// The client reads replies with the same readers as the daemon: a length it
// cannot trust is a failed read (status 6), whatever reply carries it, even
// when all the bytes it announces do follow.
TEST_F(ClntOpen, RepliesWithLengthsTheClientCannotTrustAreStatus6) {
    const int savedLimit = topmMaxLength();
    const int limit = 64;
    // A limit of 64 keeps the overlong cases small, since 65 bytes already exceed it. The old
    // value is put back at the end for the tests that follow.
    topmSetMaxLength(limit);
    // Two helpers, because the type word goes out in network byte order while the words after it
    // are written in the host's.
    auto word = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto type = [](int t) {
        uint32_t n = htonl(static_cast<uint32_t>(t));
        return std::string(reinterpret_cast<const char*>(&n), 4);
    };
    // A whole node record longer than the limit, as a sender would write it.
    NodeInfo node = makeNode(301, "host-a", {});
    TopmBufferOut rec;
    ASSERT_EQ(0, sendRecord(rec, reinterpret_cast<Obj>(node)));
    freeNode(node);
    // rec.bytes begins with the record's 4-byte length, so 4 is added to the limit to make sure
    // that the record by itself is longer than 64.
    ASSERT_GT(rec.bytes.size(), static_cast<size_t>(limit) + 4);

    // Each head is valid up to the length under test: the type and two status words of 0, then the
    // identifier words 7 and 8 for an open, or the word 1 ahead of the first record for a list.
    const std::string openHead = type(TOPM_OPEN_RESP) + word(0) + word(0) + word(7) + word(8);
    const std::string objHead = type(TOPM_OBJ_RESP) + word(0) + word(0);
    const std::string listHead = type(TOPM_OBJLIST_RESP) + word(0) + word(0) + word(1);
    struct Case {
        const char* what;
        int request;   // the request whose reply is bad
        std::string reply;
    };
    // The lengths are either negative or too large. For a record, -1 is left out because it means
    // that there is none, which ObjectReplyWithoutRecordIsStatus26 covers. The name of 65 bytes is
    // sent in full, so its length must be the reason for the refusal and not a lack of data.
    const std::vector<Case> cases = {
        {"database name -2", TOPM_OPEN_REQUEST, openHead + word(-2)},
        {"database name 2^31-1", TOPM_OPEN_REQUEST, openHead + word(INT32_MAX)},
        {"database name above the limit", TOPM_OPEN_REQUEST, openHead + word(limit + 1) + std::string(limit + 1, 'n')},
        {"record -7", TOPM_GET_NODE_BY_ID, objHead + word(-7)},
        {"record above the limit", TOPM_GET_NODE_BY_ID, objHead + rec.bytes},
        {"listed record -2", TOPM_LIST_ALL_OBJS, listHead + word(-2)},
        {"listed record above the limit", TOPM_LIST_ALL_OBJS, listHead + rec.bytes + word(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDaemon d([&c](topmMessage& m) -> std::string {
            // This test comes first so that a bad open reply replaces the good one. In the other
            // cases the open succeeds and the bad reply meets the later request.
            if (m.getMessageType() == c.request) return c.reply;
            if (m.getMessageType() == TOPM_OPEN_REQUEST) {
                openRespMessage r;
                r.setDbName("x");
                return wire(r);
            }
            respMessage r;
            return wire(r);
        });
        topo_errstat = 0;
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        if (c.request == TOPM_OPEN_REQUEST) {
            EXPECT_EQ(nullptr, th);
            EXPECT_EQ(TOPO_E_SENDRECV, topo_errstat);
            if (th) closeTopologyHandle(th);
            continue;
        }
        ASSERT_NE(nullptr, th);
        if (c.request == TOPM_GET_NODE_BY_ID) {
            NodeInfo got = th->swtch->getNodeInfo(th, 5);
            EXPECT_EQ(nullptr, got);
            if (got) freeNode(got);
        } else {
            // listNodes travels as the list-all request, which is why these cases name
            // TOPM_LIST_ALL_OBJS.
            Wrapper got = th->swtch->listNodes(th);
            EXPECT_EQ(nullptr, got);
            if (got) wrapperListFreeAll(got);
        }
        EXPECT_EQ(TOPO_E_SENDRECV, th->errstat);
        EXPECT_EQ(TOPO_E_SENDRECV, topo_errstat);
        // Closed before d goes out of scope: its destructor joins the worker, which could
        // otherwise sit in a read on the open connection for up to 20 seconds.
        closeTopologyHandle(th);
    }
    topmSetMaxLength(savedLimit);
}

// ---- host, port and version ----------------------------------------------------------------------------

TEST_F(ClntOpen, HostRules) {
    // The returned name is the caller's to free, and null means that no host was given. The lambda
    // copies it into a string first, with (none) standing for null.
    auto host = [](const char* db) {
        char* h = getTopmServer(db);
        std::string s = h ? h : "(none)";
        free(h);
        return s;
    };
    EXPECT_EQ("(none)", host("default"));
    EXPECT_EQ("server1", host("server1::default"));
    // The first :: ends the host, so a::b::c gives a.
    EXPECT_EQ("a", host("a::b::c"));
    setenv("QZWDB_NAME", "default", 1);
    EXPECT_EQ("(none)", host(nullptr));
    setenv("TOPM_SERVER", "other", 1);
    EXPECT_EQ("other", host("server1::default")) << "TOPM_SERVER wins over the name";
    unsetenv("TOPM_SERVER");
}

TEST_F(ClntOpen, PortRules) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "echo 7/tcp\n"));
    // The services file is replaced by one without a qztopmd entry, so the built-in 8888 shows.
    EXPECT_EQ(8888, getTopmPort(nullptr));
    setenv("TOPM_PORT", "123", 1);
    EXPECT_EQ(123, getTopmPort("x"));
    setenv("TOPM_PORT", "abc", 1);
    // Text that is not a number gives port 0; it does not fall back to 8888.
    EXPECT_EQ(0, getTopmPort(nullptr));
    unsetenv("TOPM_PORT");
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztopmd 18888/tcp\n"));
    // With TOPM_PORT unset again, the services entry decides: 18888 in place of the built-in port.
    EXPECT_EQ(18888, getTopmPort(nullptr));
}

TEST_F(ClntOpen, ClientStationConnectsByTcpToTopmPort) {
    // A listener on a loopback port stands in for the server's daemon; the
    // station counts as a client because its server is another name.
    uint16_t port = 0;
    int lfd = qztest::bindLoopback(SOCK_STREAM, &port);
    ASSERT_GE(lfd, 0);
    ASSERT_EQ(0, listen(lfd, 4));
    setenv("ZRSERVER", "topm-server.invalid", 1);
    setenv("TOPM_SERVER", "127.0.0.1", 1);
    // The client learns the listener's port from here, as decimal text.
    setenv("TOPM_PORT", std::to_string(port).c_str(), 1);
    std::atomic<bool> accepted{false};
    // The open waits for a reply or the end of the connection, so the accept has to run on another
    // thread. The time limit on poll lets the join below return even if the client does not
    // connect.
    std::thread t([&] {
        pollfd p{lfd, POLLIN, 0};
        if (poll(&p, 1, 20000) > 0) {
            int c = accept(lfd, nullptr, nullptr);
            accepted = c >= 0;
            if (c >= 0) close(c);   // no reply: the open fails with 6
        }
    });
    EXPECT_EQ(nullptr, openTopologyClnt("default", nullptr));
    // The join comes before the listener is closed, since the thread still uses lfd, and before
    // accepted is read, so that its value is final.
    t.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(TOPO_E_SENDRECV, topo_errstat);
    close(lfd);
    unsetenv("ZRSERVER");
    unsetenv("TOPM_SERVER");
    unsetenv("TOPM_PORT");
}

TEST_F(ClntOpen, ServiceVersion) {
    struct Case {
        const char* content;   // null: no file
        double version;
    };
    // A second quoted value wins over the first, so "4.0" "6.25" gives 6.25. Without a closed pair
    // of quotes, as in the 7.5 case, or without the line or the file, the result is 3.2.
    const Case cases[] = {
        {nullptr, 3.2},
        {"Product: x\nVersion.Release: \"5.1\"\n", 5.1},
        {"Version.Release: \"4.0\" \"6.25\"\n", 6.25},
        {"Version.Release: none\n", 3.2},
        {"Version.Release: \"7.5\n", 3.2},
        {"nothing here\n", 3.2},
    };
    // The result is not checked because the directory may already exist.
    mkdir("/usr/QZ/service", 0755);
    for (const Case& c : cases) {
        unlink(topm_service_version_file);
        if (c.content) qztest::writeFile(topm_service_version_file, c.content);
        // The version is kept after its first read, so without this reset each later case would
        // see the first one's answer.
        resetServiceVersion();
        EXPECT_DOUBLE_EQ(c.version, getServiceVersion()) << (c.content ? c.content : "(no file)");
    }
    // Read once and kept.
    qztest::writeFile(topm_service_version_file, "Version.Release: \"9.9\"\n");
    // The last case left 3.2 in memory. The file now says 9.9, but with no reset in between it is
    // not read again.
    EXPECT_DOUBLE_EQ(3.2, getServiceVersion());
}

}  // namespace

namespace {

// A daemon whose answers the real one never gives: a node that does not hold
// the address asked for, a refusal of the ping.
TEST_F(ClntOpen, InterfaceOutPointerFollowsTheCallersOwnComparison) {
    NodeInfo node = makeNode(301, "host-a", {{311, "10.1.0.5", 0x11, 0, 0}});
    // Forty bytes are more than a request carries, so the daemon sees a prefix while the client
    // still holds the whole address to compare.
    Octet lla[40];
    memset(lla, 0xAB, sizeof lla);
    ScriptedDaemon d([node, &lla](topmMessage& m) -> std::string {
        switch (m.getMessageType()) {
        case TOPM_OPEN_REQUEST: {
            openRespMessage r;
            r.setDbName("x");
            return wire(r);
        }
        case TOPM_NULL: {
            respMessage r;
            r.setErrStat(TOPO_E_UNKNOWN, 0);
            return wire(r);
        }
        case TOPM_GET_NODE_BY_LLA: {
            Octet got[TOPM_MAX_LLA];
            int n = static_cast<getNodeByLLAMessage&>(m).getLLA(got);
            // The request carries the first 30 bytes only.
            objRespMessage r;
            // Anything but the first 30 bytes is refused, which makes the lookup below return null
            // and the test fail.
            if (n != 30 || memcmp(got, lla, 30) != 0) {
                r.setErrStat(TOPO_E_UNKNOWN, 0);
                return wire(r);
            }
            r.setRecord(reinterpret_cast<Obj>(node));
            return wire(r);
        }
        case TOPM_GET_NODE_BY_ADDR: {
            objRespMessage r;
            r.setRecord(reinterpret_cast<Obj>(node));
            return wire(r);
        }
        default: {
            respMessage r;
            return wire(r);
        }
        }
    });
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    // Any reply proves the daemon is there.
    EXPECT_EQ(1, pingTopologyServer(th));

    IfInfo ifp = reinterpret_cast<IfInfo>(1);
    NodeInfo n = th->swtch->getNodeInfoByAddr(th, ip("10.9.9.9"), &ifp);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(nullptr, ifp) << "the node holds no interface with that address";
    freeNode(n);

    ifp = reinterpret_cast<IfInfo>(1);
    n = th->swtch->getNodeInfoByLLA(th, lla, 40, &ifp);
    ASSERT_NE(nullptr, n) << topoErrorText(th);
    EXPECT_EQ(nullptr, ifp) << "the whole 40 bytes are compared";
    freeNode(n);
    closeTopologyHandle(th);
    // Freed last, because the script encodes this record for its replies. What the client received
    // are records of its own, freed separately above.
    freeNode(node);
}

}  // namespace
