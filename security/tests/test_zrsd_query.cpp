// The daemon's authorization, permission and profile handlers and the
// administrator's lock, reload and unlock, driven through the handler table
// by a forked daemon whose sessions are logged on directly in its data, with
// the library's client calls on the other end. Profiles are written with the
// library's own writers.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsaudit.h"
#include "zrsdaemon.h"

// The daemon's audit writer, recorded: one line per call, the type and the
// texts separated by '|'.
int zrs_iAudit(const ZRSLogInfo* info, int type, const char* text, ...) {
    std::string line = std::to_string(type) + "|" + (info ? info->zrlogin : "") + "|" + (info ? info->zrgroup : "");
    va_list ap;
    va_start(ap, text);
    for (const char* t = text; t; t = va_arg(ap, const char*)) line += std::string("|") + t;
    va_end(ap);
    secpeer::appendLine("/tmp/audit.rec", line);
    return 0;
}

namespace {

const char* kAuditRec = "/tmp/audit.rec";
const char* kConf = "/usr/QZ/security/conf/sec.conf";

struct Session {
    const char *login, *host, *group;
};

ZRSLogInfo record(const Session& s) { return secpeer::sessionRecord(s.login, s.group, "root", s.host); }

// The daemon: the sessions are logged on; serves `connections` clients,
// whose socket anybody may reach.
pid_t startDaemon(const std::vector<Session>& sessions, int connections) {
    secpeer::HandlerDaemon d;
    for (const Session& s : sessions) d.sessions.push_back(record(s));
    d.connections = connections;
    d.socketMode = 0666;
    return secpeer::startHandlerDaemon(d);
}

// A client process of the session: its context bound by the library's
// process connect before body runs.
int asSession(const Session& s, const std::function<int()>& body) { return secpeer::withRecord(record(s), body); }

std::string userFile(const char* name) { return std::string("/usr/QZ/security/C/Users/") + name; }

// alice's sessions are on this station (a local peer's host is the
// station's own name); bob's on another.
const std::string kHere = zrsd_stationName();
const Session kAliceOps = {"alice", kHere.c_str(), "ops"};
const Session kAliceAdmin = {"alice", kHere.c_str(), "secadmin"};
const Session kBob = {"bob", "station2", "ops"};
// bob's passkey holds a line feed, an "=" and a NUL: none of it may show.
const std::string kBobPasskey("\n=PA\0SS\n", 8);

class Query : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons"), 0);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", kBobPasskey, {"ops"}));
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}, {"editor", "x"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "app", {{"viewer", "rx"}}));
    }
    void TearDown() override {
        if (daemon_ > 0) {
            EXPECT_EQ(secpeer::reap(daemon_), 0);
        }
    }
    void start(const std::vector<Session>& sessions, int connections) {
        unlink(kAuditRec);
        daemon_ = startDaemon(sessions, connections);
        ASSERT_GT(daemon_, 0);
    }
    pid_t daemon_ = -1;
};

// ---- 2313, 2318, 2329 ---------------------------------------------------------------------------

TEST_F(Query, AuthorizationRestsOnTheChannelsSession) {
    start({kAliceOps, kBob}, 1);
    const int rc = asSession(kAliceOps, [] {
        struct Case {
            const char *what, *group, *target, *perms;
            int authorized, status;
        } cases[] = {
            {"granted", "ops", "viewer", "r", 1, 0},
            {"letter not granted", "ops", "viewer", "x", 0, 0},
            {"unknown target", "ops", "nothing", "r", 0, 0},
            // secadmin is one of alice's groups, but not the session's.
            {"another group named", "secadmin", "viewer", "x", 0, 28},
            {"another group, the administration", "secadmin", "zrsec_admin", "x", 0, 28},
        };
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            snprintf(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup, "%s", c.group);
            int authorized = -1, status = -1;
            zrs_isClientAuthorized(c.target, c.perms, &authorized, &status);
            if (authorized != c.authorized || status != c.status) return i;
        }
        // The permission value: the session's group's, nothing for another.
        strcpy(sec_loginfo->zrgroup, "ops");
        int perms = -1, status = -1;
        zrs_getClientPerms("viewer", &perms, &status);
        if (status != 0 || perms == 0) return 20;
        const int viewer = perms;
        zrs_getClientPerms("editor", &perms, &status);
        if (status != 0 || perms == 0 || perms == viewer) return 21;
        strcpy(sec_loginfo->zrgroup, "secadmin");
        zrs_getClientPerms("viewer", &perms, &status);
        if (status != 0 || perms != 0) return 22;

        // The elements lacking: editor lacks r, viewer lacks x.
        strcpy(sec_loginfo->zrgroup, "ops");
        char r[] = "r", x[] = "x";
        char* names[] = {r, x};
        stringArray asked = {2, names};
        ListPerm* lists = nullptr;
        zrs_getUnauthPermissionsElements(&asked, &status, &lists);
        if (status != 0 || !lists) return 30;
        bool ok = !strcmp(lists[0].permission, "r") && lists[0].ElmList &&
                  !strcmp(lists[0].ElmList->element, "editor") && !lists[0].ElmList->next &&
                  !strcmp(lists[1].permission, "x") && lists[1].ElmList &&
                  !strcmp(lists[1].ElmList->element, "viewer") && !lists[1].ElmList->next;
        zrs_freeListPerm(lists, 2);
        free(lists);
        if (!ok) return 31;
        strcpy(sec_loginfo->zrgroup, "secadmin");
        zrs_getUnauthPermissionsElements(&asked, &status, &lists);
        if (status != 28 || lists) return 32;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // One record per decision, with the session's group, whatever was named.
    const std::vector<std::string> audit = secpeer::fileLines(kAuditRec);
    ASSERT_GE(audit.size(), 5u) << qztest::readFile(kAuditRec);
    const char* expected[] = {
        "21|alice|ops|Is_client_authorized SUCCEEDED.|Target function: viewer.|Target permissions: r.",
        "21|alice|ops|Is_client_authorized FAILED.|Target function: viewer.|Target permissions: x.",
        "21|alice|ops|Is_client_authorized FAILED.|Target function: nothing.|Target permissions: r.",
        "21|alice|ops|Is_client_authorized FAILED.|Target function: viewer.|Target permissions: x.|"
        "Refused: the request names the group secadmin.",
        "21|alice|ops|Is_client_authorized FAILED.|Target function: zrsec_admin.|Target permissions: x.|"
        "Refused: the request names the group secadmin.",
    };
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(audit[i], expected[i]);
}

TEST_F(Query, NoSessionNoAnswerButRefusal) {
    start({kBob}, 1);
    // alice is not logged on: her context binds to nothing.
    const int rc = asSession(kAliceOps, [] {
        int authorized = -1, status = -1;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        return authorized == 0 && status == 36 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

// Malformed requests get a status, never a crash; a request that is not
// sealed loses its channel, and the daemon serves the next client.
TEST_F(Query, MalformedRequests) {
    start({kAliceOps}, 2);
    const int rc = asSession(kAliceOps, [] {
        if (zrs_initSecContext() != 0) return 100;
        const std::string z(1, '\0');
        struct Case {
            int type;
            std::string request, answer;
        } cases[] = {
            // A field without its end, a field too long, a missing field.
            {ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, "alice" + z + "ops" + z + "root", "33"},
            {ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, "alice" + z + "ops" + z + "root" + z + "station1" + z + "viewer" + z +
                                                   "rrrrrrrrr" + z, "33"},
            {ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, "alice" + z + "ops" + z + "root" + z + "station1" + z + "viewer" + z, "33"},
            {ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, "", "33"},
            {ZRS_MSG_SEC_GET_CLIENT_PERMS, "alice" + z + "ops" + z, "0"},
            // Fewer names than announced; a count that is no number.
            {ZRS_MSG_SEC_UNAUTH_ELEMENTS, "alice" + z + "ops" + z + "root" + z + "station1" + z + "3" + z + "r" + z, "33"},
            {ZRS_MSG_SEC_UNAUTH_ELEMENTS, "alice" + z + "ops" + z + "root" + z + "station1" + z + "x1" + z + "r" + z, "33"},
            {ZRS_MSG_SEC_UNAUTH_ELEMENTS, "alice" + z + "ops" + z + "root" + z + "station1" + z + "-1" + z, "33"},
            // A login record of the wrong size.
            {ZRS_MSG_SEC_CHGPW, std::string(100, 'a'), "33"},
            // The profile of an id without its end within 9 bytes.
            {ZRS_MSG_SEC_SHOW_PROFILE, std::string(20, 'a'), std::string("11\0", 3)},
        };
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            if (zrs_secSendMsg(c.request.data(), static_cast<int>(c.request.size()), c.type, 1)) return 50 + i;
            char buf[64];
            int length = 0;
            if (zrs_secRecvMsg(buf, sizeof buf, length, c.type)) return 70 + i;
            if (std::string(buf, strnlen(buf, static_cast<size_t>(length))) != std::string(c.answer.c_str())) return i;
        }
        // Not sealed at all: the channel is shut.
        _APiMsg plain(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED);
        plain.setParameter("alice");
        if (plain.send(&_sec->ch) < 0) return 90;
        if (_sec->ch.waitForData(20000) <= 0) return 91;
        _APiMsg r;
        return r.receive(&_sec->ch) < 0 ? 0 : 92;
    });
    EXPECT_EQ(rc, 0);
    // The daemon still serves.
    EXPECT_EQ(asSession(kAliceOps, [] {
                  int authorized = 0, status = -1;
                  zrs_isClientAuthorized("viewer", "r", &authorized, &status);
                  return authorized == 1 && status == 0 ? 0 : 1;
              }),
              0);
}

// ---- 2317 ---------------------------------------------------------------------------------------------

TEST_F(Query, LockReloadUnlockRefusedToAnOrdinaryUser) {
    start({kAliceOps}, 1);
    const int rc = asSession(kAliceOps, [] {
        if (zrs_initSecContext() != 0) return 100;
        for (int code : {ZRS_REFRESH_LOCK, ZRS_REFRESH_RELOAD, ZRS_REFRESH_UNLOCK})
            if (secpeer::refresh(&_sec->ch, code) != 36) return code;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Query, LockReloadUnlockFromTheAdministratorsSession) {
    secpeer::writeSeeds();
    start({kAliceAdmin}, 1);
    int rc = 0;
    // The administrator, the only user logged on.
    rc = asSession(kAliceAdmin, [] {
        int authorized = 0, status = -1;
        zrs_isClientAuthorized("viewer", "x", &authorized, &status);
        if (authorized != 1 || status) return 1;
        // The group loses x; the cached group still grants it until a reload.
        if (!secpeer::writeDomain("secadmin", "app", {{"viewer", "r"}})) return 100;
        zrs_isClientAuthorized("viewer", "x", &authorized, &status);
        if (authorized != 1 || status) return 2;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_RELOAD) != 65) return 3;   // not locked
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_LOCK) != 0) return 4;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_RELOAD) != 0) return 5;
        zrs_isClientAuthorized("viewer", "x", &authorized, &status);
        if (authorized != 0 || status) return 6;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_UNLOCK) != 0) return 7;
        if (secpeer::refresh(&_sec->ch, 99) != 63) return 8;
        return 0;
    });
    EXPECT_EQ(rc, 0) << "the administrator";
    std::vector<std::string> audit = secpeer::fileLines(kAuditRec);
    int refreshes = 0;
    for (const std::string& l : audit)
        if (l.rfind("41|", 0) == 0 && l.find("Refresh_context") != std::string::npos) ++refreshes;
    EXPECT_EQ(refreshes, 5) << qztest::readFile(kAuditRec);
}

TEST_F(Query, LockIsRefusedWhileOthersAreLoggedOn) {
    start({kAliceAdmin, kBob}, 1);
    const int rc = asSession(kAliceAdmin, [] {
        if (zrs_initSecContext() != 0) return 1;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_LOCK) != 62) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// Security off: root on the local socket may switch it on. The channel that
// locked unlocks after its reload switched security on; nobody else may.
TEST_F(Query, LocalRootWhileSecurityIsOff) {
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    secpeer::writeSeeds();
    start({}, 3);
    // Not root: refused even while off.
    const int nobody = secpeer::inClient([] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 100;
        _MsgChannel ch;
        if (!ch.call(ZRS_SEC_SOCKET)) return 101;
        return secpeer::refresh(&ch, ZRS_REFRESH_LOCK);
    });
    EXPECT_EQ(nobody, 36);

    _MsgChannel admin, other;
    ASSERT_TRUE(admin.call(ZRS_SEC_SOCKET));
    ASSERT_TRUE(other.call(ZRS_SEC_SOCKET));
    EXPECT_EQ(secpeer::refresh(&admin, ZRS_REFRESH_LOCK), 0);
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
    EXPECT_EQ(secpeer::refresh(&admin, ZRS_REFRESH_RELOAD), 0);
    // Security is on now: root without a session is nobody special.
    EXPECT_EQ(secpeer::refresh(&other, ZRS_REFRESH_UNLOCK), 36);
    EXPECT_EQ(secpeer::refresh(&other, ZRS_REFRESH_RELOAD), 36);
    EXPECT_EQ(secpeer::refresh(&admin, ZRS_REFRESH_UNLOCK), 0);
    // Unlocked: the lock holder's standing ended with it.
    EXPECT_EQ(secpeer::refresh(&admin, ZRS_REFRESH_LOCK), 36);
    admin.shutdown();
    other.shutdown();
}

// ---- 2316 ----------------------------------------------------------------------------------------------

TEST_F(Query, PasswordChange) {
    start({kAliceOps, kBob}, 2);
    const std::string bobBefore = qztest::readFile(userFile("bob"));
    const std::string newKey("NEWKEY!!", 8);
    struct Case {
        const char* what;
        Session session;
        const char* whose;
        int status;
    } cases[] = {
        {"an ordinary user, somebody else's", kAliceOps, "bob", 46},
        {"the user's own", kAliceOps, "alice", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rc = asSession(c.session, [&] {
            if (zrs_initSecContext() != 0) return 100;
            ZRSLogInfo info = record(c.session);
            strcpy(info.zrlogin, c.whose);
            memcpy(info.passkey, newKey.data(), 8);
            return zrs_chgpw(&info);
        });
        EXPECT_EQ(rc, c.status);
    }
    EXPECT_EQ(qztest::readFile(userFile("bob")), bobBefore);
    EXPECT_NE(qztest::readFile(userFile("alice")).find("PASSKEY =" + newKey + "\n"), std::string::npos);
}

TEST_F(Query, PasswordChangeOfAnotherUserByTheAdministrator) {
    start({kAliceAdmin, kBob}, 1);
    const std::string newKey("BOBSNEW1", 8);
    const int rc = asSession(kAliceAdmin, [&] {
        if (zrs_initSecContext() != 0) return 100;
        ZRSLogInfo info = record(kBob);
        memcpy(info.passkey, newKey.data(), 8);
        return zrs_chgpw(&info);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_NE(qztest::readFile(userFile("bob")).find("PASSKEY =" + newKey + "\n"), std::string::npos);
}

// ---- 2315, 2331, 2330, 2319 ------------------------------------------------------------------------------

TEST_F(Query, ProfileTextMasksExactlyThePasskey) {
    start({kAliceOps, kBob}, 1);
    const std::string file = qztest::readFile(userFile("bob"));
    const size_t at = file.find("PASSKEY =");
    ASSERT_NE(at, std::string::npos);
    std::string masked = file;
    masked.replace(at + 9, 8, "xxxxxxxx");
    // What the client should see: the masked file's lines, each with its NUL.
    std::string expected;
    for (size_t p = 0; p < masked.size();) {
        const size_t nl = masked.find('\n', p);
        const size_t end = nl == std::string::npos ? masked.size() : nl + 1;
        expected.append(masked, p, end - p).push_back('\0');
        p = end;
    }
    const std::string got = "/tmp/profile.out";
    const int rc = asSession(kAliceOps, [&] {
        if (zrs_initSecContext() != 0) return 100;
        std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
        int length = 0;
        int status = zrs_retrieveProfile("bob", buf.data(), length);
        if (status) return status;
        qztest::writeFile(got, std::string(buf.data(), static_cast<size_t>(length)));
        // Nothing outside the users' directory, nothing that is not there.
        for (const char* id : {"..", "a/b", ".", "carol"})
            if (zrs_retrieveProfile(id, buf.data(), length) != 11) return 50;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    const std::string reply = qztest::readFile(got);
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(reply.find(kBobPasskey), std::string::npos);
}

TEST_F(Query, AdministrationLists) {
    start({kAliceOps, kBob}, 1);
    const int rc = asSession(kAliceOps, [] {
        // The groups of a user: asked before any context exists.
        int count = 0;
        char* list = nullptr;
        if (zrs_getUserGroupList("alice", count, list) != 0 || count != 2 || !list ||
            strcmp(list, "ops secadmin "))
            return 1;
        free(list);
        if (zrs_getUserGroupList("carol", count, list) != 29 || count != 0 || list) return 2;
        if (zrs_getUserGroupList("../x", count, list) != 29) return 3;
        if (zrs_initSecContext() != 0) return 100;

        // Profile names.
        struct Case {
            int type, status;
            std::vector<std::string> names;
        } cases[] = {
            {USER_QUERY, 0, {"alice", "bob"}},
            {GROUP_QUERY, 0, {"ops", "secadmin"}},
            {USER_QUERY_ALL, 8, {}},
        };
        int i = 10;
        for (const Case& c : cases) {
            ++i;
            int n = -1;
            char* names = nullptr;
            if (zrs_resolveProfileList(c.type, n, names) != c.status) return i;
            std::vector<std::string> got;
            for (int k = 0, at = 0; k < n && names; ++k) {
                got.emplace_back(names + at);
                at += static_cast<int>(got.back().size()) + 1;
            }
            free(names);
            std::sort(got.begin(), got.end());
            if (got != c.names) return i + 10;
        }

        // Logged-on users.
        ZRSQuser all = zrs_queryUsers(USER_QUERY_ALL, nullptr);
        if (all.errval || all.count != 2) return 40;
        bool aliceFound = false;
        for (int k = 0; k < all.count; ++k) {
            const ZRSQueryUser& u = all.user_ptr[k];
            if (!strcmp(u.zruserid, "alice"))
                aliceFound = !strcmp(u.zrgroup, "ops") && !strcmp(u.zrclient_host, kHere.c_str()) &&
                             u.process_cnt == 1 && u.zrprocs[0] && u.login_time > 0;
        }
        delete[] all.user_ptr;
        if (!aliceFound) return 41;
        ZRSQuser one = zrs_queryUsers(USER_QUERY, "bob");
        const bool bobOk = one.errval == 0 && one.count == 1 && !strcmp(one.user_ptr[0].zruserid, "bob") &&
                           one.user_ptr[0].process_cnt == 0;
        delete[] one.user_ptr;
        if (!bobOk) return 42;
        ZRSQuser none = zrs_queryUsers(USER_QUERY, "carol");
        if (none.errval != 36 || none.count) return 43;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
