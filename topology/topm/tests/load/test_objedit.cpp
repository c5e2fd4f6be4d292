// Node, segment and network edits, with the cascades through non-empty
// segments and networks.
#include "graph_fixture.h"

namespace {

// Checks what adding, removing, deleting and changing the role of objects does to a loaded
// topology and to the store behind it. SetUp only fills the store; a test may store more records
// or clear load flags before it calls load(), which builds the objects the edit calls then work
// on. The edits answer 1 or 0, and the tests compare id lookups, counts and links in memory with
// the records left in the store. An object that left its set, or whose add was refused, is freed
// by the test; with KEEP_REMOVED a removed one stays in its set.
class ObjEdit : public GraphTest {
protected:
    // Network 100 (10.1/16): star segment 200 (default) and bus 210; node
    // 300 with one interface on 200, node 310 with two (on 200 and 210),
    // gateway 320 with interfaces in 10.1 (on 210) and 10.2 (network 110).
    void SetUp() override {
        GraphTest::SetUp();
        storeNet(100, "10.1.0.0", "255.255.0.0");
        storeNet(110, "10.2.0.0", "255.255.0.0");
        storeSeg(200, 100, TOPO_STAR_SEG, 1);
        storeSeg(210, 100, TOPO_BUS_SEG, 2);
        storeSeg(220, 110, TOPO_BUS_SEG, 1);
        NodeInfo a = node(300, "one");
        iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200);
        put(a);
        NodeInfo b = node(310, "two");
        iface(b, 311, "10.1.0.2", "255.255.0.0", 100, 200);
        iface(b, 312, "10.1.0.3", "255.255.0.0", 100, 210);
        put(b);
        NodeInfo g = node(320, "gw", TOPO_GATEWAY | TOPO_CONNECTOR);
        iface(g, 321, "10.1.0.9", "255.255.0.0", 100, 210);
        iface(g, 322, "10.2.0.9", "255.255.0.0", 110, 220);
        put(g);
    }
};

TEST_F(ObjEdit, TheNodeLimitRefusesWithDatabaseFull) {
    load();
    // The three stored nodes already fill this limit, so the next add is the first one over it.
    // Setting it after load() keeps the load itself out of the check.
    max_num_nodes = 3;
    NodeInfo n = node(400, "four");
    iface(n, 401, "10.1.0.4", "255.255.0.0", 100, 200);
    topo_errstat = 0;
    EXPECT_EQ(0, addNodeObj(topo, n, 1));
    EXPECT_EQ(35, topo_errstat);
    EXPECT_EQ(3u, topo->topo_nodecnt);
    EXPECT_EQ(nullptr, findNodeByID(topo, 400));
    // The refused node never joined the topology, so it still belongs to the test.
    freeNode(n);
}

TEST_F(ObjEdit, AStoredRemovedInterfaceIsDroppedUnlessKept) {
    NodeInfo n = node(400, "four");
    iface(n, 401, "10.1.0.4", "255.255.0.0", 100, 200);
    iface(n, 402, "10.1.0.5", "255.255.0.0", 100, 200, 2, TOPO_REMOVED);
    put(n);
    load(KEEP_REMOVED);
    // The node's own count includes the removed interface, while the topology's count does not:
    // five interfaces from SetUp plus 401 make 6.
    EXPECT_EQ(2u, node_(400)->node_ifcnt);
    IfInfo kept = findIfByID(topo, 402);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(nullptr, kept->if_seg);  // kept, but neither linked nor counted
    EXPECT_EQ(6u, topo->topo_ifcnt);
    unloadTopology(topo);
    // The flag is cleared on the handle by hand, so that the second load of the same records runs
    // without it and drops 402.
    th->lflags &= ~static_cast<flag_t>(KEEP_REMOVED);
    topo = nullptr;
    load();
    EXPECT_EQ(1u, node_(400)->node_ifcnt);
    EXPECT_EQ(nullptr, findIfByID(topo, 402));
    EXPECT_EQ(6u, topo->topo_ifcnt);
}

TEST_F(ObjEdit, GatewayRoleKeepsConnectorForHubs) {
    load();
    NodeInfo g = node_(320);
    EXPECT_EQ(1u, topo->topo_gwcnt);
    // Two roles now call for TOPO_CONNECTOR. Ending the gateway role must leave the flag set for
    // the hub role; it goes only when the hub role ends too.
    ASSERT_EQ(1, setNodeStarHub(g, 1, 1));
    ASSERT_EQ(1, setNodeGateway(g, 0, 1));
    EXPECT_TRUE(g->node_obj.obj_flags & TOPO_CONNECTOR);
    EXPECT_FALSE(g->node_obj.obj_flags & TOPO_GATEWAY);
    EXPECT_EQ(0u, topo->topo_gwcnt);
    ASSERT_EQ(1, setNodeStarHub(g, 0, 1));
    EXPECT_FALSE(g->node_obj.obj_flags & TOPO_CONNECTOR);
    NodeInfo one = node_(300);
    ASSERT_EQ(1, setNodeGateway(one, 1, 1));
    EXPECT_EQ(TOPO_GATEWAY | TOPO_CONNECTOR, one->node_obj.obj_flags & (TOPO_GATEWAY | TOPO_CONNECTOR));
    EXPECT_EQ(1u, topo->topo_gwcnt);
    // The network lists a connector as a pair of node and interface, so the entry has to come and
    // go with the role, not just the flags.
    EXPECT_NE(nullptr, wrapperListFind(net_(100)->net_connectors, one, if_(301)));
    ASSERT_EQ(1, setNodeGateway(one, 0, 1));
    EXPECT_EQ(0u, one->node_obj.obj_flags & (TOPO_GATEWAY | TOPO_CONNECTOR));
    EXPECT_EQ(nullptr, wrapperListFind(net_(100)->net_connectors, one, if_(301)));
    // The changes of role must leave each node counted once.
    EXPECT_EQ(3u, topo->topo_nodecnt);
}

TEST_F(ObjEdit, AFailedReAddRestoresTheOldRoles) {
    load();
    NodeInfo one = node_(300);
    flag_t before = one->node_obj.obj_flags;
    // Makes the store fail for node 300, so the role change breaks off after it has begun. The
    // flags, the id lookup, the segment link and the counts must then all be as before; the
    // segment's 2 are interfaces 301 and 311.
    store().failIds.insert(300);
    EXPECT_EQ(0, setNodeGateway(one, 1, 1));
    store().failIds.clear();
    EXPECT_EQ(before, one->node_obj.obj_flags);
    EXPECT_EQ(one, findNodeByID(topo, 300));  // still loaded
    EXPECT_EQ(3u, topo->topo_nodecnt);
    EXPECT_EQ(seg_(200), if_(301)->if_seg);
    EXPECT_EQ(2u, seg_(200)->seg_ifcnt);
}

TEST_F(ObjEdit, OrphanSegmentsAreRefusedAndSegmentNumbersHandedOut) {
    // Network 999 is not stored, so the load has nothing to attach this segment to and skips it
    // with a log line.
    storeSeg(230, 999, TOPO_BUS_SEG, 3, "lost");
    load();
    EXPECT_EQ(nullptr, findSegByID(topo, 230));
    EXPECT_NE(std::string::npos, log().find("Segment lost is orphaned (no network with id 999), ignoring"));
    Segment fresh = newSegment("fresh", TOPO_BUS_SEG);
    fresh->seg_obj.obj_id = 240;
    fresh->seg_netid = 110;
    // The new segment has no number of its own, so the add takes this one from the store. It also
    // turns seg_netid 110 into the seg_net pointer.
    store().nextSegNumber = 7;
    ASSERT_EQ(1, addSegObj(topo, fresh, 1));
    EXPECT_EQ(7u, fresh->seg_segid);
    EXPECT_EQ(net_(110), fresh->seg_net);
    EXPECT_EQ(2u, net_(110)->net_segcnt);
}

TEST_F(ObjEdit, DefaultSegmentsPreferBusSegments) {
    load();
    Network n = net_(100);
    // The star segment came first and is the default; the bus one replaced it.
    EXPECT_EQ(seg_(210), n->net_defseg);
    Segment bus2 = newSegment("bus2", TOPO_BUS_SEG);
    bus2->seg_obj.obj_id = 250;
    bus2->seg_netid = 100;
    bus2->seg_segid = 5;
    ASSERT_EQ(1, addSegObj(topo, bus2, 1));
    EXPECT_EQ(seg_(210), n->net_defseg);  // a second bus segment does not
    // Segment 210 still holds interfaces 312 and 321, so its removal would be refused without this
    // flag.
    topo->topo_obj.obj_flags |= DELETE_NONEMPTY;
    Segment bus = seg_(210);
    ASSERT_EQ(1, removeSegObj(bus, 1));
    // The default passes to the remaining bus segment first. Only when that is gone too does star
    // segment 200 take over, and net_defsegid must follow the pointer.
    EXPECT_EQ(bus2, n->net_defseg);
    ASSERT_EQ(1, removeSegObj(bus2, 1));
    EXPECT_EQ(seg_(200), n->net_defseg);
    EXPECT_EQ(200u, n->net_defsegid);
    // Removed objects left their sets: the caller owns them again.
    freeSegment(bus);
    freeSegment(bus2);
}

TEST_F(ObjEdit, NonEmptySegmentsNeedDeleteNonempty) {
    load();
    Segment s = seg_(200);
    topo_errstat = 0;
    // Interfaces 301 and 311 are still members. The refusal must come before anything is changed,
    // so the segment stays findable and unmarked.
    EXPECT_EQ(0, removeSegObj(s, 1));
    EXPECT_EQ(12, topo_errstat);
    EXPECT_EQ(s, findSegByID(topo, 200));
    EXPECT_FALSE(s->seg_obj.obj_flags & TOPO_REMOVED);

    topo->topo_obj.obj_flags |= DELETE_NONEMPTY;
    // A connector keeps its addressed interface without a segment.
    ASSERT_EQ(1, setNodeConnector(node_(310), 1, 1));
    ASSERT_EQ(1, deleteSegObj(s, 1));
    EXPECT_EQ(nullptr, findNodeByID(topo, 300));  // its only interface: the node went
    EXPECT_EQ(0u, store().nodes.count(300));
    IfInfo kept = if_(311);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(nullptr, kept->if_seg);
    EXPECT_TRUE(kept->if_obj.obj_flags & TOPO_IF_NET_ONLY);
    EXPECT_EQ(0u, store().segs.count(200));
    freeSegment(s);
}

// Node 310 is no connector here, so interface 312 is removed with the segment instead of being
// kept without one. The node survives through 311.
TEST_F(ObjEdit, AMultiInterfaceNodeLosesOnlyItsMember) {
    load(DELETE_NONEMPTY);
    Segment bus = seg_(210);
    ASSERT_EQ(1, deleteSegObj(bus, 1));
    freeSegment(bus);
    NodeInfo two = node_(310);
    ASSERT_NE(nullptr, two);
    IfInfo gone = findIfInNode(topo, two, 312);
    ASSERT_NE(nullptr, gone);  // still on its node's list, removed
    EXPECT_TRUE(gone->if_obj.obj_flags & TOPO_REMOVED);
    EXPECT_EQ(nullptr, findIfByID(topo, 312));
}

TEST_F(ObjEdit, DeletingANonEmptyNetworkCascades) {
    load(DELETE_NONEMPTY);
    NodeInfo gw = node_(320);
    Network n = net_(100);
    // Both interfaces of node 310 lie in network 100, so as a connector it has nothing left
    // outside. Gateway 320 loses 321 but lives on through 322 in network 110.
    ASSERT_EQ(1, setNodeConnector(node_(310), 1, 1));
    ASSERT_EQ(1, deleteNetObj(n, 1));
    freeNetwork(n);
    EXPECT_EQ(nullptr, findNetByID(topo, 100));
    EXPECT_EQ(nullptr, findNodeByID(topo, 310));  // a plain connector goes whole
    EXPECT_EQ(nullptr, findNodeByID(topo, 300));  // its segment went
    EXPECT_EQ(gw, findNodeByID(topo, 320));  // the gateway keeps its other interface
    EXPECT_NE(nullptr, findIfByID(topo, 322));
    EXPECT_EQ(nullptr, findIfByID(topo, 321));
    EXPECT_EQ(nullptr, findSegByID(topo, 200));
    EXPECT_EQ(nullptr, findSegByID(topo, 210));
    // What is left is network 110 with segment 220 and the gateway.
    EXPECT_EQ(1u, topo->topo_netcnt);
    EXPECT_EQ(1u, topo->topo_segcnt);
    EXPECT_EQ(1u, topo->topo_nodecnt);
    EXPECT_EQ(0u, store().nets.count(100));
    // The address lookup must forget the network as well, or it would still lead to the freed
    // object.
    EXPECT_EQ(nullptr, findNetForAddr(topo, ip("10.1.0.1")));
}

TEST_F(ObjEdit, RemovedNetworksLeaveTheTree) {
    load();
    topo_errstat = 0;
    // Network 110 still holds segment 220 and interface 322, and DELETE_NONEMPTY is not set.
    EXPECT_EQ(0, removeNetObj(net_(110), 1));
    EXPECT_EQ(12, topo_errstat);
    Network empty = newNetworkByNumber(ip("172.16.0.0"), ip("255.255.0.0"), nullptr);
    empty->net_obj.obj_id = 130;
    ASSERT_EQ(1, addNetObj(topo, empty, 1));
    EXPECT_EQ(empty, findNetForAddr(topo, ip("172.16.3.4")));
    ASSERT_EQ(1, removeNetObj(empty, 1));
    EXPECT_EQ(nullptr, findNetForAddr(topo, ip("172.16.3.4")));
    // Removing only marks the stored record; deleting, which also works on a network already
    // removed, erases it.
    EXPECT_TRUE(store().nets.at(130)->net_obj.obj_flags & TOPO_REMOVED);
    ASSERT_EQ(1, deleteNetObj(empty, 1));
    EXPECT_EQ(0u, store().nets.count(130));
    freeNetwork(empty);
    Network zeroMask = newNetworkByNumber(ip("172.17.0.0"), 0, nullptr);
    zeroMask->net_obj.obj_id = 131;
    EXPECT_EQ(0, addNetObj(topo, zeroMask, 1));
    freeNetwork(zeroMask);
}

TEST_F(ObjEdit, ANodeRefusedByTheLoadLeavesNoInterfaceBehind) {
    // The second interface lies in no network and none may be made: the
    // node is refused and freed by the load, and its first interface,
    // already added, must not stay in the kept sets.
    NodeInfo n = node(400, "broken");
    iface(n, 401, "10.1.0.4", "255.255.0.0", 100, 200);
    iface(n, 402, "10.9.0.1", "255.255.0.0", 0, 0);
    put(n);
    th->lflags &= ~static_cast<flag_t>(TOPO_AUTO_CREATE_OBJS);
    load(KEEP_REMOVED | HASH_LLA | LIST_ALL_OBJS);
    EXPECT_EQ(nullptr, findNodeByID(topo, 400));
    EXPECT_EQ(nullptr, findIfByID(topo, 401));
    EXPECT_EQ(3u, topo->topo_nodecnt);
    // Only 301 and 311 are counted, so the count that 401 had added was taken back.
    EXPECT_EQ(2u, seg_(200)->seg_ifcnt);
}

TEST_F(ObjEdit, InterfacesOfKeptRemovedContainersFindLiveOnes) {
    load(KEEP_REMOVED | DELETE_NONEMPTY);
    Segment bus = seg_(210);
    // From here star segment 200 is the network's default, as no other bus segment is left. The
    // removed one stays in its set, so the test does not free it.
    ASSERT_EQ(1, removeSegObj(bus, 1));
    EXPECT_EQ(bus, seg_(210));  // kept in its set, marked
    // An interface that still names the removed segment goes to the
    // network's default segment instead.
    NodeInfo n = node(400, "late");
    IfInfo i = iface(n, 401, "10.1.0.7", "255.255.0.0", 100, 210);
    ASSERT_EQ(1, addNodeObj(topo, n, 1));
    EXPECT_EQ(seg_(200), i->if_seg);
    EXPECT_NE(std::string::npos, log().find("Bad segment ID (210) for interface 401, recovering"));
}

}  // namespace
