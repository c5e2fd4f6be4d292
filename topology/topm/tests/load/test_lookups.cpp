// Lookups in the loaded topology.
#include "graph_fixture.h"
#include "qztest.h"

#include <cstring>

namespace {

// Graph for the lookup tests. Ids tell the kinds apart: 100 and 110 are networks, 200 and 210
// segments, 300 to 340 nodes, with each interface id just above its node's.
class Lookups : public GraphTest {
protected:
    // 10.1.0.0/24 (network 100, bus 200, star 210 with hub), 10.2.0.0/16
    // (network 110, no segment at first), node "topo" with two interfaces.
    void SetUp() override {
        GraphTest::SetUp();
        Network n = newNetworkByNumber(ip("10.1.0.0"), ip("255.255.255.0"), "net-a");
        n->net_obj.obj_id = 100;
        put(n);
        storeNet(110, "10.2.0.0", "255.255.0.0");
        storeSeg(200, 100, TOPO_BUS_SEG, 1, "seg-a");
        Segment star = newSegment("star", TOPO_STAR_SEG);
        star->seg_obj.obj_id = 210;
        star->seg_netid = 100;
        star->seg_segid = 2;
        // The hub is named by an interface stored further down. That works because links are
        // resolved at load time, after all records are in the store.
        star->seg_hubifid = 331;
        put(star);
        // Named like the topology itself on purpose, to see which of the two a lookup by name
        // prefers.
        NodeInfo a = node(300, "topo");
        iface(a, 301, "10.1.0.1", "255.255.255.0", 100, 200, 2, 0, {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03});
        // Differs from the first interface in the last byte alone, so a partial comparison would
        // pick the wrong one.
        iface(a, 302, "10.1.0.2", "255.255.255.0", 100, 200, 2, 0, {0x08, 0x00, 0x5a, 0x01, 0x02, 0x04});
        put(a);
        NodeInfo b = node(310, "beta");
        iface(b, 311, "10.2.0.9", "255.255.0.0", 110, 0, 2, TOPO_IF_NET_ONLY);
        put(b);
        NodeInfo hub = node(330, "hub", TOPO_STAR_HUB | TOPO_CONNECTOR);
        iface(hub, 331, "10.1.0.30", "255.255.255.0", 100, 210, 2, TOPO_SEGMENT_HUB | TOPO_STAR_SEG);
        put(hub);
        NodeInfo c = node(340, "gamma");
        iface(c, 341, "10.1.0.40", "255.255.255.0", 100, 210, 2, TOPO_STAR_SEG);
        iface(c, 342, "10.1.0.41", "255.255.255.0", 100, 210, 2, TOPO_STAR_SEG);
        put(c);
        // Asks the load to build the link-address index that the lookups by such addresses use.
        load(HASH_LLA);
    }
};

TEST_F(Lookups, ByIdNameAndKind) {
    EXPECT_EQ(net_(100), findNetByName(topo, "net-a"));
    EXPECT_EQ(seg_(200), findSegByName(topo, "seg-a"));
    EXPECT_EQ(node_(310), findNodeByName(topo, "beta"));
    EXPECT_EQ(&topo->topo_obj, findObjectByName(topo, "topo", TOPO_ANY));  // not the node named topo
    EXPECT_EQ(&topo->topo_obj, findObjectByName(topo, "0", TOPO_ANY));
    EXPECT_EQ(&node_(300)->node_obj, findObjectByName(topo, "topo", TOPO_NODE));
    topo_errstat = 0;
    // Interfaces cannot be looked up by name here: the kind is refused with 3, whereas an unknown
    // name gives 4.
    EXPECT_EQ(nullptr, findObjectByName(topo, "eth", TOPO_IF));
    EXPECT_EQ(3, topo_errstat);
    EXPECT_EQ(nullptr, findObjectByName(topo, "nobody", TOPO_ANY));
    EXPECT_EQ(4, topo_errstat);
    EXPECT_NE(std::string::npos, log().find("findObjectByName(name = nobody, objtype = 5): failed."));

    // For the topology kind the id is not compared; 12345 belongs to nothing.
    EXPECT_EQ(&topo->topo_obj, findObjectByID(topo, 12345, TOPO_TOPINFO));
    EXPECT_EQ(&node_(300)->node_obj, findObjectByID(topo, 301, TOPO_ANY));  // an interface's node
    EXPECT_EQ(&seg_(210)->seg_obj, findObjectByID(topo, 210, TOPO_ANY));
    EXPECT_EQ(nullptr, findObjectByID(topo, 300, 9));
    EXPECT_EQ(3, topo_errstat);
    EXPECT_EQ(if_(302), findIfInNode(topo, node_(300), 302));
    topo_errstat = 0;
    // Interface 311 exists, but on node 310. Not finding it in this node is an ordinary answer and
    // records no error.
    EXPECT_EQ(nullptr, findIfInNode(topo, node_(300), 311));
    EXPECT_EQ(0, topo_errstat);
}

TEST_F(Lookups, FreeTextNamesIdsAddressesAndLinkAddresses) {
    EXPECT_EQ(&if_(302)->if_obj, findObject(topo, "302", TOPO_ANY));  // the interface, not its node
    // No node has id 302, and asking for a node does not lead from the interface to its owner,
    // although an address does so below.
    EXPECT_EQ(nullptr, findObject(topo, "302", TOPO_NODE));
    EXPECT_EQ(&node_(300)->node_obj, findObject(topo, "10.1.0.2", TOPO_NODE));
    EXPECT_EQ(&if_(302)->if_obj, findObject(topo, "10.1.0.2", TOPO_IF));
    EXPECT_EQ(&net_(110)->net_obj, findObject(topo, "10.2.0.0", TOPO_NETWORK));
    EXPECT_EQ(&if_(301)->if_obj, findObject(topo, "08:00:5a:01:02:03", TOPO_IF));
    EXPECT_EQ(&node_(300)->node_obj, findObject(topo, "08:00:5a:01:02:04", TOPO_NODE));
    // localhost resolves (hosts file): no node has 127.0.0.1.
    EXPECT_EQ(nullptr, findObject(topo, "localhost", TOPO_ANY));
    topo_errstat = 0;
    EXPECT_EQ(nullptr, findObject(topo, nullptr, TOPO_ANY));
    EXPECT_EQ(20, topo_errstat);
    EXPECT_EQ(nullptr, findObject(topo, "zz-none", TOPO_IF));
    EXPECT_EQ(4, topo_errstat);
    EXPECT_NE(std::string::npos, log().find("findObject(name = zz-none, objtype = 4): failed."));
}

TEST_F(Lookups, HostNamesResolveToTheNodeOfTheAddress) {
    // A private hosts file names one of the interfaces.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.0.40 gamma-host\n"));
    EXPECT_EQ(&node_(340)->node_obj, findObject(topo, "gamma-host", TOPO_ANY));
}

TEST_F(Lookups, NetworksByClassTreeAndMask) {
    // 10.1.2.3 is class A: the first network with class number 10.0.0.0.
    Network byClass = findNetByAddr(topo, ip("10.1.2.3"));
    ASSERT_NE(nullptr, byClass);
    EXPECT_EQ(ip("10.0.0.0"), byClass->net_obj.obj_addr & ip("255.0.0.0"));
    EXPECT_EQ(net_(100), findNetForAddr(topo, ip("10.1.0.77")));
    EXPECT_EQ(net_(110), findNetForAddr(topo, ip("10.2.3.4")));
    EXPECT_EQ(net_(100), findNetByNetAddr(topo, ip("10.1.0.0")));
    topo_errstat = 0;
    EXPECT_EQ(nullptr, findNetByNetAddr(topo, ip("10.2.3.0")));
    EXPECT_EQ(4, topo_errstat);
    // A mask given by the caller wins, even over the /24 of the network that holds the address.
    EXPECT_EQ(ip("255.255.255.128"), findNetMask(topo, ip("10.1.0.1"), ip("255.255.255.128")));
    EXPECT_EQ(byClass->net_mask, findNetMask(topo, ip("10.9.9.9"), 0));
    // There is no network of this class number either, so the class C default mask is left.
    // Address 0 gives no mask at all.
    EXPECT_EQ(ip("255.255.255.0"), findNetMask(topo, ip("192.168.1.1"), 0));
    EXPECT_EQ(0u, findNetMask(topo, 0, 0));
}

TEST_F(Lookups, NodesByAddressAndLinkAddress) {
    IfInfo got = nullptr;
    // The last argument receives the interface that matched; it may be null when the caller does
    // not need it.
    EXPECT_EQ(node_(300), findNodeByAddr(topo, ip("10.1.0.2"), &got));
    EXPECT_EQ(if_(302), got);
    EXPECT_EQ(nullptr, findNodeByAddr(topo, ip("10.9.9.9"), nullptr));
    EXPECT_NE(std::string::npos, log().find("findNodeByAddr(10.9.9.9): SearchIfListByIPAddr() failed: Requested object is unknown"));
    Octet lla[] = {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03};
    EXPECT_EQ(node_(300), findNodeByLLA(topo, 6, lla, &got));
    EXPECT_EQ(if_(301), got);
    // The first five bytes agree, but a shorter address is a different address.
    EXPECT_EQ(nullptr, findNodeByLLA(topo, 5, lla, nullptr));
    EXPECT_NE(std::string::npos, log().find("findNodeByLLA: findIfByLLA() failed:"));
    Wrapper all = findNodesByLLA(topo, 6, lla);
    EXPECT_EQ((std::vector<TopoObjectId>{301}), pairIds(all, true));
    wrapperListFree(all);
    topo_errstat = 0;
    EXPECT_EQ(nullptr, listNodesByLLA(topo, 5, lla));
    EXPECT_EQ(9, topo_errstat);
}

TEST_F(Lookups, NodesOfASegmentListTheHubFirstAndEachInterface) {
    Wrapper l = findNodesInSeg(topo, 210);
    // Pairs are per interface, so gamma, with two of them on the star, appears twice.
    EXPECT_EQ((std::vector<TopoObjectId>{330, 340, 340}), pairIds(l, false));
    EXPECT_EQ((std::vector<TopoObjectId>{331, 341, 342}), pairIds(l, true));
    wrapperListFree(l);
    Wrapper n = findNodesInNet(topo, 110);
    EXPECT_EQ((std::vector<TopoObjectId>{310}), pairIds(n, false));
    wrapperListFree(n);
    Wrapper byName = findObjectsByName(topo, "seg-a");
    EXPECT_EQ((std::vector<TopoObjectId>{200}), pairIds(byName, false));
    wrapperListFree(byName);
    // No match gives a null pointer and not an empty list, so there is nothing to free.
    EXPECT_EQ(nullptr, findObjectsByName(topo, "nothing"));
}

TEST_F(Lookups, ChangedSinceScansNetworksSegmentsThenNodes) {
    // One common time for all stamps, so that just those raised below can pass the limits.
    for (Obj o : {&net_(100)->net_obj, &net_(110)->net_obj, &seg_(200)->seg_obj, &seg_(210)->seg_obj,
                  &node_(300)->node_obj, &node_(310)->node_obj, &node_(330)->node_obj, &node_(340)->node_obj})
        o->obj_mtime = o->obj_ctime = o->obj_stime = 1000;
    for (TopoObjectId id : {301, 302, 311, 331, 341, 342})
        if_(id)->if_obj.obj_mtime = if_(id)->if_obj.obj_ctime = if_(id)->if_segchangetime = if_(id)->if_obj.obj_stime = 1000;
    net_(110)->net_obj.obj_mtime = 2000;
    seg_(200)->seg_obj.obj_mtime = 2000;
    if_(342)->if_obj.obj_mtime = 2000;  // its node counts as changed
    Wrapper l = findModifiedSince(topo, 1500);
    // Kinds come in a fixed order, and node 340 is listed because its interface 342 is newer than
    // 1500.
    EXPECT_EQ((std::vector<TopoObjectId>{110, 200, 340}), pairIds(l, false));
    wrapperListFree(l);
    if_(311)->if_segchangetime = 3000;
    // The modification times of 2000 lie before 2500. The segment change of interface 311 at 3000
    // is the one stamp beyond it, so its node 310 is the whole answer.
    l = findChangedSince(topo, 2500, 0x8);
    EXPECT_EQ((std::vector<TopoObjectId>{310}), pairIds(l, false));
    wrapperListFree(l);
    EXPECT_EQ(nullptr, findChangedSince(topo, 5000, 0xF));
}

TEST_F(Lookups, DefaultSegmentsAreFoundOrMade) {
    Network a = net_(100), b = net_(110);
    EXPECT_EQ(seg_(200), a->net_defseg);
    EXPECT_EQ(seg_(210), findSegOfNetByType(a, TOPO_STAR_SEG));
    EXPECT_EQ(seg_(210), findSegOfNetByNumber(a, 2));
    EXPECT_EQ(seg_(210), findOtherSegOfNet(a, seg_(200)));
    // Forgetting the remembered default forces a fresh choice among the segments of the network.
    a->net_defseg = nullptr;
    EXPECT_EQ(seg_(200), findDefaultSegment(a, 0, 0));  // the bus segment
    // A last argument of 0 forbids making a segment, and network 110 has none. With 1 a null
    // network still gives nothing, as there is nowhere to put it.
    EXPECT_EQ(nullptr, findDefaultSegment(b, 0, 0));
    EXPECT_EQ(nullptr, findDefaultSegment(nullptr, 0, 1));
    // The new segment is a bus and carries the given 77 in its first extra field. It must be
    // reachable by id, set as the network's default and present in the store.
    Segment made = findDefaultSegmentNamed(b, 0, 1, 77);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(TOPO_BUS_SEG, made->seg_obj.obj_flags & TOPO_SEGKIND_MASK);
    EXPECT_EQ(77u, made->seg_obj.obj_extra[0]);
    EXPECT_EQ(made, findSegByID(topo, made->seg_obj.obj_id));
    EXPECT_EQ(made, b->net_defseg);
    EXPECT_EQ(1u, store().segs.count(made->seg_obj.obj_id));
}

TEST_F(Lookups, AStaleSegmentIdIsClearedBeforeTheDefaultIsTaken) {
    IfInfo i = if_(311);
    // No segment has this id, so the interface points nowhere.
    i->if_segid = 999;
    // The bad id is reset to 0 first. Network 110 has no segment yet, so its default is made on
    // the way and returned.
    Segment got = recoverIfSegment(topo, i, 1, 1);
    EXPECT_EQ(0u, i->if_segid);
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(got, net_(110)->net_defseg);
    EXPECT_NE(std::string::npos, log().find("Bad segment ID (999) for interface 311, recovering"));
    // The default is reached through the network, so without one the recovery has to give up with
    // a log entry.
    i->if_net = nullptr;
    EXPECT_EQ(nullptr, recoverIfSegment(topo, i, 0, 1));
    EXPECT_NE(std::string::npos, log().find("Could not find default segment for interface 311 because no net id"));
}

TEST_F(Lookups, AnUnloadedTopologyAnswersNothingAndSetsNoError) {
    // All data is still in place; clearing the flag alone must silence the lookups.
    topo->topo_obj.obj_flags &= ~static_cast<flag_t>(TOPO_TOPOLOGY_LOADED);
    topo_errstat = 0;
    th->errstat = 0;
    EXPECT_EQ(nullptr, findNetByID(topo, 100));
    EXPECT_EQ(nullptr, findNodeByName(topo, "beta"));
    EXPECT_EQ(nullptr, findObject(topo, "beta", TOPO_ANY));
    // On a loaded topology a null name records 20 and kind 9 records 3. Here neither does, so the
    // flag is tested before the arguments.
    EXPECT_EQ(nullptr, findObject(topo, nullptr, TOPO_ANY));
    EXPECT_EQ(nullptr, findNodeByAddr(topo, ip("10.1.0.1"), nullptr));
    EXPECT_EQ(nullptr, findNodesInSeg(topo, 210));
    EXPECT_EQ(nullptr, findObjectByID(topo, 300, 9));
    EXPECT_EQ(0, topo_errstat);
    EXPECT_EQ(0, th->errstat);
    // The link-level index answers all the same.
    Octet lla[] = {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03};
    EXPECT_NE(nullptr, findIfByLLA(topo, 6, lla));
    // Put back so that the fixture unloads an ordinary loaded topology.
    topo->topo_obj.obj_flags |= TOPO_TOPOLOGY_LOADED;
    EXPECT_EQ(nullptr, findNetByID(nullptr, 100));
}

class AllObjects : public GraphTest {};

TEST_F(AllObjects, TheIndexOfAllObjectsAnswersAnyKind) {
    storeNet(100, "10.1.0.0", "255.255.0.0");
    storeSeg(200, 100, TOPO_BUS_SEG);
    NodeInfo a = node(300, "alpha");
    iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200);
    put(a);
    load(LIST_ALL_OBJS);
    ASSERT_NE(nullptr, topo->topo_objs);
    // Network, segment, node and interface make four. The topology is not counted, though its id
    // is answered below.
    EXPECT_EQ(4, objListSize(topo->topo_objs));
    EXPECT_EQ(&node_(300)->node_obj, findObjectByID(topo, 301, TOPO_ANY));  // an interface gives its node
    EXPECT_EQ(&seg_(200)->seg_obj, findObjectByID(topo, 200, TOPO_ANY));
    EXPECT_EQ(&topo->topo_obj, findObjectByID(topo, topo->topo_obj.obj_id, TOPO_ANY));
    NodeInfo n = node_(300);
    ASSERT_EQ(1, deleteNodeObj(n, 1));
    // Deleting takes the node out of the topology and leaves the record to the caller.
    freeNode(n);
    // The node's interface left the index with it; the network and the segment remain.
    EXPECT_EQ(2, objListSize(topo->topo_objs));
    EXPECT_EQ(nullptr, findObjectByID(topo, 301, TOPO_ANY));
}

TEST_F(AllObjects, AStaleInterfaceEntryOfAnotherStoreIsNotLookedUpInTheNdbmFiles) {
    // Once any private store was opened in the process, only a topology
    // loaded through the private store may be repaired from its files.
    TopoHandle ndbm = openTopologyDatabase(TOPO_DB_NDBM, "other", nullptr);
    ASSERT_NE(nullptr, ndbm);
    // Opening the store once is what matters; the handle is not needed any longer.
    closeTopologyHandle(ndbm);
    storeNet(100, "10.1.0.0", "255.255.0.0");
    storeSeg(200, 100, TOPO_BUS_SEG);
    NodeInfo a = node(300, "alpha");
    iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200);
    put(a);
    load();
    IfInfo real = if_(301);
    Network stale = newNetwork("stale", 0);
    // A network record under the id of interface 301, to be planted in the set of interfaces as an
    // entry of the wrong kind.
    stale->net_obj.obj_id = 301;
    ASSERT_EQ(1, objListRemove(topo->topo_ifs, &real->if_obj));
    objListAdd(topo->topo_ifs, &stale->net_obj);
    // The wrong entry must not be returned as an interface, and it must not be replaced by one
    // read from the other store's files.
    EXPECT_EQ(nullptr, findIfByID(topo, 301));
    // The sets are restored before the planted record is freed, so the unload meets the real
    // interface and no dead pointer.
    objListRemove(topo->topo_ifs, &stale->net_obj);
    objListAdd(topo->topo_ifs, &real->if_obj);
    freeNetwork(stale);
}

}  // namespace
