// Help as the station installs it, in the real zrsec_admin beside a real
// zrsecd, driven by the operator's hands: the main window's Help and the
// Add User dialog's Help button each open the viewer's window titled by
// their page, never a missing-file box.
#include <sstream>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "qzguitest.h"
#include "qztest.h"
#include "secdaemon.h"
#include "station/help_pages.h"
#include "station/operator_input.h"

namespace {

struct Help : qzgui::ProgramTest {
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecurityOff();
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    // The main window's title as the program gives it, read from its window.
    std::string mainTitle() {
        std::string out;
        if (xdotool({"search", "--sync", "--onlyvisible", "--class", "Zrsec_admin"}, &out) != 0) return "";
        std::istringstream in(out);
        std::string id;
        in >> id;
        std::string title;
        if (xdotool({"getwindowname", id}, &title) != 0) return "";
        while (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }
    pid_t pid_ = -1;
    pid_t daemon_ = -1;
};

TEST_F(Help, TheMainWindowsAndADialogsHelpOpenTheirPages) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    std::vector<std::string> env = displayEnv();
    env.push_back("NLSPATH=/nonexistent/%N");
    pid_ = qztest::startProgram({"/usr/QZ/bin/zrsec_admin"}, env);
    ASSERT_GT(pid_, 0);
    const std::string main = mainTitle();
    ASSERT_FALSE(main.empty());
    qzwstation::OperatorInput hands(server().display());
    ASSERT_TRUE(hands.ok());

    ASSERT_TRUE(hands.clickWidget(main, {}, "Help")) << qzwstation::describeShells(hands.shells(), {});
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Security Administration"))
        << qzwstation::describeShells(hands.shells(), {});
    EXPECT_FALSE(screenshot("zrsec_admin-help-main").empty());

    // The viewer stays over the window it belongs to: the operator closes
    // it to go on.
    ASSERT_TRUE(hands.clickWidget("Help: Security Administration", {}, "close"));
    ASSERT_TRUE(qztest::eventually(
        [&] { return !qzwstation::windowShows(server().display(), "Help: Security Administration", 0); }, 20000));
    ASSERT_TRUE(hands.clickWidget(main, {}, "addUserButton"));
    ASSERT_TRUE(qzwstation::windowShows(server().display(), "Add User"));
    ASSERT_TRUE(hands.clickWidget("Add User", {}, "Help")) << qzwstation::describeShells(hands.shells(), {});
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Add User"))
        << qzwstation::describeShells(hands.shells(), {});
    EXPECT_FALSE(screenshot("zrsec_admin-help-add-user").empty());
    EXPECT_FALSE(qzwstation::windowShows(server().display(), "Error", 0)) << "no missing help file box";
}

}  // namespace
