// zrcold and the collection API together: a real daemon over a fixture
// object database, reached through the services entry "zrcold".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

// Takes over the list and frees it. The set makes comparisons independent of order and duplicates.
// A null list gives an empty set, so a test that must tell a failed call from an empty result has
// to check the pointer first.
std::set<QZwObjectId> ids(QZwObjectIdList* l) {
    std::set<QZwObjectId> s;
    for (int i = 0; l && i < l->count; ++i) s.insert(l->object_ids[i]);
    QZwDbFreeObjectIdList(l);
    return s;
}

// Gives each test its own daemon on its own port and the same four objects, whose values differ so
// that rules can tell them apart.
class Zrcold : public ::testing::Test {
protected:
    void SetUp() override {
        // The port, the services entry and `ZRSERVER` have to be in place before the daemon starts
        // and before a test opens its connection.
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port_) + "/tcp\n"));
        setenv("ZRSERVER", "127.0.0.1", 1);
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        ASSERT_EQ(0, QZwDbInit());
        ASSERT_NE(0u, QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                             QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD));
        ip_ = QZwDbCreateField("IP Address", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        vendor_ = QZwDbCreateField("vendor", qzwStringField, 0);
        ifs_ = QZwDbCreateField("ifcount", qzwIntField, 0);
        router_ = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        // A field id of 0 means that the field was not created.
        ASSERT_TRUE(ip_ && vendor_ && ifs_ && router_);
        // Only alpha and beta are routers, only gamma lies outside 10.*, and "cisco" against
        // "Cisco Systems" shows whether a comparison heeds case.
        a_ = object("alpha", "10.67.1.5", "cisco", 4, true);
        b_ = object("beta", "10.67.2.9", "juniper", 12, true);
        c_ = object("gamma", "192.168.1.20", "hp", 1, false);
        d_ = object("delta", "10.1.3.4", "Cisco Systems", 2, false);
        ASSERT_TRUE(a_ && b_ && c_ && d_);
        // Comes last, so the objects are in the database before the daemon runs.
        start();
    }
    void TearDown() override {
        // The client side closes first, while the daemon can still be there. This also runs when
        // `SetUp` gave up early, hence the test of `pid_`.
        zrCollectionDone();
        if (pid_ > 0) qztest::stopProgram(pid_);
        QZwDone();
    }
    // Returns once the port answers, so a test can connect straight away without racing the
    // daemon's start.
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    // Writes straight to the database, not through the daemon. `SetUp` uses it to fill the
    // fixture, and a test uses it to change objects while the daemon runs.
    QZwObjectId object(const char* name, const char* ip, const char* vendor, int n, bool router) {
        QZwObjectId o = QZwDbCreateObjectBySelectionName(name);
        QZwDbSetFieldStringValue(o, ip_, ip);
        QZwDbSetFieldStringValue(o, vendor_, vendor);
        QZwDbSetFieldIntegerValue(o, ifs_, n);
        QZwDbSetFieldBooleanValue(o, router_, router ? 1 : 0);
        return o;
    }

    uint16_t port_ = 0;
    // Stays -1 while there is no daemon for `TearDown` to stop.
    pid_t pid_ = -1;
    QZwFieldId ip_ = 0, vendor_ = 0, ifs_ = 0, router_ = 0;
    QZwObjectId a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

TEST_F(Zrcold, RequestsAnswerAsTheDefinitionsSay) {
    ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
    // A second open is refused with code 1, and the first connection goes on serving the calls
    // below.
    EXPECT_EQ(-1, zrCollectionOpen());
    EXPECT_EQ(1, zrCollectionError());

    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    // The field name is quoted because it contains a space. The pattern takes in delta, which is
    // no router, so the two collections differ by one object.
    ASSERT_EQ(0, zrCollectionAdd("net10", nullptr, "'IP Address' ~ '10.*.*.*'", 0));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionResolve("routers")));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, d_}), ids(zrCollectionResolve("net10")));
    // {alpha, beta} joined with {alpha, beta, delta} adds delta; their intersection drops it
    // again.
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, d_}), ids(zrCollectionUnion("routers", "net10")));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionIntersect("routers", "net10")));
    QZwObjectId one[] = {c_};
    QZwObjectIdList l{1, one};
    // Here the caller's own ids stand in for the second collection. Gamma is no router, so the
    // union gains it and the intersection is empty.
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, c_}), ids(zrCollectionListUnion("routers", &l)));
    EXPECT_TRUE(ids(zrCollectionListIntersect("routers", &l)).empty());
    QZwObjectId two[] = {a_, c_};
    QZwObjectIdList l2{2, two};
    // Only the ids passed in are candidates: "cisco" matches '^c', "hp" does not, and no object
    // outside the list can appear.
    EXPECT_EQ((std::set<QZwObjectId>{a_}), ids(zrCollectionTestObjects("vendor ~ '^c'", &l2)));
    EXPECT_GT(zrCollectionGetTimestamp("routers"), 0);

    char* desc = nullptr;
    char* rule = nullptr;
    ASSERT_EQ(0, zrCollectionGetInfo("routers", &desc, &rule));
    EXPECT_STREQ("the routers", desc);
    EXPECT_STREQ("isRouter = true", rule);
    // The caller owns both strings and releases them with `free`.
    free(desc);
    free(rule);

    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(2, all->count);
    // net10 comes first although it was added second, so the listing does not follow the order of
    // creation.
    EXPECT_STREQ("net10", all->collections[0].name);
    zrCollectionFreeList(all);
    zrCollectionList* forC = zrCollectionGetAllForObject(c_);
    // Gamma is in neither collection. A null list with error 0 means "none", unlike the null with
    // code 12 at the end of this test.
    EXPECT_EQ(nullptr, forC);
    EXPECT_EQ(0, zrCollectionError());
    zrCollectionList* forA = zrCollectionGetAllForObject(a_);
    ASSERT_NE(nullptr, forA);
    EXPECT_EQ(2, forA->count);
    zrCollectionFreeList(forA);

    // Replaces the rule under the same name. Only beta, with an ifcount of 12, passes the new one.
    ASSERT_EQ(0, zrCollectionModify("routers", "big ones", "ifcount > 10"));
    EXPECT_EQ((std::set<QZwObjectId>{b_}), ids(zrCollectionResolve("routers")));
    ASSERT_EQ(0, zrCollectionDelete("routers", 0));
    EXPECT_EQ(nullptr, zrCollectionResolve("routers"));
    EXPECT_EQ(12, zrCollectionError());
}

TEST_F(Zrcold, ErrorCasesAreRefusedWithTheirCodes) {
    // With no connection open the call fails with code 4, although the rule also names a field
    // that does not exist.
    EXPECT_EQ(-1, zrCollectionAdd("x", "", "a = 1", 0));
    EXPECT_EQ(4, zrCollectionError());
    ASSERT_GE(zrCollectionOpen(), 0);
    // Rows with two faults pin down which check wins. The name with a space and a rule of 2041
    // characters gives 21, not 25, so the rule's length is judged before the name's characters.
    // The same long rule is no valid expression either, yet gives 21 and not the syntax code 20.
    struct Case {
        std::string name;
        std::string rule;
        int code;
    } cases[] = {
        {"has space", "isRouter = true", 25},
        {"bad/name", "isRouter = true", 25},
        {"", "isRouter = true", 25},
        {"r", std::string(2041, 'a'), 21},
        {"has space", std::string(2041, 'a'), 21},
        {"r", "", 20},
        {"r", "a == 1", 20},
        {"r", "nosuchfield = 1", 24},
        {"r", "vendor ~ 'ab[c'", 19},
        {"r", "IN_COLLECTION missing", 11},
        {std::string(256, 'n'), "isRouter = true", 22},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(-1, zrCollectionAdd(c.name.c_str(), "", c.rule.c_str(), 0)) << c.rule;
        // The rule is cut to 40 characters so that a failure does not print all 2041.
        EXPECT_EQ(c.code, zrCollectionError()) << c.name << " / " << c.rule.substr(0, 40);
    }
    // top refers to base, and the next calls lean on that link: a second base is a duplicate (13),
    // base pointing at top would close a circle (15), and base cannot be deleted while top uses it
    // (14).
    ASSERT_EQ(0, zrCollectionAdd("base", "", "isRouter = true", 0));
    ASSERT_EQ(0, zrCollectionAdd("top", "", "IN_COLLECTION base", 0));
    EXPECT_EQ(-1, zrCollectionAdd("base", "", "isRouter = true", 0));
    EXPECT_EQ(13, zrCollectionError());
    EXPECT_EQ(-1, zrCollectionModify("base", "", "IN_COLLECTION top"));
    EXPECT_EQ(15, zrCollectionError());
    EXPECT_EQ(-1, zrCollectionDelete("base", 0));
    EXPECT_EQ(14, zrCollectionError());
    EXPECT_EQ(-1, zrCollectionModify("nosuch", "", "isRouter = true"));
    EXPECT_EQ(12, zrCollectionError());
    // The modify that skips the client checks still meets the daemon's.
    EXPECT_EQ(-1, zrCollectionModify("base", "", ""));
    EXPECT_EQ(20, zrCollectionError());
    // The same deletion that was refused with a last argument of 0 goes through with 1, although
    // top still refers to base.
    EXPECT_EQ(0, zrCollectionDelete("base", 1));

    // A lost connection: every later call says so, without sending.
    qztest::stopProgram(pid_);
    // Keeps `TearDown` from stopping a process that is already gone.
    pid_ = -1;
    EXPECT_EQ(nullptr, zrCollectionResolve("top"));
    EXPECT_EQ(5, zrCollectionError());
    EXPECT_EQ(nullptr, zrCollectionListCollections());
    EXPECT_EQ(5, zrCollectionError());
}

TEST_F(Zrcold, RulesSelectTheirObjects) {
    ASSERT_GE(zrCollectionOpen(), 0);
    // Needed only by the IN_COLLECTION rules in the table.
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    // The last two rows fix how mixed operators group: from left to right, with neither binding
    // tighter. In the last, (ifcount = 1 or 12) and router leaves beta alone; if && bound first,
    // gamma with its ifcount of 1 would be in as well. In the row before, (not router and ifcount
    // < 2) gives gamma, and the trailing "or" adds beta.
    struct Case {
        const char* rule;
        std::vector<std::string> members;
    } cases[] = {
        {"vendor = cisco", {"alpha"}},
        {"vendor != cisco", {"beta", "gamma", "delta"}},
        {"ifcount > 3", {"alpha", "beta"}},
        {"ifcount <= 2", {"gamma", "delta"}},
        {"vendor < 'd'", {"alpha", "delta"}},   // byte order: "Cisco..." < "cisco" < "d"
        {"vendor ~ '^[cC]isco'", {"alpha", "delta"}},
        {"vendor !~ 'isco'", {"beta", "gamma"}},
        {"'IP Address' ~ '10.67.*.*'", {"alpha", "beta"}},
        {"'IP Address' ~ '10.67.[2-9].*'", {"beta"}},
        {"IN_SUBNET 10.67", {"alpha", "beta"}},
        {"IN_SUBNET 192.168.1.20", {"gamma"}},
        {"IN_COLLECTION routers", {"alpha", "beta"}},
        {"in '\"gamma\",\"delta\"'", {"gamma", "delta"}},
        {"!IN_COLLECTION routers", {"gamma", "delta"}},
        {"!(isRouter = true || ifcount = 1)", {"delta"}},
        {"isRouter = false and ifcount < 2 or vendor = juniper", {"gamma", "beta"}},
        {"ifcount = 1 || ifcount = 12 && isRouter = true", {"beta"}},
    };
    // The table names its members because the ids are known only once `SetUp` has created the
    // objects.
    std::map<std::string, QZwObjectId> byName{{"alpha", a_}, {"beta", b_}, {"gamma", c_}, {"delta", d_}};
    for (const Case& c : cases) {
        std::set<QZwObjectId> want;
        for (const std::string& n : c.members) want.insert(byName[n]);
        // Evaluates the rule directly, without storing a collection for it.
        QZwObjectIdList* got = zrCollectionEvaluate(c.rule);
        // Has to come before `ids`, which would turn a failed evaluation into an empty set and
        // hide the error.
        ASSERT_NE(nullptr, got) << c.rule << ": " << zrCollectionErrorMsg(zrCollectionError());
        EXPECT_EQ(want, ids(got)) << c.rule;
    }
}

// A second client speaking the protocol itself: it sees every notification.
class RawClient {
public:
    // Opens two channels: `req` for requests and their replies, `note` for notifications. The
    // number from the reply on `req` is sent on `note`, which ties the two together. A constructor
    // cannot use ASSERT, so every failure just leaves `ok` false for the test to check.
    explicit RawClient(uint16_t port) {
        // `call` is given the port in network byte order.
        int p = htons(port);
        _APiMsg open(2400);
        open.setParameter(0, dynamicParm);
        if (!req.call("127.0.0.1", p) || open.send(&req) < 0 || open.getResponse(&req, &sb) < 0) return;
        int code = -1, connected = 0;
        open.getFirstParameter(code);
        // Parameters are read in sequence, so this value is fetched only to get to the number
        // behind it.
        open.getNextParameter(connected);
        open.getNextParameter(number);
        _APiMsg n(2416);
        n.setParameter(number, dynamicParm);
        if (!note.call("127.0.0.1", p) || n.send(&note) < 0 || n.getResponse(&note, &sb) < 0) return;
        n.getFirstParameter(code);
        ok = code == 0;
    }
    // Sends `m` and reads the reply into the same object. Returns the reply's code, or -1 when
    // sending, receiving or reading the code failed.
    int request(_APiMsg& m) {
        int code = -1;
        if (m.send(&req) < 0 || m.getResponse(&req, &sb) < 0 || m.getFirstParameter(code) < 0) return -1;
        return code;
    }
    // The next notification's event and the names it carries.
    int next(std::string* names, int timeoutMs = 20000) {
        // Gives up with -1 after the timeout, so a notification that never comes fails the test
        // instead of blocking it.
        if (note.waitForData(timeoutMs) <= 0) return -1;
        _APiMsg m;
        int code = -1, event = -1;
        if (m.getResponse(&note, &sb) < 0 || m.getFirstParameter(code) < 0 || m.getNextParameter(event) < 0)
            return -1;
        names->clear();
        // Events 1 to 8 carry a list of collections, written to `names` separated by commas.
        // Events 16 and 32 have none of these four bits set and carry a change list, written as
        // the collection and its number of objects, such as "routers:2".
        if (event & 15) {
            zrCollectionList* l = nullptr;
            if (m.getNextParameter(l) == 0)
                for (int i = 0; i < l->count; ++i) *names += std::string(i ? "," : "") + l->collections[i].name;
            zrCollectionFreeList(l);
        } else {
            zrCollectionChangeList* c = nullptr;
            // Only the first change in the list is reported.
            if (m.getNextParameter(c) == 0) *names = std::string(c->collection) + ":" + std::to_string(c->list->count);
            zrCollectionFreeChangeList(c);
        }
        return event;
    }
    _MsgChannel req, note;
    _Switchboard sb;
    // Handed out by the daemon when `req` opens, and presented again on `note`.
    int number = 0;
    bool ok = false;
};

TEST_F(Zrcold, SecondClientIsToldOfEveryChange) {
    RawClient other(port_);
    ASSERT_TRUE(other.ok);
    // Each event is asked for in a request of its own, and `next` then returns them one at a time.
    // Event 8 is not asked for.
    for (int ev : {1, 2, 4, 16, 32}) {
        _APiMsg m(2408);
        m.setParameter(ev, dynamicParm);
        ASSERT_EQ(0, other.request(m));
    }
    ASSERT_GE(zrCollectionOpen(), 0);
    std::string names;
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    // Adding a collection produces two notifications in this order: the collection itself, then
    // its two first members, alpha and beta.
    EXPECT_EQ(1, other.next(&names));
    EXPECT_EQ("routers", names);
    EXPECT_EQ(16, other.next(&names));
    EXPECT_EQ("routers:2", names);
    // The new rule keeps beta and loses alpha, so the change of definition is followed by one
    // object leaving (32) and no arrival.
    ASSERT_EQ(0, zrCollectionModify("routers", "", "ifcount = 12"));
    EXPECT_EQ(4, other.next(&names));
    EXPECT_EQ(32, other.next(&names));
    EXPECT_EQ("routers:1", names);
    // Another process writes the database behind the daemon: the periodic
    // re-read finds the new member.
    QZwObjectId e = object("epsilon", "10.9.9.9", "x", 12, false);
    EXPECT_EQ(16, other.next(&names));
    EXPECT_EQ("routers:1", names);
    (void)e;
    ASSERT_EQ(0, zrCollectionDelete("routers", 0));
    EXPECT_EQ(2, other.next(&names));
    EXPECT_EQ("routers", names);
}

TEST_F(Zrcold, OwnCallbacksRunFromRead) {
    ASSERT_GE(zrCollectionOpen(), 0);
    EXPECT_EQ(-1, zrCollectionAddCallback(3, nullptr, nullptr));
    EXPECT_EQ(10, zrCollectionError());
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. It outlives the test, which is why it is cleared first.
    static std::string seen;
    seen.clear();
    auto cb = [](void* data, zrCollectionEvent ev, void* payload) {
        seen += std::string(static_cast<const char*>(data)) + std::to_string(ev);
        if (ev == 16) zrCollectionFreeChangeList(static_cast<zrCollectionChangeList*>(payload));
    };
    ASSERT_EQ(0, zrCollectionAddCallback(1, cb, const_cast<char*>("all")));
    // A second registration for the same event is refused even with different data, and the first
    // stays in force, as "all1" shows below.
    EXPECT_EQ(-1, zrCollectionAddCallback(1, cb, const_cast<char*>("again")));
    EXPECT_EQ(16, zrCollectionError());
    char* nm[] = {const_cast<char*>("routers")};
    zrCollectionNameList names{1, nm};
    // Registered for a collection that does not exist yet; it takes effect when "routers" is
    // added.
    ASSERT_EQ(0, zrCollectionAddCollCallback(16, &names, cb, const_cast<char*>("mine")));
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    // The addition raises event 1 and then event 16. After the two reads the string shows the
    // order and that each callback got its own data: "all" with 1, then "mine" with 16.
    zrCollectionRead(zrCollectionGetFd());
    zrCollectionRead(zrCollectionGetFd());
    EXPECT_EQ("all1mine16", seen);
}

TEST_F(Zrcold, BadInputGetsAnErrorOrAClosedConnection) {
    ASSERT_GE(zrCollectionOpen(), 0);
    // Defined before the bad input, so the last check can show that it survived.
    ASSERT_EQ(0, zrCollectionAdd("keep", "", "isRouter = true", 0));
    {
        RawClient raw(port_);
        ASSERT_TRUE(raw.ok);
        _APiMsg unknown(2499);
        // Any nonzero result will do here. The exact codes expected from the later requests on the
        // same channel show that it still works after both messages.
        EXPECT_NE(0, raw.request(unknown));
        _APiMsg missing(2402);   // no parameters at all
        EXPECT_NE(0, raw.request(missing));
        // Sent as a raw message, so it does not pass through the API's own checks and the daemon
        // has to refuse the rule itself.
        _APiMsg badRule(2402);
        badRule.setParameter("x", dynamicParm);
        badRule.setParameter("", dynamicParm);
        badRule.setParameter("((", dynamicParm);
        badRule.setParameter(0, dynamicParm);
        EXPECT_EQ(20, raw.request(badRule));
        // The rule is valid this time, which leaves the space in the name as the only fault.
        _APiMsg badName(2402);
        badName.setParameter("with space", dynamicParm);
        badName.setParameter("", dynamicParm);
        badName.setParameter("isRouter = true", dynamicParm);
        badName.setParameter(0, dynamicParm);
        EXPECT_EQ(25, raw.request(badName));
    }
    // Garbage on a fresh connection: the daemon closes it.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    char junk[64];
    // Read as a frame length, the first four bytes say 1515870810, far more than the 64 bytes that
    // are sent.
    memset(junk, 0x5a, sizeof junk);
    ASSERT_EQ(ssize_t(sizeof junk), write(s, junk, sizeof junk));
    char buf[16];
    // Closed: end of stream, or a reset since the junk was never read.
    EXPECT_LE(read(s, buf, sizeof buf), 0);
    close(s);
    // The daemon lives on and the definition is intact.
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionResolve("keep")));
}

// The reply to a request on ch, waiting at most 20 s so that a stalled
// daemon fails the test instead of hanging it: the reply's code, or -1.
int replyCode(_MsgChannel& ch, _APiMsg& m) {
    _Switchboard sb;
    int code = -1;
    if (ch.waitForData(20000) <= 0 || m.getResponse(&ch, &sb) < 0 || m.getFirstParameter(code) < 0) return -1;
    return code;
}

// Writes a frame's length as four bytes, high byte first: 14 becomes 0, 0, 0, 14.
void put32(std::vector<char>& out, uint32_t v) {
    uint32_t n = htonl(v);
    const char* p = reinterpret_cast<const char*>(&n);
    out.insert(out.end(), p, p + 4);
}

// A client that sends part of its first message and stops must not keep the
// daemon from answering others; when it sends the rest it is answered too.
TEST_F(Zrcold, AClientStoppingMidMessageHoldsUpNobody) {
    _APiMsg open(2400);
    open.setParameter(0, dynamicParm);
    std::vector<char> wire;
    ASSERT_EQ(0, open.encodeWire(wire));
    // The header takes 28 bytes. With more than 4 bytes behind it, every cut below falls where its
    // label says and leaves something to send afterwards.
    ASSERT_GT(wire.size(), 28u + 4u);
    // The message as one frame, or split over two frames inside its header.
    std::vector<char> oneFrame, twoFrames;
    put32(oneFrame, uint32_t(wire.size()));
    oneFrame.insert(oneFrame.end(), wire.begin(), wire.end());
    // 14 is half of the 28-byte header, so neither frame holds a complete header.
    put32(twoFrames, 14);
    twoFrames.insert(twoFrames.end(), wire.begin(), wire.begin() + 14);
    put32(twoFrames, uint32_t(wire.size() - 14));
    twoFrames.insert(twoFrames.end(), wire.begin() + 14, wire.end());
    struct Case {
        const char* where;
        const std::vector<char>& bytes;
        // Counts bytes on the stream, lengths included: 4 + 10 is the frame's length and then ten
        // bytes of header, while 2 stops halfway through the length.
        size_t cut;
    } cases[] = {
        {"inside a frame length", oneFrame, 2},
        {"inside the message header", oneFrame, 4 + 10},
        {"after the header, before the body", oneFrame, 4 + 28},
        {"after a whole frame that holds half the header", twoFrames, 4 + 14},
    };
    int p = htons(port_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        _MsgChannel slow;
        ASSERT_TRUE(slow.call("127.0.0.1", p));
        // Written straight to the descriptor, because the channel's own `send` takes a whole
        // message and could not stop partway.
        ASSERT_EQ(ssize_t(c.cut), write(slow.id(), c.bytes.data(), c.cut));

        _MsgChannel other;
        ASSERT_TRUE(other.call("127.0.0.1", p));
        _APiMsg otherOpen(2400);
        otherOpen.setParameter(0, dynamicParm);
        ASSERT_EQ(0, otherOpen.send(&other));
        // The slow client is still stuck in the middle of its message at this point.
        EXPECT_EQ(0, replyCode(other, otherOpen));

        // Completes the message from the exact byte where it stopped, so the daemon must have kept
        // the first part.
        size_t rest = c.bytes.size() - c.cut;
        ASSERT_EQ(ssize_t(rest), write(slow.id(), c.bytes.data() + c.cut, rest));
        _APiMsg reply;
        EXPECT_EQ(0, replyCode(slow, reply));
        // The reply carries the id of the request it answers.
        EXPECT_EQ(2400, reply.id());
    }
}

// A request larger than one frame arrives in several frames and is answered
// whole.
TEST_F(Zrcold, ARequestSpanningFramesIsReassembled) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    std::vector<QZwObjectId> many(20000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = QZwObjectId(100000 + i);
    // The only id in the list that belongs to the collection, placed well inside it. A frame lost
    // or joined in the wrong place would shift or drop it and change the result.
    many[12345] = b_;
    QZwObjectIdList l{int(many.size()), many.data()};
    EXPECT_EQ((std::set<QZwObjectId>{b_}), ids(zrCollectionListIntersect("routers", &l)));
}

// Needs no daemon and no fixture, but counts on no connection being open, which `TearDown` sees to
// after the other tests.
TEST(ZrCollectionApi, ErrorTexts) {
    // Numbers without a text of their own get a generic one, whether they are a gap in the range
    // (6) or outside it (-1 and 30).
    EXPECT_STREQ("Unknown zrCollection error 6", zrCollectionErrorMsg(6));
    EXPECT_STREQ("Unknown zrCollection error -1", zrCollectionErrorMsg(-1));
    EXPECT_STREQ("Unknown zrCollection error 30", zrCollectionErrorMsg(30));
    EXPECT_STREQ("Spaces not allowed in Kohort name", zrCollectionErrorMsg(25));
    // Compares the pointers, not the characters: both codes must return the very same string.
    EXPECT_EQ(zrCollectionErrorMsg(1), zrCollectionErrorMsg(2));
    EXPECT_EQ(-1, zrCollectionDone());
    EXPECT_EQ(4, zrCollectionError());
}

}  // namespace
