// The security settings end to end against a real zrsecd: who may read and
// write sec.conf through the daemon's requests, which texts it refuses with
// the file left byte for byte, and what an accepted write leaves: the file
// root's, group qz, 0640, and a change record of each setting in the audit
// file, naming the administrator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsauth.h"
#include "zrsdaemon.h"
#include "zrsprofiles.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const unsigned kQzGid = 4242;
using secpeer::kDaemonErr;

// The change records of the settings in the audit file.
std::vector<std::string> settingRecords() {
    std::vector<std::string> out;
    const std::string file = qztest::readFile(kAuditLog);
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        if (line.size() > 10 && line.compare(8, 2, "CH") == 0 && line.find("Setting") != std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::string settings(const std::string& level, const std::string& files) {
    return "SECURITY_LEVEL_FLAG = " + level + "\nAUDITLOG_MASK = ALL\nAUDITLOG_SIZE = 30\nAUDITLOG_NUM_FILE = " + files +
           "\nLOGIN_RETRY_LIMIT = 3\n";
}

class SettingsAdmin : public ::testing::Test {
protected:
    void start(const std::string& level) {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", secpeer::kAlicePasskey, {"ops", "secadmin"}));
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(secpeer::writeGroup("secadmin"));
        ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = " + level + "\nAUDITLOG_MASK = ALL\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    static int asAlice(const std::function<int()>& body) {
        return secpeer::inSession([&] {
            zrs_setReplyTimeout(20);
            int authorized = -1, status = -1;
            zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
            return body();
        });
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// With security on: the administrator's session and an ordinary one.
TEST_F(SettingsAdmin, SessionsWithSecurityOn) {
    start("ON");
    struct Case {
        const char* what;
        const char* group;
        int expected;
    } cases[] = {{"an ordinary session", "ops", 36}, {"the administrator", "secadmin", 0}};
    const std::string before = qztest::readFile(kConf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(secpeer::loginFromOwnProcess("alice", c.group, secpeer::kAlicePasskey), 0)
            << qztest::readFile(kDaemonErr);
        const int rc = asAlice([&] {
            std::string text;
            if (zrs_adminReadSettings(text) != c.expected) return 1;
            if (c.expected == 0 && text != before) return 2;
            // No files is refused whatever the requester may do.
            std::string refused;
            if (zrs_adminWriteSettings(settings("ON", "0"), &refused) != (c.expected ? c.expected : 84)) return 3;
            if (c.expected == 0 && refused != "AUDITLOG_NUM_FILE") return 4;
            if (zrs_adminWriteSettings(settings("ON", "5")) != c.expected) return 5;
            // The lock, the re-read and the unlock around a change of level
            // are the administrator's too.
            for (int code : {ZRS_REFRESH_LOCK, ZRS_REFRESH_RELOAD, ZRS_REFRESH_UNLOCK})
                if (zrs_refreshContext(code) != c.expected) return 10 + code;
            return 0;
        });
        EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
        if (c.expected) {
            EXPECT_EQ(before, qztest::readFile(kConf));
        }
        ASSERT_EQ(secpeer::logoutFromOwnProcess("alice"), 0);
    }
    const std::string after = qztest::readFile(kConf);
    EXPECT_NE(after.find("AUDITLOG_NUM_FILE = 5\n"), std::string::npos) << after;
    struct stat st;
    ASSERT_EQ(lstat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kQzGid);
    // The change, the refusals, each under alice.
    const std::vector<std::string> records = settingRecords();
    bool changed = false;
    int refusals = 0;
    for (const std::string& r : records) {
        EXPECT_NE(r.find("alice"), std::string::npos) << r;
        changed = changed || r.find("Setting AUDITLOG_NUM_FILE = 5.") != std::string::npos;
        if (r.find("Settings ") != std::string::npos) ++refusals;
    }
    EXPECT_TRUE(changed) << qztest::readFile(kAuditLog);
    // The ordinary session's read and two writes, the administrator's no files.
    EXPECT_EQ(4, refusals) << qztest::readFile(kAuditLog);
}

// With security off there are no sessions: local root alone is served.
TEST_F(SettingsAdmin, LocalRootWithSecurityOff) {
    start("OFF");
    struct Case {
        const char* what;
        bool asRoot;
        int expected;
    } cases[] = {{"nobody", false, 36}, {"root", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = qztest::readFile(kConf);
        const int rc = secpeer::inClient([&] {
            if (!c.asRoot && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) return 100;
            std::string text;
            if (zrs_adminReadSettings(text) != c.expected) return 1;
            if (c.expected == 0 && text != before) return 2;
            return zrs_adminWriteSettings(settings("OFF", "4")) == c.expected ? 0 : 3;
        });
        EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
        EXPECT_EQ(c.expected != 0, before == qztest::readFile(kConf));
    }
    EXPECT_NE(qztest::readFile(kConf).find("AUDITLOG_NUM_FILE = 4\n"), std::string::npos);
}

}  // namespace
