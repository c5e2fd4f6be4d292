// The map program killed under the programs it started: on the station as
// "make run" brings it up, the bootstrap administrator's map program starts
// the event console query, the Kohort editor, the security administration,
// the filter editor and the ruleset editor from its menus, and is then
// killed, so that no end of session reaches them. Each learns of it from its
// connection to the map program closing, and ends on its own with the status
// its end of the map session has, its windows gone. The test takes the
// programs' exit statuses as their parent: it is the subreaper the orphans
// of the killed map program come to.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "operator_desk.h"
#include "qztest.h"

namespace {

using namespace installed;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

const std::string kHostsLog = "/tmp/map-death-hosts.log";

// A program the map program starts from its menus, the window that says it
// is up, and the status it ends with when the map program dies.
struct Started {
    const char* program;  // under /usr/QZ/bin
    const char* entry;    // the map's menu bar entry
    const char* item;     // and its item
    const char* window;   // the title of the window it shows
    const char* closedBy; // the window's button the operator closes it with, if he does
    int status;
};

const Started kStarted[] = {
    // Its events show in the application monitor, a program of its own
    // that dispzak closes when it ends (the window's OK would end dispzak
    // before the map program dies).
    {"dispzak", "Events", "Console Events...", "showZakEvents", nullptr, 1},
    {"seteditor", "Tools", "Kohort Editor...", "Kohort Editor", nullptr, 1},
    {"zrsec_admin", "Administer", "Security...", "QZ Security Administration", nullptr, 1},
    {"filtered", "Events", "Event Filters...", "Filter Editor", nullptr, 0},
    {"zrrsEdit", "Tools", "Ruleset Editor...", "/usr/QZ/conf/rulesets/Default.rs", nullptr, 0},
};

// A line of the trap log as trapd writes it, which the event console's dump
// command answers from.
std::string trapLogLine(const std::string& host, const std::string& text) {
    char line[256];
    std::snprintf(line, sizeof line, "%10lld %2d %-24.24s %s a %s\n", 1LL, 1, "Tue Dec 29 10:00:00 2026",
                  host.c_str(), text.c_str());
    return line;
}

// The installed program's one live process whose parent is that one.
pid_t childRunning(const std::string& program, pid_t parent) {
    pid_t found = 0;
    for (pid_t p : qztest::processesRunning([&](const std::string& exe) { return exe == kRoot + "/bin/" + program; }))
        if (qztest::parentOf(p) == parent) found = p;
    return found;
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The viewable top-level window of a program on top of the others.
Window topmostShown(Display* dpy) {
    Window top = 0;
    // A window may go while it is looked at: it is passed over.
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    for (Window w : qzwstation::topLevelWindows(dpy)) {
        XWindowAttributes attrs{};
        // Override-redirect windows (menus, the window manager's own) stand
        // above all and are no window of a program's to raise.
        if (XGetWindowAttributes(dpy, w, &attrs) != 0 && attrs.map_state == IsViewable && !attrs.override_redirect)
            top = w;
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return top;
}

// The map program (its children between fork and exec not counted, see
// mapPrograms); 0 unless there is exactly one.
pid_t mapProgram() {
    const std::vector<pid_t> found = mapPrograms();
    return found.size() == 1 ? found.front() : 0;
}

class MapDeath : public ::testing::Test {
protected:
    void SetUp() override {
        // The orphans of the killed map program come to this process, which
        // can then wait for them.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)) << std::strerror(errno);
        ASSERT_NO_FATAL_FAILURE(desk_.install());
        // A map application that puts a host on the map, highlighted: the
        // event console query wants a selection.
        qztest::writeFile(kRoot + "/registration/C/mapdeathhosts",
                          "Application \"Map Death Hosts\"\n{\n    Version \"1.0\";\n    Command -Initial \"" +
                              std::string(QZ_MAP_HOSTS) + " " + kHostsLog + " +gw1/ip=10.1.2.3\";\n}\n");
        std::remove(kHostsLog.c_str());
        ASSERT_NO_FATAL_FAILURE(desk_.start());
    }
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
    }
    OperatorDesk desk_{"MapDeath"};
};

TEST_F(MapDeath, EachProgramTheMapProgramStartedEndsWithItsStatusAndNoWindowWhenTheMapProgramIsKilled) {
    qzwstation::OperatorInput& hands = desk_.hands();
    pid_t map = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (map = mapProgram()) > 0; }, 30000))
        << mapPrograms().size() << " map programs";
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kHostsLog).find("ready\n") != std::string::npos; }, 60000))
        << qztest::readFile(kHostsLog) << qztest::readFile(kMapLog);
    ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Select Highlighted")}));
    // An event of the host, so that the query has one to show.
    const std::string trapLog = kRoot + "/log/trapd.log";
    qztest::writeFile(trapLog, qztest::readFile(trapLog) + trapLogLine("10.1.2.3", "gw1 went down"));

    std::vector<pid_t> pids;
    for (const Started& s : kStarted) {
        SCOPED_TRACE(s.program);
        // The operator brings the map's window to the front over the
        // programs' windows, then chooses from its menu.
        qzwstation::RemoteShell main;
        ASSERT_TRUE(hands.mainWindow(kHome, &main));
        XRaiseWindow(hands.display(), main.window);
        XSync(hands.display(), False);
        // The window manager restacks in its own time; the menu is chosen
        // once the map's window is on top (or, should a window be kept
        // above it, after a while all the same: the choice then fails
        // where it is covered).
        qztest::eventually([&] { return topmostShown(hands.display()) == main.window; }, 10000);
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName(s.entry), menuItemName(s.item)}));
        ASSERT_TRUE(desk_.shown(s.window)) << qztest::readFile(kRoot + "/log/qzw_run.log")
                                            << qztest::readFile(kRoot + "/log/" + s.program + ".log");
        pid_t pid = 0;
        ASSERT_TRUE(qztest::eventually([&] { return (pid = childRunning(s.program, map)) > 0; }, 30000))
            << s.program << " is no child of the map program " << map;
        pids.push_back(pid);
        if (s.closedBy) {
            ASSERT_TRUE(hands.clickWidget(s.window, {}, s.closedBy));
            ASSERT_TRUE(desk_.gone(s.window));
        }
    }
    desk_.shot("started");

    // Killed, the map program sends no end of session: the programs hear
    // only their connections close.
    ASSERT_EQ(0, kill(map, SIGKILL));
    qztest::waitExit(map, 60000);
    for (size_t i = 0; i < pids.size(); ++i) {
        const Started& s = kStarted[i];
        SCOPED_TRACE(s.program);
        int status = -1;
        pid_t ended = 0;
        // Generous: the sanitizer build's programs check for leaks on the
        // way out.
        EXPECT_TRUE(qztest::eventually(
            [&] {
                ended = waitpid(pids[i], &status, WNOHANG);
                return ended != 0;
            },
            60000))
            << s.program << " still runs";
        ASSERT_EQ(pids[i], ended) << s.program << " did not come to this process: " << std::strerror(errno);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(s.status, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    for (const Started& s : kStarted) EXPECT_TRUE(desk_.gone(s.window)) << s.window << " stays";
    desk_.shot("ended");
}

}  // namespace
