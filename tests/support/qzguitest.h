// GUI test harness: a private Xvfb per test, an Xt application on it,
// synthetic input through XTest (and xdotool for other processes), a
// widget-tree dump compared with golden files, screenshots, and an event pump.
// A server a program's window is shown on comes with make run's window
// manager (ProgramTest, ScreenSetup); GuiTest's own, for widgets made inside
// the test process (no program of the station), stays bare: those tests pin
// the geometry Xt gives their shells, which a window manager would change.
//
// Include this header after GoogleTest and before anything that includes X's
// headers is fine; X's macros (None, Bool, Status) are left defined.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <X11/Intrinsic.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qzgui {

// The screen a test runs on: 1280x1024x24 unless the test asks otherwise,
// managed by the window manager make run starts (WindowManager), started and
// stopped with the server, so that a program's windows are framed and placed
// as an operator sees them. A bare server has none: GuiTest's own, where the
// widgets live inside the test process and no program's window is shown (the
// in-process widget and dialog tests pin the geometry Xt gives a shell; a
// window manager would move and resize those shells under them).
struct ScreenSetup {
    int width = 1280;
    int height = 1024;
    int depth = 24;
    // An 8-bit PseudoColor visual (depth is then 8).
    bool pseudoColor = false;
    bool windowManager = true;

    static ScreenSetup standard() { return {}; }
    static ScreenSetup sized(int w, int h) { return {w, h, 24, false, true}; }
    // The operator's screen as make run gives it: the window manager on it.
    static ScreenSetup managed(int w, int h) { return sized(w, h); }
    // No window manager: the widgets of the test process on their own.
    static ScreenSetup bare(int w = 1280, int h = 1024) { return {w, h, 24, false, false}; }
    // An 8-bit visual for the colour tests of the test process's widgets.
    static ScreenSetup eightBit() { return {1280, 1024, 8, true, false}; }
};

// The one font path every test sees: the fixed fonts of the base X fonts.
extern const char* const kFontPath;

// The window manager that make run starts on its own Xvfb (openbox with the
// station's configuration, tools/openbox/rc.xml), so that a test sees the
// program placed as an operator does: frames around the shells, dialogs
// over their parents. The harness's Xvfb starts one with itself when its
// screen setup asks for it.
class WindowManager {
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // Starts it on the display (of an Xvfb of this process: its authority
    // file lets it in) with the configuration file and waits until it
    // manages the screen; where one manages it already (the harness's Xvfb
    // started it) that one serves, and nothing is started. False (with the
    // reason in error()) when openbox is missing or never took the screen.
    bool start(const std::string& display, const std::string& configFile);
    void stop();

    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

    // The station's configuration of it.
    static std::string stationConfig();

    // Whether a window manager manages the display's screen (it names its
    // check window on the root, as the window manager specification has it).
    static bool manages(const std::string& display);

private:
    pid_t pid_ = -1;
    std::string error_;
};

// An Xvfb on a display number it chooses itself (-displayfd), so tests running
// side by side never race for one, with the station's window manager on it
// when the screen setup asks for it. It takes no
// TCP and lets in only clients that show the cookie of authorityFile(): the
// test's own connections and the processes it starts (start() puts the file
// in the test's XAUTHORITY); any other local user is refused.
class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts the server and waits until it accepts connections and the
    // window manager manages it. False (with the reason in error()) when the
    // binary is missing, the server never announced its display or the
    // window manager did not start.
    bool start(const ScreenSetup& screen = ScreenSetup::standard());
    void stop();

    const std::string& display() const { return display_; }   // ":N"
    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

    // The Xvfb binary on PATH, or "" when there is none.
    static std::string findBinary();

    // The authority file of every server this process starts: one cookie,
    // made on the first call in a directory of the test's /tmp, readable by
    // the test's user alone. "" when it could not be made.
    static const std::string& authorityFile();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    WindowManager wm_;
};

// The program's path on PATH, or "" when there is none.
std::string findProgram(const std::string& name);

// One widget of the dump: what a golden file compares.
std::string describeWidget(Widget w);

// The widget tree under root (root included), popup shells included, one line
// per widget indented by depth: class, name, geometry, managed/sensitive state
// and the label or value where the widget has one. Children come in their
// parent's order, popups after the children.
std::string dumpWidgetTree(Widget root);

// Compares actual with the golden file at path; with QZGUI_UPDATE_GOLDEN=1 in
// the environment the file is rewritten instead (and the check passes).
::testing::AssertionResult matchesGolden(const std::string& path, const std::string& actual);

// Where screenshots and other artefacts of tests go (created on demand).
std::string artifactDir();

// The current test's name as a file name ("Suite.Case", '/' replaced).
std::string currentTestFileName();

// The fixture: one Xvfb, one Xt application context with its display and a
// top-level application shell, torn down after the test. A test that fails
// leaves a screenshot "<Suite.Case>-failed.png" in artifactDir(). Its server
// is bare (see ScreenSetup); a test that shows a real program uses
// ProgramTest.
class GuiTest : public ::testing::Test {
protected:
    // Override to ask for another screen.
    virtual ScreenSetup screen() const { return ScreenSetup::bare(); }

    void SetUp() override;
    void TearDown() override;

    Display* display() const { return dpy_; }
    XtAppContext app() const { return app_; }
    Widget topLevel() const { return top_; }
    const Xvfb& server() const { return xvfb_; }

    // Runs the Xt loop until pred holds or timeoutMs passes; true when pred held.
    bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
    // Handles everything queued now, then returns once the server has answered
    // a round trip and nothing more is pending.
    void pumpPending();
    // Runs fn as a callback runs when an event is dispatched. Xt puts off a
    // widget's destruction made inside a dispatch until the dispatch ends; a
    // callback called from the test outside any dispatch that destroys its own
    // widget would free the callback list that XtCallCallbacks still walks.
    void duringDispatch(const std::function<void()>& fn);
    // Calls w's callback list as a press of it would: inside a dispatch.
    void callCallbacks(Widget w, const char* callbackName, XtPointer callData = nullptr);
    // Realizes top-level shells and waits until the widget's window is viewable.
    bool waitViewable(Widget w, int timeoutMs = 10000);

    // Synthetic input through XTest. Widget forms aim at the widget's centre;
    // each call flushes and handles the events it caused.
    void moveTo(int x, int y);
    void moveTo(Widget w);
    void click(int x, int y, int button = 1);
    void click(Widget w, int button = 1);
    void doubleClick(int x, int y, int button = 1);
    void doubleClick(Widget w, int button = 1);
    void drag(int fromX, int fromY, int toX, int toY, int button = 1);
    void drag(Widget from, Widget to, int button = 1);
    // A button-2 drag of a box widget (one with a "dragCallback") from
    // (fromX, fromY) to (x, y): the press and the first motions come from
    // here and are handled as a user's would be; once the box says its drag
    // started, a second connection ends it at (x, y), since the box's drag
    // loop holds the pointer inside this thread. Pumps until done holds or
    // the gesture is over; answers done().
    bool dragBoxTo(Widget box, int fromX, int fromY, int x, int y, const std::function<bool()>& done);
    // Types ASCII text into whatever has the keyboard focus ('\n' is Return).
    void type(const std::string& text);
    // The widget's centre in root coordinates.
    void centreOf(Widget w, int* x, int* y) const;

    // Runs xdotool with these arguments against this test's display.
    int xdotool(const std::vector<std::string>& args, std::string* out = nullptr);

    // Saves the root window as "<artifactDir>/<name or test name>.png";
    // returns the path, or "" when it could not be made.
    std::string screenshot(const std::string& name = "");

    // The tree dump of w (default: the top-level shell) against the golden
    // file at path.
    ::testing::AssertionResult treeMatchesGolden(const std::string& path, Widget w = nullptr);

    // Environment entries a second process needs to reach this display.
    std::vector<std::string> displayEnv() const {
        return {"DISPLAY=" + xvfb_.display(), "XAUTHORITY=" + Xvfb::authorityFile()};
    }

private:
    void clicks(int x, int y, int button, int times);

    Xvfb xvfb_;
    XtAppContext app_ = nullptr;
    Display* dpy_ = nullptr;
    Widget top_ = nullptr;
};

// GuiTest for a test that starts a real program and drives its windows: the
// server is managed by the station's window manager as under make run, so a
// window's place is the one the window manager gives it (read it from the
// server, never assume where the program asked for it).
class ProgramTest : public GuiTest {
protected:
    ScreenSetup screen() const override { return ScreenSetup::standard(); }
};

// Saves a screenshot of the given display's root window to pngPath.
bool screenshotDisplay(const std::string& display, const std::string& pngPath);

}  // namespace qzgui
