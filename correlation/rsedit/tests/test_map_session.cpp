// The ruleset editor in an operator's map session, beside the real zrsecd:
// alice is logged on through the map program. With her group's grant the
// map program's menu starts the editor, which ends with the session, be the
// map program's end a normal one or a kill; without the grant the editor
// shows the real xnote, answered by the operator's keys, and exits 1.
#include "menus_stage.h"

#include <sstream>

#include "corrdef.h"
#include "corrdnode.h"
#include "rulesetdnode.h"
#include "secprofiles.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kDefault = "/usr/QZ/conf/rulesets/Default.rs";
const std::string kEditorLog = "/usr/QZ/log/zrrsEdit.alog";

class EditorInMapSession : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/rulesets /usr/QZ/log"));
        // The rule set the editor opens, as the engine writes it.
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        rs->Append_dnode(new ForwardCorrDnode());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(kDefault, out.str(), 0644);
        qztest::writeFile(kRegDir + "zrrsEdit", qztest::readFile(std::string(RSEDIT_TEST_DIR) + "/../zrrsEdit.reg"));
    }

    // The group's domain as an administrator grants the editor.
    void grantEditor() {
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}, {"zrrsEdit", "x"}}));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
    }

    // The editor started from the map program's menu, its window up.
    ::testing::AssertionResult startEditorFromMenu() {
        const std::vector<std::string> path = {menuEntryName("Tools"), menuItemName("Ruleset Editor...")};
        if (!hands_->chooseMenu(kHome, path)) return ::testing::AssertionFailure() << "no menu item";
        if (!qztest::eventually([&] { return windowsTitled(kDefault).size() == 1; }, 60000))
            return ::testing::AssertionFailure() << "no editor window\n" << err();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(EditorInMapSession, TheGrantedMenuItemStartsTheEditorAndTheSessionsEndEndsIt) {
    grantEditor();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(startEditorFromMenu());
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/rsedit-from-map.png");
    // The map program's normal end ends the session, and the editor with it.
    ASSERT_TRUE(WIFEXITED(endProgram()));
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kDefault).empty(); }, 20000)) << err();
}

TEST_F(EditorInMapSession, AKilledMapProgramEndsTheEditorAllTheSame) {
    grantEditor();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(startEditorFromMenu());
    // Killed, the map program says nothing: the editor finds the session gone.
    ASSERT_EQ(0, kill(program_->pid(), SIGKILL));
    program_->wait(30000);
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kDefault).empty(); }, 20000)) << err();
}

TEST_F(EditorInMapSession, WithoutTheGrantTheEditorShowsTheMessageBoxAndExitsOne) {
    ASSERT_TRUE(startProgram());
    // Started in alice's session, which the daemon answers for: her group
    // may run the map program, not the editor.
    const std::string errPath = "/tmp/zrrsEdit.err";
    pid_t editor = qztest::startProgram(
        {"/bin/sh", "-c", "exec /usr/QZ/bin/zrrsEdit 2>" + errPath},
        {"DISPLAY=" + xvfb_.display(), "XAUTHORITY=" + qzgui::Xvfb::authorityFile(), "NLSPATH=/nonexistent/%N"});
    ASSERT_GT(editor, 0);
    const std::string said =
        "zrrsEdit: client not authorized, permission denied.  Authorization code = 0, authorization status = 0";
    auto xdotool = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + xvfb_.display(),
                                         "XAUTHORITY=" + qzgui::Xvfb::authorityFile(), "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv);
    };
    // The box is the only window of its class.
    std::string id;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            qztest::RunResult r = xdotool({"search", "--onlyvisible", "--class", "XRd"});
            id = r.out.substr(0, r.out.find('\n'));
            return r.exitCode() == 0 && !id.empty();
        },
        30000))
        << qztest::readFile(errPath);
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/rsedit-refused-in-session.png");
    // The box waits for its answer, and no editor window is there.
    EXPECT_EQ(-1, qztest::waitExit(editor, 300));
    EXPECT_TRUE(windowsTitled(kDefault).empty());
    qztest::RunResult key = xdotool({"windowfocus", "--sync", id, "key", "Return"});
    ASSERT_EQ(0, key.exitCode()) << key.err;
    const int status = qztest::waitExit(editor, 30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, qztest::readFile(errPath).find(said)) << qztest::readFile(errPath);
    EXPECT_NE(std::string::npos, qztest::readFile(kEditorLog).find(said));
}

}  // namespace
