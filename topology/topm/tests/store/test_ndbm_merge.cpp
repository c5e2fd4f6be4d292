// Change merging of the private store: which groups of a changed record reach
// the stored one, what new, deleted and refused changes do, interface merges
// within a node, and the next segment number.
#include "store_fixture.h"

#include <sys/stat.h>

using namespace topmtest;

namespace {

// Sends the store's log to a temporary file, so the tests can check the message of a failed or
// unusual update as well as its result.
class Merge : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        log_ = tmpfile();
        setDbLogFile(log_);
    }
    void TearDown() override {
        // The store must stop using the stream before it is closed, and this has to happen before
        // the base class tears down the store.
        clearDbLogFile();
        fclose(log_);
        StoreTest::TearDown();
    }
    // Returns everything logged since the test began. Reading to the end leaves the position
    // there, so later messages are appended. A message from an earlier step of the same test is
    // still found.
    std::string logText() {
        fflush(log_);
        std::string text;
        rewind(log_);
        char buf[512];
        while (fgets(buf, sizeof buf, log_)) text += buf;
        return text;
    }
    // Stores a record as new through its update slot.
    void storeNew(Network net) {
        // The mask is replaced and not added to, so the record goes in whole whatever marks it
        // had. ASSERT returns from this helper only; the calling test carries on after a failure.
        net->net_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(updateNetDbFields(th_, net), 0);
    }
    void storeNew(NodeInfo node) {
        node->node_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(updateNodeDbFields(th_, node), 0);
    }
    FILE* log_ = nullptr;
};

// A changed copy of a stored network with only the given mask.
Network change(Network net, flag_t mask) {
    // Works on a copy, so the original keeps its first values and can be stored again. The caller
    // frees the result.
    Network c = copyNetwork(net);
    c->net_obj.obj_mflags = mask;
    return c;
}

}  // namespace

TEST_F(Merge, NetworkGroupsReachTheStoredRecordOnlyWhenMarked) {
    Network net = makeNetwork(11, "net");
    storeNew(net);

    // The lambdas of the table capture nothing, so they convert to plain function pointers. Each
    // edit must set a value makeNetwork does not give, or the unmarked half of the test would find
    // it already there.
    struct Case {
        const char* what;
        flag_t mask;
        void (*edit)(Network);
        bool (*applied)(Network);
    };
    const Case cases[] = {
        {"name", TOPO_CHG_NAME, [](Network n) { setString(&n->net_obj.obj_name, "renamed"); },
         [](Network n) { return strcmp(n->net_obj.obj_name, "renamed") == 0; }},
        {"label", TOPO_CHG_LABEL, [](Network n) { setString(&n->net_obj.obj_label, "lab"); },
         [](Network n) { return n->net_obj.obj_label && strcmp(n->net_obj.obj_label, "lab") == 0; }},
        {"comments", TOPO_CHG_COMMENTS, [](Network n) { setString(&n->net_obj.obj_comments, "c"); },
         [](Network n) { return n->net_obj.obj_comments != nullptr; }},
        {"symbol type", TOPO_CHG_XKQTYPE, [](Network n) { n->net_obj.obj_xkqtype = 5; },
         [](Network n) { return n->net_obj.obj_xkqtype == 5; }},
        {"position", TOPO_CHG_XY, [](Network n) { n->net_obj.obj_x = 3, n->net_obj.obj_y = 4; },
         [](Network n) { return n->net_obj.obj_x == 3 && n->net_obj.obj_y == 4; }},
        {"status", TOPO_CHG_STATUS, [](Network n) { n->net_obj.obj_status = 4; },
         [](Network n) { return n->net_obj.obj_status == 4; }},
        {"flags", TOPO_CHG_FLAGS, [](Network n) { n->net_obj.obj_flags = 0x91; },
         [](Network n) { return n->net_obj.obj_flags == 0x91; }},
        {"creation time", TOPO_CHG_CTIME, [](Network n) { n->net_obj.obj_ctime = n->net_obj.obj_stime = 42; },
         [](Network n) { return n->net_obj.obj_ctime == 42 && n->net_obj.obj_stime == 42; }},
        {"symbol time", TOPO_CHG_STIME, [](Network n) { n->net_obj.obj_stime = 43; },
         [](Network n) { return n->net_obj.obj_stime == 43; }},
        {"address", TOPO_CHG_ADDR, [](Network n) { n->net_obj.obj_addr = 0x0B000000; },
         [](Network n) { return n->net_obj.obj_addr == 0x0B000000u; }},
        {"extras", TOPO_CHG_EXTRA, [](Network n) { n->net_obj.obj_extra[1] = 9; },
         [](Network n) { return n->net_obj.obj_extra[1] == 9u; }},
        {"mask", TOPO_CHG_NET_MASK, [](Network n) { n->net_mask = 0xFF000000; },
         [](Network n) { return n->net_mask == 0xFF000000u; }},
        {"next segment", TOPO_CHG_NET_NEXTSEGID, [](Network n) { n->net_nextsegid = 7; },
         [](Network n) { return n->net_nextsegid == 7u; }},
        {"counts", TOPO_CHG_NET_COUNTS, [](Network n) { n->net_segcnt = 2, n->net_ifcnt = 3; },
         [](Network n) { return n->net_segcnt == 2 && n->net_ifcnt == 3; }},
        {"default segment", TOPO_CHG_NET_DEFSEGID, [](Network n) { n->net_defsegid = 12; },
         [](Network n) { return n->net_defsegid == 12u; }},
        {"root device", TOPO_CHG_NET_ROOTDEV, [](Network n) { n->net_rootdev = 5; },
         [](Network n) { return n->net_rootdev == 5u; }},
        {"scale", TOPO_CHG_NET_SCALE, [](Network n) { n->net_scale_x = 6, n->net_scale_y = 7; },
         [](Network n) { return n->net_scale_x == 6 && n->net_scale_y == 7; }},
    };
    for (const Case& c : cases) {
        // Unmarked: the stored record keeps its value (but takes the time).
        Network unmarked = change(net, TOPO_CHG_SEG_NETID);  // a bit with no meaning for networks
        c.edit(unmarked);
        // The modification time needs no mark. Seeing 1234 in the store shows that the update was
        // written and that the edited field was left out on purpose.
        unmarked->net_obj.obj_mtime = 1234;
        ASSERT_EQ(updateNetDbFields(th_, unmarked), 0) << c.what;
        Network stored = ndbmGetNetwork(th_, 11);
        EXPECT_FALSE(c.applied(stored)) << c.what;
        EXPECT_EQ(stored->net_obj.obj_mtime, 1234) << c.what;
        freeNetwork(stored);
        freeNetwork(unmarked);

        // Starts again from the first network and not from the unmarked copy, so just one edit and
        // one mark are in play. For the creation time that one mark carries both times.
        Network marked = change(net, c.mask);
        c.edit(marked);
        ASSERT_EQ(updateNetDbFields(th_, marked), 0) << c.what;
        stored = ndbmGetNetwork(th_, 11);
        EXPECT_TRUE(c.applied(stored)) << c.what;
        freeNetwork(stored);
        freeNetwork(marked);
        // Back to the first state for the next case.
        storeNew(net);
    }
    freeNetwork(net);
}

TEST_F(Merge, UnreachableBitTravelsAlone) {
    Network net = makeNetwork(11, "net");
    net->net_obj.obj_flags = 0x10;
    storeNew(net);
    Network c = change(net, TOPO_CHG_NET_UNREACHABLE);
    // The extra bit 0x80 is not covered by the mark and must be lost: 0x10 stored before plus the
    // unreachable bit is all that may remain.
    c->net_obj.obj_flags = TOPO_UNREACHABLE_NETWORK | 0x80;
    ASSERT_EQ(updateNetDbFields(th_, c), 0);
    Network stored = ndbmGetNetwork(th_, 11);
    EXPECT_EQ(stored->net_obj.obj_flags, 0x10u | TOPO_UNREACHABLE_NETWORK);
    freeNetwork(stored);
    // The mark is still on the record, as the update leaves the caller's mask alone. This time the
    // bit is absent, so it is cleared in the store, while 0x10 stays although the change carries
    // 0.
    c->net_obj.obj_flags = 0;
    ASSERT_EQ(updateNetDbFields(th_, c), 0);
    stored = ndbmGetNetwork(th_, 11);
    EXPECT_EQ(stored->net_obj.obj_flags, 0x10u);
    freeNetwork(stored);
    freeNetwork(c);
    freeNetwork(net);
}

TEST_F(Merge, MissingNewDeletedAndRefusedChanges) {
    struct Case {
        const char* what;
        bool stored;
        flag_t mask;
        int result;
        bool storedAfter;
        const char* message;
    };
    // Only a record marked new may be created; any other change to a missing one gives -1. When
    // new and deleted are both set, new wins and the record stays.
    const Case cases[] = {
        {"missing network", false, TOPO_CHG_NAME, -1, false, "updateNetDbFields(): could not get net net! NO update done!"},
        {"new network", false, TOPO_CHG_NEW, 0, true, nullptr},
        {"new network over a stored one", true, TOPO_CHG_NEW | TOPO_CHG_DELETED, 0, true,
         "updateNetDbFields(): Net net marked new, but already exists"},
        {"deleted network", true, TOPO_CHG_DELETED, 0, false, nullptr},
        // The refusal keeps the caller's changes: -1, as for nodes.
        {"refused network change", true, TOPO_CHG_REFUSED | TOPO_CHG_NAME, -1, true, nullptr},
    };
    for (const Case& c : cases) {
        Network net = makeNetwork(11, "net");
        if (c.stored) storeNew(net);
        Network ch = change(net, c.mask);
        setString(&ch->net_obj.obj_name, "net");
        // An accepted update would carry this time along without a mark, so a stored time other
        // than 99 shows that the refused one wrote nothing.
        ch->net_obj.obj_mtime = 99;
        EXPECT_EQ(updateNetDbFields(th_, ch), c.result) << c.what;
        Network stored = ndbmGetNetwork(th_, 11);
        EXPECT_EQ(stored != nullptr, c.storedAfter) << c.what;
        if (stored && (c.mask & TOPO_CHG_REFUSED)) {
            EXPECT_NE(stored->net_obj.obj_mtime, 99) << c.what;
        }
        if (c.message) {
            EXPECT_NE(logText().find(c.message), std::string::npos) << c.what << "\n" << logText();
        }
        freeNetwork(stored);
        freeNetwork(ch);
        freeNetwork(net);
        Network gone = makeNetwork(11, "net");
        // Empties the slot so that the next case starts without a stored network. The result is
        // not checked, since some cases leave nothing to delete.
        ndbmDeleteNetwork(th_, gone);
        freeNetwork(gone);
    }

    // Segments alike.
    Segment seg = makeSegment(12, "seg", 11);
    seg->seg_obj.obj_mflags = TOPO_CHG_NAME;
    EXPECT_EQ(updateSegDbFields(th_, seg), -1);
    EXPECT_NE(logText().find("updateSegDbFields(): could not get seg seg! No update done!"), std::string::npos);
    seg->seg_obj.obj_mflags = TOPO_CHG_NEW;
    ASSERT_EQ(updateSegDbFields(th_, seg), 0);
    // The same call again: the mark is still set, but the segment is now stored. The update
    // succeeds and only logs the message.
    ASSERT_EQ(updateSegDbFields(th_, seg), 0);
    EXPECT_NE(logText().find("updateSegDbFields(): Segment seg marked new but already exists"), std::string::npos);
    seg->seg_obj.obj_mflags = TOPO_CHG_REFUSED;
    EXPECT_EQ(updateSegDbFields(th_, seg), -1);
    // Four groups in one mask, each with a value of its own, so a merge that put one into
    // another's field would be noticed. The network id moves from 11 to 13.
    seg->seg_obj.obj_mflags = TOPO_CHG_SEG_SEGID | TOPO_CHG_SEG_HUBIFID | TOPO_CHG_SEG_IFCNT | TOPO_CHG_SEG_NETID;
    seg->seg_segid = 4;
    seg->seg_hubifid = 70;
    seg->seg_ifcnt = 9;
    seg->seg_netid = 13;
    ASSERT_EQ(updateSegDbFields(th_, seg), 0);
    Segment stored = ndbmGetSegment(th_, 12);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->seg_segid, 4u);
    EXPECT_EQ(stored->seg_hubifid, 70u);
    EXPECT_EQ(stored->seg_ifcnt, 9u);
    EXPECT_EQ(stored->seg_netid, 13u);
    freeSegment(stored);
    seg->seg_obj.obj_mflags = TOPO_CHG_DELETED;
    ASSERT_EQ(updateSegDbFields(th_, seg), 0);
    EXPECT_EQ(ndbmGetSegment(th_, 12), nullptr);
    freeSegment(seg);
}

TEST_F(Merge, TheSummaryRecord) {
    // The store has a single summary record, which ndbmGetTopoInfo fetches without an id. It
    // follows the same rules as the others: missing gives -1, new creates it, refused gives -1.
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_obj.obj_mflags = TOPO_CHG_STATUS;
    EXPECT_EQ(updateTopoDbFields(th_, ti), -1);
    EXPECT_NE(logText().find("updateTopoDbFields: getTopoInfo() failed! NO update done!"), std::string::npos)
        << logText();
    ti->topo_obj.obj_mflags = TOPO_CHG_NEW;
    ASSERT_EQ(updateTopoDbFields(th_, ti), 0);
    ti->topo_netcnt = 5;
    // The scale is changed together with the count but not marked, so the store must still say 0.
    // The next update marks it and the 8 arrives.
    ti->topo_scale_x = 8;
    ti->topo_obj.obj_mflags = TOPO_CHG_TOPO_COUNTS;
    ASSERT_EQ(updateTopoDbFields(th_, ti), 0);
    TopoInfo stored = ndbmGetTopoInfo(th_);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->topo_netcnt, 5u);
    EXPECT_EQ(stored->topo_scale_x, 0);
    freeTopoInfo(stored);
    ti->topo_obj.obj_mflags = TOPO_CHG_TOPO_SCALE;
    ASSERT_EQ(updateTopoDbFields(th_, ti), 0);
    stored = ndbmGetTopoInfo(th_);
    EXPECT_EQ(stored->topo_scale_x, 8);
    freeTopoInfo(stored);
    ti->topo_obj.obj_mflags = TOPO_CHG_REFUSED;
    EXPECT_EQ(updateTopoDbFields(th_, ti), -1);
    freeTopoInfo(ti);
}

TEST_F(Merge, NodeFieldGroupsAndSingleFlagBits) {
    NodeInfo node = makeNode(7, "host", {70});
    const asnObjid_t longOid[] = {1, 3, 6, 1, 4, 1, 9, 1, 5};
    memcpy(node->node_sysobjid, longOid, sizeof longOid);
    node->node_sysobjid_len = 9;
    // All sixteen low bits are set at first. The later change carries 0 here, so each bit that
    // disappears must have had its own mark.
    node->node_flags2 = 0xFFFF;
    storeNew(node);

    NodeInfo c = copyNode(node);
    clearNodeChanges(c);
    // A shorter identifier: only its sub-identifiers are copied.
    const asnObjid_t shortOid[] = {2, 2};
    // The seven old sub-identifiers behind these two stay in the array; node_sysobjid_len decides
    // how many count.
    memcpy(c->node_sysobjid, shortOid, sizeof shortOid);
    c->node_sysobjid_len = 2;
    setString(&c->node_sysdescr, "d");
    setString(&c->node_zvqclustrelname, "cluster");
    c->node_ipforwarding = 1;
    c->node_l2status = 4;
    // Changed but left out of the mask below, as the counter-example: the store must keep 0.
    c->node_rootport = 3;
    c->node_flags2 = 0;
    c->node_obj.obj_mflags = TOPO_CHG_NODE_SYSOBJID | TOPO_CHG_NODE_SYSDESCR | TOPO_CHG_NODE_IPFORWARDING |
                             TOPO_CHG_NODE_L2STATUS | TOPO_CHG_NODE_MPLS;
    // Nodes have a second mask, as the first has no room for every group. One single-bit mark sits
    // in each, and both act on node_flags2: 0xFFFF without 0xA0 leaves 0xFF5F.
    c->node_obj.obj_mflags2 = TOPO_CHG2_ZVQCLUSTRELNAME | TOPO_CHG2_VESK;
    ASSERT_EQ(updateNodeDbFields(th_, c), 0);
    NodeInfo stored = ndbmGetNode(th_, 7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->node_sysobjid_len, 2u);
    EXPECT_EQ(stored->node_sysobjid[0], 2u);
    EXPECT_STREQ(stored->node_sysdescr, "d");
    EXPECT_STREQ(stored->node_zvqclustrelname, "cluster");
    EXPECT_EQ(stored->node_ipforwarding, 1u);
    EXPECT_EQ(stored->node_l2status, 4u);
    EXPECT_EQ(stored->node_rootport, 0u);  // not marked
    // Only the bits 0x20 (MPLS) and 0x80 (VESK) were cleared.
    EXPECT_EQ(stored->node_flags2, 0xFFFFu & ~0xA0u);
    // The interface list was not marked, so the stored chain is kept and not replaced by the one
    // in the change.
    EXPECT_EQ(chainOf(stored), (std::vector<TopoObjectId>{70}));
    freeNode(stored);

    // Bit 0x4 refuses the update: -1 and nothing written.
    c->node_obj.obj_mflags = TOPO_CHG_REFUSED | TOPO_CHG_NODE_ROOTPORT;
    // The record still carries root port 3, now marked as well, so the stored 0 shows that the
    // refusal comes before any merging.
    EXPECT_EQ(updateNodeDbFields(th_, c), -1);
    stored = ndbmGetNode(th_, 7);
    EXPECT_EQ(stored->node_rootport, 0u);
    freeNode(stored);
    freeNode(c);
    freeNode(node);
}

TEST_F(Merge, InterfacesMergeOneByOneIntoTheStoredNode) {
    NodeInfo node = makeNode(7, "host", {70, 71, 72});
    storeNew(node);
    NodeInfo c = copyNode(node);
    clearNodeChanges(c);
    c->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    // The pointers are taken now because each interface gets its own mark, and 71 is needed again
    // after the update.
    IfInfo i70 = c->node_ifs;
    IfInfo i71 = i70->if_next;
    IfInfo i72 = i71->if_next;
    // 70: a field group; 71: deleted; 72: new again with the same id (replaces
    // the stored one, at the end).
    i70->if_portclass = 9;
    i70->if_boolfields = TOPO_IFB_DORMANT;
    i70->if_obj.obj_mflags = TOPO_CHG_IF_PORTCLASS | 0x20000000;
    i71->if_obj.obj_mflags = TOPO_CHG_DELETED;
    // Marked new although it is stored: the old entry is dropped and this one appended, with the
    // message checked below. As 71 goes in the same update, the chain ends as 70, 72.
    i72->if_obj.obj_mflags = TOPO_CHG_NEW;
    setString(&i72->if_alias, "replaced");
    ASSERT_EQ(updateNodeDbFields(th_, c), 0);
    EXPECT_NE(logText().find("updateIfInfoFields: New Interface (host 10.0.0.72) already exists!"), std::string::npos)
        << logText();
    NodeInfo stored = ndbmGetNode(th_, 7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(chainOf(stored), (std::vector<TopoObjectId>{70, 72}));
    EXPECT_EQ(stored->node_ifs->if_portclass, 9u);
    EXPECT_EQ(stored->node_ifs->if_boolfields, static_cast<flag_t>(TOPO_IFB_DORMANT));
    EXPECT_STREQ(stored->node_ifs->if_next->if_alias, "replaced");
    freeNode(stored);
    // The deleted interface left "ifinfo" in the same update.
    EXPECT_EQ(ndbmGetIfInfo(th_, 71), nullptr);

    // An interface the stored node does not have, not new: -1, nothing written.
    detachInterface(i71);
    freeInterface(i71);
    clearNodeChanges(c);
    c->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST | TOPO_CHG_NODE_ROOTPORT;
    c->node_rootport = 8;
    IfInfo stranger = newInterface("x", 6, 1, 0, 0, 0, nullptr, 0);
    stranger->if_obj.obj_id = 99;
    // Without the new mark the merge looks for a stored interface 99 and finds none.
    stranger->if_obj.obj_mflags = TOPO_CHG_NAME;
    attachInterface(c, stranger);
    EXPECT_EQ(updateNodeDbFields(th_, c), -1);
    EXPECT_NE(logText().find("updateIfInfoFields: could not find matching interface!"), std::string::npos);
    stored = ndbmGetNode(th_, 7);
    // The root port was marked in the same update. It stays 0, so one interface that cannot be
    // merged holds back the whole node.
    EXPECT_EQ(stored->node_rootport, 0u);
    freeNode(stored);
    // Also frees the stranger, which belongs to the node since it was attached.
    freeNode(c);
    freeNode(node);
}

// A change of node fields alone writes the node's record and not its
// interfaces: the interface file keeps its modification time (every write
// stamps a new one), while a change of the interface list still reaches it.
TEST_F(Merge, NodeFieldsAloneLeaveTheInterfaceFileUnwritten) {
    NodeInfo node = makeNode(7, "host", {70, 71, 72});
    storeNew(node);
    // Takes seconds and nanoseconds, as two writes can fall within the same second.
    auto ifFileTime = [this] {
        struct stat st;
        EXPECT_EQ(0, lstat(store()->files[NDBM_IFINFO]->pag_path, &st));
        return std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    struct Case {
        const char* what;
        flag_t mask;
        bool writesInterfaces;
    } cases[] = {{"root port", TOPO_CHG_NODE_ROOTPORT, false},
                 {"root port and interface list", TOPO_CHG_NODE_ROOTPORT | TOPO_CHG_NODE_IFLIST, true}};
    uint32_t port = 0;
    for (const Case& k : cases) {
        const auto before = ifFileTime();
        NodeInfo c = copyNode(node);
        clearNodeChanges(c);
        c->node_obj.obj_mflags = k.mask;
        // Counts up to 1 and then 2, so each case has to write a new value to the node's record
        // and cannot pass on the one before.
        c->node_rootport = ++port;
        if (k.writesInterfaces) {
            c->node_ifs->if_portclass = 5;
            c->node_ifs->if_obj.obj_mflags = TOPO_CHG_IF_PORTCLASS;
        }
        ASSERT_EQ(updateNodeDbFields(th_, c), 0) << k.what;
        freeNode(c);
        // Compares in both directions: the file must be unchanged for the root port alone and
        // changed once an interface is marked.
        EXPECT_EQ(k.writesInterfaces, ifFileTime() != before) << k.what;
        NodeInfo stored = ndbmGetNode(th_, 7);
        ASSERT_NE(stored, nullptr) << k.what;
        EXPECT_EQ(stored->node_rootport, port) << k.what;
        EXPECT_EQ(chainOf(stored), (std::vector<TopoObjectId>{70, 71, 72})) << k.what;
        // The first case must leave the class at 0; only the second one sends 5.
        EXPECT_EQ(stored->node_ifs->if_portclass, k.writesInterfaces ? 5u : 0u) << k.what;
        freeNode(stored);
    }
    // Other handles of the store read the node whole, as this one wrote it.
    TopoHandle other = openTopologyDatabase(TOPO_DB_NDBM, name_.c_str(), nullptr);
    ASSERT_NE(other, nullptr);
    NodeInfo seen = ndbmGetNode(other, 7);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->node_rootport, port);
    EXPECT_EQ(chainOf(seen), (std::vector<TopoObjectId>{70, 71, 72}));
    freeNode(seen);
    closeTopologyHandle(other);
    freeNode(node);
}

TEST_F(Merge, DeletingANodeRemovesItsInterfacesToo) {
    NodeInfo node = makeNode(7, "host", {70, 71});
    storeNew(node);
    // The record marked deleted lists no interfaces, so those to remove must be taken from the
    // stored node and not from the change.
    NodeInfo c = makeNode(7, "host", {});
    c->node_obj.obj_mflags = TOPO_CHG_DELETED;
    ASSERT_EQ(updateNodeDbFields(th_, c), 0);
    EXPECT_EQ(ndbmGetNode(th_, 7), nullptr);
    EXPECT_EQ(ndbmGetIfInfo(th_, 70), nullptr);
    EXPECT_EQ(ndbmGetIfInfo(th_, 71), nullptr);
    // A node marked new over a stored one drops the interfaces it no longer has.
    storeNew(node);
    NodeInfo fewer = makeNode(7, "host", {71});
    storeNew(fewer);
    EXPECT_NE(logText().find("updateNodeDbFields: New Node (host) already in DB, over-written"), std::string::npos);
    // A new node over a stored one replaces it whole. Interface 70 is missing from the new chain,
    // so its own record has to go as well, or it would belong to no node.
    EXPECT_EQ(ndbmGetIfInfo(th_, 70), nullptr);
    NodeInfo stored = ndbmGetNode(th_, 7);
    EXPECT_EQ(chainOf(stored), (std::vector<TopoObjectId>{71}));
    freeNode(stored);
    freeNode(fewer);
    freeNode(c);
    freeNode(node);
}

TEST_F(Merge, NextSegmentNumbers) {
    Network net = makeNetwork(11, "net");
    net->net_nextsegid = 5;
    storeNew(net);
    // Cleared so that the mark checked below can only have been set by ndbmNextSegId.
    net->net_obj.obj_mflags = 0;
    // Returns the number before the step: 5 goes out, and both the store and the caller's copy
    // move on to 6.
    EXPECT_EQ(ndbmNextSegId(th_, net), 5);
    EXPECT_EQ(net->net_nextsegid, 6u);
    EXPECT_EQ(net->net_obj.obj_mflags & TOPO_CHG_NET_NEXTSEGID, TOPO_CHG_NET_NEXTSEGID);
    Network stored = ndbmGetNetwork(th_, 11);
    EXPECT_EQ(stored->net_nextsegid, 6u);
    freeNetwork(stored);

    // A copy read before another number went out does not get that number again.
    Network stale = makeNetwork(11, "net");
    // This copy still says 5 while the store is at 6. The stored counter decides, so 6 goes out,
    // and the next call through net gives 7 although that copy says 6.
    stale->net_nextsegid = 5;
    stale->net_obj.obj_mflags = 0;
    EXPECT_EQ(ndbmNextSegId(th_, stale), 6);
    EXPECT_EQ(ndbmNextSegId(th_, net), 7);
    freeNetwork(stale);

    // When the write fails, no number is handed out.
    Network unknown = makeNetwork(12, "other");
    unknown->net_obj.obj_mflags = 0;
    unknown->net_nextsegid = 3;
    // Network 12 was never stored, so its counter cannot be written. The caller's copy comes back
    // with its number and mask as they were, and a later update does not carry a number nobody
    // received.
    EXPECT_EQ(ndbmNextSegId(th_, unknown), -1);
    EXPECT_EQ(unknown->net_nextsegid, 3u);
    EXPECT_EQ(unknown->net_obj.obj_mflags, 0u);
    freeNetwork(unknown);
    freeNetwork(net);
}
