// Profile queries: the profile text, the groups of a user (plain messages)
// and the elements a user is not granted, against scripted daemons.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "clientfixture.h"
#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

using namespace secpeer;
using clientfx::aliceRecord;
using clientfx::requests;

class ProfileQuery : public PeerTest {
protected:
    void SetUp() override { installAliceAndDaemon(); }
    // Connected, with a context, as the authorization call leaves a program.
    void connectAsAlice() {
        ASSERT_EQ(clientfx::logOn(aliceRecord()), ZRS_SEC_ON);
        ASSERT_EQ(zrs_initSecContext(), 0);
        isConnected = 1;
        isExecChecked = 1;
    }
};

// ---- the profile text ----------------------------------------------------------------------------------

TEST_F(ProfileQuery, ProfileTextOrStatus) {
    // The length is given because the text holds zero bytes; without it the string would end after
    // "NAME=alice". The three entries take 11 + 17 + 13 = 41 bytes.
    const std::string lines("NAME=alice\0PASSKEY=xxxxxxxx\0GROUPS=users\0", 41);
    struct Case {
        std::string reply;
        int result, length;
    } cases[] = {
        {lines, 0, 41},
        {std::string("11\0\0", 4), 11, 0},   // exactly 4 bytes: the daemon's status
        {std::string("ab\0c\0", 5), 0, 5},
        {std::string("a=b\0", 4), 0, 4},     // 4 bytes that are no number are text
    };
    size_t next = 0;
    Script s;
    // Replies go out in table order, one for each profile request, so the loop below must ask
    // exactly once per case and in the same order.
    s.answer = [&cases, &next](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_SHOW_PROFILE) return false;
        *out = cases[next++].reply;
        return true;
    };
    startPeer(s);
    connectAsAlice();
    std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.reply));
        // Starting at -1 tells a length of 0 that the call has set from one it never touched.
        int length = -1;
        EXPECT_EQ(zrs_retrieveProfile("alice", buf.data(), length), c.result);
        EXPECT_EQ(length, c.length);
        if (c.result == 0) {
            // Compared by length, not as a C string, since the zero bytes between the entries
            // belong to the result.
            EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(length)), c.reply);
        }
    }
    // Signed only, the 9 bytes of the login field.
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_SHOW_PROFILE, 0);
    ASSERT_EQ(sent.size(), 4u) << qztest::readFile(kPeerLog);
    // A '|' stands for a zero byte: five letters and four zeros make up the field.
    EXPECT_EQ(sent[0], "alice||||");
}

TEST_F(ProfileQuery, ProfileIdAndAnswerLimits) {
    Script s;
    int answers = 0;
    // The first answer fills the profile buffer exactly and must be accepted; the second is one
    // byte longer and must be refused with 33.
    s.answer = [&answers](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_SHOW_PROFILE) return false;
        *out = std::string(++answers == 1 ? ZRS_PROFILE_BUFSIZE : ZRS_PROFILE_BUFSIZE + 1, 'p');
        return true;
    };
    startPeer(s);
    connectAsAlice();
    // The extra byte at the end is a guard. It has to be still '#' after the oversized answer,
    // which shows that nothing was written past ZRS_PROFILE_BUFSIZE.
    std::vector<char> buf(ZRS_PROFILE_BUFSIZE + 1, '#');
    int length = -1;
    // An id longer than the field is refused, not cut to somebody else's.
    EXPECT_EQ(zrs_retrieveProfile("aliceaaaa", buf.data(), length), 30);
    EXPECT_EQ(zrs_retrieveProfile("", buf.data(), length), 30);
    EXPECT_EQ(zrs_retrieveProfile(nullptr, buf.data(), length), 30);
    // The three bad ids, one of nine characters, one empty and one null, are turned down before
    // anything is sent.
    EXPECT_TRUE(requests(ZRS_MSG_SEC_SHOW_PROFILE, 0).empty());
    // Eight characters are the longest id that fits, as the ninth byte of the field holds the
    // terminator.
    EXPECT_EQ(zrs_retrieveProfile("abcdefgh", buf.data(), length), 0);
    EXPECT_EQ(length, ZRS_PROFILE_BUFSIZE);
    EXPECT_EQ(zrs_retrieveProfile("abcdefgh", buf.data(), length), 33);
    EXPECT_EQ(buf[ZRS_PROFILE_BUFSIZE], '#');
    EXPECT_EQ(requests(ZRS_MSG_SEC_SHOW_PROFILE, 0).front(), "abcdefgh|");
}

TEST(ProfileQueryWithoutDaemon, TransportCodes) {
    std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
    int length = -1, count = -1;
    // A pointer that is neither null nor real, so the nullptr check below proves that the call
    // cleared it. It must never be freed or read.
    char* groups = reinterpret_cast<char*>(1);
    EXPECT_EQ(zrs_retrieveProfile("alice", buf.data(), length), 5);
    EXPECT_EQ(zrs_getUserGroupList("alice", count, groups), 5);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(groups, nullptr);
}

// ---- groups of a user (plain messages) -------------------------------------------------------------------

// What the group peer does with the first query and the second.
enum Behaviour { kAnswer, kFirstOnly, kCloseAfterFirst };

// What the group peer knows and how it behaves. A user missing from the map is answered with 29,
// while a user with an empty vector is answered with status 0 and count 0 and gets no second
// message.
struct GroupScript {
    std::map<std::string, std::vector<std::string>> users;
    // With kFirstOnly the names never come but the connection stays open; with kCloseAfterFirst
    // the peer hangs up where the names would follow. These lead the client to different errors.
    Behaviour behaviour = kAnswer;
    // Announced count; -1: the number of groups.
    int announce = -1;
};

// A daemon stand-in that speaks the plain group query, without a context.
Script groupPeer(const GroupScript& g) {
    Script s;
    // g is captured by value because the handler runs after this function has returned, when the
    // reference may no longer be valid.
    s.intercept = [g](_APiMsg& m, Connection& c) {
        // This message is left alone, as start() needs an answer to zrs_isSecOn() before it can go
        // on to the group query.
        if (m.id() == ZRS_MSG_SEC_ON) return Handled::kNo;
        const char* user = nullptr;
        if (m.id() != ZRS_MSG_SEC_QUERY_GROUPS || m.getFirstParameter(user) < 0) {
            logLine("unexpected " + std::to_string(m.id()));
            return Handled::kHangUp;
        }
        // user is a pointer obtained from the message, so the name is copied before
        // deleteParameters() removes what it came from.
        const std::string name = user;
        logLine("2331 " + name);
        // The query message is reused for the reply. Its own parameter has to go first, or the
        // user name would stand ahead of the status and the count.
        m.deleteParameters();
        auto found = g.users.find(name);
        if (found == g.users.end()) {
            m.setParameter(29);
            m.setParameter(0);
            m.send(c.channel);
            return Handled::kYes;
        }
        const std::vector<std::string>& groups = found->second;
        m.setParameter(0);
        m.setParameter(g.announce >= 0 ? g.announce : static_cast<int>(groups.size()));
        m.send(c.channel);
        if (g.behaviour == kCloseAfterFirst) return Handled::kHangUp;
        // With no groups the count of 0 completes the exchange. A second message here would be
        // left over and be taken for the reply to the client's next query.
        if (g.behaviour == kFirstOnly || groups.empty()) return Handled::kYes;
        _APiMsg second(ZRS_MSG_SEC_QUERY_GROUPS);
        // All names travel in one message, one parameter per group, in the order of the vector.
        for (const std::string& group : groups) second.setParameter(group.c_str(), DynamicParm);
        second.send(c.channel);
        return Handled::kYes;
    };
    return s;
}

class GroupQuery : public PeerTest {
protected:
    void start(const GroupScript& s) {
        // A fatal failure inside startPeer ends only startPeer; the wrapper makes start() return
        // as well, so no client call is made without a peer.
        ASSERT_NO_FATAL_FAILURE(startPeer(groupPeer(s)));
        ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    }
};

TEST_F(GroupQuery, GroupsOfKnownAndUnknownUsers) {
    GroupScript s;
    s.users["alice"] = {"users", "admins", "web"};
    s.users["bob"] = {};
    start(s);
    int count = -1;
    char* groups = nullptr;
    EXPECT_EQ(zrs_getUserGroupList("alice", count, groups), 0);
    EXPECT_EQ(count, 3);
    // Each name is followed by a blank, the last one included. The list is allocated for the
    // caller, who releases it with free().
    ASSERT_NE(groups, nullptr);
    EXPECT_STREQ(groups, "users admins web ");
    free(groups);

    groups = reinterpret_cast<char*>(1);
    EXPECT_EQ(zrs_getUserGroupList("nobody", count, groups), 29);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(groups, nullptr);
    // A user in no group: count 0, no list, no second answer awaited.
    EXPECT_EQ(zrs_getUserGroupList("bob", count, groups), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(groups, nullptr);
    // The connection is still in step with the daemon.
    EXPECT_EQ(zrs_getUserGroupList("alice", count, groups), 0);
    // A message left over from the queries for nobody or bob would be read here in place of
    // alice's and give another count.
    EXPECT_EQ(count, 3);
    free(groups);
    const std::vector<std::string> log = peerLog();
    // Comparing the whole log also shows that no query was sent twice and that no "unexpected"
    // line was written.
    EXPECT_EQ(log, (std::vector<std::string>{"2331 alice", "2331 nobody", "2331 bob", "2331 alice"}));
}

TEST_F(GroupQuery, ListStaysWithinItsBuffer) {
    GroupScript s;
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("group" + std::to_string(100 + i));   // 8 characters
    s.users["alice"] = many;
    start(s);
    int count = -1;
    char* groups = nullptr;
    ASSERT_EQ(zrs_getUserGroupList("alice", count, groups), 0);
    ASSERT_NE(groups, nullptr);
    // 28 names of 8 characters and their blanks fill 252 of the 256 bytes.
    EXPECT_EQ(count, 28);
    // Each name takes 9 bytes with its blank, so 28 take 252; a 29th would need 261. The count is
    // the number of names that are in the list, not the 30 that the peer announced.
    EXPECT_EQ(strlen(groups), 252u);
    EXPECT_EQ(std::string(groups).substr(0, 18), "group100 group101 ");
    free(groups);
}

TEST_F(GroupQuery, MissingSecondAnswer) {
    struct Case {
        Behaviour behaviour;
        int status;
    } cases[] = {{kFirstOnly, 75}, {kCloseAfterFirst, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case runs in a client of its own, so the lost connection and the changed timeout do
        // not reach the next one. The return value carries the outcome: 99 for a failed setup, 98
        // for a list or count left behind, 97 for a connection still open, otherwise the status of
        // the call.
        int code = inClient([&c] {
            GroupScript s;
            s.users["alice"] = {"users"};
            s.behaviour = c.behaviour;
            pid_t peer = startDaemon(groupPeer(s));
            if (peer <= 0 || zrs_isSecOn() != ZRS_SEC_ON) return 99;
            // Bounds the wait in the kFirstOnly case, where the peer stays connected but the names
            // never arrive.
            zrs_setReplyTimeout(1);
            int count = -1;
            char* groups = nullptr;
            int rc = zrs_getUserGroupList("alice", count, groups);
            if (groups || count != 0) rc = 98;
            // The connection is gone after either failure.
            if (_sec) rc = 97;
            reap(peer);
            return rc;
        });
        EXPECT_EQ(code, c.status);
    }
}

// ---- elements the user lacks -----------------------------------------------------------------------------

std::vector<std::string> elements(const ListPerm& l) {
    // Follows the next pointers from the head, so the result keeps the order in which the elements
    // are linked.
    std::vector<std::string> out;
    for (StringList* e = l.ElmList; e; e = e->next) out.push_back(e->element);
    return out;
}

TEST_F(ProfileQuery, UnauthorizedElementsPerPermission) {
    // The reply holds the number of permissions and a blank field, then for each permission its
    // name, the elements not granted and a closing blank field. "write" is followed by its closing
    // blank at once, which makes its list empty.
    startPeer(clientfx::answering(ZRS_MSG_SEC_UNAUTH_ELEMENTS,
                                  std::string("2\0 \0read\0map.a\0map.b\0 \0write\0 \0", 32)));
    connectAsAlice();
    // stringArray takes pointers to char, not const char, so the names live in writable arrays
    // rather than in string literals.
    char read[] = "read", write[] = "write";
    char* names[] = {read, write};
    stringArray perms = {2, names};
    int status = -1;
    ListPerm* lists = nullptr;
    zrs_getUnauthPermissionsElements(&perms, &status, &lists);
    ASSERT_EQ(status, 0);
    ASSERT_NE(lists, nullptr);
    EXPECT_STREQ(lists[0].permission, "read");
    EXPECT_EQ(elements(lists[0]), (std::vector<std::string>{"map.a", "map.b"}));
    ASSERT_NE(lists[0].TailList, nullptr);
    // TailList must point at the last node, here map.b, and not at a separate copy of the list's
    // head.
    EXPECT_STREQ(lists[0].TailList->element, "map.b");
    // All granted: an empty list.
    EXPECT_STREQ(lists[1].permission, "write");
    EXPECT_EQ(lists[1].ElmList, nullptr);
    EXPECT_EQ(lists[1].TailList, nullptr);
    // Released in two steps: first what the entries hold, with their number passed in because the
    // array does not carry it, then the array itself. The order matters, since the entries lie in
    // that array.
    zrs_freeListPerm(lists, 2);
    free(lists);

    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_UNAUTH_ELEMENTS);
    ASSERT_EQ(sent.size(), 1u);
    // The request carries the login, group, client id and host of the record, then the number of
    // permissions and their names, each field ended by a zero byte shown as '|'.
    EXPECT_EQ(sent[0], "alice|users|root|station1|2|read|write|");
}

TEST_F(ProfileQuery, MalformedUnauthorizedAnswersGiveNoResult) {
    const std::string answers[] = {
        std::string("3\0 \0read\0 \0write\0 \0", 20),   // count differs from the question
        std::string("2\0 \0read\0map.a\0", 16),        // cut short
        std::string("2\0x\0read\0 \0write\0 \0", 20),   // no blank field after the count
        std::string("", 0),
    };
    size_t next = 0;
    Script s;
    s.answer = [&answers, &next](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_UNAUTH_ELEMENTS) return false;
        *out = answers[next++];
        return true;
    };
    startPeer(s);
    connectAsAlice();
    char read[] = "read", write[] = "write";
    char* names[] = {read, write};
    stringArray perms = {2, names};
    for (const std::string& a : answers) {
        SCOPED_TRACE(printable(a));
        int status = -1;
        ListPerm* lists = reinterpret_cast<ListPerm*>(1);
        zrs_getUnauthPermissionsElements(&perms, &status, &lists);
        // There is no partial result: in the answer that is cut short the entry for "read" has
        // already begun, and still the caller gets 33 and a null list.
        EXPECT_EQ(status, 33);
        EXPECT_EQ(lists, nullptr);
    }
}

TEST_F(ProfileQuery, UnauthorizedElementsRequestLimits) {
    startPeer(Script());
    connectAsAlice();
    char read[] = "read", empty[] = "";
    char* names[] = {read, empty};
    struct Case {
        const char* what;
        // Changes one field of the login record. The long values are written with memset and
        // without a terminator: nine letters in a login, group or client id and 256 in a host
        // leave no room for the zero.
        void (*spoil)(ZRSLogInfo&);
        // names holds "read" and then an empty string, so a count of 1 is a valid question and a
        // count of 2 takes in the empty permission.
        stringArray perms;
        int status;
    } cases[] = {
        {"login of 9", [](ZRSLogInfo& r) { memset(r.zrlogin, 'l', 9); }, {1, names}, 30},
        {"group of 9", [](ZRSLogInfo& r) { memset(r.zrgroup, 'g', 9); }, {1, names}, 28},
        {"client id of 9", [](ZRSLogInfo& r) { memset(r.client_id, 'c', 9); }, {1, names}, 28},
        {"host of 256", [](ZRSLogInfo& r) { memset(r.client_host, 'h', 256); }, {1, names}, 29},
        {"empty permission", [](ZRSLogInfo&) {}, {2, names}, 49},
        {"negative count", [](ZRSLogInfo&) {}, {-1, names}, 49},
        {"no names", [](ZRSLogInfo&) {}, {1, nullptr}, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *sec_loginfo = aliceRecord();
        // The record has just been reset to alice's, so a case sees its own change and nothing
        // from the case before it.
        c.spoil(*sec_loginfo);
        int status = -1;
        ListPerm* lists = reinterpret_cast<ListPerm*>(1);
        zrs_getUnauthPermissionsElements(&c.perms, &status, &lists);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(lists, nullptr);
    }
    int status = -1;
    ListPerm* lists = nullptr;
    zrs_getUnauthPermissionsElements(nullptr, &status, &lists);
    EXPECT_EQ(status, 49);
    // Every case above, the null argument included, must fail before a request is sent.
    EXPECT_TRUE(requests(ZRS_MSG_SEC_UNAUTH_ELEMENTS).empty());
}

TEST_F(ProfileQuery, UnauthorizedElementsWithSecurityOffOrNoLogin) {
    // With security off the answer is status 0 and no lists, and no login record is needed for it.
    // The result is remembered in isSecurityOFF, which the second call relies on.
    peer_ = startLevelPeer(ZRS_SEC_OFF, 0);
    ASSERT_GT(peer_, 0);
    char read[] = "read";
    char* names[] = {read};
    stringArray perms = {1, names};
    int status = -1;
    ListPerm* lists = reinterpret_cast<ListPerm*>(1);
    zrs_getUnauthPermissionsElements(&perms, &status, &lists);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lists, nullptr);
    EXPECT_EQ(isSecurityOFF, 1);
    // Not asked again: a level now saying on would lead to 36.
    sec_context->set_sec_level(ZRS_SEC_ON);
    lists = reinterpret_cast<ListPerm*>(1);
    zrs_getUnauthPermissionsElements(&perms, &status, &lists);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lists, nullptr);

    // Security on without a login record.
    int code = inClient([&perms] {
        sec_context = new ZRSContext(PROCESS_t);
        sec_context->set_sec_level(ZRS_SEC_ON);
        // The calls above left this flag at 1, and it would end the query with 0 before the
        // missing login is noticed.
        isSecurityOFF = 0;
        int st = -1;
        ListPerm* l = reinterpret_cast<ListPerm*>(1);
        zrs_getUnauthPermissionsElements(&perms, &st, &l);
        // 99 marks a list pointer that was not cleared; otherwise the status itself is handed
        // back.
        return l == nullptr ? st : 99;
    });
    EXPECT_EQ(code, 36);
}

// ---- the administration's lists (sealed requests, plain or several answers) ----------------------------

// One logged-on user's message, as the daemon sends it.
bool sendUser(_MsgChannel* c, const char* id, const char* group, const char* host, long when,
              const char* procs, unsigned int n) {
    // The order of the parameters is the format: user id, group, client id, host, login time,
    // process names and process count. The client reads them by position, so a change here has to
    // be matched there.
    _APiMsg u(ZRS_MSG_SEC_QUERY_USER);
    u.setParameter(id, DynamicParm);
    u.setParameter(group, DynamicParm);
    u.setParameter("root", DynamicParm);
    u.setParameter(host, DynamicParm);
    u.setParameter(when);
    u.setParameter(procs, DynamicParm);
    u.setParameter(n);
    return u.send(c) >= 0;
}

// Derived from ProfileQuery to reuse its login and context, while the answers here are sent by the
// test itself, since a query may need more than one message.
class AdminQuery : public ProfileQuery {
protected:
    // The peer answers each sealed request with `respond`.
    void start(const std::function<bool(const Request&, Connection&)>& respond) {
        Script s;
        s.respond = respond;
        startPeer(s);
        connectAsAlice();
    }
};

TEST_F(AdminQuery, LoggedOnUsers) {
    start([](const Request& r, Connection& c) {
        if (r.type != ZRS_MSG_SEC_QUERY_USER) return false;
        // The request starts with the query kind as text, 4 for one user and 5 for all. Comparing
        // two bytes includes the zero, so a longer number beginning with 4 would not match.
        if (r.text.compare(0, 2, std::string("4\0", 2)) == 0) {
            // Nobody matches: one message of the default type with 36.
            _APiMsg none;
            none.setParameter(36);
            return none.send(c.channel) >= 0;
        }
        // The first message gives the status and the number of users; one message per user must
        // follow.
        _APiMsg head(r.type);
        head.setParameter(0);
        head.setParameter(2);
        if (head.send(c.channel) < 0) return false;
        const std::string host(300, 'h');   // longer than the record's field
        return sendUser(c.channel, "alice", "users", "station1", 1700000000L, "qzw zrtool ", 2) &&
               sendUser(c.channel, "bob", "admins", host.c_str(), 1700000100L, "", 0);
    });
    ZRSQuser all = zrs_queryUsers(USER_QUERY_ALL, nullptr);
    EXPECT_EQ(all.errval, 0);
    ASSERT_EQ(all.count, 2);
    ASSERT_NE(all.user_ptr, nullptr);
    EXPECT_STREQ(all.user_ptr[0].zruserid, "alice");
    EXPECT_STREQ(all.user_ptr[0].zrgroup, "users");
    EXPECT_STREQ(all.user_ptr[0].zrclient_id, "root");
    EXPECT_STREQ(all.user_ptr[0].zrclient_host, "station1");
    EXPECT_EQ(all.user_ptr[0].login_time, 1700000000L);
    EXPECT_STREQ(all.user_ptr[0].zrprocs, "qzw zrtool ");
    EXPECT_EQ(all.user_ptr[0].process_cnt, 2u);
    EXPECT_STREQ(all.user_ptr[1].zruserid, "bob");
    // The 300 letters sent are cut to the 264 that fit, with the terminator kept, and the record
    // is still delivered.
    EXPECT_EQ(strlen(all.user_ptr[1].zrclient_host), 264u);
    // The user records are an array made with new[], unlike the group and profile lists, which are
    // released with free().
    delete[] all.user_ptr;

    ZRSQuser one = zrs_queryUsers(USER_QUERY, "alice");
    EXPECT_EQ(one.errval, 36);
    EXPECT_EQ(one.count, 0);
    EXPECT_EQ(one.user_ptr, nullptr);
    // A user id that does not fit the request is not sent.
    ZRSQuser bad = zrs_queryUsers(USER_QUERY, "aliceaaaa");
    EXPECT_EQ(bad.errval, 30);

    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_QUERY_USER, 0);
    ASSERT_EQ(sent.size(), 2u) << qztest::readFile(kPeerLog);
    // 13 bytes, signed only.
    EXPECT_EQ(sent[0], "5|ALL|" + std::string(7, '|'));
    // "4", "alice" and their two zeros take 8 bytes, and five more zeros pad the request to its
    // fixed 13. That only two requests arrived shows that the id of nine characters was not sent.
    EXPECT_EQ(sent[1], "4|alice|" + std::string(5, '|'));
}

TEST_F(AdminQuery, UserRecordsCutShortDropTheConnection) {
    start([](const Request& r, Connection& c) {
        _APiMsg head(r.type);
        head.setParameter(0);
        // Three users are announced but one is sent, so the client is waiting for the second when
        // the connection ends.
        head.setParameter(3);
        head.send(c.channel);
        sendUser(c.channel, "alice", "users", "station1", 1L, "", 0);
        return false;   // and the connection ends
    });
    ZRSQuser r = zrs_queryUsers(USER_QUERY_ALL, nullptr);
    EXPECT_EQ(r.errval, 6);
    // The one user that did arrive is discarded too; the caller gets an error and nothing to
    // release.
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.user_ptr, nullptr);
    EXPECT_EQ(_sec, nullptr);
}

TEST_F(AdminQuery, ProfileNames) {
    // The first answer is "status count" as text, the second the names, each ended by a zero. The
    // count returned is the number of names really found: "0 5" followed by two names gives 2.
    struct Case {
        std::string first, second;   // second empty: none is sent
        int result, count;
        std::vector<std::string> names;
    } cases[] = {
        {"0 3", std::string("alice\0bob\0carol\0", 16), 0, 3, {"alice", "bob", "carol"}},
        {"0 0", "", 0, 0, {}},
        {"8 0", "", 8, 0, {}},
        {"0 5", std::string("alice\0bob\0", 10), 0, 2, {"alice", "bob"}},   // fewer than announced
        {"0 2", std::string("alice\0bo", 8), 0, 2, {"alice", "bo"}},        // last one unterminated
    };
    start([&cases](const Request& r, Connection& peer) {
        // static keeps the position from one request to the next, so the cases are answered in
        // table order.
        static size_t next = 0;
        if (r.type != ZRS_MSG_SEC_QUERY_LIST || r.text.size() != ZRS_PROFILE_BUFSIZE) return false;
        const Case& c = cases[next++];
        std::string first(20, '\0');
        // The text is laid over 20 zero bytes, so the first answer has the same length in every
        // case.
        first.replace(0, c.first.size(), c.first);
        if (!peer.sendSealed(ZRS_MSG_SEC_QUERY_LIST, first)) return false;
        // When no names are due, only the first answer is sent, and the client must not wait for
        // another.
        return c.second.empty() || peer.sendSealed(ZRS_MSG_SEC_QUERY_LIST, c.second);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        int count = -1;
        char* list = reinterpret_cast<char*>(1);
        EXPECT_EQ(zrs_resolveProfileList(GROUP_QUERY, count, list), c.result);
        EXPECT_EQ(count, c.count);
        std::vector<std::string> names;
        // The names lie one behind the other: alice at 0, bob at 6, carol at 10. strlen needs a
        // zero after each, so the client has to supply the one missing after "bo".
        for (int i = 0, at = 0; list && i < count; ++i) {
            names.push_back(list + at);
            at += static_cast<int>(strlen(list + at)) + 1;
        }
        EXPECT_EQ(names, c.names);
        if (c.names.empty()) {
            EXPECT_EQ(list, nullptr);
        }
        // If the call left the marker value in place it must not reach free(); a null pointer may.
        free(list == reinterpret_cast<char*>(1) ? nullptr : list);
    }
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_QUERY_LIST, 0);
    ASSERT_EQ(sent.size(), 5u);
    // The query kind 6 is followed by zeros up to the full size of the profile buffer, although
    // the text itself takes one byte.
    EXPECT_EQ(sent[0], "6" + std::string(ZRS_PROFILE_BUFSIZE - 1, '|'));
}

TEST(AdminQueryWithoutDaemon, TransportCodes) {
    ZRSQuser r = zrs_queryUsers(USER_QUERY_ALL, nullptr);
    // With no daemon to reach, both queries report 5 and leave the caller an empty result.
    EXPECT_EQ(r.errval, 5);
    EXPECT_EQ(r.user_ptr, nullptr);
    int count = -1;
    char* list = nullptr;
    EXPECT_EQ(zrs_resolveProfileList(USER_QUERY, count, list), 5);
    EXPECT_EQ(count, 0);
}

}  // namespace
