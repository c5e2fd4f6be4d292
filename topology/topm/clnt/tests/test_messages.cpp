// The bytes of the topology daemon's messages, written independently of the
// classes and compared whole, and what the readers refuse.
#include "clnt_fixture.h"

#include "topo_ndbm.h"

using namespace clnttest;

namespace {

// Expected bytes, built by hand: the type word in network order, every
// other word in host order, records as their engine encoding.
class Bytes {
public:
    // The readers take the type word separately: tests that call readFields directly start 4 bytes
    // in, or build their bytes without this word.
    Bytes& type(int t) {
        uint32_t n = htonl(static_cast<uint32_t>(t));
        b.append(reinterpret_cast<const char*>(&n), 4);
        return *this;
    }
    // Values go out as their raw four bytes, so -1 becomes four 0xFF bytes and a mask with its top
    // bit set keeps its pattern.
    Bytes& w(int32_t v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // A length word, then the characters without a terminator: "db1" gives the word 3 and three
    // bytes. A null text is the word -1 alone, which keeps it apart from "", written as 0.
    Bytes& text(const char* s) {
        if (!s) return w(-1);
        w(static_cast<int32_t>(strlen(s)));
        b += s;
        return *this;
    }
    // The encoder allocates the buffer and the caller frees it, once its bytes have been copied
    // behind their length word.
    Bytes& record(void* rec) {
        char* data = nullptr;
        int len = 0;
        EXPECT_TRUE(encodeObject(rec, &data, &len));
        w(len);
        b.append(data, static_cast<size_t>(len));
        free(data);
        return *this;
    }
    // A node's own record: as the engine encodes it with no interfaces.
    Bytes& bareNode(NodeInfo n) {
        // The interfaces are stripped from a copy, because the tests still walk the caller's node
        // afterwards to write its interfaces one by one.
        NodeInfo copy = copyNode(n);
        for (IfInfo p = copy->node_ifs; p;) {
            // The successor is read first, since p is gone after freeInterface.
            IfInfo next = p->if_next;
            freeInterface(p);
            p = next;
        }
        // Head and count are cleared together, so the copy does not refer to freed interfaces when
        // it is encoded and then released.
        copy->node_ifs = nullptr;
        copy->node_ifcnt = 0;
        record(copy);
        freeNodeCopy(copy);
        return *this;
    }
    std::string b;
};

// Owns one network and one node with three interfaces for the length of a test. An interface that
// a test detaches from the node is no longer reached from here, so the test has to free it itself.
struct Records {
    Records() {
        net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0");
        node = makeNode(301, "host-a", {{311, "10.1.0.5", 1, 101, 0}, {312, "10.1.0.6", 2, 101, 0},
                                        {313, "10.2.0.7", 3, 0, 0}});
        // Only the node gets change masks here. The update test expects them back as its first
        // mask pair, 0x80000008 and 0x4.
        node->node_obj.obj_mflags = 0x80000008u;
        node->node_obj.obj_mflags2 = 0x4;
    }
    ~Records() {
        freeNetwork(net);
        freeNode(node);
    }
    Network net;
    NodeInfo node;
};

TEST(TopmMessages, NodeTreeWithThreeInterfaces) {
    Records r;
    objRespMessage reply;
    reply.setRecord(reinterpret_cast<Obj>(r.node));
    Bytes e;
    // After the type come two zero status words and the node without interfaces. Each interface
    // then follows a word 1, and a word 0 ends the tree, so three interfaces give the words 1, 1,
    // 1, 0 with a record after each 1.
    e.type(TOPM_OBJ_RESP).w(0).w(0).bareNode(r.node);
    for (IfInfo p = r.node->node_ifs; p; p = p->if_next) e.w(1).record(p);
    e.w(0);
    EXPECT_EQ(e.b, wire(reply));
    // Writing did not change the node.
    EXPECT_EQ(3u, r.node->node_ifcnt);
    EXPECT_EQ((std::vector<TopoObjectId>{311, 312, 313}), ifIds(r.node));

    // Read back: the same interfaces in order, each pointing to the node.
    objRespMessage back;
    // Four bytes are skipped because readFields starts after the type word; in.used() must
    // therefore equal the size less 4.
    TopmBufferIn in(e.b.data() + 4, e.b.size() - 4);
    ASSERT_EQ(0, back.readFields(in));
    EXPECT_EQ(e.b.size() - 4, in.used());
    // takeRecord hands the node over, which is why this test frees it at the end.
    NodeInfo got = reinterpret_cast<NodeInfo>(back.takeRecord());
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(3u, got->node_ifcnt);
    EXPECT_EQ((std::vector<TopoObjectId>{311, 312, 313}), ifIds(got));
    // Checks the backward links along the way: the first interface must have a null if_prev, each
    // later one must point to the interface just visited.
    IfInfo prev = nullptr;
    for (IfInfo p = got->node_ifs; p; p = p->if_next) {
        EXPECT_EQ(got, p->if_node);
        EXPECT_EQ(prev, p->if_prev);
        prev = p;
    }
    freeNode(got);
}

TEST(TopmMessages, ListsAndTexts) {
    Records r;
    objListRespMessage empty;
    Wrapper none = wrapperListNew();
    empty.setList(none);
    // An empty list is still closed: two status words and then the single end word 0.
    EXPECT_EQ(Bytes().type(TOPM_OBJLIST_RESP).w(0).w(0).w(0).b, wire(empty));
    wrapperListFree(none);

    Wrapper two = wrapperListNew();
    wrapperListAdd(two, r.net, nullptr);
    wrapperListAdd(two, r.node, nullptr);
    objListRespMessage list;
    list.setList(two);
    Bytes e;
    // Each object follows a word 1. The node brings its own nested interface list, so two zeros
    // stand at the end: the first closes the interfaces, the second the object list.
    e.type(TOPM_OBJLIST_RESP).w(0).w(0).w(1).record(r.net).w(1).bareNode(r.node);
    for (IfInfo p = r.node->node_ifs; p; p = p->if_next) e.w(1).record(p);
    e.w(0).w(0);
    EXPECT_EQ(e.b, wire(list));
    // The list is released while r still holds both records; Records frees those when the test
    // ends.
    wrapperListFree(two);

    // A refusal carries nothing after its two words, whatever its class.
    objListRespMessage refused;
    refused.setErrStat(4, 2);
    EXPECT_EQ(Bytes().type(TOPM_OBJLIST_RESP).w(4).w(2).b, wire(refused));
    openRespMessage openRefused;
    openRefused.setErrStat(1, 0);
    EXPECT_EQ(Bytes().type(TOPM_OPEN_RESP).w(1).w(0).b, wire(openRefused));

    // Texts: none is -1, empty is 0; both read back as they were.
    getObjMessage noName(nullptr, nullptr, 0);
    EXPECT_EQ(Bytes().type(TOPM_GET_OBJ).w(0).w(0).w(-1).w(0).b, wire(noName));
    getObjMessage emptyName(nullptr, "", 3);
    EXPECT_EQ(Bytes().type(TOPM_GET_OBJ).w(0).w(0).w(0).w(3).b, wire(emptyName));
    // Both messages make the round trip, since a reader that turned -1 into "" or 0 into null
    // would lose the difference between no name and an empty one.
    for (auto* m : {&noName, &emptyName}) {
        std::string b = wire(*m);
        getObjMessage back;
        TopmBufferIn in(b.data() + 4, b.size() - 4);
        ASSERT_EQ(0, back.readFields(in));
        if (m == &noName)
            EXPECT_EQ(nullptr, back.getName());
        else
            EXPECT_STREQ("", back.getName());
    }

    getObjectByIDMessage any;
    EXPECT_EQ(TOPO_ANY, any.getKind());
    openRequestMessage open("db1");
    // Only the name was given to the constructor, yet a word 2 follows it on the wire.
    EXPECT_EQ(Bytes().type(TOPM_OPEN_REQUEST).text("db1").w(2).b, wire(open));
}

TEST(TopmMessages, CountedBytesAbove30AreRefused) {
    // 30 is the largest count accepted, 31 the first one refused, and -1 covers a negative count.
    for (int n : {30, 31, -1}) {
        Bytes e;
        // All counted bytes are really there, 31 of them for 31, so a refusal can only come from
        // the count. The max keeps -1 from turning into an enormous size.
        e.w(0).w(0).w(n).b.append(std::max(n, 0), 'x');
        getNodeByLLAMessage m;
        TopmBufferIn in(e.b.data(), e.b.size());
        EXPECT_EQ(n == 30 ? 0 : -1, m.readFields(in)) << n;
        // Not exhausted means the reader did not simply run out of input, which would be a reason
        // to wait rather than to refuse.
        EXPECT_FALSE(in.exhausted) << n;
    }
    // The sender keeps at most 30 bytes.
    Octet lla[40];
    memset(lla, 0xAB, sizeof lla);
    getNodeByLLAMessage big(nullptr, lla, 40);
    Octet out[TOPM_MAX_LLA];
    EXPECT_EQ(30, big.getLLA(out));
}

TEST(TopmMessages, UpdateCarriesTheChangeMaskPairs) {
    Records r;
    r.net->net_obj.obj_mflags = 0x20001;
    r.net->net_obj.obj_mflags2 = 0;
    updateObjMessage net(nullptr, reinterpret_cast<Obj>(r.net));
    // A network has one mask pair, obj_mflags and then obj_mflags2, placed straight after its
    // record.
    EXPECT_EQ(Bytes().type(TOPM_UPDATE_OBJ).w(0).w(0).record(r.net).w(0x20001).w(0).b, wire(net));

    // A node with two interfaces: six mask words after the tree.
    IfInfo third = r.node->node_ifs->if_next->if_next;
    // Unlinked before it is freed, so the node's list holds just 311 and 312. With the node itself
    // that makes three pairs, the six words expected below.
    detachInterface(third);
    freeInterface(third);
    r.node->node_ifs->if_obj.obj_mflags = 0x2;
    r.node->node_ifs->if_next->if_obj.obj_mflags = 0x10000;
    r.node->node_ifs->if_next->if_obj.obj_mflags2 = 0x7;
    flag_t nodeMask = r.node->node_obj.obj_mflags;
    updateObjMessage node(nullptr, reinterpret_cast<Obj>(r.node));
    Bytes e;
    e.type(TOPM_UPDATE_OBJ).w(0).w(0).bareNode(r.node);
    for (IfInfo p = r.node->node_ifs; p; p = p->if_next) e.w(1).record(p);
    // The 0 closes the interface list; then come the pairs, the node's first and the interfaces'
    // in list order: 0x2 and 0 for 311, 0x10000 and 0x7 for 312.
    e.w(0).w(static_cast<int32_t>(nodeMask)).w(0x4).w(0x2).w(0).w(0x10000).w(0x7);
    EXPECT_EQ(e.b, wire(node));

    // The daemon's reading puts the masks back on the records.
    updateObjMessage back;
    TopmBufferIn in(e.b.data() + 4, e.b.size() - 4);
    ASSERT_EQ(0, back.readFields(in));
    // Unlike takeRecord, getRecord leaves the record with the message, so got is not freed here.
    NodeInfo got = reinterpret_cast<NodeInfo>(back.getRecord());
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(nodeMask, got->node_obj.obj_mflags);
    EXPECT_EQ(0x4u, got->node_obj.obj_mflags2);
    EXPECT_EQ(0x2u, got->node_ifs->if_obj.obj_mflags);
    EXPECT_EQ(0x7u, got->node_ifs->if_next->if_obj.obj_mflags2);

    // Without a record nothing is written and status 20 is recorded.
    updateObjMessage nothing(nullptr, nullptr);
    // encode is called directly to see its result and to check that not even the type word was
    // written.
    TopmBufferOut out;
    EXPECT_EQ(-1, nothing.encode(out));
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(TOPO_E_NULLPTR, topo_errstat);
}

TEST(TopmMessages, ReadersRefuseLengthsTheyCannotTrust) {
    struct Case {
        const char* what;
        std::string bytes;   // after the type word of a getObjMessage
        bool wholeButWrong;  // -1 (refused) rather than 0 (wait for more)
    };
    // The cases are built around the limit in force: limit + 1 is refused from the length word
    // alone, while limit itself is acceptable and the reader waits for the missing text. The
    // truncated case likewise announces 5 bytes and brings 2.
    const int limit = topmMaxLength();
    const std::vector<Case> cases = {
        {"text -2", Bytes().w(0).w(0).w(-2).w(1).b, true},
        {"text 2^31-1", Bytes().w(0).w(0).w(INT32_MAX).w(1).b, true},
        {"text above the limit", Bytes().w(0).w(0).w(limit + 1).b, true},
        {"text at the limit, not all here", Bytes().w(0).w(0).w(limit).b, false},
        {"truncated", Bytes().w(0).w(0).w(5).b + "ab", false},
    };
    for (const Case& c : cases) {
        std::string b = Bytes().type(TOPM_GET_OBJ).b + c.bytes;
        topmMessage* m = nullptr;
        size_t used = 0;
        EXPECT_EQ(c.wholeButWrong ? -1 : 0, topmReadRequest(b.data(), b.size(), &m, &used)) << c.what;
        // No message may be handed out in either case, refused or waiting.
        EXPECT_EQ(nullptr, m) << c.what;
    }
    // Records: negative, huge, and bytes that do not decode.
    const std::vector<std::pair<const char*, std::string>> records = {
        {"record -5", Bytes().w(0).w(0).w(-5).b},
        {"record huge", Bytes().w(0).w(0).w(INT32_MAX).b},
        {"record garbage", Bytes().w(0).w(0).w(8).b + std::string(8, '\xff')},
        {"list word 7 in a node", Bytes().w(0).w(0).b},
    };
    for (const auto& [what, body] : records) {
        std::string b = Bytes().type(TOPM_UPDATE_OBJ).b + body;
        // This body needs a real node record, so it is completed here. After the node a word 1
        // would announce an interface and 0 would end the list; 7 is neither.
        if (std::string(what) == "list word 7 in a node") {
            Records r;
            b += Bytes().bareNode(r.node).w(7).b;
        }
        topmMessage* m = nullptr;
        size_t used = 0;
        EXPECT_EQ(-1, topmReadRequest(b.data(), b.size(), &m, &used)) << what;
    }
    // A type no client sends.
    std::string unknown = Bytes().type(99).w(0).w(0).b;
    topmMessage* m = nullptr;
    size_t used = 0;
    EXPECT_EQ(-1, topmReadRequest(unknown.data(), unknown.size(), &m, &used));

    // The limit is a setting.
    topmSetMaxLength(16);
    // Seventeen letters, one more than the limit of 16.
    std::string seventeen = Bytes().type(TOPM_GET_OBJ).w(0).w(0).text("abcdefghijklmnopq").w(1).b;
    EXPECT_EQ(-1, topmReadRequest(seventeen.data(), seventeen.size(), &m, &used));
    // The same bytes pass once the limit is 1048576. Raising it also matters after this test, as a
    // limit left at 16 would refuse longer texts read later.
    topmSetMaxLength(1 << 20);
    EXPECT_EQ(1, topmReadRequest(seventeen.data(), seventeen.size(), &m, &used));
    // Here the count includes the type word, unlike in.used() after readFields.
    EXPECT_EQ(seventeen.size(), used);
    // A successful read leaves the message to the caller.
    delete m;
}

TEST(TopmMessages, AnInterfaceEntryMustBeAnInterface) {
    Records r;
    Bytes e;
    // The entry is well formed, with its word 1, a record that decodes and the end word; only its
    // kind is wrong, a network where an interface belongs.
    e.w(0).w(0).bareNode(r.node).w(1).record(r.net).w(0);
    objRespMessage m;
    TopmBufferIn in(e.b.data(), e.b.size());
    EXPECT_EQ(-1, m.readFields(in));
    // The node had already been read when the entry was refused, and it must not be left in the
    // message.
    EXPECT_EQ(nullptr, m.getRecord());
}

}  // namespace
