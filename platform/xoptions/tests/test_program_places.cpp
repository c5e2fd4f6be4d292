// The station's small windows where the operator can use them, on a
// 1024x768 screen under the window manager make run starts: a message box
// of a script (qzxnote, dispzak's; xnote, corrstatshow's), the event window dispzak opens
// (xrdappmon) and the help viewer (qzhelp) open over the map program's
// window when a program the map started puts them up (it hands on its
// connection window, EuiConnectionLoc), else in the middle of the screen;
// wholly on the screen either way, never at the corner where the map's
// window is. Screenshots of each are kept.
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"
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

// The server comes with the station's window manager, as under make run.
struct Places : qzgui::ProgramTest {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::sized(kWidth, kHeight); }
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // Windows come and go while they are looked at; their errors are not ours.
        previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        page_ = qztest::makeTempDir("places") + "/savmap.dbx";
        qztest::writeFile(page_, "Help: Save Map As\n\nSaves a copy of the map.\n\nWhat to do next: press Close.\n");
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        standIn_.close(display());
        XSetErrorHandler(previous_);
        ProgramTest::TearDown();
    }

    XErrorHandler previous_ = nullptr;
    std::string page_;
    pid_t pid_ = -1;
    qzgui::MapStandIn standIn_;
};

TEST_F(Places, EachProgramOpensOverTheMapsWindowThatStartedItElseMidScreenWhollyOnIt) {
    const std::vector<Program> programs = {
        {"qzxnote", {qztest::binPath("qzxnote"), "-Title", "Zak Events", "dispzak:", "No", "events", "available"},
         "Zak Events"},
        // corrstatshow's beeping box.
        {"xnote", {qztest::binPath("xnote"), "-b", "1", "-bg", "skyblue", "The", "current", "correlation", "status"},
         "Error"},
        {"xrdappmon",
         {qztest::binPath("xrdappmon"), "-commandTitle", "showZakEvents", "-singleDialog", "-cmd", "echo", "event"},
         "showZakEvents"},
        {"qzhelp", {QZHELP_VIEWER, "-topic", page_, "-QZWPIDNEXT", "4711"}, "Help: Save Map As"},
    };
    const std::vector<MapAt> maps = {
        {"alone", false, 0, 0, 800, 560},
        {"map-at-corner", true, 0, 0, 800, 560},
        // Centred on this map window it would run off the screen's right
        // and bottom edges: it is moved in, still over the map, or, where
        // that would cover the map's title and menu bar, beside them.
        {"map-at-bottom-right", true, 520, 420, 480, 320},
    };
    for (const Program& p : programs)
        for (const MapAt& m : maps) {
            SCOPED_TRACE(std::string(p.what) + " " + m.what);
            standIn_ = qzgui::openMapStandIn(display(), m.x, m.y, m.width, m.height);
            std::vector<std::string> env = displayEnv();
            env.push_back("NLSPATH=/nonexistent/%N");
            if (m.started) env.push_back(standIn_.env());
            pid_ = qztest::startProgram(p.argv, env);
            ASSERT_GT(pid_, 0);
            // Centred over the map's window (or the screen), moved in as far
            // as the screen's edges need, over none of its title and menu bar.
            const std::vector<std::string> faults =
                m.started ? qzgui::placedOverFaults(display(), p.title, "Network Map", false)
                          : qzgui::centredFaults(display(), p.title);
            screenshot(std::string("places-") + p.what + "-" + m.what);
            EXPECT_EQ(faults, std::vector<std::string>{});
            EXPECT_EQ(qzgui::placementFaults(qzgui::topLevelWindows(display()), kWidth, kHeight),
                      std::vector<std::string>{});
            qztest::stopProgram(pid_, 15, 3000);
            pid_ = -1;
            standIn_.close(display());
            qztest::eventually([&] { return qzgui::topLevelWindows(display()).empty(); }, 20000);
        }
}

}  // namespace
