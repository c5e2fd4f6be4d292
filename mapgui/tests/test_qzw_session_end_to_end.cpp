// The operator's log-on session seen from the map program, beside the real
// zrsecd: alice logs on through the program; the security daemon is killed
// and started again, and her next Tools entry opens the ruleset editor
// without a new log-on. Her session then ended from another shell (the
// program, connected to the earlier run, is not among the processes the
// logout ends), the next Tools entry starts nothing and says so in a notice
// that names the way to log on again, over the map and within the screen.
#include "menus_stage.h"

#include <signal.h>

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kRuleSet = "/usr/QZ/conf/rulesets/Default.rs";
const std::vector<std::string> kEditorItem = {menuEntryName("Tools"), menuItemName("Ruleset Editor...")};

std::vector<pid_t> editors() {
    return qztest::processesRunning([](const std::string& p) { return p == "/usr/QZ/bin/zrrsEdit"; });
}

class SessionInMap : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/rulesets /usr/QZ/log"));
        qztest::writeFile(kRegDir + "zrrsEdit",
                          qztest::readFile(std::string(QZ_SOURCE_DIR) + "/correlation/rsedit/zrrsEdit.reg"));
        // alice's group may run the map program and the editor.
        ASSERT_NO_FATAL_FAILURE(restartZrsecd(SIGTERM, [] {
            ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}, {"zrrsEdit", "x"}}));
        }));
    }
    void TearDown() override {
        for (pid_t p : editors()) kill(p, SIGKILL);
        MenuStation::TearDown();
    }

    void restartZrsecd(int signal, const std::function<void()>& meanwhile = [] {}) {
        if (signal == SIGTERM) {
            secpeer::stopZrsecd(zrsecd_);
        } else {
            ASSERT_EQ(0, kill(zrsecd_, signal));
            ASSERT_NE(-1, qztest::waitExit(zrsecd_, 20000));
        }
        zrsecd_ = -1;
        meanwhile();
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
    }
};

TEST_F(SessionInMap, AToolsEntryOpensAfterTheDaemonsRestartAndTellsWhenTheSessionHasEnded) {
    ASSERT_TRUE(startProgram());
    ASSERT_NO_FATAL_FAILURE(restartZrsecd(SIGKILL));

    {
        SCOPED_TRACE("the session outlived the restart: the editor opens");
        ASSERT_TRUE(hands_->chooseMenu(kHome, kEditorItem));
        ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled(kRuleSet).empty(); }, 60000)) << err();
        EXPECT_EQ(0u, messageBox("WARNING"));
        qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/session-editor-after-restart.png");
        for (pid_t p : editors()) kill(p, SIGTERM);
        ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kRuleSet).empty(); }, 30000));
    }

    {
        SCOPED_TRACE("the session ended elsewhere: the entry tells and starts nothing");
        // zrauth -logout in another shell of hers.
        const qztest::RunResult logout = tool("zrauth", {"-logout"});
        ASSERT_EQ(0, logout.exitCode()) << logout.out << logout.err;
        EXPECT_EQ(-1, qztest::waitExit(program_->pid(), 0)) << err();
        ASSERT_TRUE(hands_->chooseMenu(kHome, kEditorItem));
        Window box = 0;
        ASSERT_TRUE(qztest::eventually([&] { return (box = messageBox("WARNING")) != 0; }, 30000)) << err();
        qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/session-ended-notice.png");
        // Over the map program, whole on a screen of 1024 by 768.
        XWindowAttributes attrs{};
        ASSERT_NE(0, XGetWindowAttributes(input_, box, &attrs));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_, box, DefaultRootWindow(input_), 0, 0, &x, &y, &child);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + attrs.width, 1024);
        EXPECT_LE(y + attrs.height, 768);
        EXPECT_TRUE(editors().empty());
        // Its OK, the default, closes it; what it says goes to the log too.
        ASSERT_TRUE(answerBox(box, "WARNING"));
        EXPECT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kLogFile).find("the user's log-on session has ended; log on again") !=
                        std::string::npos; },
            10000))
            << qztest::readFile(kLogFile);
        EXPECT_TRUE(editors().empty());
        EXPECT_EQ(-1, qztest::waitExit(program_->pid(), 0));
    }
}

}  // namespace
