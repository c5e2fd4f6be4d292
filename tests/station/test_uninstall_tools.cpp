// make uninstall after the map program's Tools menu was used, on the station
// as "make run" brings it up: a program that the menu's programs started and
// that runs on after them (the disk monitor that the monitor configuration
// window's Apply starts) is the station's, and the uninstall stops it with
// the rest instead of refusing.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "operator_desk.h"
#include "qztest.h"

namespace {

using namespace installed;
using qzwstation::FoundWidget;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

const std::string kMonitorWindow = "Monitor File System & Paging Space";

// The installed disk monitor's live processes.
std::vector<pid_t> monitors() {
    return qztest::processesRunning([](const std::string& exe) { return exe == kRoot + "/bin/shpmon"; });
}

std::string stationProcesses() {
    std::string out;
    for (pid_t p : qztest::processesRunning([](const std::string& exe) { return exe.compare(0, 8, "/usr/QZ/") == 0; }))
        out += std::to_string(p) + " " + qztest::executableOf(p) + "\n";
    return out;
}

class UninstallAfterTools : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
    }
    // A button of the monitor window's bar (0 Apply, 1 Cancel, 2 Help):
    // gadgets, each spanning its third of the bar.
    bool press(int index) {
        qzwstation::OperatorInput& hands = desk_.hands();
        FoundWidget bar;
        if (!hands.find(kMonitorWindow, {}, "buttonbar", &bar)) return false;
        FoundWidget at = bar;
        at.widget.x = bar.widget.x + bar.widget.width * index / 3;
        at.widget.width = bar.widget.width / 3;
        hands.clickWidget(at);
        return hands.caughtUp();
    }
    OperatorDesk desk_{"UninstallAfterTools"};
};

TEST_F(UninstallAfterTools, TheMonitorTheConfigurationWindowStartedIsStoppedWithTheStation) {
    ASSERT_NO_FATAL_FAILURE(desk_.install());
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    ASSERT_TRUE(desk_.shown(kHome));
    const std::vector<pid_t> map = mapPrograms();
    ASSERT_EQ(1u, map.size());
    ASSERT_TRUE(monitors().empty());

    // Tools, the monitor's window; a monitor with dynamic increase, Apply;
    // then Cancel: the window goes, the monitor it started runs on.
    qzwstation::OperatorInput& hands = desk_.hands();
    ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("File System & Paging Space Monitor...")}));
    ASSERT_TRUE(desk_.shown(kMonitorWindow)) << qztest::readFile(kRoot + "/log/qzw_run.log");
    std::vector<FoundWidget> modes = hands.findAll(kMonitorWindow, {"statusbox"}, "radioButton");
    ASSERT_EQ(3u, modes.size());
    hands.clickWidget(modes[0]);
    ASSERT_TRUE(press(0));
    std::vector<pid_t> running;
    ASSERT_TRUE(qztest::eventually([&] { return (running = monitors()).size() == 1; }, 30000))
        << qztest::readFile(kRoot + "/log/shpmon.log");
    const pid_t monitor = running.front();
    const pid_t window = qztest::parentOf(monitor);
    EXPECT_EQ(map.front(), qztest::parentOf(window));
    desk_.shot("applied");
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(desk_.gone(kMonitorWindow));
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(window); }, 30000));
    ASSERT_TRUE(qztest::processAlive(monitor));
    desk_.letGo();

    const qztest::RunResult gone = qztest::runScript(kTools + "uninstall-station.sh", {kRoot}, {}, 180000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out << gone.err;
    EXPECT_NE(std::string::npos, gone.out.find("The station is stopped and removed from /usr/QZ.\n")) << gone.out;
    EXPECT_FALSE(qztest::processAlive(monitor));
    EXPECT_EQ("", stationProcesses());
}

}  // namespace
