// zrcold and the collection API together: requests, rules, notifications and
// bad input against a real daemon.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "zrcold_fixture.h"

namespace {

using zrcoldtest::expectInfo;
using zrcoldtest::ids;
using zrcoldtest::put32;
using zrcoldtest::RawClient;
using zrcoldtest::replyCode;
using Zrcold = zrcoldtest::Zrcold;

// Walks one connection through the API calls in order. Later steps build on earlier ones: the
// collections added first are resolved, combined and listed, and routers is then modified and
// deleted, so a step moved up or down changes what the others expect.
TEST_F(Zrcold, RequestsAnswerAsTheDefinitionsSay) {
    ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
    // A second open in the same process is refused with code 1, and the first connection stays
    // usable, as the calls that follow show.
    EXPECT_EQ(-1, zrCollectionOpen());
    EXPECT_EQ(1, zrCollectionError());

    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    // A null description is accepted. The field name is in quotes because it contains a space.
    ASSERT_EQ(0, zrCollectionAdd("net10", nullptr, "'IP Address' ~ '10.*.*.*'", 0));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionResolve("routers")));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, d_}), ids(zrCollectionResolve("net10")));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, d_}), ids(zrCollectionUnion("routers", "net10")));
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionIntersect("routers", "net10")));
    // The list need not overlap the collection. Gamma is no router, so the union grows from two
    // members to three, and the intersection is empty.
    QZwObjectId one[] = {c_};
    QZwObjectIdList l{1, one};
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_, c_}), ids(zrCollectionListUnion("routers", &l)));
    EXPECT_TRUE(ids(zrCollectionListIntersect("routers", &l)).empty());
    // The rule is tried only on the objects handed in, and no collection is stored. Alpha's vendor
    // begins with a small c and gamma's does not, so one of the two is left.
    QZwObjectId two[] = {a_, c_};
    QZwObjectIdList l2{2, two};
    EXPECT_EQ((std::set<QZwObjectId>{a_}), ids(zrCollectionTestObjects("vendor ~ '^c'", &l2)));
    EXPECT_GT(zrCollectionGetTimestamp("routers"), 0);

    // A failed ASSERT inside a helper function only returns from that helper. The wrapper is what
    // ends this test too when expectInfo fails fatally.
    ASSERT_NO_FATAL_FAILURE(expectInfo("routers", "the routers", "isRouter = true"));

    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(2, all->count);
    // net10 was added second but is listed first, so the list does not come in order of creation.
    EXPECT_STREQ("net10", all->collections[0].name);
    zrCollectionFreeList(all);
    // Gamma is in neither collection. The call then returns null with error code 0, so a caller
    // must read the code to tell "none" from a failure.
    zrCollectionList* forC = zrCollectionGetAllForObject(c_);
    EXPECT_EQ(nullptr, forC);
    EXPECT_EQ(0, zrCollectionError());
    zrCollectionList* forA = zrCollectionGetAllForObject(a_);
    ASSERT_NE(nullptr, forA);
    EXPECT_EQ(2, forA->count);
    zrCollectionFreeList(forA);

    // Modify replaces the rule, and the next resolve already uses the new one. Of the two routers
    // only beta, with 12 interfaces, has more than 10.
    ASSERT_EQ(0, zrCollectionModify("routers", "big ones", "ifcount > 10"));
    EXPECT_EQ((std::set<QZwObjectId>{b_}), ids(zrCollectionResolve("routers")));
    ASSERT_EQ(0, zrCollectionDelete("routers", 0));
    // Null means failure here: the code is 12 because the name is gone, unlike the null with code
    // 0 above.
    EXPECT_EQ(nullptr, zrCollectionResolve("routers"));
    EXPECT_EQ(12, zrCollectionError());
}

TEST_F(Zrcold, ErrorCasesAreRefusedWithTheirCodes) {
    // No connection is open yet, so this add fails with code 4 whatever its name and rule are.
    EXPECT_EQ(-1, zrCollectionAdd("x", "", "a = 1", 0));
    EXPECT_EQ(4, zrCollectionError());
    ASSERT_GE(zrCollectionOpen(), 0);
    // Each row has one fault, except the row that joins a name with a space to a rule of 2041
    // bytes. It expects 21 and not 25, which fixes the order of the checks: the length of the rule
    // is judged before the characters of the name.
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
    // Many rows share the name r. That works only because every add must be refused: had one
    // succeeded, the next add of r would meet an existing name and get 13 instead of its own code.
    for (const Case& c : cases) {
        EXPECT_EQ(-1, zrCollectionAdd(c.name.c_str(), "", c.rule.c_str(), 0)) << c.rule;
        EXPECT_EQ(c.code, zrCollectionError()) << c.name << " / " << c.rule.substr(0, 40);
    }
    // top refers to base, and the following checks need that link. Adding base again gives 13,
    // pointing base at top would close a circle (15), and deleting base without force is stopped
    // because top uses it (14).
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
    // The delete that was refused with 14 goes through with the force flag set to 1, although top
    // still names base in its rule.
    EXPECT_EQ(0, zrCollectionDelete("base", 1));

    // A lost connection: every later call says so, without sending.
    qztest::stopProgram(pid_);
    // The process is gone, so its number is cleared and nothing later can take it for a running
    // daemon.
    pid_ = -1;
    // A connection that broke gives 5, not the 4 of one never opened. The second call, of another
    // kind, shows that the state lasts beyond the first failure.
    EXPECT_EQ(nullptr, zrCollectionResolve("top"));
    EXPECT_EQ(5, zrCollectionError());
    EXPECT_EQ(nullptr, zrCollectionListCollections());
    EXPECT_EQ(5, zrCollectionError());
}

// Evaluates rules without storing them and compares the objects selected with the names in the
// table, so every operator is checked against the same four objects.
TEST_F(Zrcold, RulesSelectTheirObjects) {
    ASSERT_GE(zrCollectionOpen(), 0);
    // The IN_COLLECTION rows refer to this collection, so it must exist before the loop starts.
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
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
        // The collection editor's form: the host octets zeros.
        {"IN_SUBNET 10.67.0.0", {"alpha", "beta"}},
        {"IN_SUBNET 10.67.1.0", {"alpha"}},
        {"IN_SUBNET 10.67.3.0", {}},
        {"IN_SUBNET 192.168.1.0", {"gamma"}},
        {"IN_SUBNET 10.0.1.0", {}},
        {"IN_COLLECTION routers", {"alpha", "beta"}},
        {"in '\"gamma\",\"delta\"'", {"gamma", "delta"}},
        {"!IN_COLLECTION routers", {"gamma", "delta"}},
        {"!(isRouter = true || ifcount = 1)", {"delta"}},
        {"isRouter = false and ifcount < 2 or vendor = juniper", {"gamma", "beta"}},
        {"ifcount = 1 || ifcount = 12 && isRouter = true", {"beta"}},
    };
    std::map<std::string, QZwObjectId> byName{{"alpha", a_}, {"beta", b_}, {"gamma", c_}, {"delta", d_}};
    for (const Case& c : cases) {
        std::set<QZwObjectId> want;
        // A misspelt name in the table would not stop here: operator[] would add it with id 0, and
        // the comparison below would then fail.
        for (const std::string& n : c.members) want.insert(byName[n]);
        QZwObjectIdList* got = zrCollectionEvaluate(c.rule);
        ASSERT_NE(nullptr, got) << c.rule << ": " << zrCollectionErrorMsg(zrCollectionError());
        EXPECT_EQ(want, ids(got)) << c.rule;
    }
}

// Makes changes through the API and reads on a separate raw connection what the daemon tells
// another client. The order of the expected events matters: the change to the definition comes
// before the change to its members.
TEST_F(Zrcold, SecondClientIsToldOfEveryChange) {
    RawClient other(port_);
    ASSERT_TRUE(other.ok);
    // Each event number is registered by a request of its own, and all of them before the first
    // change, or the early notifications would be missed.
    for (int ev : {1, 2, 4, 16, 32}) {
        _APiMsg m(2408);
        m.setParameter(ev, dynamicParm);
        ASSERT_EQ(0, other.request(m));
    }
    ASSERT_GE(zrCollectionOpen(), 0);
    std::string names;
    // Adding the collection gives event 1 with its name, then event 16 with the name and the
    // number of new members: 2, for alpha and beta.
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    EXPECT_EQ(1, other.next(&names));
    EXPECT_EQ("routers", names);
    EXPECT_EQ(16, other.next(&names));
    EXPECT_EQ("routers:2", names);
    // The members go from alpha and beta to beta alone. So event 4 is followed by 32 with one
    // object lost, and no 16 comes between them, since nobody joined.
    ASSERT_EQ(0, zrCollectionModify("routers", "", "ifcount = 12"));
    EXPECT_EQ(4, other.next(&names));
    EXPECT_EQ(32, other.next(&names));
    EXPECT_EQ("routers:1", names);
    // Another process writes the database behind the daemon: the periodic
    // re-read finds the new member.
    QZwObjectId e = object("epsilon", "10.9.9.9", "x", 12, false);
    // The new object has 12 interfaces and so fits the rule ifcount = 12. No request announced it,
    // so this wait lasts until the daemon has read the database again.
    EXPECT_EQ(16, other.next(&names));
    EXPECT_EQ("routers:1", names);
    (void)e;
    ASSERT_EQ(0, zrCollectionDelete("routers", 0));
    // The collection still had two members, beta and epsilon, but no event 32 for them comes ahead
    // of the deletion's own event.
    EXPECT_EQ(2, other.next(&names));
    EXPECT_EQ("routers", names);
}

TEST_F(Zrcold, OwnCallbacksRunFromRead) {
    ASSERT_GE(zrCollectionOpen(), 0);
    // 3 is not taken as events 1 and 2 together: a registration names exactly one event.
    EXPECT_EQ(-1, zrCollectionAddCallback(3, nullptr, nullptr));
    EXPECT_EQ(10, zrCollectionError());
    // Static, because the callback is passed as a plain function pointer and its lambda can
    // therefore capture nothing. A static string outlives the test, so it is cleared in case the
    // test is run again in the same process.
    static std::string seen;
    seen.clear();
    auto cb = [](void* data, zrCollectionEvent ev, void* payload) {
        seen += std::string(static_cast<const char*>(data)) + std::to_string(ev);
        // The change list that comes with event 16 belongs to the callback, which must free it.
        if (ev == 16) zrCollectionFreeChangeList(static_cast<zrCollectionChangeList*>(payload));
    };
    ASSERT_EQ(0, zrCollectionAddCallback(1, cb, const_cast<char*>("all")));
    // The same function for the same event is refused even with other data. The first registration
    // stays in force, which is why the result below begins with "all". The 16 on the next line is
    // an error code, not the event.
    EXPECT_EQ(-1, zrCollectionAddCallback(1, cb, const_cast<char*>("again")));
    EXPECT_EQ(16, zrCollectionError());
    char* nm[] = {const_cast<char*>("routers")};
    zrCollectionNameList names{1, nm};
    // The registration is by name and is accepted although routers does not exist until the next
    // line.
    ASSERT_EQ(0, zrCollectionAddCollCallback(16, &names, cb, const_cast<char*>("mine")));
    ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
    // The add causes two notifications, event 1 for the first callback and event 16 for the
    // second, and one read is made for each.
    zrCollectionRead(zrCollectionGetFd());
    zrCollectionRead(zrCollectionGetFd());
    EXPECT_EQ("all1mine16", seen);
}

// A parameter of a request built by the table below.
struct Arg {
    // Says which of the other two fields counts. Int and Unsigned are kept apart because the
    // parameter type sent depends on the C++ type given to setParameter.
    enum Kind { Text, Int, Unsigned, Ids } kind;
    std::string text;
    int number;
};
Arg T(std::string s) { return {Arg::Text, std::move(s), 0}; }
Arg I(int v) { return {Arg::Int, "", v}; }
Arg U(int v) { return {Arg::Unsigned, "", v}; }
// Carries no ids itself: the loop that builds the request puts in its own list of one object.
Arg L() { return {Arg::Ids, "", 0}; }

// Requests the daemon must refuse with a code, keeping the connection, the
// definitions and itself alive.
TEST_F(Zrcold, BadRequestsGetAnErrorReply) {
    ASSERT_GE(zrCollectionOpen(), 0);
    // keep and user form a dependency that several rows rely on: pointing keep at user would make
    // a circle, and deleting keep without force must be refused. They are also the definitions
    // compared at the end.
    ASSERT_EQ(0, zrCollectionAdd("keep", "kept", "isRouter = true", 0));
    ASSERT_EQ(0, zrCollectionAdd("user", "", "IN_COLLECTION keep", 0));
    // Both rules nest 1000 deep and differ only in the closing parentheses, so a refusal of the
    // second but not the first is due to the missing ones and not to the depth.
    const std::string deep = std::string(1000, '(') + "isRouter = true" + std::string(1000, ')');
    const std::string unbalanced = std::string(1000, '(') + "isRouter = true";
    // The description "lost?" is a marker. A modify that stored its description before finding the
    // rule bad would leave it in keep, and the check for "kept" after the loop would fail. In the
    // same way, an x stored by a refused add would raise the final count above 2.
    struct Case {
        const char* what;
        int type;
        std::vector<Arg> args;
        int code;
    } cases[] = {
        {"unknown request type", 2499, {}, ZRCOL_PARSE_INTERNAL},
        {"the close message, which is never sent", ZRCOL_MSG_CLOSE, {}, ZRCOL_PARSE_INTERNAL},
        {"a second open on a request channel", ZRCOL_MSG_OPEN, {I(0)}, ZRCOL_PARSE_INTERNAL},
        {"a notification open on a request channel", ZRCOL_MSG_NOTIFY_OPEN, {I(1)}, ZRCOL_PARSE_INTERNAL},
        {"add without parameters", ZRCOL_MSG_ADD, {}, ZRCOL_PARSE_INTERNAL},
        {"add without its force flag", ZRCOL_MSG_ADD, {T("x"), T(""), T("isRouter = true")}, ZRCOL_PARSE_INTERNAL},
        {"add with numbers for texts", ZRCOL_MSG_ADD, {I(1), I(2), I(3), I(0)}, ZRCOL_PARSE_INTERNAL},
        {"add of an unparsable rule", ZRCOL_MSG_ADD, {T("x"), T(""), T("(("), I(0)}, ZRCOL_BAD_RULE},
        {"add of unbalanced parentheses", ZRCOL_MSG_ADD, {T("x"), T(""), T(unbalanced), I(0)}, ZRCOL_BAD_RULE},
        {"add of a rule of control bytes", ZRCOL_MSG_ADD, {T("x"), T(""), T("\x01\x02\x7f\xff"), I(0)},
         ZRCOL_BAD_RULE},
        {"add of an over-long rule", ZRCOL_MSG_ADD, {T("x"), T(""), T(std::string(2041, 'a')), I(0)},
         ZRCOL_RULE_TOO_LONG},
        {"add of a name with a space", ZRCOL_MSG_ADD, {T("with space"), T(""), T("isRouter = true"), I(0)},
         ZRCOL_BAD_NAME},
        {"add of a name with a high byte", ZRCOL_MSG_ADD, {T("caf\xe9"), T(""), T("isRouter = true"), I(0)},
         ZRCOL_BAD_NAME},
        {"add of an over-long name", ZRCOL_MSG_ADD, {T(std::string(256, 'n')), T(""), T("isRouter = true"), I(0)},
         ZRCOL_NAME_TOO_LONG},
        {"add of an over-long description", ZRCOL_MSG_ADD,
         {T("x"), T(std::string(256, 'd')), T("isRouter = true"), I(0)}, ZRCOL_DESC_TOO_LONG},
        {"add over an existing name", ZRCOL_MSG_ADD, {T("keep"), T(""), T("ifcount = 1"), I(0)}, ZRCOL_EXISTS},
        {"modify to an unparsable rule", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?"), T("isRouter = ")}, ZRCOL_BAD_RULE},
        {"modify to an unknown field", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?"), T("nosuch = 1")}, ZRCOL_BAD_FIELD},
        {"modify to a cycle", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?"), T("IN_COLLECTION user")}, ZRCOL_CIRCULAR},
        {"modify to itself", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?"), T("IN_COLLECTION keep")}, ZRCOL_CIRCULAR},
        {"modify to a missing dependency", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?"), T("IN_COLLECTION gone")},
         ZRCOL_DEP_MISSING},
        {"modify to an over-long description", ZRCOL_MSG_MODIFY,
         {T("keep"), T(std::string(256, 'd')), T("isRouter = true")}, ZRCOL_DESC_TOO_LONG},
        {"modify without a rule", ZRCOL_MSG_MODIFY, {T("keep"), T("lost?")}, ZRCOL_PARSE_INTERNAL},
        {"delete without its force flag", ZRCOL_MSG_DELETE, {T("keep")}, ZRCOL_PARSE_INTERNAL},
        {"delete of a used definition", ZRCOL_MSG_DELETE, {T("keep"), I(0)}, ZRCOL_DEP_EXISTS},
        {"resolve by number", ZRCOL_MSG_RESOLVE, {I(7)}, ZRCOL_PARSE_INTERNAL},
        {"collections of an object given as text", ZRCOL_MSG_GETALLFOROBJECT, {T("7")}, ZRCOL_PARSE_INTERNAL},
        {"evaluate of nothing", ZRCOL_MSG_EVALUATE, {T("")}, ZRCOL_BAD_RULE},
        {"evaluate of an unknown field", ZRCOL_MSG_EVALUATE, {T("nosuch = 1")}, ZRCOL_BAD_FIELD},
        {"evaluate of a bad pattern", ZRCOL_MSG_EVALUATE, {T("vendor ~ 'ab[c'")}, ZRCOL_PARSE_INTERNAL},
        {"evaluate of a bare operator", ZRCOL_MSG_EVALUATE, {T("!")}, ZRCOL_BAD_RULE},
        {"evaluate of an empty subnet", ZRCOL_MSG_EVALUATE, {T("IN_SUBNET")}, ZRCOL_BAD_RULE},
        {"union without its second name", ZRCOL_MSG_UNION, {T("keep")}, ZRCOL_PARSE_INTERNAL},
        {"union with a missing definition", ZRCOL_MSG_UNION, {T("keep"), T("gone")}, ZRCOL_NO_SUCH},
        {"list union without its list", ZRCOL_MSG_LISTUNION, {T("keep")}, ZRCOL_PARSE_INTERNAL},
        {"test of objects without the list", ZRCOL_MSG_TESTOBJECTS, {T("isRouter = true")}, ZRCOL_PARSE_INTERNAL},
        {"test of objects against a bad rule", ZRCOL_MSG_TESTOBJECTS, {T("(("), L()}, ZRCOL_BAD_RULE},
        {"registration for an unknown event", ZRCOL_MSG_ADDCALLBACK, {I(3)}, ZRCOL_BAD_EVENT},
        {"registration without an event", ZRCOL_MSG_ADDCALLBACK, {}, ZRCOL_PARSE_INTERNAL},
        {"registration by name without names", ZRCOL_MSG_ADDCOLLCALLBACK, {I(2)}, ZRCOL_PARSE_INTERNAL},
        {"time stamp of nothing", ZRCOL_MSG_TIMESTAMP, {U(1)}, ZRCOL_PARSE_INTERNAL},
    };
    // One connection serves every row. If the daemon closed it on a bad request instead of
    // answering, the send or reply of a later row would fail.
    RawClient raw(port_);
    ASSERT_TRUE(raw.ok);
    QZwObjectId one[] = {a_};
    QZwObjectIdList l{1, one};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _APiMsg m(c.type);
        // Parameters go in the order of the row. Nothing checks them against the request type
        // here, which is how a request with missing or wrongly typed parameters can be sent at
        // all.
        for (const Arg& a : c.args) {
            if (a.kind == Arg::Text) m.setParameter(a.text.c_str(), dynamicParm);
            if (a.kind == Arg::Int) m.setParameter(a.number, dynamicParm);
            if (a.kind == Arg::Unsigned) m.setParameter(static_cast<unsigned>(a.number), dynamicParm);
            if (a.kind == Arg::Ids) m.setParameter(&l, dynamicParm);
        }
        ASSERT_EQ(0, m.send(&raw.req));
        // The reply is read into the message that carried the request, so m no longer holds the
        // request after this.
        EXPECT_EQ(c.code, replyCode(raw.req, m));
    }
    // Deep but sound nesting is evaluated, not refused.
    _APiMsg ev(ZRCOL_MSG_EVALUATE);
    ev.setParameter(deep.c_str(), dynamicParm);
    ASSERT_EQ(0, ev.send(&raw.req));
    EXPECT_EQ(0, replyCode(raw.req, ev));

    // Nothing of the above touched the definitions.
    ASSERT_NO_FATAL_FAILURE(expectInfo("keep", "kept", "isRouter = true"));
    // user is defined through keep, so this also proves that the link between the two still works.
    EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionResolve("user")));
    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(2, all->count);
    zrCollectionFreeList(all);
}

// Input that breaks the protocol itself: the daemon closes that connection
// and goes on serving the others, definitions intact.
TEST_F(Zrcold, MalformedInputClosesTheConnection) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("keep", "", "isRouter = true", 0));

    // A correct open request is the pattern for most of the broken ones, so what the daemon
    // objects to is the one thing changed in it.
    _APiMsg open(ZRCOL_MSG_OPEN);
    open.setParameter(0, dynamicParm);
    std::vector<char> good;
    ASSERT_EQ(0, open.encodeWire(good));
    // Puts the four-byte length in network byte order ahead of the body. The length is always
    // right for the bytes given, so the fault lies inside the message and not in its frame.
    auto frame = [](std::vector<char> body) {
        std::vector<char> out;
        put32(out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // Overwrites one 32-bit field in a fresh copy of the good message. The offsets follow the
    // header: magic at 0, kind at 8, parameter count at 20, body length at 24. The first parameter
    // starts at 28 with its type, and its length is at 32.
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<char> m = good;
        uint32_t n = htonl(v);
        memcpy(m.data() + at, &n, 4);
        return frame(m);
    };
    std::vector<char> overlong = good;   // a body longer than its parameters
    overlong.push_back(0);
    // The body length is raised by one to cover the added byte. Without this the header would
    // disagree with the frame, and the row would test a different fault from the one it names.
    uint32_t longer = htonl(uint32_t(good.size() - QZW_MSG_HEADER_SIZE + 1));
    memcpy(overlong.data() + 24, &longer, 4);
    // The first three rows are raw bytes without a proper frame. The third announces 0x7f0000
    // bytes and sends one, so the daemon has to refuse it by the length alone: the rest never
    // comes.
    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"junk", std::vector<char>(64, 0x5a)},
        {"an empty frame", {0, 0, 0, 0}},
        {"a frame longer than any", {0, 0x7f, 0, 0, 'x'}},
        {"a wrong magic", patched(0, 0x12345678)},
        {"an unknown kind", patched(8, 7)},
        {"a body over the limit", patched(24, uint32_t(QZW_MSG_MAX_BODY) + 1)},
        {"a parameter count that does not match", patched(20, 5)},
        {"a parameter longer than the body", patched(28 + 4, 1000)},
        {"an unknown parameter type", patched(28, 9999)},
        {"bytes left over after the parameters", frame(overlong)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a socket of its own, because the daemon is expected to close it.
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port_);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        ASSERT_EQ(ssize_t(c.bytes.size()), write(s, c.bytes.data(), c.bytes.size()));
        pollfd p{s, POLLIN, 0};
        // A daemon that simply waited for more input would leave the socket silent. The limit of
        // 20 seconds turns that into a failure instead of a hang.
        ASSERT_EQ(1, poll(&p, 1, 20000)) << "neither answered nor closed";
        // poll returns 1 for a reply as well as for a close. The read tells them apart, since a
        // reply would give more than 0 bytes.
        char buf[16];
        // Closed: end of stream, or a reset when input was left unread.
        EXPECT_LE(read(s, buf, sizeof buf), 0);
        close(s);
        // The API's own connection is still served.
        EXPECT_EQ((std::set<QZwObjectId>{a_, b_}), ids(zrCollectionResolve("keep")));
    }
}

// A client that sends part of its first message and stops must not keep the
// daemon from answering others; when it sends the rest it is answered too.
TEST_F(Zrcold, AClientStoppingMidMessageHoldsUpNobody) {
    _APiMsg open(2400);
    open.setParameter(0, dynamicParm);
    std::vector<char> wire;
    ASSERT_EQ(0, open.encodeWire(wire));
    // The header takes 28 bytes. There must be more than that, or the cut after the header would
    // leave nothing to send later.
    ASSERT_GT(wire.size(), 28u + 4u);
    // The message as one frame, or split over two frames inside its header.
    std::vector<char> oneFrame, twoFrames;
    put32(oneFrame, uint32_t(wire.size()));
    oneFrame.insert(oneFrame.end(), wire.begin(), wire.end());
    // 14 bytes are half the header. The second frame carries the rest with a length of its own, so
    // the message is whole only when both frames are joined.
    put32(twoFrames, 14);
    twoFrames.insert(twoFrames.end(), wire.begin(), wire.begin() + 14);
    put32(twoFrames, uint32_t(wire.size() - 14));
    twoFrames.insert(twoFrames.end(), wire.begin() + 14, wire.end());
    // cut counts bytes of the stream, including the four of the frame length: 4 + 10 stops ten
    // bytes into the header. In the last row 4 + 14 is exactly the first frame, so the daemon has
    // a complete frame but not yet a complete header.
    struct Case {
        const char* where;
        // A reference, so the two byte strings must not be changed or go out of scope while the
        // table is in use.
        const std::vector<char>& bytes;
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
        // Written straight to the descriptor, because sending through the channel would put out
        // the whole message at once.
        ASSERT_EQ(ssize_t(c.cut), write(slow.id(), c.bytes.data(), c.cut));

        // The second client must connect and get its answer while the first message is still
        // incomplete. If the rest were sent before this, the test would pass even with a daemon
        // that waits for one client at a time.
        _MsgChannel other;
        ASSERT_TRUE(other.call("127.0.0.1", p));
        _APiMsg otherOpen(2400);
        otherOpen.setParameter(0, dynamicParm);
        ASSERT_EQ(0, otherOpen.send(&other));
        EXPECT_EQ(0, replyCode(other, otherOpen));

        // Everything from the cut on, which in the last row includes the length of the second
        // frame.
        size_t rest = c.bytes.size() - c.cut;
        ASSERT_EQ(ssize_t(rest), write(slow.id(), c.bytes.data() + c.cut, rest));
        _APiMsg reply;
        EXPECT_EQ(0, replyCode(slow, reply));
        // The reply carries the id of the request it answers, so the two parts were put together
        // as the message that was meant.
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
    // Beta's id is placed well inside the list, among 19999 ids that match no router. It is found
    // only if the pieces are joined in order and without a gap.
    many[12345] = b_;
    // The list points into the vector's memory and does not own it, so the vector must stay
    // unchanged until the call returns.
    QZwObjectIdList l{int(many.size()), many.data()};
    EXPECT_EQ((std::set<QZwObjectId>{b_}), ids(zrCollectionListIntersect("routers", &l)));
}

// Needs no daemon and so does not use the fixture. The first three codes have no text of their
// own, 6 lying between codes that are in use, and get a general text with the number in it.
TEST(ZrCollectionApi, ErrorTexts) {
    EXPECT_STREQ("Unknown zrCollection error 6", zrCollectionErrorMsg(6));
    EXPECT_STREQ("Unknown zrCollection error -1", zrCollectionErrorMsg(-1));
    EXPECT_STREQ("Unknown zrCollection error 30", zrCollectionErrorMsg(30));
    EXPECT_STREQ("Spaces not allowed in Kohort name", zrCollectionErrorMsg(25));
    // This compares the pointers and not the characters: codes 1 and 2 must share one and the same
    // string.
    EXPECT_EQ(zrCollectionErrorMsg(1), zrCollectionErrorMsg(2));
    // Closing without an open connection fails with the same code 4 as a request would. It holds
    // only while no connection is open in this process.
    EXPECT_EQ(-1, zrCollectionDone());
    EXPECT_EQ(4, zrCollectionError());
}

}  // namespace
