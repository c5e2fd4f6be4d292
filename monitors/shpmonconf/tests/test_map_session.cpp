// The configuration window as the map program starts it: on the station as
// the install steps leave it, alice logged on, whose group may run the map
// program and the window. The window comes from the Tools menu; a second
// choice of the menu raises it over the map's window; the map session's end
// ends it. The monitor its Apply starts runs on after the window, and make
// uninstall stops it as the station's own.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "shpmon_control.h"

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
    // A button of the window's bar (0 Apply, 1 Cancel, 2 Help): gadgets,
    // each spanning its third of the bar.
    bool press(int index) {
        FoundWidget bar;
        if (!hands_->find(kWindow, {}, "buttonbar", &bar)) return false;
        FoundWidget at = bar;
        at.widget.x = bar.widget.x + bar.widget.width * index / 3;
        at.widget.width = bar.widget.width / 3;
        hands_->clickWidget(at);
        return hands_->caughtUp();
    }
};

std::string stationProcesses() {
    std::string out;
    for (pid_t p : qztest::processesRunning([](const std::string& exe) { return exe.compare(0, 8, "/usr/QZ/") == 0; }))
        out += std::to_string(p) + " " + qztest::executableOf(p) + "\n";
    return out;
}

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

// The window's Apply starts the monitor, Cancel ends the window: the
// monitor runs on outside the map program's tree. make uninstall then stops
// it with the map program (recorded as run-map.sh records the one make run
// starts) and leaves nothing of the station running.
TEST_F(ShpmonOnTheMap, UninstallStopsTheMonitorTheWindowsApplyStarted) {
    ASSERT_TRUE(chooseEntry()) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kWindow).size() == 1; }, 60000)) << err();
    // No monitor runs: the operator chooses one with dynamic increase.
    ASSERT_EQ(0, findmonitor());
    std::vector<FoundWidget> modes = hands_->findAll(kWindow, {"statusbox"}, "radioButton");
    ASSERT_EQ(3u, modes.size());
    hands_->clickWidget(modes[0]);
    ASSERT_TRUE(press(0));
    pid_t monitor = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (monitor = findmonitor()) > 0; }, 30000));
    // Its parent is the window's program, the map program's child.
    const pid_t window = qztest::parentOf(monitor);
    ASSERT_EQ(program_->pid(), qztest::parentOf(window));
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kWindow).empty(); }, 20000));
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(window); }, 20000));
    EXPECT_EQ(monitor, findmonitor());

    mkdir("/usr/QZ/pids", 0755);
    qztest::writeFile("/usr/QZ/pids/qzw_run.0.pid", std::to_string(program_->pid()) + "\n", 0644);
    // This stage's own security daemon, which an installed station runs
    // under its process manager.
    secpeer::stopZrsecd(zrsecd_);
    zrsecd_ = -1;
    const qztest::RunResult gone =
        qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/uninstall-station.sh", {"/usr/QZ"}, {}, 120000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out << gone.err;
    EXPECT_NE(std::string::npos, gone.out.find("The station is stopped and removed from /usr/QZ.\n")) << gone.out;
    EXPECT_FALSE(qztest::processAlive(monitor));
    EXPECT_EQ("", stationProcesses());
}

}  // namespace
