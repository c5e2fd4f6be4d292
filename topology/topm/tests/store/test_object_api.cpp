// The object API over the private store and over a scripted store: time
// stamps, change masks, mirroring with its recovery, events, text lookups
// and the generic operations by kind.
#include "store_fixture.h"

#include <arpa/inet.h>

#include <ctime>

using namespace topmtest;
using topmfake::neighbours;

namespace {

// The rewind moves the stream from its write end back to the start; C also requires such a
// positioning call between writing and reading one stream. Lines longer than 511 characters arrive
// in several pieces and are joined again by the append, so the text comes back whole.
std::string readAll(FILE* f) {
    std::string text;
    rewind(f);
    char buf[512];
    while (fgets(buf, sizeof buf, f)) text += buf;
    return text;
}

// A store that answers from a script and records what the update slot saw.
struct Scripted {
    // The script owns this node. The slots hand out copies, TearDown frees the original, and a
    // test that swaps it must free the old one first. While it is null, the lookups by id and by
    // link-level address find nothing.
    NodeInfo node = nullptr;            // answered by slot 3 and slot 19's peers
    std::vector<flag_t> nodeMasks;      // node mask then interface masks, per update
    int updateResult = 0;
};
// The slot lambdas capture nothing, so they reach their script through this one global. SetUp puts
// it back to its defaults before each test.
Scripted g_script;

// Slots not assigned here stay zero from the empty initialiser, so a test on this store may use
// just the operations that end in one of the slots below.
TopoStoreSwitch scriptedSwitch() {
    TopoStoreSwitch s = {};
    // Frees the handle itself, so nothing may touch the handle once this slot has run.
    s.close = [](TopoHandle th) { free(th); };
    s.getObjByName = [](TopoHandle th, const char*, int) -> Obj {
        topoSetError(th, TOPO_E_NOTSUPP, 0);
        return nullptr;
    };
    // Ignores both the id and the kind: whatever number is asked for, the answer is a copy of the
    // scripted node. Asked for 71, it still returns node 7, which leaves the search among the
    // interfaces to the caller.
    s.getObjByID = [](TopoHandle, TopoObjectId, int) -> Obj {
        return g_script.node ? reinterpret_cast<Obj>(copyNode(g_script.node)) : nullptr;
    };
    // Takes down the masks as they stand on entry, before the caller can clear them. A node with
    // two interfaces adds three entries: its own mask, then those of the interfaces in chain
    // order. Entries of later updates are appended.
    s.updateNodeInfo = [](TopoHandle, NodeInfo n) -> int {
        g_script.nodeMasks.push_back(n->node_obj.obj_mflags);
        for (IfInfo p = n->node_ifs; p; p = p->if_next) g_script.nodeMasks.push_back(p->if_obj.obj_mflags);
        return g_script.updateResult;
    };
    s.getNodeInfoByAddr = [](TopoHandle th, ipAddr_t, IfInfo*) -> NodeInfo {
        topoSetError(th, TOPO_E_NOTSUPP, 0);
        return nullptr;
    };
    // Ignores the address too, and names the second interface of the copy as the one found, so a
    // test needs a node with at least two interfaces to get a match.
    s.getNodeInfoByLLA = [](TopoHandle th, const Octet*, int, IfInfo* out) -> NodeInfo {
        if (!g_script.node) {
            topoSetError(th, TOPO_E_NOTSUPP, 0);
            return nullptr;
        }
        NodeInfo n = copyNode(g_script.node);
        // The pointer leads into the copy, not into the scripted node, so it stays valid just as
        // long as the returned node does.
        if (out) *out = n->node_ifs->if_next;
        return n;
    };
    s.getNetworkByAddr = [](TopoHandle th, ipAddr_t) -> Network {
        topoSetError(th, TOPO_E_NOTSUPP, 0);
        return nullptr;
    };
    return s;
}

// The switch is built at the first call and shared by later handles; it holds no state of its own,
// as the answers come from g_script.
int scriptedOpener(TopoHandle th, const char*) {
    static TopoStoreSwitch s = scriptedSwitch();
    th->swtch = &s;
    return 0;
}

class ObjectApi : public StoreTest {};

class ScriptedApi : public ::testing::Test {
protected:
    void SetUp() override {
        neighbours().reset();
        // Overwrites the node pointer without freeing it, which is fine because TearDown of the
        // test before has already released that node.
        g_script = Scripted();
        th_ = openTopologyHandle("scripted", nullptr, scriptedOpener);
        ASSERT_NE(th_, nullptr);
    }
    void TearDown() override {
        if (g_script.node) freeNode(g_script.node);
        closeTopologyHandle(th_);
    }
    TopoHandle th_ = nullptr;
};

}  // namespace

TEST_F(ObjectApi, NewObjectsGetOneTimeForCreationChangeAndSymbol) {
    Network net = makeNetwork(11, "net");
    // The caller's own times must be overwritten for a new object; a 5 left in the creation time
    // would fall below the clock value taken next.
    net->net_obj.obj_ctime = net->net_obj.obj_mtime = net->net_obj.obj_stime = 5;
    // Read before the update, so the stamp can equal it or be later but not earlier, even when the
    // second changes in between.
    TimeStamp before = static_cast<TimeStamp>(time(nullptr));
    ASSERT_EQ(updateNetwork(th_, net), 0) << topoErrorText(th_);
    // A successful store clears the change mask in the caller's record, so the next update starts
    // with no pending changes.
    EXPECT_EQ(net->net_obj.obj_mflags, 0u);
    Network stored = getNetworkByID(th_, 11);
    ASSERT_NE(stored, nullptr);
    EXPECT_GE(stored->net_obj.obj_ctime, before);
    EXPECT_EQ(stored->net_obj.obj_ctime, stored->net_obj.obj_mtime);
    EXPECT_EQ(stored->net_obj.obj_ctime, stored->net_obj.obj_stime);
    // The old flags are set on loading, so that a later change of the flags can be told from the
    // stored state.
    EXPECT_EQ(stored->net_obj.obj_oflags, stored->net_obj.obj_flags);
    freeNetwork(stored);
    freeNetwork(net);

    // A handle that keeps times stores them as they come.
    th_->gflags |= TOPO_GF_KEEP_TIMES;
    net = makeNetwork(12, "kept");
    // Three different values, so that a time stored in the wrong field would show.
    net->net_obj.obj_ctime = 1;
    net->net_obj.obj_mtime = 2;
    net->net_obj.obj_stime = 3;
    ASSERT_EQ(updateNetwork(th_, net), 0);
    stored = getNetworkByID(th_, 12);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->net_obj.obj_ctime, 1);
    EXPECT_EQ(stored->net_obj.obj_mtime, 2);
    EXPECT_EQ(stored->net_obj.obj_stime, 3);
    freeNetwork(stored);
    freeNetwork(net);
}

// Each row gives a change mask, whether creation and symbol time get set, and the bits added to
// the mask. A new name, for instance, sets the symbol time and adds TOPO_CHG_STIME, but leaves the
// creation time at 0. A changed address moves the modification time alone.
TEST_F(ObjectApi, TimeStampingByChangeBits) {
    struct Case {
        flag_t mask;
        bool ctime, stime;
        flag_t added;
    };
    const Case cases[] = {
        {TOPO_CHG_NEW, true, true, TOPO_CHG_STIME},
        {TOPO_CHG_NAME, false, true, TOPO_CHG_STIME},
        {TOPO_CHG_ADDR, false, false, 0},
        {TOPO_CHG_CTIME, true, true, 0},
        {TOPO_CHG_STIME, false, true, 0},
    };
    for (const Case& c : cases) {
        obj_struct o{};
        o.obj_mflags = c.mask;
        checkTimes(th_, &o);
        EXPECT_NE(o.obj_mtime, 0) << c.mask;
        EXPECT_EQ(o.obj_ctime != 0, c.ctime) << c.mask;
        EXPECT_EQ(o.obj_stime != 0, c.stime) << c.mask;
        // The original bits must survive the stamping, since the store still has to learn from
        // them what changed.
        EXPECT_EQ(o.obj_mflags, c.mask | c.added) << c.mask;
    }
    // With an empty mask nothing is stamped, not even the modification time.
    obj_struct unchanged{};
    checkTimes(th_, &unchanged);
    EXPECT_EQ(unchanged.obj_mtime, 0);

    // An interface's segment change stamps its segment time; the walk of a
    // node's interfaces reaches every one, whatever it holds.
    NodeInfo node = makeNode(7, "h", {70, 71, 72});
    // Drops the bits that creation left behind, so that the two masks set next are the only
    // reasons for a stamp.
    clearNodeChanges(node);
    node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    IfInfo last = node->node_ifs->if_next->if_next;
    // The middle interface gets status 0 and has no change of its own; the walk must pass over it
    // to reach interface 72.
    node->node_ifs->if_next->if_obj.obj_status = 0;
    last->if_obj.obj_mflags = TOPO_CHG_IF_SEGID;
    last->if_segchangetime = 0;
    EXPECT_EQ(checkNodeTimes(th_, node), 1);
    EXPECT_NE(last->if_segchangetime, 0);
    // A segment change counts as a change of the symbol as well, so the symbol bit joins the
    // interface's mask.
    EXPECT_EQ(last->if_obj.obj_mflags & TOPO_CHG_STIME, TOPO_CHG_STIME);
    freeNode(node);
}

TEST_F(ObjectApi, NodesAndInterfacesThroughTheApi) {
    NodeInfo node = makeNode(7, "host", {70, 71});
    ASSERT_EQ(updateNodeInfo(th_, node), 0) << topoErrorText(th_);
    EXPECT_EQ(node->node_obj.obj_mflags, 0u);
    EXPECT_EQ(node->node_ifs->if_obj.obj_mflags, 0u);

    // addIfInfo appends and stores; updateIfInfo stores the interface's change.
    IfInfo added = newInterface("eth72", 6, 1, 0, 0, 0, nullptr, 0);
    // The constructor takes no id, so the test assigns one before the interface goes to the store.
    added->if_obj.obj_id = 72;
    ASSERT_EQ(addIfInfo(th_, node, added), 0);
    // Sets the text and its change bit together; without the bit the following update would have
    // no alias change to store.
    setObjString(th_, &added->if_obj, &added->if_alias, "uplink", TOPO_CHG_IF_ALIAS, 0);
    ASSERT_EQ(updateIfInfo(th_, added), 0);
    NodeInfo back = getNodeInfoByID(th_, 7);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70, 71, 72}));
    EXPECT_STREQ(back->node_ifs->if_next->if_next->if_alias, "uplink");
    EXPECT_EQ(back->node_ifs->if_obj.obj_oflags, back->node_ifs->if_obj.obj_flags);
    freeNode(back);

    // deleteIfInfo unlinks the interface once the store took it out.
    IfInfo gone = node->node_ifs->if_next;
    ASSERT_EQ(deleteIfInfo(th_, gone), 0);
    EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{70, 72}));
    // Deleting takes the interface out of the store and out of the node's chain, but the memory
    // remains the caller's to free.
    freeInterface(gone);
    back = getNodeInfoByID(th_, 7);
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70, 72}));
    freeNode(back);

    // A failed add leaves the node as it was.
    IfInfo refused = newInterface("bad", 6, 1, 0, 0, 0, nullptr, 0);
    refused->if_obj.obj_id = 73;
    refused->if_obj.obj_mflags = TOPO_CHG_REFUSED;  // not new: the store refuses it
    // Clears the node's own mask, so the failure below comes from the interface and not from a
    // pending change of the node.
    node->node_obj.obj_mflags = 0;
    EXPECT_EQ(addIfInfo(th_, node, refused), -1);
    EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{70, 72}));
    freeInterface(refused);

    // The store's record goes, the caller's stays: node is still valid afterwards and is freed at
    // the end.
    ASSERT_EQ(deleteNodeInfo(th_, node), 0);
    EXPECT_EQ(getNodeInfoByID(th_, 7), nullptr);
    freeNode(node);
}

TEST_F(ObjectApi, MirroringAndEventsFollowASuccessfulStore) {
    th_->gflags |= TOPO_GF_MIRROR;
    Network net = makeNetwork(11, "net");
    ASSERT_EQ(updateNetwork(th_, net), 0);
    Segment seg = makeSegment(12, "seg", 11);
    ASSERT_EQ(updateSegment(th_, seg), 0);
    NodeInfo node = makeNode(7, "host", {70});
    // This bit is expected to outlive a successful update: the node's mask ends as exactly
    // TOPO_CHG_NODE_KEEP, where other masks end as 0.
    node->node_obj.obj_mflags |= TOPO_CHG_NODE_KEEP;
    ASSERT_EQ(updateNodeInfo(th_, node), 0);
    EXPECT_EQ(node->node_obj.obj_mflags, TOPO_CHG_NODE_KEEP);
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_obj.obj_flags = 0x40000;
    ASSERT_EQ(updateTopoInfo(th_, ti), 0);
    // Compares the caller's own record, where the update copies the flags into the old flags at
    // full width.
    EXPECT_EQ(ti->topo_obj.obj_oflags, 0x40000u);
    // The order matters: the mirror is written before the event goes out, so a listener does not
    // hear of a change the mirror lacks. The summary is mirrored without an event.
    EXPECT_EQ(neighbours().calls,
              (std::vector<std::string>{"updateNetQZwDbFields 11", "sendNetEvents 11", "updateSegQZwDbFields 12",
                                        "sendSegEvents 12", "updateNodeQZwDbFields 7", "sendNodeEvents 7",
                                        "updateTopoQZwDbFields 1"}));
    freeTopoInfo(ti);
    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);
}

TEST_F(ObjectApi, AFailedMirrorTakesANewObjectOutOfTheStoreAgain) {
    th_->gflags |= TOPO_GF_MIRROR;
    // From here on each mirror write fails although the store itself has accepted the record,
    // which is what sets off the recovery.
    neighbours().mirrorResult = -1;
    FILE* log = tmpfile();
    setDbLogFile(log);

    Network net = makeNetwork(11, "net");
    EXPECT_EQ(updateNetwork(th_, net), -1);
    // The new bit must still be set, so the same record can be stored again later, as this test
    // does with its node. The deleted bit used on the way out must not remain.
    EXPECT_EQ(net->net_obj.obj_mflags & TOPO_CHG_NEW, TOPO_CHG_NEW);
    EXPECT_EQ(net->net_obj.obj_mflags & TOPO_CHG_DELETED, 0u);
    EXPECT_EQ(getNetworkByID(th_, 11), nullptr);

    Segment seg = makeSegment(12, "seg", 11);
    EXPECT_EQ(updateSegment(th_, seg), -1);
    EXPECT_EQ(getSegmentByID(th_, 12), nullptr);

    NodeInfo node = makeNode(7, "host", {70, 71});
    EXPECT_EQ(updateNodeInfo(th_, node), -1);
    EXPECT_EQ(getNodeInfoByID(th_, 7), nullptr);
    // Recovery must remove the interfaces that were stored along with the node, not just the node
    // record.
    EXPECT_EQ(ndbmGetIfInfo(th_, 70), nullptr);
    EXPECT_TRUE(neighbours().callsStartingWith("send").empty());

    // A stored node's new interface goes again; the old ones stay.
    neighbours().mirrorResult = 0;
    // Works without touching the node's mask, which shows that the failed attempt left it marked
    // as new.
    ASSERT_EQ(updateNodeInfo(th_, node), 0);
    neighbours().mirrorResult = -1;
    IfInfo fresh = newInterface("eth72", 6, 1, 0, 0, 0, nullptr, 0);
    fresh->if_obj.obj_id = 72;
    EXPECT_EQ(addIfInfo(th_, node, fresh), -1);
    NodeInfo back = getNodeInfoByID(th_, 7);
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70, 71}));
    freeNode(back);
    freeInterface(fresh);

    // Detach the log before closing the stream, or later messages would go to a closed file.
    clearDbLogFile();
    std::string text = readAll(log);
    fclose(log);
    EXPECT_NE(text.find("Recovering from error in update of qzwdb for network net (netid=11)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Recovering from error in update of qzwdb for segment seg (segid=12)"), std::string::npos);
    EXPECT_NE(text.find("updateNodeInfo(host): updateNodeQZwDbFields() failed: "), std::string::npos);
    EXPECT_NE(text.find("Recovering from error in update of qzwdb for node host (nodeid = 7)"), std::string::npos);
    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);
}

TEST_F(ObjectApi, FailedStoresKeepTheChangeMasksAndSayWhy) {
    FILE* log = tmpfile();
    setDbLogFile(log);
    NodeInfo node = makeNode(8, "ghost", {});
    node->node_obj.obj_mflags = TOPO_CHG_NAME;  // not new, not stored
    EXPECT_EQ(updateNodeInfo(th_, node), -1);
    EXPECT_EQ(node->node_obj.obj_mflags & TOPO_CHG_NAME, TOPO_CHG_NAME);
    clearDbLogFile();
    std::string text = readAll(log);
    fclose(log);
    EXPECT_NE(text.find("updateNodeDbFields: getNodeInfo(ghost) failed! NO update done!"), std::string::npos) << text;
    EXPECT_NE(text.find("updateNodeInfo(ghost): ts->updateNodeInfo() failed: Requested object is unknown"),
              std::string::npos)
        << text;
    freeNode(node);

    Network net = makeNetwork(11, "net");
    ASSERT_EQ(updateNetwork(th_, net), 0);
    th_->gflags |= TOPO_GF_MIRROR;
    neighbours().mirrorResult = -1;
    // This call reports 1 for success and 0 for failure, unlike the update calls with 0 and -1. On
    // failure the old value 0 must be back in the record.
    EXPECT_EQ(setNetDefaultSegID(th_, net, 99), 0);
    EXPECT_EQ(net->net_defsegid, 0u);
    neighbours().mirrorResult = 0;
    EXPECT_EQ(setNetDefaultSegID(th_, net, 99), 1);
    EXPECT_EQ(net->net_defsegid, 99u);
    freeNetwork(net);
}

TEST_F(ObjectApi, ListsCarryOldFlagsAndFilterBySystemObjectId) {
    const asnObjid_t cisco[] = {1, 3, 6, 1, 4, 1, 9};
    for (TopoObjectId id : {1u, 2u, 3u}) {
        NodeInfo node = makeNode(id, ("n" + std::to_string(id)).c_str(), {id * 10});
        node->node_obj.obj_flags = 0x20;
        // Node 1 carries all 7 elements, node 3 the same start but a length of 6, and node 2 none.
        // Searching for 7 elements must therefore find node 1 alone; a shorter identifier is no
        // match.
        if (id != 2) {
            memcpy(node->node_sysobjid, cisco, sizeof cisco);
            node->node_sysobjid_len = id == 1 ? 7 : 6;
        }
        ASSERT_EQ(updateNodeInfo(th_, node), 0);
        freeNode(node);
    }
    Wrapper all = listNodes(th_);
    ASSERT_EQ(listed(all).size(), 3u);
    for (Obj o : listed(all)) EXPECT_EQ(o->obj_oflags, 0x20u);
    freeList(all);
    Wrapper matching = listNodesByObjectID(th_, 7, cisco);
    ASSERT_EQ(listed(matching).size(), 1u);
    EXPECT_EQ(listed(matching)[0]->obj_id, 1u);
    freeList(matching);
    const asnObjid_t none[] = {9, 9};
    // No match gives a null list, not an empty one.
    EXPECT_EQ(listNodesByObjectID(th_, 2, none), nullptr);
}

TEST_F(ObjectApi, GenericOperationsByKind) {
    obj_struct odd{};
    // A value outside the known kinds drives each generic operation into its fallback.
    odd.obj_ttype = static_cast<topo_types>(7);
    EXPECT_STREQ(objectLabel(&odd), "");
    EXPECT_EQ(copyObject(&odd), nullptr);
    freeObject(&odd);  // nothing happens
    EXPECT_EQ(updateObject(th_, &odd), -1);
    EXPECT_EQ(th_->errstat, TOPO_E_BADTYPE);
    EXPECT_EQ(deleteObject(th_, &odd), -1);
    EXPECT_EQ(getObjByAddr(th_, 1, TOPO_SEGMENT), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_BADTYPE);
    EXPECT_EQ(getObjByName(th_, nullptr, TOPO_NODE), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_NULLPTR);

    // The dot shows that the label is the whole name and is not cut as a host name might be.
    Network net = makeNetwork(11, "n.et");
    Obj copy = copyObject(&net->net_obj);
    EXPECT_STREQ(objectLabel(copy), "n.et");
    freeObject(copy);
    ASSERT_EQ(updateObject(th_, &net->net_obj), 0);
    ASSERT_EQ(deleteObject(th_, &net->net_obj), 0);
    EXPECT_EQ(getNetworkByID(th_, 11), nullptr);
    freeNetwork(net);
}

TEST_F(ObjectApi, TextLookupsThroughThePrivateStore) {
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ASSERT_EQ(updateTopoInfo(th_, ti), 0);
    freeTopoInfo(ti);
    NodeInfo node = makeNode(7, "host", {70});
    ASSERT_EQ(updateNodeInfo(th_, node), 0);
    freeNode(node);

    // Without any text the answer is the summary, although a node was asked for.
    Obj o = getObject(th_, nullptr, TOPO_NODE);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_ttype, TOPO_TOPINFO);
    freeObject(o);
    o = getObject(th_, "7", TOPO_NODE);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_id, 7u);
    freeObject(o);
    // The private store has no lookups by name or address.
    EXPECT_EQ(getObject(th_, "host", TOPO_NODE), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_UNKNOWN);
    EXPECT_EQ(getObject(th_, "10.0.0.70", TOPO_IF), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_UNKNOWN);
}

TEST_F(ScriptedApi, DeletingANodeMarksItAndEveryInterfaceBeforeTheStoreSeesThem) {
    NodeInfo node = makeNode(7, "h", {70, 71});
    // With the masks at zero, any bits recorded by the script must come from the delete itself.
    clearNodeChanges(node);
    ASSERT_EQ(deleteNodeInfo(th_, node), 0);
    ASSERT_EQ(g_script.nodeMasks.size(), 3u);
    // Both bits, 31 and 1, must be set; masking first lets further bits pass.
    EXPECT_EQ(g_script.nodeMasks[0] & 0x80000002u, 0x80000002u);
    EXPECT_EQ(g_script.nodeMasks[1] & TOPO_CHG_DELETED, TOPO_CHG_DELETED);
    EXPECT_EQ(g_script.nodeMasks[2] & TOPO_CHG_DELETED, TOPO_CHG_DELETED);
    freeNode(node);
}

TEST_F(ScriptedApi, ANumberNamingAnInterfaceFindsThatInterface) {
    g_script.node = makeNode(7, "h", {70, 71});
    // The script answers 71 with node 7. As that is not the node's own id, the lookup has to go on
    // through its interfaces.
    Obj o = getObject(th_, "71", TOPO_ANY);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->obj_ttype, TOPO_IF);
    EXPECT_EQ(o->obj_id, 71u);
    IfInfo ifp = reinterpret_cast<IfInfo>(o);
    ASSERT_NE(ifp->if_node, nullptr);
    freeNode(ifp->if_node);  // the interface comes with its node
    o = getObject(th_, "7", TOPO_ANY);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_ttype, TOPO_NODE);
    freeObject(o);
    // A number naming nothing of the node it found resolves no further.
    freeNode(g_script.node);
    // With interface 71 gone and 99 asked for, neither the node nor its chain matches, and the
    // copy the store returned must not be passed off as the answer.
    g_script.node = makeNode(7, "h", {70});
    EXPECT_EQ(getObject(th_, "99", TOPO_ANY), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_UNKNOWN);
}

TEST_F(ScriptedApi, ALinkLevelAddressFindsTheInterfaceOrItsNode) {
    g_script.node = makeNode(7, "h", {70, 71});
    // The last octet, hexadecimal 47, is 71 in decimal, which fits the interface that the script
    // names.
    Obj o = getObject(th_, "00:01:02:03:04:47", TOPO_IF);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_id, 71u);
    // The interface belongs to the copied node, so freeing that node releases both.
    freeNode(reinterpret_cast<IfInfo>(o)->if_node);
    // The same address and store answer, but the requested kind now selects the node instead of
    // its interface.
    o = getObject(th_, "00:01:02:03:04:47", TOPO_NODE);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_ttype, TOPO_NODE);
    freeObject(o);
}
