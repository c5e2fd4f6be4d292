// Status propagation: the rule that turns member counts into a status, and
// how a change travels from interfaces to nodes, segments and networks.
#include "graph_fixture.h"

namespace {

// Checks how member statuses become counts, how counts become an object's status, and how far one
// change travels. The table cases feed single statuses through moveStatusCount and read the result
// from computeObjStatus, without a topology. The Status tests store a small network, load it and
// change one object, then look at counts and statuses separately, since counts can move while a
// status stays. Writes recorded by the store show which objects were saved.
struct RuleCase {
    const char* name;
    std::vector<TopoStatusType> members;
    TopoStatusType want;
};

class StatusRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(StatusRule, CountsGiveTheStatus) {
    Segment s = newSegment("s", TOPO_BUS_SEG);
    // An old status of 0 means the member is new, and a new status of 0 below means it leaves.
    for (TopoStatusType m : GetParam().members)
        moveStatusCount(&s->seg_obj, 0, m, 0);
    EXPECT_EQ(GetParam().want, computeObjStatus(&s->seg_obj));
    // Taking the members out again leaves every word at 0.
    for (TopoStatusType m : GetParam().members)
        moveStatusCount(&s->seg_obj, m, 0, 0);
    // This holds for the 12 in the table too: a status that was not counted going in must not be
    // subtracted coming out.
    for (uint32_t w : s->seg_obj.obj_counts)
        EXPECT_EQ(0u, w);
    freeSegment(s);
}

// Statuses 2 and 7 weigh as normal and 8 as abnormal: {2, 2, 7} stays 2, but {2, 2, 8} gives 3.
// Unreachable members matter only when nothing else counts, so {2, 9, 9, 9, 9} is 2 and {9, 9, 9}
// is 9. Each case name becomes part of a test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusRule,
    ::testing::Values(RuleCase{"none", {}, 1}, RuleCase{"unknown_unmanaged_ack", {1, 5, 6}, 1},
                      RuleCase{"three_unreachable", {9, 9, 9}, 9}, RuleCase{"two_up_user1", {2, 2, 7}, 2},
                      RuleCase{"two_up_down", {2, 2, 4}, 3}, RuleCase{"two_up_user2", {2, 2, 8}, 3},
                      RuleCase{"marginal_down", {3, 4}, 4}, RuleCase{"two_marginal", {3, 3}, 3},
                      RuleCase{"two_user1_unreachable", {7, 7, 9}, 7}, RuleCase{"up_four_unreachable", {2, 9, 9, 9, 9}, 2},
                      RuleCase{"only_acknowledged", {6, 6}, 1}, RuleCase{"user1_only", {7}, 7},
                      RuleCase{"user2_only", {8}, 4}, RuleCase{"above_nine_counts_nowhere", {12, 2}, 2}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(StatusRuleOwn, UnmanagedAndUnreachableNetworksKeepTheirStatus) {
    Network n = newNetworkByNumber(ip("10.0.0.0"), ip("255.0.0.0"), nullptr);
    // One member that is up would make the network 2 by the counts alone; the unmanaged status and
    // the unreachable flag both override that.
    moveStatusCount(&n->net_obj, 0, 2, 0);
    n->net_obj.obj_status = 5;
    EXPECT_EQ(5u, computeObjStatus(&n->net_obj));
    n->net_obj.obj_status = 2;
    n->net_obj.obj_flags |= TOPO_UNREACHABLE_NETWORK;
    EXPECT_EQ(9u, computeObjStatus(&n->net_obj));
    freeNetwork(n);
}

// There is no SetUp here: each test picks its statuses and calls build(), because they must be
// stored before the load derives anything from them.
class Status : public GraphTest {
protected:
    // Network 100 (10.1/16) with bus segment 200; node 300 has interfaces
    // 301, 302 and 303 on it (statuses given), node 310 is a connector.
    void build(std::vector<TopoStatusType> st, flag_t kind3 = 0, flag_t nodeFlags = 0) {
        storeNet(100, "10.1.0.0", "255.255.0.0");
        storeSeg(200, 100, TOPO_BUS_SEG);
        NodeInfo a = node(300, "alpha", nodeFlags);
        // The list needs at least three entries, one for each interface.
        iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200, st[0]);
        iface(a, 302, "10.1.0.2", "255.255.0.0", 100, 200, st[1]);
        iface(a, 303, "10.1.0.3", "255.255.0.0", 100, 200, st[2], kind3);
        put(a);
        load(PROPAGATE_STATUS);
    }
};

TEST_F(Status, ASegmentFollowsItsInterfacesAndPassesItOnToItsNetwork) {
    build({2, 2, 4}, 0, TOPO_CONNECTOR);
    Segment s = seg_(200);
    Network n = net_(100);
    EXPECT_EQ(3u, s->seg_obj.obj_status);
    EXPECT_EQ(3u, node_(300)->node_obj.obj_status);
    // Networks count their segments and connector interfaces: 1 marginal
    // segment, 2 up and 1 down interfaces.
    EXPECT_EQ(3u, n->net_obj.obj_status);
    // Forgets earlier writes, so that those found below come from this one change.
    store().clearWrites();
    ASSERT_EQ(1, setIfStatus(nullptr, if_(303), 2, 1, 1));
    EXPECT_EQ(2u, s->seg_obj.obj_status);
    EXPECT_EQ(2u, node_(300)->node_obj.obj_status);
    EXPECT_EQ(2u, n->net_obj.obj_status);
    // Four members are now up: the three connector interfaces and the segment. Taking off the 3
    // interfaces leaves the segment.
    EXPECT_EQ(1u, n->net_obj.obj_counts[2] - 3);  // the segment moved to up
    EXPECT_GE(store().writesOf("seg 200"), 1);
    EXPECT_GE(store().writesOf("net 100"), 1);
    EXPECT_GE(store().writesOf("node 300"), 1);  // the interface's write is its node's
}

TEST_F(Status, User1AndUser2Nodes) {
    build({7, 7, 7});
    EXPECT_EQ(7u, node_(300)->node_obj.obj_status);
    ASSERT_EQ(1, setIfStatus(nullptr, if_(301), 2, 0, 1));
    ASSERT_EQ(1, setIfStatus(nullptr, if_(302), 8, 0, 1));
    // The members are now 2, 8 and 7: two normal ones and one abnormal, which makes marginal.
    EXPECT_EQ(3u, node_(300)->node_obj.obj_status);
}

TEST_F(Status, AContainerPortLeavesItsNodeAlone) {
    build({2, 2, 2}, TOPO_CONTAINER_SEG);
    NodeInfo a = node_(300);
    // Only 301 and 302 count for the node, although all three interfaces are up. The segment
    // counts 303 as well, so its members become 2, 2 and 4 and it turns marginal.
    EXPECT_EQ(2u, a->node_obj.obj_counts[2]);
    ASSERT_EQ(1, setIfStatus(nullptr, if_(303), 4, 0, 1));
    EXPECT_EQ(2u, a->node_obj.obj_counts[2]);
    EXPECT_EQ(0u, a->node_obj.obj_counts[4]);
    EXPECT_EQ(2u, a->node_obj.obj_status);
    EXPECT_EQ(1u, seg_(200)->seg_obj.obj_counts[4]);
    EXPECT_EQ(3u, seg_(200)->seg_obj.obj_status);
}

TEST_F(Status, OnlyConnectorsMoveTheirNetworksCounts) {
    build({2, 2, 2});
    Network n = net_(100);
    EXPECT_EQ(0u, n->net_obj.obj_counts[2] - 1);  // the segment alone
    ASSERT_EQ(1, setIfStatus(nullptr, if_(301), 4, 0, 1));
    // The segment goes marginal and moves in the network's counts, but the interface that is down
    // is not counted there, as its node is no connector.
    EXPECT_EQ(0u, n->net_obj.obj_counts[4]);
}

TEST_F(Status, UnreachableInterfacesAreCountedWithoutRecomputing) {
    build({2, 2, 2}, 0, TOPO_CONNECTOR);
    ASSERT_EQ(1, setIfStatus(nullptr, if_(301), 9, 0, 1));
    ASSERT_EQ(1, setIfStatus(nullptr, if_(302), 9, 0, 1));
    ASSERT_EQ(1, setIfStatus(nullptr, if_(303), 9, 0, 1));
    EXPECT_EQ(3u, seg_(200)->seg_obj.obj_counts[9]);
    // By the rule three members at 9 would give 9, so a status of 2 shows that the segment's
    // counts moved alone.
    EXPECT_EQ(2u, seg_(200)->seg_obj.obj_status);  // not recomputed
    EXPECT_EQ(9u, node_(300)->node_obj.obj_status);  // the node is
}

TEST_F(Status, WithoutPropagationCountsMoveButNoStatus) {
    // build() loads with PROPAGATE_STATUS, so this test stores its objects itself and loads
    // without it.
    storeNet(100, "10.1.0.0", "255.255.0.0");
    storeSeg(200, 100, TOPO_BUS_SEG);
    NodeInfo a = node(300, "alpha");
    iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200, 4);
    put(a);
    load();
    EXPECT_EQ(1u, seg_(200)->seg_obj.obj_counts[4]);
    EXPECT_EQ(1u, seg_(200)->seg_obj.obj_status);
    ASSERT_EQ(1, setIfStatus(nullptr, if_(301), 2, 0, 1));
    EXPECT_EQ(1u, seg_(200)->seg_obj.obj_counts[2]);
    EXPECT_EQ(1u, seg_(200)->seg_obj.obj_status);
    EXPECT_EQ(1u, node_(300)->node_obj.obj_status);
}

TEST_F(Status, AnUnmanagedNetworkManagedAgainTakesItsMembersStatusAtOnce) {
    build({2, 2, 2}, 0, TOPO_CONNECTOR);
    Network n = net_(100);
    ASSERT_EQ(1, setNetStatus(n, 5, 1));
    // The counts move even while the network is unmanaged, which is why the right status is ready
    // later.
    ASSERT_EQ(1, setIfStatus(nullptr, if_(301), 4, 0, 1));
    EXPECT_EQ(5u, n->net_obj.obj_status);
    store().clearWrites();
    ASSERT_EQ(1, setNetStatus(n, 1, 0));  // no write asked for, written all the same
    // The result is not the 1 passed in: one marginal segment, two interfaces up and one down give
    // 3.
    EXPECT_EQ(3u, n->net_obj.obj_status);
    EXPECT_EQ(1, store().writesOf("net 100"));
}

TEST_F(Status, StatusesAboveNineAreRefused) {
    build({2, 2, 2});
    IfInfo i = if_(301);
    topo_errstat = 0;
    EXPECT_EQ(0, setIfStatus(nullptr, i, 10, 1, 1));
    EXPECT_EQ(3, topo_errstat);
    EXPECT_EQ(2u, i->if_obj.obj_status);
    // A refused status must not touch the counts either; all three interfaces are still counted as
    // up.
    EXPECT_EQ(3u, node_(300)->node_obj.obj_counts[2]);
    EXPECT_EQ(0, setNodeStatus(node_(300), 0xFFFFFFFFu, 1));
}

TEST_F(Status, AFailedWriteKeepsTheNewStatusAndItsMark) {
    build({2, 2, 2});
    Segment s = seg_(200);
    store().failIds.insert(200);
    // The result reports the failed write, but the new status is not rolled back. The change mark
    // stays set, so the object still shows an unsaved status.
    EXPECT_EQ(0, setSegStatus(s, 4, 1));
    EXPECT_EQ(4u, s->seg_obj.obj_status);
    EXPECT_TRUE(s->seg_obj.obj_mflags & TOPO_CHG_STATUS);
}

TEST_F(Status, NodeNotifyCallsBackWhenUnmanaged) {
    build({2, 2, 2});
    // Being static, the list can be filled by the lambda without a capture. It outlives the test
    // body, so it is cleared first.
    static std::vector<std::string> calls;
    calls.clear();
    auto cb = [](IfInfo first, TopoStatusType now, TopoStatusType old, int zero) {
        calls.push_back(std::to_string(first->if_obj.obj_id) + " " + std::to_string(now) + " " +
                        std::to_string(old) + " " + std::to_string(zero));
        return 7;
    };
    ASSERT_EQ(1, setNodeStatusNotify(node_(300), 3, 0, cb));
    ASSERT_EQ(1, setNodeStatusNotify(node_(300), 5, 0, cb));
    // Only the change to 5 calls back, with the node's first interface, the new status, the old
    // one and 0. The callback's 7 is not passed on, as the setter still returns 1.
    EXPECT_EQ((std::vector<std::string>{"301 5 3 0"}), calls);
}

TEST_F(Status, BadKindsAreRefusedByPropagation) {
    build({2, 2, 2});
    NodeInfo n = node_(300);
    n->node_obj.obj_ttype = static_cast<topo_types>(7);
    EXPECT_EQ(0, propagateObjStatus(&n->node_obj, 1));
    EXPECT_EQ(3, th->errstat);
    // Puts the real kind back before the topology is taken down.
    n->node_obj.obj_ttype = TOPO_NODE;
}

}  // namespace
