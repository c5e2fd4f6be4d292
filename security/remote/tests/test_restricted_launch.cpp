// The launcher with security on, at a real zrsecd of this station: a user
// logged on through the daemon has the program started for her as a
// restricted application, with the window title "title for server" and
// each argument as a word of its own, and the launching process ends with
// 0; a user whose group may not run it gets no start, and the launcher
// ends with 1 (no display for its error dialog here).
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RemoteLaunch.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsaudit.h"
#include "zrsauth.h"
#include "zrsdaemon.h"

namespace {

const char* kRecord = "/tmp/rec/launched.log";
const uid_t kNobody = 65534;

class RestrictedLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        uint16_t port = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&port));
        // The profiles, the session caches, the audit, and the record of
        // what the daemon started.
        for (const char* dir : {"/usr/QZ/security/C/Users", "/usr/QZ/security/C/Groups", "/usr/QZ/security/C/Domains"})
            ASSERT_EQ(0, system(("mkdir -p " + std::string(dir)).c_str()));
        ASSERT_EQ(0, system("install -d -m 1733 /usr/QZ/security/cache && install -d -m 2750 /usr/QZ/security/audit "
                            "&& install -d -m 0777 /tmp/rec && install -d -m 1777 /tmp/tkt && chmod 0755 "
                            "/usr/QZ/security /usr/QZ/bin"));
        for (const char* group : {"ops", "guests"}) ASSERT_TRUE(secpeer::writeGroup(group));
        ASSERT_TRUE(secpeer::writeDomain("ops", "tools", {{"zrrsEdit", "x"}}));
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops"}}));
        ASSERT_TRUE(secpeer::writeUser({"bob", "bob-pw", {"guests"}}));
        // The program the daemon starts: root's, noting its words.
        qztest::writeFile("/usr/QZ/bin/rsedit-recorder",
                          "#!/bin/sh\nfor a; do printf '[%s]\\n' \"$a\"; done >>/tmp/rec/launched.log\n", 0755);
        qztest::writeFile(ZRS_RESTRICTED_TABLE, "zrrsEdit /usr/QZ/bin/rsedit-recorder ops,guests\n", 0600);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
        chmod("/usr/QZ/sockets", 0755);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    // In a process of the account nobody: the user logs on and the
    // launcher runs with the arguments; the process's exit code.
    static int launchAs(const char* loginAndGroup, const char* password, const std::vector<std::string>& args) {
        return secpeer::inClient([&] {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                return 90;
            setenv("DISPLAY", "station1:2.0", 1);
            if (zrs_isSecOn() != ZRS_SEC_ON) return 91;
            if (authenticate_Zorvane(loginAndGroup, password) != 0) return 92;
            if (zrs_processConnect() != 0) return 93;
            std::vector<char*> argv = {const_cast<char*>("zrrsEdit")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            zrsremote::launchAtLevel(ZRS_SEC_ON, "srv", "/usr/QZ/bin/zrrsEdit", "Ruleset Editor",
                                     int(argv.size() - 1), argv.data());
            return 94;   // the launcher returned: not what security on does
        });
    }
    pid_t pid_ = -1;
};

TEST_F(RestrictedLaunch, TheDaemonStartsItForTheUserWithEachArgumentAsAWordOfItsOwn) {
    const std::vector<std::string> args = {"-install", "my rules.rs", "it's", "100%", "\"quoted\""};
    EXPECT_EQ(0, launchAs("alice,ops", "alice-pw", args)) << qztest::readFile(secpeer::kDaemonErr);
    std::string expected = "[-title]\n[Ruleset Editor for srv]\n";
    for (const std::string& a : args) expected += "[" + a + "]\n";
    EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(kRecord) == expected; }, 20000))
        << qztest::readFile(kRecord);
}

TEST_F(RestrictedLaunch, AGroupWithoutTheGrantGetsNoStartAndTheLauncherEndsWithOne) {
    EXPECT_EQ(1, launchAs("bob,guests", "bob-pw", {"-install"})) << qztest::readFile(secpeer::kDaemonErr);
    EXPECT_EQ("", qztest::readFile(kRecord));
    // The daemon was asked and said no.
    EXPECT_NE(std::string::npos, qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME).find("Permission: DENIED"));
}

}  // namespace
