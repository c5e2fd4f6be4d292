// The station's small windows where the operator can use them, on a
// 1024x768 screen under the window manager make run starts: a message box
// of a script (qzxnote, dispzak's), the event window dispzak opens
// (xrdappmon) and the help viewer (qzhelp) open over the map program's
// window when a program the map started puts them up (it hands on its
// connection window, EuiConnectionLoc), else in the middle of the screen;
// wholly on the screen either way, never at the corner where the map's
// window is. Screenshots of each are kept.
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "require.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kWidth = 1024, kHeight = 768;

struct Program {
    const char* what;
    std::vector<std::string> argv;
    std::string title;
};

// Where the map program's window stands when the program starts, or none:
// the program is not started by the map program.
struct MapAt {
    const char* what;
    bool started = false;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Places : qzgui::GuiTest {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::sized(kWidth, kHeight); }
    void SetUp() override {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;
        QZTEST_REQUIRE(access("/usr/bin/openbox", X_OK) == 0, "openbox", "tools/setup-deps.sh installs it");
        ASSERT_TRUE(wm_.start(server().display(), QZ_SOURCE_DIR "/tools/openbox/rc.xml")) << wm_.error();
        // Windows come and go while they are looked at; their errors are not ours.
        previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        page_ = qztest::makeTempDir("places") + "/savmap.dbx";
        qztest::writeFile(page_, "Help: Save Map As\n\nSaves a copy of the map.\n\nWhat to do next: press Close.\n");
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        for (Window w : standIns_) XDestroyWindow(display(), w);
        XSync(display(), False);
        XSetErrorHandler(previous_);
        wm_.stop();
        GuiTest::TearDown();
    }

    // The map program's windows as it leaves them: its connection window, a
    // shell of its own that never shows, and its map window, both of its
    // class.
    Window mapStandIn(const MapAt& at) {
        Display* dpy = display();
        XClassHint cls{const_cast<char*>("qzw"), const_cast<char*>("QZw")};
        Window connection = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSetClassHint(dpy, connection, &cls);
        Window map = qzgui::openStandIn(dpy, "Network Map", at.x, at.y, at.width, at.height);
        XSetClassHint(dpy, map, &cls);
        XSync(dpy, False);
        standIns_ = {connection, map};
        return connection;
    }

    qzgui::TopLevel shown(const std::string& title) {
        qzgui::TopLevel found;
        qztest::eventually(
            [&] {
                for (const qzgui::TopLevel& w : qzgui::topLevelWindows(display()))
                    if (w.title == title) {
                        found = w;
                        return true;
                    }
                return false;
            },
            30000);
        return found;
    }

    qzgui::WindowManager wm_;
    XErrorHandler previous_ = nullptr;
    std::string page_;
    pid_t pid_ = -1;
    std::vector<Window> standIns_;
};

std::string show(const qzgui::TopLevel& w) {
    return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
           std::to_string(w.y);
}

TEST_F(Places, EachProgramOpensOverTheMapsWindowThatStartedItElseMidScreenWhollyOnIt) {
    const std::vector<Program> programs = {
        {"qzxnote", {qztest::binPath("qzxnote"), "-Title", "Zak Events", "dispzak:", "No", "events", "available"},
         "Zak Events"},
        {"xrdappmon",
         {qztest::binPath("xrdappmon"), "-commandTitle", "showZakEvents", "-singleDialog", "-cmd", "echo", "event"},
         "showZakEvents"},
        {"qzhelp", {QZHELP_VIEWER, "-topic", page_, "-QZWPIDNEXT", "4711"}, "Help: Save Map As"},
    };
    const std::vector<MapAt> maps = {
        {"alone", false, 0, 0, 800, 560},
        {"map-at-corner", true, 0, 0, 800, 560},
        // Centred on this map window it would run off the screen's right
        // and bottom edges: it is moved in, still over the map.
        {"map-at-bottom-right", true, 520, 420, 480, 320},
    };
    for (const Program& p : programs)
        for (const MapAt& m : maps) {
            SCOPED_TRACE(std::string(p.what) + " " + m.what);
            const Window connection = mapStandIn(m);
            std::vector<std::string> env = displayEnv();
            env.push_back("NLSPATH=/nonexistent/%N");
            if (m.started) env.push_back("EuiConnectionLoc=" + std::to_string(connection));
            pid_ = qztest::startProgram(p.argv, env);
            ASSERT_GT(pid_, 0);
            // Placed once the window manager has taken the program's move:
            // its frame centred over the map's window (or the screen), moved
            // in as far as the screen's edges need, give or take the frame.
            qzgui::TopLevel w, map;
            int wantX = 0, wantY = 0;
            const bool settled = qztest::eventually(
                [&] {
                    w = shown(p.title);
                    map = shown("Network Map");
                    const int cx = m.started ? map.x + map.width / 2 : kWidth / 2;
                    const int cy = m.started ? map.y + map.height / 2 : kHeight / 2;
                    wantX = std::max(0, std::min(cx - w.width / 2, kWidth - w.width));
                    wantY = std::max(0, std::min(cy - w.height / 2, kHeight - w.height));
                    return w.width > 0 && std::abs(w.x - wantX) <= 20 && std::abs(w.y - wantY) <= 30;
                },
                30000);
            screenshot(std::string("places-") + p.what + "-" + m.what);
            EXPECT_TRUE(settled) << p.title << " at " << show(w) << ", not at +" << wantX << "+" << wantY
                                 << "; the map's window at " << show(map);
            EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(display()), kWidth, kHeight),
                      std::vector<std::string>{});
            if (m.started) {
                const int cx = w.x + w.width / 2, cy = w.y + w.height / 2;
                EXPECT_TRUE(cx >= map.x && cx < map.x + map.width && cy >= map.y && cy < map.y + map.height)
                    << show(w) << " is not over the map's window at " << show(map);
            }
            qztest::stopProgram(pid_, 15, 3000);
            pid_ = -1;
            for (Window s : standIns_) XDestroyWindow(display(), s);
            standIns_.clear();
            XSync(display(), False);
            qztest::eventually([&] { return qzgui::topLevelWindows(display()).empty(); }, 20000);
        }
}

}  // namespace
