// VirtualDesktop.init in a Java VM that the real map program starts from a
// test registration under the test's X server: the operator highlights two
// objects, selects them and chooses the registration's menu item (XTest);
// actionCallback hears the action, the selection's names and the item's
// arguments.
#include "menus_stage.h"

#include <string>
#include <vector>

#include "jvm.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
enum { kEdit = 1 };
enum { kSelectHighlighted = 13 };
const std::string kOut = "/tmp/desktop.out";
const std::string kLog = "/tmp/desktop.log";

// The registration of the desktop: the VM as its command, one menu item.
std::string registration() {
    std::string command = "env VD_OUT=" + kOut;
    for (const std::string& e : jnitest::javaEnvironment()) command += " " + e;
    for (const std::string& a : jnitest::javaCommand("com.quarel.zorvane.util.UtilDriver", {"desktop"}))
        command += " " + a;
    command += " >" + kLog + " 2>&1";
    return "Application \"Java Desktop\"\n{\n    Version \"1.0\";\n    Command -Initial \"" + command +
           "\";\n    MenuBar <50> \"Desktop\"\n    {\n        <90> \"Act\" f.action \"Act\";\n    }\n"
           "    Action \"Act\"\n    {\n        CallbackArgs \"-x one two\";\n    }\n}\n";
}

class VirtualDesktop : public MenuStation {};

TEST_F(VirtualDesktop, AnActionOnSelectedObjectsReachesTheJavaListener) {
    registerApps({"e2e_menu_c.reg"}, {"menu-c"});
    qztest::writeFile(kRegDir + "JavaDesktop", registration());
    ASSERT_TRUE(startProgram());
    RemoteShell main;
    // File, Edit, View, Objects, Counted, Desktop, Help.
    ASSERT_TRUE(qztest::eventually([&] { return mainWindow(kHome, &main) && menuBarEntries(main).size() == 7; },
                                   90000))
        << describeShells(shells(), {}) << err();
    MapApp c("menu-c");
    ASSERT_TRUE(c.waitFor("ready")) << err();
    // The VM joined the map before the operator acts.
    ASSERT_TRUE(jnitest::lineEventually(kLog, "qzwinit succeeded")) << qztest::readFile(kLog) << err();
    ASSERT_EQ("ok", c.step("create")) << c.dump();
    ASSERT_EQ("rc=0 err=0", c.step("highlight 0"));
    ASSERT_EQ("rc=0 err=0", c.step("highlightalso 1"));
    std::vector<RemoteWidget> edit = openMenu(kHome, kEdit);
    ASSERT_GT(edit.size(), static_cast<size_t>(kSelectHighlighted)) << describeShells(shells(), {});
    choose(edit[kSelectHighlighted]);
    std::vector<RemoteWidget> desktop = openMenu(kHome, menuEntryName("Desktop"));
    ASSERT_FALSE(desktop.empty()) << describeShells(shells(), {});
    choose(desktop.front());
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::readFile(kOut).empty(); }, 60000))
        << qztest::readFile(kLog) << err();
    EXPECT_EQ("action Act [e2e-alpha, e2e-beta] [-x, one, two]\n", qztest::readFile(kOut)) << err();
}

}  // namespace
