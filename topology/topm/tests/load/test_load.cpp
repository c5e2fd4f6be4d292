// Loading and unloading, the editing protocol shared by all kinds, the
// write-back through the flush list and the fix-up pass.
#include "graph_fixture.h"

#include <string>
#include <vector>

namespace {

// The position of an interface not yet placed on its segment.
const uint32_t kUnset = 0xFFFFFFFFu;

// Tests on one small graph: network 100, bus segment 200, node 300 with interface 301 and node 310
// with interface 311. Each test puts records into the memory store, changes them if needed, loads,
// and then compares the linked topology with what the store holds or logged.
class Load : public GraphTest {
protected:
    // A network with one bus segment and two nodes on it, stored as a
    // previous run would have left them (positions placed, counts right).
    void storeSmall(bool placed = true) {
        // These totals agree with the records stored below, so a load that recounts them finds no
        // difference.
        TopoInfo ti = newTopoInfo();
        ti->topo_obj.obj_id = 1;
        ti->topo_netcnt = 1;
        ti->topo_segcnt = 1;
        ti->topo_nodecnt = 2;
        ti->topo_ifcnt = 2;
        // A fatal assertion leaves just this helper, not the calling test, and requires it to
        // return void.
        ASSERT_EQ(0, updateTopoInfo(th, ti));
        freeTopoInfo(ti);
        Network n = newNetworkByNumber(ip("10.1.0.0"), ip("255.255.0.0"), "10.1");
        n->net_obj.obj_id = 100;
        n->net_segcnt = 1;
        n->net_ifcnt = 2;
        // Links are stored as ids. The load turns this one into net_defseg, just as seg_netid
        // becomes seg_net.
        n->net_defsegid = 200;
        put(n);
        Segment s = newSegment("10.1.Segment1", TOPO_BUS_SEG);
        s->seg_obj.obj_id = 200;
        s->seg_netid = 100;
        s->seg_segid = 1;
        s->seg_ifcnt = 2;
        put(s);
        NodeInfo a = node(300, "alpha");
        IfInfo ai = iface(a, 301, "10.1.0.1", "255.255.0.0", 100, 200);
        NodeInfo b = node(310, "beta");
        IfInfo bi = iface(b, 311, "10.1.0.2", "255.255.0.0", 100, 200);
        if (placed) {
            // 0 and 128 are the positions the fix-up itself would give two unset members, and beta
            // names alpha as its predecessor, so nothing is left to correct. Without placed, both
            // positions stay unset.
            ai->if_position = 0;
            bi->if_position = 128;
            bi->if_neighbornode = 300;
            bi->if_neighborif = 301;
        }
        put(a);
        put(b);
    }
};

TEST_F(Load, LinksEveryObjectAndRebuildsTheCounts) {
    storeSmall();
    ASSERT_NE(nullptr, load());
    EXPECT_EQ(topo, th->topo);
    EXPECT_TRUE(topo->topo_obj.obj_flags & TOPO_TOPOLOGY_LOADED);
    // The in-progress mark must be gone once the load returns, or later code would take the
    // topology for half built.
    EXPECT_FALSE(topo->topo_obj.obj_flags & TOPO_LOAD_IN_PROGRESS);
    EXPECT_EQ(1u, topo->topo_netcnt);
    EXPECT_EQ(1u, topo->topo_segcnt);
    EXPECT_EQ(2u, topo->topo_nodecnt);
    EXPECT_EQ(2u, topo->topo_ifcnt);
    Network n = net_(100);
    Segment s = seg_(200);
    IfInfo a = if_(301);
    ASSERT_TRUE(n && s && a);
    EXPECT_EQ(n, s->seg_net);
    EXPECT_EQ(s, n->net_defseg);
    EXPECT_EQ(n, a->if_net);
    EXPECT_EQ(s, a->if_seg);
    EXPECT_EQ(node_(300), a->if_node);
    EXPECT_EQ(n, node_(300)->node_primary_net);
    EXPECT_EQ(2u, s->seg_ifcnt);
    EXPECT_EQ(2u, n->net_ifcnt);
    EXPECT_EQ(1u, n->net_segcnt);
    // With true, pairIds gives the ids from the interface side of each pair, in member order.
    EXPECT_EQ((std::vector<TopoObjectId>{301, 311}), pairIds(s->seg_members, true));
}

TEST_F(Load, AnUnchangedStoreIsNotWrittenBack) {
    storeSmall();
    // With count tracking on, a changed count would be written, so an empty write log really means
    // that nothing changed.
    th->lflags |= TRACK_COUNTS;
    // Drops the writes logged so far, leaving those of the load alone.
    store().clearWrites();
    topo = loadTopology(th, 0);
    ASSERT_NE(nullptr, topo);
    EXPECT_EQ(std::vector<std::string>{}, store().writes);
    EXPECT_EQ(0u, topo->topo_obj.obj_mflags);
}

TEST_F(Load, MirroringHandlesWriteTheSummaryRecordAfterTheLoad) {
    storeSmall();
    th->gflags |= TOPO_GF_MIRROR;
    store().clearWrites();
    topo = loadTopology(th, 0);
    ASSERT_NE(nullptr, topo);
    // The stored counts are right here, so this write comes from the mirror flag and not from a
    // change.
    EXPECT_EQ(1, store().writesOf("topo 1"));
}

TEST_F(Load, ChangedCountsAreMarkedAndWrittenWithTrackCounts) {
    storeSmall();
    NodeInfo c = node(320, "gamma");
    iface(c, 321, "10.1.0.3", "255.255.0.0", 100, 200);
    put(c);  // a third node the stored counts do not know of
    th->lflags |= TRACK_COUNTS;
    store().clearWrites();
    topo = loadTopology(th, 0);
    EXPECT_EQ(3u, topo->topo_nodecnt);
    // The stored total is kept beside the recounted one, which is how the difference of 2 against
    // 3 is noticed.
    EXPECT_EQ(2u, topo->topo_old_nodecnt);
    EXPECT_EQ(1, store().writesOf("topo 1"));
    // The segment and the network were both stored with two interfaces and now have three, so each
    // is written once.
    EXPECT_EQ(1, store().writesOf("seg 200"));
    EXPECT_EQ(1, store().writesOf("net 100"));
}

TEST_F(Load, FixupPlacesMembersAfterTheirPredecessor) {
    // placeholder
    storeSmall(false);
    // Positions as stored: unset after 100 gives 228, 101 after 100 gives 164.
    NodeInfo c = node(320, "gamma");
    IfInfo ci = iface(c, 321, "10.1.0.3", "255.255.0.0", 100, 200);
    ci->if_position = 100;
    put(c);
    NodeInfo d = node(330, "delta");
    IfInfo di = iface(d, 331, "10.1.0.4", "255.255.0.0", 100, 200);
    di->if_position = 101;
    put(d);
    ASSERT_NE(nullptr, load());
    Segment s = seg_(200);
    std::vector<std::pair<TopoObjectId, uint32_t>> got;
    for (Wrapper w = s->seg_members->next; w != s->seg_members; w = w->next) {
        IfInfo i = static_cast<IfInfo>(w->second);
        got.push_back({i->if_obj.obj_id, i->if_position});
    }
    // Stored positions first in order (100, 101), unset ones behind them;
    // the first member moves to 0, and 101 stays above it.
    EXPECT_EQ((std::vector<std::pair<TopoObjectId, uint32_t>>{{321, 0}, {331, 101}, {301, 229}, {311, 357}}), got);
    // The first member has no predecessor, which is stored as id 0 for both node and interface.
    IfInfo first = if_(321);
    EXPECT_EQ(0u, first->if_neighbornode);
    EXPECT_EQ(0u, first->if_neighborif);
    // Neighbours follow the final order: 331 comes right after 321, which sits on node 320.
    EXPECT_EQ(320u, if_(331)->if_neighbornode);
    EXPECT_EQ(321u, if_(331)->if_neighborif);
    // The placed positions reach the store with the load, so a later load
    // finds the same order.
    EXPECT_EQ(0u, if_(301)->if_obj.obj_mflags);
    // Read from the store's own record, not from the loaded one. An unset member goes 128 behind
    // its predecessor: 101 + 128 = 229, then 229 + 128 = 357.
    EXPECT_EQ(229u, store().nodes.at(300)->node_ifs->if_position);
    EXPECT_EQ(357u, store().nodes.at(310)->node_ifs->if_position);
    EXPECT_EQ(0u, store().nodes.at(320)->node_ifs->if_position);
}

TEST_F(Load, MembersOfALargeSegmentKeepTheOrderOfTheirStoredPositions) {
    storeSmall(false);
    // Stored positions out of the order the store lists them in, some the
    // same, some unset: each member goes in before the first one at or after
    // its position, the unset ones behind all the others as they come.
    for (int k = 0; k < 600; ++k) {
        // Ids go up in tens, so the interface id, one higher, never meets another node's id.
        const TopoObjectId id = TopoObjectId(1000 + 10 * k);
        NodeInfo n = node(id, ("n" + std::to_string(k)).c_str());
        const std::string addr = "10.1." + std::to_string(2 + k / 250) + "." + std::to_string(k % 250 + 1);
        IfInfo i = iface(n, id + 1, addr.c_str(), "255.255.0.0", 100, 200);
        // Every seventh position is unset. The others are multiples of 3 from 0 to 1200 in
        // scattered order, and they repeat after 401 steps: k = 0 and k = 401 both get 0.
        i->if_position = k % 7 == 3 ? kUnset : uint32_t((k * 7919) % 401) * 3;
        put(n);
    }
    // The order the members must take, by the walk from the front, over the
    // interfaces in the order the store lists the nodes.
    std::vector<std::pair<TopoObjectId, uint32_t>> want;
    // Equal positions are settled by arrival, so the expected order has to start from the store's
    // own listing and not from the order of the loop above.
    Wrapper listed = listNodes(th);
    ASSERT_NE(nullptr, listed);
    for (Wrapper w = listed->next; w != listed; w = w->next)
        for (IfInfo i = static_cast<NodeInfo>(w->first)->node_ifs; i; i = i->if_next) {
            const uint32_t pos = i->if_position;
            auto at = want.begin();
            // Unset is the largest value, so the walk below would stop at the first unset member
            // and put this one ahead of it. Going straight to the end keeps unset members in the
            // order they arrive.
            if (pos == kUnset) at = want.end();
            else
                while (at != want.end() && at->second < pos) ++at;
            want.insert(at, {i->if_obj.obj_id, pos});
        }
    // The listed nodes are the test's to free, and separately from the wrappers that carry them.
    for (Wrapper w = listed->next; w != listed; w = w->next) freeNode(static_cast<NodeInfo>(w->first));
    wrapperListFree(listed);
    ASSERT_NE(nullptr, load());
    std::vector<TopoObjectId> got, wantIds;
    // Ids alone are compared, since the fix-up may move the positions while the order has to
    // stand.
    for (const auto& p : want) wantIds.push_back(p.first);
    Segment s = seg_(200);
    for (Wrapper w = s->seg_members->next; w != s->seg_members; w = w->next)
        got.push_back(static_cast<IfInfo>(w->second)->if_obj.obj_id);
    EXPECT_EQ(wantIds, got);
    // The 600 nodes added here plus alpha and beta.
    EXPECT_EQ(602u, got.size());
}

TEST_F(Load, FixupWritesEachChangedNodeOnce) {
    storeSmall(false);
    // beta's interface names no network (fixed from its address) and has no
    // position yet: two fixes of one node, which make one write. (Unchanged
    // nodes are not written: AnUnchangedStoreIsNotWrittenBack.)
    NodeInfo b = node(310, "beta");
    iface(b, 311, "10.1.0.2", "255.255.0.0", 0, 200);
    put(b);
    store().clearWrites();
    topo = loadTopology(th, 0);
    ASSERT_NE(nullptr, topo);
    EXPECT_EQ(100u, store().nodes.at(310)->node_ifs->if_netid);
    // Alpha comes first and is placed at 0, so beta lands at 0 + 128.
    EXPECT_EQ(128u, store().nodes.at(310)->node_ifs->if_position);
    EXPECT_EQ(1, store().writesOf("node 310"));
    // alpha, only placed, is written once too.
    EXPECT_EQ(1, store().writesOf("node 300"));
}

TEST_F(Load, FixupRulesForOnePredecessor) {
    // Behind a first member at 0 and a predecessor at 100: (position) -> placed.
    struct Case {
        uint32_t pos, want;
    } cases[] = {{0xFFFFFFFFu, 228}, {101, 164}, {102, 102}, {150, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos));
        // Each case gets a store of its own. The fixture's helpers write through th, so the new
        // handle is swapped in and the fixture's waits in h.
        TopoHandle h = memstore::open();
        std::swap(h, th);
        storeNet(1, "10.2.0.0", "255.255.0.0");
        storeSeg(2, 1, TOPO_BUS_SEG);
        uint32_t positions[] = {0, 100, c.pos};
        for (TopoObjectId k = 0; k < 3; k++) {
            NodeInfo n = node(10 * (k + 1), ("n" + std::to_string(k)).c_str());
            std::string addr = "10.2.0." + std::to_string(k + 1);
            iface(n, 10 * (k + 1) + 1, addr.c_str(), nullptr, 1, 2)->if_position = positions[k];
            put(n);
        }
        // Kept in a local variable, not in the fixture's topo, because this topology is unloaded
        // within the loop.
        TopoInfo t = loadTopology(th, 0);
        EXPECT_EQ(0u, findIfByID(t, 11)->if_position);
        EXPECT_EQ(100u, findIfByID(t, 21)->if_position);
        // Unset gives 100 + 128 = 228. A gap of one is too narrow, so 101 becomes 100 + 64 = 164.
        // From a gap of two on, the stored position stands: 102 and 150 are kept.
        EXPECT_EQ(c.want, findIfByID(t, 31)->if_position);
        EXPECT_EQ(20u, findIfByID(t, 31)->if_neighbornode);
        EXPECT_EQ(21u, findIfByID(t, 31)->if_neighborif);
        // The topology goes before its handle, and the swap then gives the fixture back the handle
        // it opened.
        unloadTopology(t);
        closeTopologyHandle(th);
        std::swap(h, th);
    }
}

TEST_F(Load, AddObjRefusesBadKindsAndMissingOrTakenIds) {
    storeSmall();
    load();
    TopoInfo other = newTopoInfo();
    topo_errstat = 0;
    // A summary record is not a kind that can be added. It is refused with 3 and, as with the
    // refusals below, remains the caller's to free.
    EXPECT_EQ(0, addObj(topo, &other->topo_obj, 1));
    EXPECT_EQ(3, topo_errstat);
    EXPECT_NE(std::string::npos, log().find("Internal Error -- object of bad type (0) detected in addObj"));
    freeTopoInfo(other);

    Network noId = newNetworkByNumber(ip("10.9.0.0"), ip("255.255.0.0"), nullptr);
    EXPECT_EQ(0, addObj(topo, &noId->net_obj, 1));
    EXPECT_EQ(13, th->errstat);
    EXPECT_NE(std::string::npos, log().find("Attempted addition of object with no object id (10.9"));
    freeNetwork(noId);

    NodeInfo dup = node(300, "alpha-again");
    EXPECT_EQ(0, addObj(topo, &dup->node_obj, 1));
    EXPECT_EQ(13, th->errstat);
    EXPECT_NE(std::string::npos, log().find("Attempted addition of existing object (300), returning error"));
    // The refused duplicate must not have touched the object that holds the id.
    EXPECT_EQ(std::string("alpha"), node_(300)->node_obj.obj_name);
    freeNode(dup);
}

TEST_F(Load, AddingOverARemovedObjectDeletesItFirst) {
    storeSmall();
    // With KEEP_REMOVED a removed object stays in its set, flagged, and merely stops being
    // counted.
    load(KEEP_REMOVED);
    NodeInfo old = node_(310);
    ASSERT_EQ(1, removeObj(&old->node_obj, 1));
    EXPECT_TRUE(old->node_obj.obj_flags & TOPO_REMOVED);
    EXPECT_EQ(&old->node_obj, &node_(310)->node_obj);  // kept in the set
    EXPECT_EQ(1u, topo->topo_nodecnt);
    NodeInfo fresh = node(310, "beta2");
    iface(fresh, 312, "10.1.0.9", "255.255.0.0", 100, 200);
    store().clearWrites();
    // The id is still held by the removed node, yet this is no duplicate: the old record makes way
    // and the count returns to two.
    ASSERT_EQ(1, addObj(topo, &fresh->node_obj, 1));
    EXPECT_EQ(fresh, node_(310));
    EXPECT_EQ(2u, topo->topo_nodecnt);
    // Passes when id 310 is in the store: a count of 1 selects 0.
    EXPECT_EQ(0u, store().nodes.count(310) ? 0u : 1u);
    EXPECT_EQ(std::string("beta2"), store().nodes.at(310)->node_obj.obj_name);
}

TEST_F(Load, ReadOnlyWritesNothingButMarkedRemovesStillReachTheStore) {
    storeSmall();
    load(0, 1);
    NodeInfo a = node_(300);
    a->node_obj.obj_mflags |= TOPO_CHG_NAME;
    // A change is pending, yet a read-only topology reports 0 and leaves the store alone.
    EXPECT_EQ(0, flushObject(&a->node_obj));
    EXPECT_EQ(std::vector<std::string>{}, store().writes);
    // The second argument asks for the removal to be marked in the store, and that write goes
    // through even in read-only mode.
    ASSERT_EQ(1, removeObj(&a->node_obj, 1));
    EXPECT_EQ(1, store().writesOf("node 300"));
    EXPECT_TRUE(store().nodes.at(300)->node_obj.obj_flags & TOPO_REMOVED);
    // Removed without KEEP_REMOVED, the node has left the topology: ours.
    freeNode(a);
}

TEST_F(Load, DelayFlushQueuesAndWritesEachObjectOnce) {
    storeSmall();
    load(TOPO_DELAY_FLUSH);
    NodeInfo a = node_(300), b = node_(310);
    a->node_obj.obj_mflags |= TOPO_CHG_NAME;
    b->node_obj.obj_mflags |= TOPO_CHG_NAME;
    // With delayed flushing, 1 means the object was queued; the log below is still empty.
    EXPECT_EQ(1, flushObject(&a->node_obj));
    EXPECT_EQ(1, flushObject(&b->node_obj));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, flushObject(&a->node_obj));  // queued twice: the list warns
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("already in the list"));
    EXPECT_EQ(std::vector<std::string>{}, store().writes);
    EXPECT_EQ(0, flushFlushList(topo));
    // Writes come out in queue order, and alpha, queued twice, is written once.
    EXPECT_EQ((std::vector<std::string>{"node 300", "node 310"}), store().writes);
    EXPECT_EQ(0, wrapperListLength(topo->flushlist));
    // Nothing to write: no change masks, deleted, or a delete in progress.
    a->node_obj.obj_mflags = 0;
    EXPECT_EQ(0, flushObject(&a->node_obj));
    a->node_obj.obj_mflags = TOPO_CHG_DELETED | TOPO_CHG_NAME;
    EXPECT_EQ(0, flushObject(&a->node_obj));
    // The 0x8000 bit holds the write back although a name change is marked beside it.
    a->node_obj.obj_mflags = 0x8000 | TOPO_CHG_NAME;
    EXPECT_EQ(0, flushObject(&a->node_obj));
    a->node_obj.obj_mflags = 0;
}

TEST_F(Load, AFailedQueuedWriteStaysQueuedWithItsChanges) {
    storeSmall();
    load(TOPO_DELAY_FLUSH);
    NodeInfo a = node_(300), b = node_(310);
    a->node_obj.obj_mflags |= TOPO_CHG_NAME;
    b->node_obj.obj_mflags |= TOPO_CHG_NAME;
    flushObject(&a->node_obj);
    flushObject(&b->node_obj);
    store().failIds.insert(300);
    // Alpha is at the head and fails, so it keeps its place and its change mask; both entries are
    // still queued.
    EXPECT_EQ(-1, flushNextFromList(topo));
    EXPECT_EQ(2, wrapperListLength(topo->flushlist));
    EXPECT_TRUE(a->node_obj.obj_mflags & TOPO_CHG_NAME);
    EXPECT_EQ(-1, flushFlushList(topo));
    store().failIds.clear();
    EXPECT_EQ(0, flushFlushList(topo));
    // Alpha stands first, so the failed passes cannot have written beta ahead of it.
    EXPECT_EQ((std::vector<std::string>{"node 300", "node 310"}), store().writes);
}

TEST_F(Load, UnloadNamesEveryObjectItCouldNotWrite) {
    storeSmall();
    load(TOPO_DELAY_FLUSH);
    NodeInfo a = node_(300), b = node_(310);
    a->node_obj.obj_mflags |= TOPO_CHG_NAME;
    b->node_obj.obj_mflags |= TOPO_CHG_NAME;
    flushObject(&a->node_obj);
    flushObject(&b->node_obj);
    store().failIds.insert(300);
    unloadTopology(topo);
    // The topology is gone, so the fixture must not find a pointer to it.
    topo = nullptr;
    EXPECT_EQ(nullptr, th->topo);
    // Unlike flushFlushList, the unload goes on past a failed object: beta is written although
    // alpha, queued before it, is not.
    EXPECT_EQ(1, store().writesOf("node 310"));
    std::string l = log();
    EXPECT_NE(std::string::npos, l.find("ERROR: unloadTopology: changes of alpha (id 300) could not be written"));
    EXPECT_EQ(std::string::npos, l.find("beta (id 310) could not"));
    unloadTopology(nullptr);
}

TEST_F(Load, WriteFailuresReportMinusOneAndKeepTheMasks) {
    storeSmall();
    load();
    NodeInfo a = node_(300);
    a->node_obj.obj_mflags |= TOPO_CHG_NAME;
    store().failAll = true;
    EXPECT_EQ(-1, flushObject(&a->node_obj));
    EXPECT_TRUE(a->node_obj.obj_mflags & TOPO_CHG_NAME);
    EXPECT_NE(std::string::npos, log().find("flushObject(alpha): updateObject() failed: System error"));
    store().failAll = false;
    // The kept mask makes a plain retry enough; success gives 1 and clears it.
    EXPECT_EQ(1, flushObject(&a->node_obj));
    EXPECT_EQ(0u, a->node_obj.obj_mflags);
}

TEST_F(Load, CountersAreWrittenOnlyWhenTracked) {
    storeSmall();
    load();
    Network n = net_(100);
    EXPECT_EQ(0, incrCount(&n->net_obj, &n->net_ifcnt, 1, TOPO_CHG_NET_COUNTS));
    EXPECT_EQ(0, store().writesOf("net 100"));
    // Tracking is switched on in the loaded topology itself, so the same call that wrote nothing
    // before now writes the network.
    topo->topo_obj.obj_flags |= TRACK_COUNTS;
    EXPECT_EQ(0, incrCount(&n->net_obj, &n->net_ifcnt, 1, TOPO_CHG_NET_COUNTS));
    EXPECT_EQ(1, store().writesOf("net 100"));
    // A step of 0 changes nothing and causes no write; the total is still one further down.
    EXPECT_EQ(0, incrCount(&n->net_obj, &n->net_ifcnt, 0, TOPO_CHG_NET_COUNTS));
    n->net_obj.obj_mflags |= 0x8000;
    EXPECT_EQ(0, decrCount(&n->net_obj, &n->net_ifcnt, 1, TOPO_CHG_NET_COUNTS));
    EXPECT_EQ(1, store().writesOf("net 100"));
    n->net_obj.obj_mflags &= ~0x8000u;
    store().failAll = true;
    EXPECT_EQ(-1, decrCount(&n->net_obj, &n->net_ifcnt, 1, TOPO_CHG_NET_COUNTS));
    store().failAll = false;
    // From the loaded 2, two increments give 4. The decrement under 0x8000 leaves it at 4, and the
    // one whose write failed brings it to 3.
    EXPECT_EQ(3u, n->net_ifcnt);  // the counter moved all the same
}

TEST_F(Load, AnEmptyStoreLoadsAFreshSummaryRecord) {
    ASSERT_NE(nullptr, load());
    EXPECT_EQ(0u, topo->topo_nodecnt);
    ASSERT_NE(nullptr, store().topo);  // the new summary record was written
    // The new record has to be given an id of its own, as 0 means none.
    EXPECT_NE(0u, topo->topo_obj.obj_id);
}

}  // namespace
