// Interface edits: joining a node, network and segment, leaving them,
// moving between segments and changing the link-level address.
#include "graph_fixture.h"

#include <cstring>

namespace {

class IfEdit : public GraphTest {
protected:
    void SetUp() override {
        // The base set-up opens the handle that the stores below need. Nothing is loaded here, so
        // each test can call load() with its own flags.
        GraphTest::SetUp();
        storeNet(100, "10.1.0.0", "255.255.0.0");
        // Bus segment 200 will hold interface 301, while star segment 210 starts out empty.
        storeSeg(200, 100, TOPO_BUS_SEG);
        storeSeg(210, 100, TOPO_STAR_SEG, 2);
        NodeInfo a = node(300, "alpha");
        iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200);
        put(a);
    }
    // A node added live with one interface; returns the interface.
    IfInfo addLive(TopoObjectId nid, const char* addr, TopoObjectId netid, TopoObjectId segid, flag_t nflags = 0,
                   flag_t iflags = 0, const char* mask = "255.255.0.0") {
        // The interface's id is the node's plus one, so node 400 brings interface 401. Leave that
        // id free when choosing node ids.
        NodeInfo n = node(nid, ("n" + std::to_string(nid)).c_str(), nflags);
        IfInfo i = iface(n, nid + 1, addr, mask, netid, segid, 2, iflags);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(1, addNodeObj(topo, n, 1));
        return i;
    }
};

TEST_F(IfEdit, AStaleNetworkIdIsRepairedFromTheAddress) {
    load();
    IfInfo i = addLive(400, "10.1.0.4", 555, 200);
    EXPECT_EQ(net_(100), i->if_net);
    EXPECT_EQ(100u, i->if_netid);
    // Either outcome will do: the change mark is still pending, or the corrected id has already
    // reached the store.
    EXPECT_TRUE(i->if_obj.obj_mflags & TOPO_CHG_IF_NETID || store().nodes.at(400)->node_ifs->if_netid == 100);
    EXPECT_NE(std::string::npos, log().find("Bad network ID (555) for interface 401, recovering"));
}

TEST_F(IfEdit, AnInterfaceWithoutAddressJoinsItsNodesNetwork) {
    load();
    NodeInfo a = node_(300);
    // With neither an address nor a network id, only the node's other interface, 301 on network
    // 100, can tell where this one belongs.
    IfInfo extra = iface(a, 302, nullptr, nullptr, 0, 200);
    ASSERT_EQ(1, addIfObj(topo, a, extra, 1, 1));
    EXPECT_EQ(net_(100), extra->if_net);
    // Nothing to go by: refused, and undone.
    NodeInfo lone = node(500, "lone");
    iface(lone, 501, nullptr, nullptr, 0, 0);
    EXPECT_EQ(0, addNodeObj(topo, lone, 1));
    EXPECT_NE(std::string::npos, log().find("No valid network ID or IP address for interface 501, ignoring"));
    EXPECT_EQ(nullptr, findNodeByID(topo, 500));
    // A refused add leaves the node with the test, which has to free it.
    freeNode(lone);
}

TEST_F(IfEdit, AutoCreateMakesAnUnmanagedNetworkSerialForSerialPorts) {
    load(TOPO_AUTO_CREATE_OBJS);
    IfInfo i = addLive(400, "10.7.0.5", 0, 0, 0, TOPO_SERIAL_SEG, "255.255.255.0");
    ASSERT_NE(nullptr, i->if_net);
    Network made = i->if_net;
    EXPECT_EQ(ip("10.7.0.0"), made->net_obj.obj_addr);
    EXPECT_EQ(ip("255.255.255.0"), made->net_mask);
    EXPECT_EQ(5u, made->net_obj.obj_status);
    EXPECT_TRUE(made->net_obj.obj_flags & TOPO_SERIAL_NETWORK);
    ASSERT_NE(nullptr, i->if_seg);  // and a segment of the interface's kind
    EXPECT_EQ(TOPO_SERIAL_SEG, i->if_seg->seg_obj.obj_flags & TOPO_SEGKIND_MASK);
    // The network made on the way is written to the store too, not just linked into the graph.
    EXPECT_EQ(1u, store().nets.count(made->net_obj.obj_id));
    // Without auto-creation the add fails.
    topo->topo_obj.obj_flags &= ~static_cast<flag_t>(TOPO_AUTO_CREATE_OBJS);
    NodeInfo n = node(600, "nowhere");
    iface(n, 601, "10.99.0.1", "255.255.0.0", 0, 0);
    EXPECT_EQ(0, addNodeObj(topo, n, 1));
    freeNode(n);
}

TEST_F(IfEdit, AContainerPortNeverTouchesItsNodesCounts) {
    load();
    NodeInfo a = node_(300);
    IfInfo port = iface(a, 302, "10.1.0.2", "255.255.0.0", 100, 200, 4, TOPO_CONTAINER_SEG);
    uint32_t before[10];
    // Taken after iface() has attached the port, so the comparisons cover just the add and the
    // remove.
    memcpy(before, a->node_obj.obj_counts, sizeof before);
    ASSERT_EQ(1, addIfObj(topo, a, port, 1, 1));
    EXPECT_EQ(0, memcmp(before, a->node_obj.obj_counts, sizeof before));
    ASSERT_EQ(1, removeIfObj(a, port, 1, 0));
    EXPECT_EQ(0, memcmp(before, a->node_obj.obj_counts, sizeof before));
}

TEST_F(IfEdit, MembersArePlacedByPosition) {
    load();
    Segment s = seg_(200);
    IfInfo first = if_(301);
    // Placed at the fix-up: the only member sits at 0.
    EXPECT_EQ(0u, first->if_position);
    IfInfo second = addLive(400, "10.1.0.4", 100, 200);
    // A member without a stored position goes after the last one, here 128 past the first. Its
    // neighbour fields name the member before it, interface 301 on node 300.
    EXPECT_EQ(128u, second->if_position);
    EXPECT_EQ(300u, second->if_neighbornode);
    EXPECT_EQ(301u, second->if_neighborif);
    // Stored positions go in order.
    second->if_position = 500;
    IfInfo p200 = addLive(410, "10.1.0.5", 100, 200);
    (void)p200;
    NodeInfo n = node(420, "n420");
    IfInfo p300 = iface(n, 421, "10.1.0.6", "255.255.0.0", 100, 200);
    p300->if_position = 300;
    // Writing the field does not move the member in the list; only leaving and rejoining a segment
    // does.
    if_(411)->if_position = 200;
    // Re-sort by taking 411 off and on again with its stored position.
    ASSERT_EQ(1, moveIfToSeg(node_(410), if_(411), seg_(210), 0));
    // The move cleared the 200, so 411 now joins behind 401, which stands at 500.
    ASSERT_EQ(1, moveIfToSeg(node_(410), if_(411), seg_(200), 0));
    // 421 arrives with position 300 already set, so it lands between 301 at 0 and 401 at 500.
    ASSERT_EQ(1, addNodeObj(topo, n, 1));
    std::vector<TopoObjectId> order = pairIds(s->seg_members, true);
    // 411 was placed anew at the end (its position is cleared by a move).
    EXPECT_EQ((std::vector<TopoObjectId>{301, 421, 401, 411}), order);
}

TEST_F(IfEdit, ASecondHubBecomesAnOrdinaryMember) {
    load();
    IfInfo hub = addLive(400, "10.1.0.4", 100, 210, TOPO_STAR_HUB | TOPO_CONNECTOR, TOPO_SEGMENT_HUB | TOPO_STAR_SEG);
    Segment star = seg_(210);
    EXPECT_EQ(hub, star->seg_hubif);
    EXPECT_EQ(401u, star->seg_hubifid);
    IfInfo other = addLive(410, "10.1.0.5", 100, 210, TOPO_STAR_HUB | TOPO_CONNECTOR, TOPO_SEGMENT_HUB | TOPO_STAR_SEG);
    // The segment already has a hub, so the newcomer loses its hub flag and the first one keeps
    // the place.
    EXPECT_FALSE(other->if_obj.obj_flags & TOPO_SEGMENT_HUB);
    // The hub is held in seg_hubif and not in the member list, yet the count below includes it:
    // one hub and one member make 2.
    EXPECT_EQ((std::vector<TopoObjectId>{411}), pairIds(star->seg_members, true));
    EXPECT_EQ(2u, star->seg_ifcnt);
    // Both hubs' nodes are connectors of the star segment.
    EXPECT_EQ(2, wrapperListLength(star->seg_connectors));
    ASSERT_EQ(1, removeIfObj(node_(400), hub, 1, 0));
    // Both the pointer and the id must be cleared. The remaining member, 411, is not promoted to
    // hub.
    EXPECT_EQ(nullptr, star->seg_hubif);
    EXPECT_EQ(0u, star->seg_hubifid);
    EXPECT_EQ(1u, star->seg_ifcnt);
}

TEST_F(IfEdit, ConnectorListsFollowTheNodesRoles) {
    load();
    IfInfo gw = addLive(400, "10.1.0.4", 100, 200, TOPO_CONNECTOR | TOPO_GATEWAY | TOPO_IS_UNNUMBERED);
    Network n = net_(100);
    Segment s = seg_(200);
    // An unnumbered gateway is a connector of the network but not of the segment, so the same pair
    // is looked for in both lists.
    EXPECT_NE(nullptr, wrapperListFind(n->net_connectors, node_(400), gw));
    EXPECT_EQ(nullptr, wrapperListFind(s->seg_connectors, node_(400), gw));
    IfInfo plain = addLive(410, "10.1.0.5", 100, 200, TOPO_CONNECTOR | TOPO_GATEWAY);
    IfInfo bridge = addLive(420, "10.1.0.6", 100, 200, TOPO_CONNECTOR | TOPO_IS_BRIDGE);
    // 421 was added after 411 but comes first because its node is a bridge. The unnumbered
    // gateway's 401 is absent.
    EXPECT_EQ((std::vector<TopoObjectId>{421, 411}), pairIds(s->seg_connectors, true));  // bridges first
    (void)plain;
    (void)bridge;
}

TEST_F(IfEdit, LinkAddressesAreCutAt30BytesAndReindexed) {
    // The lookups by link address below need this index, which is asked for at load time.
    load(HASH_LLA);
    IfInfo i = if_(301);
    std::vector<Octet> forty(40);
    // Every byte differs, so a copy that starts at the wrong place would fail the comparison.
    for (int k = 0; k < 40; k++)
        forty[k] = static_cast<Octet>(k + 1);
    store().clearWrites();
    ASSERT_EQ(1, setIfPhysAddr(i, 40, forty.data(), 1));
    EXPECT_EQ(30u, i->if_physaddr_len);
    EXPECT_EQ(0, memcmp(forty.data(), i->if_physaddr, 30));
    EXPECT_EQ(i, findIfByLLA(topo, 30, forty.data()));
    // An interface has no record of its own in the store, so changing its address shows as one
    // write of its node.
    EXPECT_EQ(1, store().writesOf("node 300"));
    store().failAll = true;
    Octet six[] = {1, 2, 3, 4, 5, 6};
    // The result reports the refused write, but the change in memory is not rolled back.
    EXPECT_EQ(0, setIfPhysAddr(i, 6, six, 1));
    EXPECT_EQ(i, findIfByLLA(topo, 6, six));  // the new address stays, indexed
    store().failAll = false;
}

TEST_F(IfEdit, MovingToTheSameSegmentOrToNone) {
    load();
    IfInfo i = if_(301);
    store().clearWrites();
    ASSERT_EQ(1, moveIfToSeg(node_(300), i, seg_(200), 1));
    // Moving to the segment it is already on succeeds without writing anything.
    EXPECT_EQ(std::vector<std::string>{}, store().writes);
    // A null segment takes the interface off its segment but keeps it on its network, which the
    // net-only flag marks. Joining a segment again clears that flag.
    ASSERT_EQ(1, moveIfToSeg(node_(300), i, nullptr, 1));
    EXPECT_EQ(nullptr, i->if_seg);
    EXPECT_EQ(0u, i->if_segid);
    EXPECT_TRUE(i->if_obj.obj_flags & TOPO_IF_NET_ONLY);
    EXPECT_EQ(net_(100), i->if_net);
    EXPECT_EQ(0u, seg_(200)->seg_ifcnt);
    ASSERT_EQ(1, moveIfToSeg(node_(300), i, seg_(210), 1));
    EXPECT_EQ(seg_(210), i->if_seg);
    EXPECT_FALSE(i->if_obj.obj_flags & TOPO_IF_NET_ONLY);
    EXPECT_EQ(1u, seg_(210)->seg_ifcnt);
    // The moves changed only the segments' counts; the topology still has its one interface.
    EXPECT_EQ(1u, topo->topo_ifcnt);
}

TEST_F(IfEdit, DeletingFromTheStoreUnlinksItFromItsNode) {
    load();
    NodeInfo a = node_(300);
    IfInfo extra = iface(a, 302, "10.1.0.2", "255.255.0.0", 100, 200);
    ASSERT_EQ(1, addIfObj(topo, a, extra, 1, 1));
    EXPECT_EQ(2u, topo->topo_ifcnt);
    // Takes the interface out of the node, the segment, the network and the id index, and lowers
    // each count from 2 to 1, but does not free the record. That is why the test frees it below.
    ASSERT_EQ(1, deleteIfObj(a, extra, 1, 1));
    EXPECT_EQ(1u, a->node_ifcnt);
    EXPECT_EQ(nullptr, findIfByID(topo, 302));
    EXPECT_EQ(1u, topo->topo_ifcnt);
    EXPECT_EQ(1u, seg_(200)->seg_ifcnt);
    EXPECT_EQ(1u, net_(100)->net_ifcnt);
    freeInterface(extra);
    // Stored node keeps one interface only.
    EXPECT_EQ(1u, store().nodes.at(300)->node_ifcnt);
}

}  // namespace
