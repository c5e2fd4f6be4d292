// make uninstall after the map program's Tools menu was used, on the station
// as "make run" brings it up: a program that the menu's programs started and
// that runs on after them (the disk monitor that the monitor configuration
// window's Apply starts) is the station's, and the uninstall stops it with
// the rest instead of refusing. With every program of the menu left
// running, PURGE=1 leaves neither a process of the station nor its SysV IPC.
#include <gtest/gtest.h>
#include <sys/stat.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>

#include <algorithm>
#include <map>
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

std::vector<pid_t> stationPids() {
    return qztest::processesRunning([](const std::string& exe) { return exe.compare(0, 8, "/usr/QZ/") == 0; });
}

std::string stationProcesses() {
    std::string out;
    for (pid_t p : stationPids()) out += std::to_string(p) + " " + qztest::executableOf(p) + "\n";
    return out;
}

// Every viewable window with a title, wherever it is in the tree: the
// top-level ones and those a program holds in another's window (the mail
// tool's, in the map program's); menus and other override-redirect windows
// left out.
void titledBelow(Display* d, Window w, std::map<Window, std::string>* out) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable || a.override_redirect)
            continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr && name[0] != '\0') (*out)[children[i]] = name;
        if (name != nullptr) XFree(name);
        titledBelow(d, children[i], out);
    }
    if (children != nullptr) XFree(children);
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

std::map<Window, std::string> titledWindows(Display* d) {
    std::map<Window, std::string> out;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    titledBelow(d, DefaultRootWindow(d), &out);
    XSync(d, False);
    XSetErrorHandler(previous);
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
    // The monitor window: dynamic increase, Apply; the disk monitor it
    // starts, a child of the window's program.
    pid_t applyMonitor() {
        qzwstation::OperatorInput& hands = desk_.hands();
        std::vector<FoundWidget> modes = hands.findAll(kMonitorWindow, {"statusbox"}, "radioButton");
        EXPECT_EQ(3u, modes.size());
        if (modes.size() != 3) return 0;
        hands.clickWidget(modes[0]);
        EXPECT_TRUE(press(0));
        std::vector<pid_t> running;
        EXPECT_TRUE(qztest::eventually([&] { return (running = monitors()).size() == 1; }, 30000))
            << qztest::readFile(kRoot + "/log/shpmon.log");
        return running.size() == 1 ? running.front() : 0;
    }
    // A symbol of the Root submap selected by a click (the failing
    // resources' entries want one): the first of the status colours shown.
    void selectASymbol() {
        qzwstation::OperatorInput& hands = desk_.hands();
        FoundWidget root;
        std::vector<qzwstation::Point> symbols;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                if (!hands.submapDrawing(kHome, &root)) return false;
                for (const char* colour : {"green", "yellow", "red", "blue"})
                    if (!(symbols = hands.patches(root.widget, colour)).empty()) return true;
                return false;
            },
            60000))
            << "no symbol on the Root submap";
        hands.pastDoubleClick();
        hands.click(symbols.front());
        ASSERT_TRUE(hands.clickSettled(root.shell.window));
    }
    OperatorDesk desk_{"UninstallAfterTools"};
};

TEST_F(UninstallAfterTools, TheMonitorTheConfigurationWindowStartedIsStoppedWithTheStation) {
    // The X socket directory was there before the station's Xvfb: it stays.
    ASSERT_EQ(0, mkdir("/tmp/.X11-unix", 01777));
    ASSERT_EQ(0, chmod("/tmp/.X11-unix", 01777));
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

    const bool manLines = qztest::readFile("/etc/manpath.config").find("\t" + kRoot + "/man\n") != std::string::npos;
    const qztest::RunResult gone = qztest::runScript(kTools + "uninstall-station.sh", {kRoot}, {}, 180000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out << gone.err;
    EXPECT_NE(std::string::npos, gone.out.find("The station is stopped and removed from /usr/QZ.\n")) << gone.out;
    EXPECT_FALSE(qztest::processAlive(monitor));
    struct stat x11 {};
    EXPECT_EQ(0, lstat("/tmp/.X11-unix", &x11)) << "the X socket directory made before the station went";
    EXPECT_EQ(std::string::npos, gone.out.find("Removed /tmp/.X11-unix")) << gone.out;
    EXPECT_EQ("", stationProcesses());
    // What stays outside the station's tree is said; the trace facility's
    // empty logs, which tell nothing, go.
    // man-db is installed by the setup, so the install has put its lines there.
    EXPECT_TRUE(manLines) << qztest::readFile("/etc/manpath.config");
    EXPECT_NE(std::string::npos,
              gone.out.find("the lines of /etc/manpath.config that name /usr/QZ/man (man skips a directory that "
                            "is not there);\n"))
        << gone.out;
    for (const char* log : {"/tmp/ntl_lib.log", "/tmp/ntl_daemon.log", "/tmp/ntl_reader.log"}) {
        struct stat st {};
        if (lstat(log, &st) != 0) continue;
        EXPECT_GT(st.st_size, 0) << log << " is left empty";
        EXPECT_NE(std::string::npos, gone.out.find(log)) << log << " is left unnamed:\n" << gone.out;
    }
}

// Every entry of the map program's Tools menu, as the running map shows it,
// chosen in turn: each brings up its program's window, and all of them run
// on (with the disk monitor the monitor window's Apply starts) while the
// station is removed with its data. Nothing of the station runs after, none
// of the programs the menu started, and no SysV IPC object is left.
TEST_F(UninstallAfterTools, PurgeAfterEveryToolsProgramLeavesNothingRunningAndNoIpc) {
    ASSERT_NO_FATAL_FAILURE(desk_.install());
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    ASSERT_TRUE(desk_.shown(kHome));
    ASSERT_EQ(1u, mapPrograms().size());
    ASSERT_NO_FATAL_FAILURE(selectASymbol());
    qzwstation::OperatorInput& hands = desk_.hands();
    Display* d = hands.display();

    std::vector<std::string> entries;
    for (const qzwstation::RemoteWidget& item : hands.openMenu(kHome, menuEntryName("Tools")))
        entries.push_back(item.name);
    hands.closeMenus();
    ASSERT_FALSE(entries.empty()) << "no Tools menu on the map";
    ASSERT_NE(entries.end(), std::find(entries.begin(), entries.end(),
                                       menuItemName("File System & Paging Space Monitor...")));

    // Per entry, the station's processes and the windows that came with it
    // (on a fresh station the failing resources' programs show their note
    // that nothing below the selection fails, and run on).
    std::map<pid_t, std::string> started;
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        const std::map<Window, std::string> before = titledWindows(d);
        const std::vector<pid_t> was = stationPids();
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Tools"), entry}));
        std::string came;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                for (const auto& w : titledWindows(d))
                    if (!before.count(w.first)) came = w.second;
                return !came.empty();
            },
            60000))
            << "no window of the entry's program came up\n"
            << qztest::readFile(kRoot + "/log/qzw_run.log");
        std::vector<pid_t> now;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                now.clear();
                for (pid_t p : stationPids())
                    if (std::find(was.begin(), was.end(), p) == was.end()) now.push_back(p);
                return !now.empty();
            },
            30000))
            << "no program of the station started for it";
        for (pid_t p : now) started[p] = entry + ": " + qztest::executableOf(p) + " (window \"" + came + "\")";
        ASSERT_TRUE(hands.caughtUp());
        desk_.shot("tool-" + std::to_string(started.size()));
    }
    ASSERT_TRUE(desk_.shown(kMonitorWindow));
    const pid_t monitor = applyMonitor();
    ASSERT_GT(monitor, 0);
    started[monitor] = "the disk monitor";
    desk_.shot("every-tool");
    desk_.letGo();
    // The session's shared memory, semaphores and queues (the trace
    // facility's, the security service's, the map program's...), all to go.
    ASSERT_NE("", sysvIpc());

    const qztest::RunResult gone =
        qztest::runScript(kTools + "uninstall-station.sh", {kRoot}, {"PURGE=1"}, 180000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out;
    // The test's /usr/QZ is a mount point: emptied, it stays, as said.
    EXPECT_NE(std::string::npos,
              gone.out.find("The station is stopped and everything in /usr/QZ removed; /usr/QZ itself stays, empty: "
                            "it is a mount point in this mount namespace.\n"))
        << gone.out;
    for (const auto& p : started) EXPECT_FALSE(qztest::processAlive(p.first)) << p.second << " runs on";
    EXPECT_EQ("", stationProcesses());
    EXPECT_TRUE(qztest::eventually([] { return sysvIpc().empty(); }, 30000)) << "left:\n" << sysvIpc();
}

}  // namespace
