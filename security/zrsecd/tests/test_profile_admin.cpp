// The administration of the profiles end to end against a real zrsecd: the
// administrator logs in to the administrators' group and, through the
// daemon's requests alone, makes a group with one element of an application,
// a user of it with a password; the new user then logs in with that
// password, and the audit file holds one change record per change.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"
#include "zrsauth.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
using secpeer::kDaemonErr;

int fail(int step, const std::string& what) {
    fprintf(stderr, "step %d: %s\n", step, what.c_str());
    return step;
}

// The change records of the audit file ("CH" after the stamp).
std::vector<std::string> changeRecords() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAuditLog);
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        if (line.size() > 10 && line.compare(8, 2, "CH") == 0 && line.find("Profile ") != std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

// Mode and owner of every file and directory under the profiles.
std::map<std::string, std::pair<mode_t, uid_t>>* walked = nullptr;
int note(const char* path, const struct stat* st, int, struct FTW*) {
    (*walked)[path] = {st->st_mode & 07777, st->st_uid};
    return 0;
}
std::map<std::string, std::pair<mode_t, uid_t>> profileModes() {
    std::map<std::string, std::pair<mode_t, uid_t>> out;
    walked = &out;
    nftw("/usr/QZ/security/C", note, 8, FTW_PHYS);
    walked = nullptr;
    return out;
}

class ProfileAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    static int asAlice(const std::function<int()>& body) {
        return secpeer::inSession([&] {
            zrs_setReplyTimeout(20);
            // The program's authorization check connects it to the daemon.
            int authorized = -1, status = -1;
            zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
            return body();
        });
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(ProfileAdmin, TheAdministratorMakesAUserWhoThenLogsIn) {
    const auto before = profileModes();
    ASSERT_EQ(secpeer::loginFromOwnProcess("alice", "secadmin", secpeer::kAlicePasskey), 0)
        << qztest::readFile(kDaemonErr);
    const int rc = asAlice([] {
        if (const int s = zrs_adminMayAdminister()) return fail(1, "may administer: " + std::to_string(s));
        ZRGroup g("tools", std::string("GROUP_ID = tools\n"));
        if (const int s = zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, "tools", nullptr, g.ProfileText()))
            return fail(2, "group: " + std::to_string(s));
        ZRADomain d("tools", "app",
                    std::string("DOMAIN_ID = app\nDESCRIPTION = \"Tools\"\nSEPARATORS = .\nVALID_PERMISSIONS = rx\n"
                                "ELEMENTS =\n    \"viewer\" rx TRUE 0\n    \"editor\" . FALSE 0\n"));
        if (const int s = zrs_adminWriteProfile(ZRS_PROFILE_KIND_DOMAIN, "tools", "app", d.ProfileText()))
            return fail(3, "domain: " + std::to_string(s));
        ZRUser u("carol", std::string("LOGIN_ID = carol\n"));
        u.InsertGroup("tools");
        u.InsertClient("*");
        u.InsertManager("*");
        u.setPermissibleTime("00:00", "24:00", secpeer::kEveryDay);
        if (const int s = zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, u.ProfileText(false), "ab cd ef"))
            return fail(4, "user: " + std::to_string(s));
        std::string text;
        if (zrs_adminReadProfile(ZRS_PROFILE_KIND_USER, "carol", nullptr, text) ||
            text.find("PASSKEY =xxxxxxxx") == std::string::npos)
            return fail(5, "the view of carol: " + text);
        std::vector<std::string> names;
        if (zrs_adminListProfiles(ZRS_PROFILE_KIND_GROUP, nullptr, names) ||
            names != std::vector<std::string>{"ops", "secadmin", "tools"})
            return fail(6, "groups");
        if (zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, "tools") != ZRS_STATUS_GROUP_IN_USE)
            return fail(7, "a group in use was deleted");
        return 0;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    // Nothing wider or of another owner than before; what the daemon made
    // is root's alone.
    const auto after = profileModes();
    for (const auto& e : after) {
        const auto was = before.find(e.first);
        if (was != before.end()) {
            EXPECT_EQ(e.second.first & ~was->second.first, 0u) << e.first;
            EXPECT_EQ(e.second.second, was->second.second) << e.first;
            continue;
        }
        struct stat st;
        ASSERT_EQ(lstat(e.first.c_str(), &st), 0) << e.first;
        EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << e.first;
        EXPECT_EQ(st.st_uid, 0u) << e.first;
    }
    EXPECT_TRUE(after.count("/usr/QZ/security/C/Users/carol"));
    EXPECT_TRUE(after.count("/usr/QZ/security/C/Domains/tools"));
    EXPECT_EQ(secpeer::logoutFromOwnProcess("alice"), 0);

    // The new user logs in with the whole typed password, blank included,
    // and not with the part before the blank.
    EXPECT_NE(secpeer::loginFromOwnProcess("carol", "tools", secpeer::passkeyOf("ab")), 0);
    EXPECT_EQ(secpeer::loginFromOwnProcess("carol", "tools", secpeer::passkeyOf("ab cd ef")), 0)
        << qztest::readFile(kDaemonErr);

    const std::vector<std::string> changes = changeRecords();
    // Three writes and a refused delete, each naming the administrator.
    ASSERT_EQ(changes.size(), 4u) << qztest::readFile(kAuditLog);
    for (const std::string& l : changes) EXPECT_NE(l.find("alice"), std::string::npos) << l;
    EXPECT_NE(changes[3].find("Profile delete of group tools: status 78."), std::string::npos) << changes[3];
}

}  // namespace
