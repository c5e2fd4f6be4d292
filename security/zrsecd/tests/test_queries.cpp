// The library's query calls end to end against a real zrsecd: a fixture
// user logs in with zrs_userLogin, then asks for profile texts, group lists,
// the logged-on users, the profile names, permission values and the
// elements the session's group lacks; a passkey change is followed by a
// login with the new passkey. Profiles are written by the library's writers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"
// After zrsdaemon.h, which brings the records it uses.
#include "zrsauth.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
using secpeer::kDaemonErr;
const std::string kNewPasskey("n3w\0key!", 8);

// The NUL-terminated names of a list buffer, as a set.
std::set<std::string> namesOf(const char* list, int count) {
    std::set<std::string> out;
    for (int i = 0; list && i < count; ++i) {
        out.insert(list);
        list += strlen(list) + 1;
    }
    return out;
}

std::vector<std::string> elementsOf(const ListPerm& l) {
    std::vector<std::string> out;
    for (StringList* e = l.ElmList; e; e = e->next) out.emplace_back(e->element ? e->element : "");
    return out;
}

// A failed step of a client body: its number, with what it saw on stderr
// (the test prints the daemon's log on failure).
int fail(int step, const std::string& what) {
    fprintf(stderr, "step %d: %s\n", step, what.c_str());
    return step;
}

class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", secpeer::kAlicePasskey, {"ops"}));
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}, {"editor", "rx"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    static int login(const char* group, const std::string& passkey) {
        return secpeer::loginFromOwnProcess("alice", group, passkey);
    }
    static int asAlice(const std::function<int()>& body) {
        return secpeer::inSession([&] {
            // A request left unanswered fails its step instead of hanging.
            zrs_setReplyTimeout(20);
            return body();
        });
    }
    static int logout() { return secpeer::logoutFromOwnProcess("alice"); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Queries, ProfilesGroupsAndLoggedOnUsers) {
    ASSERT_EQ(login("ops", secpeer::kAlicePasskey), 0) << qztest::readFile(kDaemonErr);
    const int rc = asAlice([] {
        // The program's check connects it to the daemon.
        int authorized = -1, checked = -1;
        zrs_isClientAuthorized("viewer", "r", &authorized, &checked);
        if (authorized != 1 || checked != 0) return fail(20, "viewer r");
        // A profile's text, line by line, and none for a name that is not a
        // plain profile name.
        std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
        int length = 0;
        int status = zrs_retrieveProfile("bob", buf.data(), length);
        if (status != 0 || length <= 0) return fail(1, "profile of bob: " + std::to_string(status));
        if (std::string(buf.data(), static_cast<size_t>(length)).find("ops") == std::string::npos)
            return fail(2, "bob's profile does not name his group");
        for (const char* name : {"nobody", "../alice", "a/b"}) {
            length = 0;
            if (zrs_retrieveProfile(name, buf.data(), length) != 11) return fail(3, name);
        }

        // The groups of a user's profile, each followed by a blank.
        int count = 0;
        char* groups = nullptr;
        status = zrs_getUserGroupList("alice", count, groups);
        const std::string text = groups ? groups : "";
        free(groups);
        if (status != 0 || count != 2 || text.find("ops ") == std::string::npos ||
            text.find("secadmin ") == std::string::npos)
            return fail(4, "alice's groups: " + std::to_string(status) + " [" + text + "]");
        groups = nullptr;
        status = zrs_getUserGroupList("nobody", count, groups);
        free(groups);
        if (status == 0 || count != 0 || groups) return fail(5, "groups of nobody: " + std::to_string(status));

        // The logged-on users: alice in the group she logged in to; bob is
        // not logged on.
        ZRSQuser q = zrs_queryUsers(USER_QUERY, "alice");
        const bool one = q.errval == 0 && q.count == 1 && q.user_ptr && !strcmp(q.user_ptr[0].zruserid, "alice") &&
                         !strcmp(q.user_ptr[0].zrgroup, "ops");
        delete[] q.user_ptr;
        if (!one) return fail(6, "query alice: errval " + std::to_string(q.errval) + " count " + std::to_string(q.count));
        q = zrs_queryUsers(USER_QUERY, "bob");
        delete[] q.user_ptr;
        if (q.errval != 36 || q.count != 0) return fail(7, "query bob: errval " + std::to_string(q.errval));
        q = zrs_queryUsers(USER_QUERY_ALL, "");
        const bool all = q.errval == 0 && q.count == 1 && q.user_ptr && !strcmp(q.user_ptr[0].zruserid, "alice");
        delete[] q.user_ptr;
        if (!all) return fail(8, "query all: count " + std::to_string(q.count));

        // The profile names.
        struct ListCase {
            int type;
            std::set<std::string> expected;
        } lists[] = {{USER_QUERY, {"alice", "bob"}}, {GROUP_QUERY, {"ops", "secadmin"}}};
        for (const ListCase& c : lists) {
            char* list = nullptr;
            count = 0;
            status = zrs_resolveProfileList(c.type, count, list);
            const std::set<std::string> names = namesOf(list, count);
            free(list);
            if (status != 0 || names != c.expected) return fail(9, "profile list " + std::to_string(c.type));
        }
        count = 0;
        char* list = nullptr;
        status = zrs_resolveProfileList(USER_QUERY_ALL, count, list);
        free(list);
        if (status != 8 || count != 0) return fail(10, "profile list of another type: " + std::to_string(status));
        return 0;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    EXPECT_EQ(logout(), 0);
}

TEST_F(Queries, PermissionsComeFromTheSessionsGroup) {
    ASSERT_EQ(login("ops", secpeer::kAlicePasskey), 0) << qztest::readFile(kDaemonErr);
    const int rc = asAlice([] {
        int permissions = -7, status = -1;
        // Only after the program's authorization check.
        zrs_getClientPerms("viewer", &permissions, &status);
        if (status != 5 || permissions != -7) return fail(1, "perms before the check: " + std::to_string(status));
        int authorized = -1;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        if (authorized != 1 || status != 0) return fail(2, "viewer r");

        // The values: editor's holds viewer's bit and one more; alice's
        // other group grants zrsec_admin, the session's group does not.
        int value[4];
        const char* targets[] = {"viewer", "editor", "zrsec_admin", "nothing-such"};
        for (int i = 0; i < 4; ++i) {
            value[i] = -7;
            status = -1;
            zrs_getClientPerms(targets[i], &value[i], &status);
            if (status != 0) return fail(3, std::string(targets[i]) + ": status " + std::to_string(status));
        }
        if (value[0] <= 0 || (value[1] & value[0]) != value[0] || value[1] == value[0] || value[2] != 0 ||
            value[3] != 0)
            return fail(4, "values " + std::to_string(value[0]) + " " + std::to_string(value[1]) + " " +
                               std::to_string(value[2]) + " " + std::to_string(value[3]));

        // Per asked permission, the elements the group lacks.
        char r[] = "r", x[] = "x";
        char* asked[] = {r, x};
        stringArray a{2, asked};
        ListPerm* lists = nullptr;
        status = -1;
        zrs_getUnauthPermissionsElements(&a, &status, &lists);
        if (status != 0 || !lists) return fail(4, "unauthorized elements: " + std::to_string(status));
        const std::vector<std::string> lacksR = elementsOf(lists[0]), lacksX = elementsOf(lists[1]);
        const std::string permR = lists[0].permission ? lists[0].permission : "";
        const std::string permX = lists[1].permission ? lists[1].permission : "";
        zrs_freeListPerm(lists, 2);
        free(lists);
        if (permR != "r" || permX != "x") return fail(5, "permissions " + permR + " " + permX);
        if (!lacksR.empty()) return fail(6, "lacking r: " + std::to_string(lacksR.size()));
        if (lacksX.size() != 1 || lacksX[0].find("viewer") == std::string::npos)
            return fail(7, "lacking x: " + std::to_string(lacksX.size()));
        return 0;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    EXPECT_EQ(logout(), 0);
}

TEST_F(Queries, PasskeyChangeThenLoginWithTheNewPasskey) {
    ASSERT_EQ(login("ops", secpeer::kAlicePasskey), 0) << qztest::readFile(kDaemonErr);
    int rc = asAlice([] {
        // The program's check connects it to the daemon.
        int authorized = -1, checked = -1;
        zrs_isClientAuthorized("viewer", "r", &authorized, &checked);
        if (authorized != 1 || checked != 0) return fail(20, "viewer r");
        ZRSLogInfo info = *sec_loginfo;
        memcpy(info.passkey, kNewPasskey.data(), 8);
        const int status = zrs_chgpw(&info);
        return status ? fail(1, "chgpw: " + std::to_string(status)) : 0;
    });
    ASSERT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    ASSERT_EQ(logout(), 0);

    EXPECT_NE(login("ops", secpeer::kAlicePasskey), 0);
    ASSERT_EQ(login("ops", kNewPasskey), 0) << qztest::readFile(kDaemonErr);
    rc = asAlice([] {
        int authorized = -1, status = -1;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        return authorized == 1 && status == 0 ? 0 : fail(1, "authorization after the new login");
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(logout(), 0);
}

}  // namespace
