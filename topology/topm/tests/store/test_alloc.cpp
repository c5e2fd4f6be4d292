// Records' constructors, object ids, the interface chain, copies, frees with
// their hooks, and the labels records are shown under.
#include "store_fixture.h"

#include "objdb_setup.h"
#include "qztest.h"

#include <arpa/inet.h>

using namespace topmtest;
using topmfake::neighbours;

namespace {

// The hooks are plain functions without a capture, so what they see has to go into globals. SetUp
// zeroes the two counters before every test, while g_segHookArg keeps its last value until a
// segment hook runs again.
int g_ifHookCalls = 0;
int g_segHookCalls = 0;
void* g_segHookArg = nullptr;

void ifHook(IfInfo) { ++g_ifHookCalls; }
// Keeps the argument it was given, so a test can tell whether the pointer registered through
// setSegFreeCheckArg arrives unchanged.
void segHook(Segment, void* arg) {
    ++g_segHookCalls;
    g_segHookArg = arg;
}

// Installs counting free hooks around each test. The setters take no handle, so the hooks stay
// installed beyond any one store and have to be taken out again in TearDown.
class Alloc : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_ifHookCalls = g_segHookCalls = 0;
        setIfFreeCheck(ifHook);
        setSegFreeCheck(segHook);
        // The counter's address is only a pointer that is easy to recognise; segHook stores it and
        // does not write through it.
        setSegFreeCheckArg(&g_segHookCalls);
    }
    void TearDown() override {
        // The hooks go before the base class cleans up, so whatever it frees cannot run them.
        setIfFreeCheck(nullptr);
        setSegFreeCheck(nullptr);
        setSegFreeCheckArg(nullptr);
        StoreTest::TearDown();
    }
};

}  // namespace

// The masks are compared as whole literals, so a constructor that marks one group more or one
// fewer fails here, even when the field values are still right.
TEST_F(Alloc, ConstructorsFillTheirDefaultsAndChangeMasks) {
    TopoInfo ti = newTopoInfo();
    EXPECT_EQ(ti->topo_obj.obj_ttype, TOPO_TOPINFO);
    EXPECT_EQ(ti->topo_obj.obj_mflags, 0x41u);
    EXPECT_NE(ti->topo_obj.obj_ctime, 0);
    // The clock's value is not predictable, so the two times are compared with each other; the
    // constructor has to read the time once and use it for both.
    EXPECT_EQ(ti->topo_obj.obj_ctime, ti->topo_obj.obj_stime);
    freeTopoInfo(ti);

    // A null name is stored as an owned empty string and not as a null pointer, so readers of
    // obj_name can use it as a string without a check.
    Network net = newNetwork(nullptr, 0x80);
    EXPECT_STREQ(net->net_obj.obj_name, "");
    EXPECT_EQ(net->net_obj.obj_status, TOPO_STATUS_UNKNOWN);
    EXPECT_EQ(net->net_obj.obj_flags, 0x80u);
    // The counter holds the next number to give out, so the first segment of a fresh network gets
    // 1.
    EXPECT_EQ(net->net_nextsegid, 1u);
    EXPECT_EQ(net->net_obj.obj_mflags, 0x40071u);
    freeNetwork(net);

    Segment seg = newSegment("s", 0x20);
    EXPECT_EQ(seg->seg_obj.obj_mflags, 0x59u);
    EXPECT_EQ(seg->seg_obj.obj_flags, 0x20u);
    freeSegment(seg);

    NodeInfo node = newNode("h", TOPO_STATUS_DOWN, 0x20, 3);
    EXPECT_EQ(node->node_obj.obj_mflags, 0x400071u);
    EXPECT_EQ(node->node_obj.obj_status, TOPO_STATUS_DOWN);
    EXPECT_EQ(node->node_snmpstate, 3u);
    // A new node has an empty chain: null head and count 0. attachInterface and detachInterface
    // keep the two in step from here on.
    EXPECT_EQ(node->node_ifs, nullptr);
    EXPECT_EQ(node->node_ifcnt, 0u);
    freeNode(node);

    Octet lla[6] = {1, 2, 3, 4, 5, 6};
    IfInfo ifp = newInterface("eth0", 6, TOPO_STATUS_UP, 0x0100000A, 0x00FFFFFF, 6, lla, 9);
    EXPECT_EQ(ifp->if_obj.obj_mflags, 0x10D0099u);
    EXPECT_EQ(ifp->if_position, 0xFFFFFFFFu);
    EXPECT_EQ(ifp->if_physaddr_len, 6u);
    // The segment change time starts as the creation time, although the interface is not in a
    // segment yet.
    EXPECT_EQ(ifp->if_segchangetime, ifp->if_obj.obj_ctime);
    EXPECT_EQ(ifp->if_snmpstate, 9u);
    freeInterface(ifp);
}

TEST_F(Alloc, ALinkLevelAddressIsCutAtThirtyBytes) {
    // Byte i holds i + 1, so the cut can be read off the values: index 29 must hold 30, and index
    // 30 must hold 0, where a longer copy would have left 31.
    Octet lla[40];
    for (int i = 0; i < 40; ++i) lla[i] = static_cast<Octet>(i + 1);
    IfInfo ifp = newInterface("long", 6, 1, 0, 0, 40, lla, 0);
    EXPECT_EQ(ifp->if_physaddr_len, 30u);
    EXPECT_EQ(ifp->if_physaddr[29], 30);
    EXPECT_EQ(ifp->if_physaddr[30], 0);
    // And it can be stored.
    EXPECT_FALSE(encodeWith(encodeIfInfo, ifp).empty());
    freeInterface(ifp);
}

TEST_F(Alloc, NetworksWithoutANameTakeTheNetworksName) {
    Network net = newNetworkByNumber(inet_addr("10.1.0.0"), inet_addr("255.255.0.0"), nullptr);
    EXPECT_STREQ(net->net_obj.obj_name, "10.1");
    EXPECT_EQ(net->net_obj.obj_addr, inet_addr("10.1.0.0"));
    EXPECT_EQ(net->net_mask, inet_addr("255.255.0.0"));
    freeNetwork(net);
    // From here on the same arguments give another name, since only the overlaid file has changed.
    // The entry stays in place for the last call, which shows that a given name wins over it.
    ASSERT_TRUE(qztest::overlayFile("/etc/networks", "campus 10.1\n"));
    net = newNetworkByNumber(inet_addr("10.1.0.0"), inet_addr("255.255.0.0"), nullptr);
    EXPECT_STREQ(net->net_obj.obj_name, "campus");
    freeNetwork(net);
    net = newNetworkByNumber(inet_addr("10.1.0.0"), inet_addr("255.255.0.0"), "given");
    EXPECT_STREQ(net->net_obj.obj_name, "given");
    freeNetwork(net);
}

TEST_F(Alloc, SegmentsOfANetworkAreNumberedByTheStore) {
    Network net = makeNetwork(11, "net");
    net->net_obj.obj_status = TOPO_STATUS_UNMANAGED;
    // Numbers come from the counter in the stored network, so the network has to be in the store
    // before a segment is asked for. The status is set first because segments take it over.
    ASSERT_EQ(updateNetwork(th_, net), 0);
    Segment first = newDefaultSegment(th_, net);
    EXPECT_STREQ(first->seg_obj.obj_name, "net.Segment1");
    EXPECT_EQ(first->seg_segid, 1u);
    EXPECT_EQ(first->seg_netid, 11u);
    EXPECT_EQ(first->seg_obj.obj_flags, TOPO_BUS_SEG);
    EXPECT_EQ(first->seg_obj.obj_status, TOPO_STATUS_UNMANAGED);
    // The first literal is the mask newSegment gives on its own; the second holds the bits added
    // when the segment is made for a network.
    EXPECT_EQ(first->seg_obj.obj_mflags, 0x59u | 0x50000u);
    // Unlike the checks on the first segment, these also look at the object id and the handle,
    // which allocNetSegment fills in besides the number.
    Segment second = allocNetSegment(th_, net, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->seg_obj.obj_name, "net.Segment2");
    EXPECT_NE(second->seg_obj.obj_id, 0u);
    EXPECT_EQ(second->seg_obj.obj_th, th_);
    Network stored = getNetworkByID(th_, 11);
    ASSERT_NE(stored, nullptr);
    // The counter started at 1 and the two segments took 1 and 2, so the stored record must say 3.
    EXPECT_EQ(stored->net_nextsegid, 3u);
    freeNetwork(stored);
    freeSegment(first);
    freeSegment(second);
    freeNetwork(net);
}

// Asking twice for one name gives two separate records with the same object id. Each record is its
// own allocation and is freed on its own.
TEST_F(Alloc, AllocatingConstructorsTakeTheirIdsByName) {
    NodeInfo a = allocNode(th_, "alpha", TOPO_STATUS_UP, 0, 0);
    NodeInfo again = allocNode(th_, "alpha", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(a->node_obj.obj_id, 0u);
    EXPECT_EQ(a->node_obj.obj_id, again->node_obj.obj_id);
    EXPECT_EQ(a->node_obj.obj_th, th_);

    IfInfo up = allocNodeInterface(th_, a, "eth0", 6, TOPO_STATUS_UP, 0x0100000A, 0, 0, nullptr, 0);
    IfInfo down = allocInterface(th_, "eth1", 6, TOPO_STATUS_USER1, 0x0200000A, 0, 0, nullptr, 0);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_NE(up->if_obj.obj_id, down->if_obj.obj_id);
    EXPECT_EQ(up->if_node, a);
    EXPECT_EQ(a->node_ifs, up);
    // An interface made for a node carries no handle of its own, while a free-standing one does.
    EXPECT_EQ(up->if_obj.obj_th, nullptr);
    EXPECT_EQ(down->if_obj.obj_th, th_);
    // Status 7 asks for the object with the address-down flag.
    EXPECT_EQ(neighbours().callsStartingWith("allocIfObjectId").back(), "allocIfObjectId Interface:eth1 AD");

    TopoInfo ti = allocTopoInfo(th_);
    ASSERT_NE(ti, nullptr);
    EXPECT_EQ(ti->topo_obj.obj_th, th_);
    freeTopoInfo(ti);
    freeInterface(down);
    // Freeing the node also frees "up", which hangs on its chain; only "down" needed a free of its
    // own. Freeing "up" by hand as well would release it twice.
    freeNode(a);
    freeNode(again);
}

TEST_F(Alloc, IdsAreThoseOfTheObjectDatabaseWhenOneIsOpen) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    NodeInfo node = allocNode(th_, "beta", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(node, nullptr);
    // The database knows the object under its kind and its name, "node beta", so the lookup has to
    // include the prefix.
    EXPECT_EQ(node->node_obj.obj_id, static_cast<TopoObjectId>(QZwDbSelectionNameToObjectId("node beta")));
    NodeInfo again = allocNode(th_, "beta", TOPO_STATUS_UP, 0, 0);
    EXPECT_EQ(again->node_obj.obj_id, node->node_obj.obj_id);
    freeNode(again);
    freeNode(node);
}

// With refuseIds set, each allocating constructor has already built its record when the id is
// denied. It must then log, free the record and return null, without leaking it or handing out a
// record with id 0.
TEST_F(Alloc, RefusedIdsLogTheKindsMessageAndFreeTheRecord) {
    FILE* log = tmpfile();
    setDbLogFile(log);
    neighbours().refuseIds = true;
    EXPECT_EQ(allocNetwork(th_, "n1", 0), nullptr);
    EXPECT_EQ(allocSegment(th_, "s1", 0), nullptr);
    EXPECT_EQ(allocNode(th_, "h1", 1, 0, 0), nullptr);
    EXPECT_EQ(allocInterface(th_, "i1", 6, 1, 0, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(allocTopoInfo(th_), nullptr);
    // The free of a refused segment or interface runs its hook.
    EXPECT_EQ(g_segHookCalls, 1);
    EXPECT_EQ(g_ifHookCalls, 1);
    // The log is detached before the stream is read and closed, so no later message can go to a
    // closed FILE.
    clearDbLogFile();
    rewind(log);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, log)) text += buf;
    fclose(log);
    // Severity and wording differ by kind: a segment only warns, and the node message names the id
    // differently. Each text is therefore matched in full, up to the record's name.
    EXPECT_NE(text.find("ERROR: Could not allocate object ID for net n1"), std::string::npos) << text;
    EXPECT_NE(text.find("WARNING: Could not allocate object ID for segment s1"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Could not allocate Topo Object ID for node h1"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Could not allocate object ID for interface i1"), std::string::npos) << text;
}

TEST_F(Alloc, AFullTopologyRefusesNodes) {
    topoInfo_struct topo{};
    // The handle borrows a summary record from the stack. Only EXPECT checks follow, which do not
    // leave the function, so the line that resets the pointer is reached before the record goes
    // out of scope.
    th_->topo = &topo;
    topo.topo_nodecnt = max_num_nodes;
    EXPECT_EQ(allocNode(th_, "full", 1, 0, 0), nullptr);
    EXPECT_EQ(th_->errstat, TOPO_E_FULL);
    // The limit is checked before an id is requested, so a refused node leaves no id behind in the
    // object database.
    EXPECT_TRUE(neighbours().callsStartingWith("allocNodeObjectId").empty());
    // The limit itself is the first count refused: max_num_nodes fails, and one less still lets a
    // node in.
    topo.topo_nodecnt = max_num_nodes - 1;
    NodeInfo node = allocNode(th_, "fits", 1, 0, 0);
    EXPECT_NE(node, nullptr);
    freeNode(node);
    th_->topo = nullptr;
}

TEST_F(Alloc, TheInterfaceChainKeepsItsLinksAndCounts) {
    NodeInfo node = makeNode(7, "h", {70, 71, 72});
    // The chain is 70, 71, 72, so mid is 71, the one case where a detach has to mend both a
    // previous and a next link.
    IfInfo mid = node->node_ifs->if_next;
    EXPECT_EQ(node->node_ifcnt, 3u);
    EXPECT_EQ(node->node_obj.obj_mflags & TOPO_CHG_NODE_IFLIST, TOPO_CHG_NODE_IFLIST);
    EXPECT_EQ(mid->if_obj.obj_mflags & TOPO_CHG_IF_NODEID, TOPO_CHG_IF_NODEID);
    EXPECT_EQ(mid->if_nodeid, 7u);
    // Cleared so that the mark seen after the detach can only come from detachInterface.
    node->node_obj.obj_mflags = 0;
    detachInterface(mid);
    EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{70, 72}));
    EXPECT_EQ(node->node_ifs->if_next->if_prev, node->node_ifs);
    EXPECT_EQ(node->node_ifcnt, 2u);
    EXPECT_EQ(node->node_obj.obj_mflags, TOPO_CHG_NODE_IFLIST);
    EXPECT_EQ(mid->if_node, node);  // the interface's own links stay
    // The search compares object ids only, so a zeroed key with just the id set is enough. A miss
    // gives null.
    ifInfo_struct key{};
    key.if_obj.obj_id = 72;
    EXPECT_EQ(findNodeInterface(&key, node), node->node_ifs->if_next);
    key.if_obj.obj_id = 71;
    EXPECT_EQ(findNodeInterface(&key, node), nullptr);
    // Attaching appends at the tail, so 71 returns behind 72 and not to its old place. The links
    // it kept after the detach are overwritten here.
    attachInterface(node, mid);
    EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{70, 72, 71}));
    freeNode(node);
    EXPECT_EQ(g_ifHookCalls, 3);
}

TEST_F(Alloc, CopiesOwnTheirStringsAndShareNothingTheyShouldNot) {
    Network net = makeNetwork(11, "net");
    setString(&net->net_obj.obj_label, "label");
    Wrapper segs = wrapperListNew();
    // The connector list is shared by pointer between a network and its copy. The list is
    // circular, so an empty one points to itself, which is how the test sees that freeing the copy
    // left it alone.
    net->net_connectors = segs;
    Network copy = copyNetwork(net);
    EXPECT_NE(copy->net_obj.obj_name, net->net_obj.obj_name);
    EXPECT_STREQ(copy->net_obj.obj_label, "label");
    EXPECT_EQ(copy->net_obj.obj_comments, nullptr);
    EXPECT_EQ(copy->net_connectors, segs);
    freeNetwork(copy);
    EXPECT_STREQ(net->net_obj.obj_name, "net");
    EXPECT_EQ(net->net_connectors->next, segs);
    // The list belongs to the test and is released once by hand, as neither the network nor its
    // copy owns it.
    wrapperListFree(segs);
    freeNetwork(net);

    Segment seg = makeSegment(12, "s", 11);
    // The cast only supplies a pointer that is not null; a copy that carried seg_net over would
    // then show.
    seg->seg_net = reinterpret_cast<Network>(seg);
    Segment segCopy = copySegment(seg);
    EXPECT_EQ(segCopy->seg_net, nullptr);
    freeSegment(segCopy);
    freeSegment(seg);
    // A copied segment is freed with freeSegment and runs the hook like the original, hence two
    // calls. Node copies differ, see freeNodeCopy below.
    EXPECT_EQ(g_segHookCalls, 2);
    EXPECT_EQ(g_segHookArg, &g_segHookCalls);

    NodeInfo node = makeNode(7, "h", {70, 71, 72});
    setString(&node->node_zvqprocname, "proc");
    // The items come from calloc because freeNode releases them. The copy must not take the list
    // over, or both nodes would free the same items.
    node->node_auxlist = static_cast<TopoAuxItem>(calloc(1, sizeof(topoAuxItem_struct)));
    node->node_auxlist->next = static_cast<TopoAuxItem>(calloc(1, sizeof(topoAuxItem_struct)));
    // An entry that looks implausible (status 0) is copied all the same: the
    // whole chain is copied, to its end.
    node->node_ifs->if_next->if_obj.obj_status = 0;
    NodeInfo nodeCopy = copyNode(node);
    EXPECT_EQ(chainOf(nodeCopy), (std::vector<TopoObjectId>{70, 71, 72}));
    EXPECT_EQ(nodeCopy->node_ifcnt, 3u);
    EXPECT_EQ(nodeCopy->node_auxlist, nullptr);
    EXPECT_STREQ(nodeCopy->node_zvqprocname, "proc");
    for (IfInfo p = nodeCopy->node_ifs; p; p = p->if_next) {
        // detachInterface finds the node through if_node, so a copied interface still pointing at
        // the original would change the wrong chain.
        EXPECT_EQ(p->if_node, nodeCopy);
        EXPECT_NE(p->if_obj.obj_name, node->node_ifs->if_obj.obj_name);
    }
    // Frees the copied interfaces without running their hook, so the count is still 0 here and
    // reaches 3 only when the original goes.
    freeNodeCopy(nodeCopy);
    EXPECT_EQ(g_ifHookCalls, 0);
    freeNode(node);  // frees the auxiliary items too (checked by the leak sanitizer)
    EXPECT_EQ(g_ifHookCalls, 3);
}

// setString releases the old value before it takes a duplicate of the new one. Null leaves a null
// pointer and counts as success, so nothing is left to free at the end.
TEST_F(Alloc, OwnedStringsAreReplacedAndReleased) {
    char* s = dupString(nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(setString(&s, "abc"), 1);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(setString(&s, nullptr), 1);
    EXPECT_EQ(s, nullptr);
    freeString(nullptr);
}

TEST_F(Alloc, Labels) {
    EXPECT_STREQ(topoInfoName(nullptr), "IP Internet");

    Segment seg = makeSegment(1, "10.1.Segment1", 2);
    // Only the part behind the last dot is shown, as the network's name in front may hold dots
    // itself: "10.1.Segment1" gives "Segment1".
    EXPECT_STREQ(segmentLabel(seg), "Segment1");
    setString(&seg->seg_obj.obj_name, "plain");
    EXPECT_STREQ(segmentLabel(seg), "plain");
    setString(&seg->seg_obj.obj_label, "L");
    EXPECT_STREQ(segmentLabel(seg), "L");
    freeSegment(seg);

    Network net = makeNetwork(1, "netname");
    EXPECT_STREQ(networkLabel(net), "netname");
    // An empty label counts as no label, so the name is shown again.
    setString(&net->net_obj.obj_label, "");
    EXPECT_STREQ(networkLabel(net), "netname");
    freeNetwork(net);

    NodeInfo node = makeNode(1, "host.example.com", {});
    EXPECT_STREQ(nodeShortName(node), "host");
    setString(&node->node_obj.obj_name, "10.1.2.3");
    // An address is kept whole; cutting it at the first dot like a host name would leave "10".
    EXPECT_STREQ(nodeShortName(node), "10.1.2.3");
    freeNode(node);

    struct Case {
        const char* name;
        const char* label;
        uint32_t addr;
        int llalen;
        const char* want;
    };
    // The order is label, name, address, link-level address, object id. Leading blanks and
    // semicolons of a name are skipped and a later semicolon ends it. Control characters spoil a
    // text, and a spoilt label leads to the address even when the name is good: "eth0" with a bad
    // label shows 10.0.0.2.
    const Case cases[] = {
        {"Vorlex 16/4 Token Ring", nullptr, 0, 0, "Vorlex 16/4"},
        {"Vorlex", nullptr, 0, 0, "Vorlex"},
        {"eth0;more text", nullptr, 0, 0, "eth0"},
        {" ;lo0 x", nullptr, 0, 0, "lo0"},
        {"tab\tname", nullptr, inet_addr("10.0.0.5"), 0, "10.0.0.5"},
        {"bad\x01name", nullptr, inet_addr("10.0.0.1"), 0, "10.0.0.1"},
        {"eth0", "lab el", 0, 0, "lab el"},
        {"eth0", "bad\x02", inet_addr("10.0.0.2"), 0, "10.0.0.2"},
        {"", nullptr, inet_addr("10.0.0.3"), 0, "10.0.0.3"},
        {" ; ", nullptr, inet_addr("10.0.0.4"), 0, "10.0.0.4"},
        {"", nullptr, 0, 6, "0x0A0B0C0D0E0F"},
        {"", nullptr, 0, 0, "77"},
    };
    for (const Case& c : cases) {
        Octet lla[6] = {10, 11, 12, 13, 14, 15};
        // The bytes are passed every time, but a length of 0 makes the constructor ignore them.
        // With length 6, the values 10 to 15 print as 0A to 0F.
        IfInfo ifp = newInterface(c.name, 6, 1, c.addr, 0, c.llalen, lla, 0);
        // The id is what remains when nothing else can be shown, which gives "77" in the last
        // case.
        ifp->if_obj.obj_id = 77;
        if (c.label) setString(&ifp->if_obj.obj_label, c.label);
        EXPECT_STREQ(interfaceLabel(ifp), c.want) << c.name;
        freeInterfaceCopy(ifp);
    }
}
