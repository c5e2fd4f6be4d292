// The configuration window as the map program starts it: on the station as
// the install steps leave it, alice logged on, whose group may run the map
// program and the window. The window comes from the Tools menu; a second
// choice of the menu raises it over the map's window; the map session's end
// ends it.
#include "menus_stage.h"
#include "qzguitest_geometry.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kWindow = "Monitor File System & Paging Space";

class ShpmonOnTheMap : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}, {"xrdshpmon", "x"}}));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        mkdir("/usr/QZ/conf", 0755);
        qztest::writeFile("/usr/QZ/conf/shpmon.conf", "Filesystem:::90\n", 0644);
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/77-shpmon.sh"}, "",
            {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        ASSERT_TRUE(startProgram());
    }
    // Whether the window of that title is the operator's window on top.
    bool topmostIs(const std::string& title) {
        const std::vector<qzgui::TopLevel> shown = qzgui::topLevelWindows(input_);
        return !shown.empty() && shown.back().title == title && windowsTitled(title).size() == 1;
    }
    bool chooseEntry() {
        return hands_->chooseMenu(kHome, {menuEntryName("Tools"),
                                          menuItemName("File System & Paging Space Monitor...")});
    }
};

TEST_F(ShpmonOnTheMap, TheMenuStartsAndRaisesTheWindowAndTheSessionsEndEndsIt) {
    ASSERT_TRUE(chooseEntry()) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kWindow).size() == 1; }, 60000)) << err();
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xrdshpmon-from-map.png");
    // The window, wholly on a 1024x768 screen (the map's own windows are
    // placed for the stage's larger one).
    std::vector<qzgui::TopLevel> mine;
    for (const qzgui::TopLevel& t : qzgui::topLevelWindows(input_))
        if (t.title == kWindow) mine.push_back(t);
    ASSERT_EQ(1u, mine.size());
    const std::vector<std::string> faults = qzgui::placementFaults(mine, 1024, 768);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);

    // The map's window above it, then the same choice again raises it: the
    // one window, not a second program.
    std::vector<Window> home = windowsTitled(kHome);
    ASSERT_EQ(1u, home.size());
    XRaiseWindow(input_, home.front());
    XSync(input_, False);
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kHome); }, 10000));
    ASSERT_TRUE(chooseEntry());
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kWindow); }, 20000)) << err();
    EXPECT_EQ(1u, windowsTitled(kWindow).size());

    endRun();
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kWindow).empty(); }, 20000));
}

}  // namespace
