// zrsecd started for real: a fixture user logs in with the library's login
// call and asks zrs_isClientAuthorized; the answers come from the profiles of
// the session's group, each decision leaves one audit record; the
// administrator locks, reloads and unlocks, an ordinary user may not; local
// root may while security is off.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsaudit.h"
#include "zrsdaemon.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";

// The authorization records of the audit file ("FA" after length and count).
int decisionsAudited() {
    int n = 0;
    const std::string all = qztest::readFile(kAuditLog);
    for (size_t p = 0; p < all.size();) {
        const size_t nl = all.find('\n', p);
        const std::string line = all.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
        if (line.size() > 10 && line.compare(8, 2, "FA") == 0) ++n;
        if (nl == std::string::npos) break;
        p = nl + 1;
    }
    return n;
}

class Authorize : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    void start(const char* level) {
        qztest::writeFile(kConf, std::string("SECURITY_LEVEL_FLAG = ") + level + "\nAUDITLOG_MASK = ALL\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    // alice logs in from one process; body runs in another process of hers.
    static int loggedIn(const char* group, const std::function<int()>& body) {
        const int rc = secpeer::loginFromOwnProcess("alice", group, secpeer::kAlicePasskey);
        return rc ? rc : secpeer::inSession(body);
    }
    static int logout() { return secpeer::logoutFromOwnProcess("alice"); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Authorize, AnswersFromTheSessionsGroupWithOneAuditRecordEach) {
    start("ON");
    const int rc = loggedIn("ops", [] {
        struct Case {
            const char *group, *target, *perms;
            int authorized, status;
        } cases[] = {
            {"ops", "viewer", "r", 1, 0},
            {"ops", "viewer", "x", 0, 0},
            {"ops", "zrsec_admin", "x", 0, 0},
            // The request names alice's other group: it gains nothing.
            {"secadmin", "zrsec_admin", "x", 0, 28},
        };
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            snprintf(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup, "%s", c.group);
            int authorized = -1, status = -1;
            zrs_isClientAuthorized(c.target, c.perms, &authorized, &status);
            if (authorized != c.authorized || status != c.status) {
                fprintf(stderr, "case %d: authorized %d status %d\n", i, authorized, status);
                return i;
            }
            if (decisionsAudited() != i) return 10 + i;
        }
        strcpy(sec_loginfo->zrgroup, "ops");
        // The profile text never shows the passkey.
        std::vector<char> buf(ZRS_PROFILE_BUFSIZE);
        int length = 0;
        if (zrs_retrieveProfile("alice", buf.data(), length) != 0) return 20;
        const std::string text(buf.data(), static_cast<size_t>(length));
        if (text.find("PASSKEY =xxxxxxxx") == std::string::npos || text.find(secpeer::kAlicePasskey) != std::string::npos)
            return 21;
        // The user's own passkey change.
        ZRSLogInfo info = *sec_loginfo;
        memcpy(info.passkey, "NEWKEY!!", 8);
        if (zrs_chgpw(&info) != 0) return 30;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    const std::string alice = qztest::readFile("/usr/QZ/security/C/Users/alice");
    EXPECT_NE(alice.find("PASSKEY =NEWKEY!!"), std::string::npos);
}

TEST_F(Authorize, LockReloadUnlockOnlyFromTheAdministrator) {
    start("ON");
    // An ordinary user's session.
    int rc = loggedIn("ops", [] {
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        if (authorized != 1) return 1;
        for (int code : {ZRS_REFRESH_LOCK, ZRS_REFRESH_RELOAD, ZRS_REFRESH_UNLOCK})
            if (secpeer::refresh(&_sec->ch, code) != 36) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(logout(), 0);
    // The administrator, alone.
    rc = loggedIn("secadmin", [] {
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
        if (authorized != 1) return 1;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_LOCK) != 0) return 2;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_RELOAD) != 0) return 3;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_UNLOCK) != 0) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(logout(), 0);
}

TEST_F(Authorize, LocalRootSwitchesSecurityOn) {
    start("OFF");
    _MsgChannel gui, other;
    ASSERT_TRUE(gui.call(ZRS_SEC_SOCKET));
    ASSERT_TRUE(other.call(ZRS_SEC_SOCKET));
    EXPECT_EQ(secpeer::refresh(&gui, ZRS_REFRESH_LOCK), 0);
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
    EXPECT_EQ(secpeer::refresh(&gui, ZRS_REFRESH_RELOAD), 0);
    EXPECT_EQ(secpeer::refresh(&other, ZRS_REFRESH_UNLOCK), 36);
    EXPECT_EQ(secpeer::refresh(&gui, ZRS_REFRESH_UNLOCK), 0);
    // Security is on now: a login works and is answered from the profiles.
    const int rc = loggedIn("ops", [] {
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        return authorized == 1 && status == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
