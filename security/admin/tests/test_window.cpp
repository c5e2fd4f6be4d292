// The real zrsec_admin on the test's own X server beside a real zrsecd (root
// on the local socket while security is off, whom the daemon serves): its
// main window comes up under its title with the daemon's users, a screenshot
// of it is kept, and SIGTERM ends it cleanly.
#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";

struct Window : qzgui::GuiTest {
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        uint16_t port = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&port));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit/old && install -d -m 1733 /usr/QZ/security/cache"), 0);
        ASSERT_TRUE(secpeer::writeUserWithPasskey("alice", std::string("ALICEKEY"), {"ops"}));
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        GuiTest::TearDown();
    }
    pid_t pid_ = -1;
    pid_t daemon_ = -1;
};

TEST_F(Window, TheMainWindowComesUpAndEndsOnSigterm) {
    std::vector<std::string> env = displayEnv();
    env.push_back("NLSPATH=/nonexistent/%N");
    pid_ = qztest::startProgram({"/usr/QZ/bin/zrsec_admin"}, env);
    ASSERT_GT(pid_, 0);
    std::string out;
    ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--class", "Zrsec_admin"}, &out));
    std::istringstream in(out);
    std::string id;
    in >> id;
    std::string title;
    ASSERT_EQ(0, xdotool({"getwindowname", id}, &title));
    EXPECT_EQ(title, "Zoradod_Ivirivo_z Security Administration\n");
    EXPECT_FALSE(screenshot("zrsec_admin-main").empty());
    const int status = qztest::stopProgram(pid_, 15, 10000);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
