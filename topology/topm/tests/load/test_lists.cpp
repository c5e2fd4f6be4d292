// The containers of the loaded topology: object sets, the link-address
// index, wrapper lists and the network tree.
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_print.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

ipAddr_t ip(const char* dotted) { return inet_addr(dotted); }

// Base of the container tests. The helpers below build a record, set its id by hand and enter it
// in made, which owns it until TearDown. A record that a test hands to a freeing call must
// therefore be built directly with newNode or newSegment, or it would be freed twice.
class Lists : public ::testing::Test {
protected:
    // The error pair and db_th are process-wide and outlive a test, so each test starts from
    // cleared values and reads only codes it caused itself.
    void SetUp() override {
        topo_errstat = 0;
        topo_errno = 0;
        db_th = nullptr;
    }
    void TearDown() override {
        for (Obj o : made)
            freeObject(o);
    }
    // The address text doubles as the network's name. The id stays 0 unless the test gives one.
    Network net(const char* addr, const char* mask, TopoObjectId id = 0) {
        Network n = newNetworkByNumber(ip(addr), ip(mask), addr);
        n->net_obj.obj_id = id;
        // The embedded header is stored, not the record pointer, so one vector can hold networks,
        // nodes and interfaces for freeObject.
        made.push_back(&n->net_obj);
        return n;
    }
    NodeInfo node(const char* name, TopoObjectId id) {
        NodeInfo n = newNode(name, 1, 0, 0);
        n->node_obj.obj_id = id;
        made.push_back(&n->node_obj);
        return n;
    }
    // The length passed on is the vector's size, so a five-byte address really is five bytes long
    // and not a padded six.
    IfInfo iface(TopoObjectId id, std::vector<Octet> lla) {
        IfInfo i = newInterface("eth0", 6, 2, 0, 0, static_cast<int>(lla.size()), lla.data(), 0);
        i->if_obj.obj_id = id;
        made.push_back(&i->if_obj);
        return i;
    }
    std::vector<Obj> made;
};

TEST_F(Lists, ObjListFindsByIdNameAndAddressAndRecordsMisses) {
    // Zero-initialised, so an error code found here later was put there by a list call.
    topoHandle_struct th{};
    TopoObjList l = newObjList(&th);
    // A miss on an empty list records 4 twice: in the handle the list was made with and in the
    // process-wide value.
    EXPECT_EQ(nullptr, objListFindById(l, 7));
    EXPECT_EQ(4, th.errstat);
    EXPECT_EQ(4, topo_errstat);

    NodeInfo a = node("alpha", 7), b = node("beta", 9), c = node(nullptr, 11);
    // Whatever name newNode gave the record is dropped, so the lookup by a null name below meets a
    // name that is certainly null.
    free(c->node_obj.obj_name);
    c->node_obj.obj_name = nullptr;
    a->node_obj.obj_addr = ip("10.0.0.1");
    EXPECT_EQ(1, objListAdd(l, &a->node_obj));
    EXPECT_EQ(1, objListAdd(l, &a->node_obj));  // already held: changes nothing
    EXPECT_EQ(1, objListAdd(l, &b->node_obj));
    EXPECT_EQ(1, objListAdd(l, &c->node_obj));
    EXPECT_EQ(3, objListSize(l));
    EXPECT_EQ(&b->node_obj, objListFindById(l, 9));
    EXPECT_EQ(&a->node_obj, objListFindByName(l, "alpha"));
    EXPECT_EQ(&c->node_obj, objListFindByName(l, nullptr));  // two nulls are equal
    EXPECT_EQ(&a->node_obj, objListFindByAddr(l, ip("10.0.0.1")));
    th.errstat = 0;
    EXPECT_EQ(nullptr, objListFindByName(l, "gamma"));
    EXPECT_EQ(4, th.errstat);

    // Several records may share an id; removing takes that very record.
    NodeInfo twin = node("twin", 9);
    // Same id as beta but another record, so the list grows to four: alpha, beta, the nameless one
    // and twin.
    objListAdd(l, &twin->node_obj);
    EXPECT_EQ(4, objListSize(l));
    EXPECT_EQ(1, objListRemove(l, &b->node_obj));
    // Beta itself is gone, so the second removal gives 0 although twin still answers to id 9.
    EXPECT_EQ(0, objListRemove(l, &b->node_obj));
    EXPECT_EQ(&twin->node_obj, objListFindById(l, 9));
    // With 0 the list goes and the records stay; they belong to the fixture.
    freeObjList(l, 0);

    // Null lists record error 20 on the current handle and the process pair.
    topo_errstat = 0;
    EXPECT_EQ(nullptr, objListFindById(nullptr, 1));
    EXPECT_EQ(20, topo_errstat);
    EXPECT_EQ(0, objListSize(nullptr));
}

TEST_F(Lists, IdsAboveTwoToThe31CompareAsUnsigned) {
    TopoObjList l = newObjListSized(nullptr, 1);  // one bucket: one sorted chain
    // Compared as signed numbers, 0x80000001 and 0xFFFFFFFF would be negative and sort before 1.
    // Unsigned, they come after 0x7FFFFFFF.
    std::vector<TopoObjectId> ids = {0x80000001u, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 2};
    for (TopoObjectId id : ids)
        objListAdd(l, &node("n", id)->node_obj);
    for (TopoObjectId id : ids) {
        Obj o = objListFindById(l, id);
        ASSERT_NE(nullptr, o) << id;
        EXPECT_EQ(id, o->obj_id);
    }
    std::vector<TopoObjectId> order;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the void pointer.
    objListForEachAll(l, [](Obj o, void* u) {
        static_cast<std::vector<TopoObjectId>*>(u)->push_back(o->obj_id);
        return 1;
    }, &order);
    // With a single bucket the walk shows the chain itself, so its sort order can be checked
    // directly.
    EXPECT_EQ((std::vector<TopoObjectId>{1, 2, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}), order);
    freeObjList(l, 0);
}

TEST_F(Lists, ForEachMayFreeTheRecordItIsGiven) {
    TopoObjList l = newObjList(nullptr);
    for (TopoObjectId id = 1; id <= 50; id++) {
        // Built without the fixture's helper because the callback frees the node; an entry in made
        // would free it again.
        NodeInfo n = newNode("x", 1, 0, 0);
        n->node_obj.obj_id = id;
        objListAdd(l, &n->node_obj);
    }
    struct Ctx {
        TopoObjList l;
        int seen;
    } ctx{l, 0};
    // The callback unlinks the record before freeing it, so the list never holds a dead pointer.
    // The walk has to know its next record before calling, since the current one is gone on
    // return.
    EXPECT_EQ(1, objListForEach(l, [](Obj o, void* u) {
        Ctx* c = static_cast<Ctx*>(u);
        objListRemove(c->l, o);
        freeObject(o);
        c->seen++;
        return 1;
    }, &ctx));
    EXPECT_EQ(50, ctx.seen);
    EXPECT_EQ(0, objListSize(l));
    // A function returning 0 stops the walk; ForEachAll goes on and reports it.
    NodeInfo a = node("a", 1), b = node("b", 2);
    objListAdd(l, &a->node_obj);
    objListAdd(l, &b->node_obj);
    int calls = 0;
    // Two records are held but one call is made: the first 0 ends the walk and becomes its result.
    EXPECT_EQ(0, objListForEach(l, [](Obj, void* u) { ++*static_cast<int*>(u); return 0; }, &calls));
    EXPECT_EQ(1, calls);
    calls = 0;
    // Same function, same result 0, but both records are visited.
    EXPECT_EQ(0, objListForEachAll(l, [](Obj, void* u) { ++*static_cast<int*>(u); return 0; }, &calls));
    EXPECT_EQ(2, calls);
    freeObjList(l, 0);
}

TEST_F(Lists, PrintObjListPrintsEveryRecord) {
    TopoObjList l = newObjList(nullptr);
    objListAdd(l, &net("10.1.0.0", "255.255.0.0", 1)->net_obj);
    objListAdd(l, &net("10.2.0.0", "255.255.0.0", 2)->net_obj);
    testing::internal::CaptureStdout();
    printObjList(l, TOPO_PRINT_ONELINE);
    // Capturing works on the file descriptor, so text still in the stdio buffer has to be pushed
    // out before it is read.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("10.1.0.0"));
    EXPECT_NE(std::string::npos, out.find("10.2.0.0"));
    freeObjList(l, 0);
}

TEST_F(Lists, FreeObjListWithRecordsFreesThem) {
    TopoObjList l = newObjList(nullptr);
    for (TopoObjectId id = 1; id <= 5; id++) {
        // These segments are left out of made, because the list is told to free its records.
        Segment s = newSegment("s", 0x10);
        s->seg_obj.obj_id = id;
        objListAdd(l, &s->seg_obj);
    }
    freeObjList(l, 1);  // leak-checked by the sanitizer build
    freeObjList(nullptr, 1);
}

TEST_F(Lists, IfHashFindsWholeAddressesOnly) {
    topoHandle_struct th{};
    IfHashList h = newIfHashList(&th);
    std::vector<Octet> six = {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03};
    // A prefix of the six-byte address. A comparison that ignored the length would confuse
    // interfaces a and b.
    std::vector<Octet> five(six.begin(), six.begin() + 5);
    IfInfo a = iface(1, six), b = iface(2, five), c = iface(3, six);
    NodeInfo na = node("na", 10), nc = node("nc", 30);
    // The node links are set by hand before adding, because ifHashFindAll is expected to pair each
    // interface with its node.
    a->if_node = na;
    c->if_node = nc;
    EXPECT_EQ(1, ifHashAdd(h, a));
    EXPECT_EQ(1, ifHashAdd(h, b));
    EXPECT_EQ(b, ifHashFind(h, 5, five.data()));
    IfInfo found = ifHashFind(h, 6, six.data());
    EXPECT_EQ(a, found);

    EXPECT_EQ(1, ifHashAdd(h, c));
    // The result is a new wrapper list for the caller to free: the node stands in first, the
    // interface in second.
    Wrapper all = ifHashFindAll(h, 6, six.data());
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(2, wrapperListLength(all));
    // Wrapper lists are rings around a head that carries no pair, so a walk starts at next and
    // ends on coming back to the head.
    for (Wrapper w = all->next; w != all; w = w->next) {
        IfInfo i = static_cast<IfInfo>(w->second);
        // The order of two interfaces with one address is left open, so either is accepted.
        EXPECT_TRUE(i == a || i == c);
        EXPECT_EQ(static_cast<void*>(i->if_node), w->first);
    }
    wrapperListFree(all);

    std::vector<Octet> other = {1, 2, 3, 4, 5, 6};
    th.errstat = 0;
    EXPECT_EQ(nullptr, ifHashFind(h, 6, other.data()));
    EXPECT_EQ(4, th.errstat);
    // The two searches report a miss differently: 4 for the single one, 9 for the one that
    // collects all.
    EXPECT_EQ(nullptr, ifHashFindAll(h, 6, other.data()));
    EXPECT_EQ(9, th.errstat);

    EXPECT_EQ(1, ifHashRemove(h, a));
    EXPECT_EQ(0, ifHashRemove(h, a));
    // Removing a uncovers c, which has the same address.
    EXPECT_EQ(c, ifHashFind(h, 6, six.data()));
    freeIfHashList(h);
    freeIfHashList(nullptr);
}

TEST_F(Lists, WrapperListAddWarnsOnDuplicatesAndKeepsBoth) {
    Wrapper l = wrapperListNew();
    int x = 0, y = 0;
    wrapperListAdd(l, &x, &y);
    testing::internal::CaptureStderr();
    wrapperListAdd(l, &x, &y);
    std::string err = testing::internal::GetCapturedStderr();
    // The expected text stops at obj1= because what follows depends on the pointers of this run.
    EXPECT_NE(std::string::npos, err.find("misc/nl_wrapper[129] adding to a wrapper list but\n objects are already in the list obj1="));
    EXPECT_EQ(2, wrapperListLength(l));
    // A removal takes one of the equal pairs, so two succeed and the third finds nothing.
    EXPECT_EQ(1, wrapperListRemove(l, &x, &y));
    EXPECT_EQ(1, wrapperListRemove(l, &x, &y));
    EXPECT_EQ(0, wrapperListRemove(l, &x, &y));
    EXPECT_EQ(nullptr, wrapperListFind(nullptr, &x, &y));
    wrapperListFree(l);
    wrapperListFree(nullptr);
}

TEST_F(Lists, InsertByIdKeepsIdsAscendingAndZeroLast) {
    Wrapper l = wrapperListNew();
    // Id 0 goes behind all others, and 0x90000000 must count as a large number, not a negative
    // one: 7, 3, 0, 5, 0x90000000 becomes 3, 5, 7, 0x90000000, 0.
    for (TopoObjectId id : {7u, 3u, 0u, 5u, 0x90000000u})
        ASSERT_NE(nullptr, wrapperListInsertById(l, &node("n", id)->node_obj));
    std::vector<TopoObjectId> order;
    for (Wrapper w = l->next; w != l; w = w->next)
        order.push_back(static_cast<Obj>(w->first)->obj_id);
    EXPECT_EQ((std::vector<TopoObjectId>{3, 5, 7, 0x90000000u, 0}), order);

    topo_errstat = 0;
    // A taken id is refused with 13 and the length stays five. The refused node still belongs to
    // the fixture.
    EXPECT_EQ(nullptr, wrapperListInsertById(l, &node("again", 5)->node_obj));
    EXPECT_EQ(13, topo_errstat);
    EXPECT_EQ(5, wrapperListLength(l));

    EXPECT_NE(nullptr, wrapperListFindById(l, 7));
    EXPECT_NE(nullptr, wrapperListFindById(l, 0x90000000u));
    // 6 falls in the gap between 5 and 7; a neighbour must not be returned for it.
    EXPECT_EQ(nullptr, wrapperListFindById(l, 6));
    EXPECT_NE(nullptr, wrapperListFindByName(l, "n"));
    EXPECT_EQ(nullptr, wrapperListFindByName(l, "zz"));
    wrapperListFree(l);
}

TEST_F(Lists, CopyClearAndFreeAll) {
    Wrapper src = wrapperListNew();
    // Addresses of locals will do here, since clearing and freeing these lists leaves the stored
    // pointers alone.
    int a = 1, b = 2;
    wrapperListAdd(src, &a, nullptr);
    wrapperListAdd(src, &b, &a);
    // A null target asks for a new list. Order is kept: a is first (next) and b last (prev).
    Wrapper copy = wrapperListCopy(src, nullptr);
    ASSERT_EQ(2, wrapperListLength(copy));
    EXPECT_EQ(&a, copy->next->first);
    EXPECT_EQ(&b, copy->prev->first);
    EXPECT_EQ(&a, copy->prev->second);
    EXPECT_EQ(nullptr, wrapperListCopy(nullptr, copy));
    wrapperListCopy(src, src);  // onto itself: doubles once, then stops
    EXPECT_EQ(4, wrapperListLength(src));
    wrapperListClear(src);
    EXPECT_EQ(0, wrapperListLength(src));
    // An empty list is a head linked to itself.
    EXPECT_EQ(src, src->next);
    wrapperListFree(src);
    wrapperListFree(copy);

    Wrapper owned = wrapperListNew();
    for (int k = 0; k < 3; k++)
        wrapperListAdd(owned, newNode("owned", 1, 0, 0), nullptr);
    wrapperListFreeAll(owned);  // the records go too (sanitizer leak check)
}

struct TreeCase {
    std::vector<std::pair<const char*, const char*>> nets;  // address, mask
    const char* query;
    int expect;  // index into nets, -1 none
};

// Adds an empty tree and its handle to the list fixture.
class NetTree_ : public Lists {
protected:
    void SetUp() override {
        Lists::SetUp();
        root = newNetTree(&th);
    }
    void TearDown() override {
        // The tree refers to networks held in made, so it is released before the base class frees
        // them.
        freeNetTree(root);
        Lists::TearDown();
    }
    topoHandle_struct th{};
    NetTree root = nullptr;
};

TEST_F(NetTree_, AddRefusesHiddenAndDuplicateNetworks) {
    Network n16 = net("10.1.0.0", "255.255.0.0", 1);
    Network n24 = net("10.1.2.0", "255.255.255.0", 2);
    EXPECT_EQ(0, addNetToTree(&th, root, n16));
    EXPECT_EQ(0, addNetToTree(&th, root, n24));
    // Adding the very same record again succeeds, unlike another record with equal address and
    // mask further down.
    EXPECT_EQ(0, addNetToTree(&th, root, n24));  // the same network again

    Network n8 = net("10.0.0.0", "255.0.0.0", 3);
    Network n10_16 = net("10.0.0.0", "255.255.0.0", 4);
    NetTree r2 = newNetTree(&th);
    EXPECT_EQ(0, addNetToTree(&th, r2, n8));
    th.errstat = 0;
    EXPECT_EQ(-1, addNetToTree(&th, r2, n10_16));
    EXPECT_EQ(13, th.errstat);
    Network other8 = net("10.0.0.0", "255.0.0.0", 5);
    th.errstat = 0;
    EXPECT_EQ(-1, addNetToTree(&th, r2, other8));
    EXPECT_EQ(13, th.errstat);
    freeNetTree(r2);

    // A zero mask is refused without an error code.
    Network zero = net("192.168.1.0", "0.0.0.0", 6);
    th.errstat = 0;
    EXPECT_EQ(-1, addNetToTree(&th, root, zero));
    EXPECT_EQ(0, th.errstat);
    EXPECT_EQ(-1, addNetToTree(&th, nullptr, n16));
    EXPECT_EQ(20, th.errstat);
}

TEST_F(NetTree_, FindGivesTheLongestMatch) {
    Network n16 = net("10.1.0.0", "255.255.0.0", 1);
    Network n24 = net("10.1.2.0", "255.255.255.0", 2);
    ASSERT_EQ(0, addNetToTree(&th, root, n16));
    EXPECT_EQ(n16, findNetInTree(&th, root, ip("10.1.2.3")));
    EXPECT_EQ(n16, findNetInTree(&th, root, ip("10.1.0.0")));
    ASSERT_EQ(0, addNetToTree(&th, root, n24));
    EXPECT_EQ(n24, findNetInTree(&th, root, ip("10.1.2.3")));
    EXPECT_EQ(n24, findNetInTree(&th, root, ip("10.1.2.0")));
    // The third byte is 0, not 2, so the /24 does not cover it and the search falls back to the
    // /16 above. The same holds for 10.1.200.7.
    EXPECT_EQ(n16, findNetInTree(&th, root, ip("10.1.0.0")));
    EXPECT_EQ(n16, findNetInTree(&th, root, ip("10.1.200.7")));
    th.errstat = 0;
    EXPECT_EQ(nullptr, findNetInTree(&th, root, ip("192.168.1.1")));
    EXPECT_EQ(4, th.errstat);
    EXPECT_EQ(nullptr, findNetInTree(&th, nullptr, ip("10.1.2.3")));
    EXPECT_EQ(20, th.errstat);
}

TEST_F(NetTree_, RemoveFreesEmptiedNodesButKeepsSharedOnesAndTheRoot) {
    Network n16 = net("10.1.0.0", "255.255.0.0", 1);
    Network n24 = net("10.1.2.0", "255.255.255.0", 2);
    ASSERT_EQ(0, addNetToTree(&th, root, n16));
    ASSERT_EQ(0, addNetToTree(&th, root, n24));
    // The leaf goes, and the nodes below 10.1/16 with it; 10.1/16 stays.
    EXPECT_EQ(0, removeNetFromTree(&th, root, n24));
    EXPECT_EQ(n16, findNetInTree(&th, root, ip("10.1.2.3")));
    // 10.1/16 again has no child below it: its chain to the root goes too.
    EXPECT_EQ(0, removeNetFromTree(&th, root, n16));
    // Empty child pointers show that the nodes between the root and the network were taken away,
    // while the root itself remains usable.
    EXPECT_EQ(nullptr, root->left);
    EXPECT_EQ(nullptr, root->right);
    th.errstat = 0;
    EXPECT_EQ(-1, removeNetFromTree(&th, root, n16));
    EXPECT_EQ(4, th.errstat);
    // Removing an inner network leaves its node for the one below.
    ASSERT_EQ(0, addNetToTree(&th, root, n16));
    ASSERT_EQ(0, addNetToTree(&th, root, n24));
    EXPECT_EQ(0, removeNetFromTree(&th, root, n16));
    EXPECT_EQ(n24, findNetInTree(&th, root, ip("10.1.2.9")));
    EXPECT_EQ(-1, removeNetFromTree(&th, nullptr, n16));
    EXPECT_EQ(20, th.errstat);
}

}  // namespace
