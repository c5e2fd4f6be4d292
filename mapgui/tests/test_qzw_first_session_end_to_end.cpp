// The map program as a new user meets it: the station installed and started
// by the scripts behind "make run" in this test's namespaces, the map program
// started by them on whatever display there is, and then a first session
// driven by the operator's hands alone (XTest input aimed at the widgets the
// probe reads back over the X server): a new map, an object added from the
// palette, described, located, the map saved under a new name, the program
// left through its File menu, and the saved map opened again after a second
// start. The program's own widget tree (SIGUSR2) is kept at every step.
#include "station/qzw_station.h"
#include "station/make_run.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include "qzguitest_geometry.h"
#include "station/operator_input.h"
#include "station/selection_shown.h"

namespace {

using namespace qzwstation;

using makerun::kHome;
using makerun::kRoot;
using makerun::kRunLog;
using makerun::step;
const std::string kAdminPassword = "F1rst-Sess10n";

const std::string kNewMap = "firstmap";
const std::string kSavedMap = "firstsaved";
const std::string kLabel = "First Box";
const std::string kSelectionName = "firstbox";
const std::string kComment = "placed on the first day";

using qztest::executableOf;

// The map programs running the program of that path, or, without a slash,
// of that file name (a child it forked counts as itself: the status program
// it polls, an application it starts, before they are replaced).
std::vector<pid_t> processesRunning(const std::string& program) {
    return qztest::programsRunning([&](const std::string& exe) {
        return exe == program || exe.substr(exe.rfind('/') + 1) == program;
    });
}

// "<what> :N, pid P" in a script's output: the display and the pid, or
// nothing when no line says so.
struct Announced {
    std::string display;
    pid_t pid = -1;
};

Announced announced(const std::string& output, const std::string& what) {
    Announced a;
    for (size_t at = output.find(what + " "); at != std::string::npos; at = output.find(what + " ", at + 1)) {
        if (at != 0 && output[at - 1] != '\n') continue;
        const size_t colon = at + what.size() + 1;
        const size_t comma = output.find(", pid ", colon);
        const size_t end = output.find('\n', colon);
        if (output[colon] != ':' || comma == std::string::npos || comma > end) continue;
        a.display = output.substr(colon, comma - colon);
        a.pid = static_cast<pid_t>(std::atoi(output.c_str() + comma + 6));
        return a;
    }
    return a;
}

// The centres of the patches a submap's drawing shows: each connected run of
// one colour other than the drawing's background, of 100 pixels or more (a
// symbol's fill; its outline or shadow where they are as large). The root
// submap shows more than the operator's object (the applications' graphs),
// so a symbol is told by where it stands, not by being the only one.
std::vector<Point> symbolCentres(Display* dpy, const RemoteWidget& drawing) {
    std::vector<Point> out;
    XImage* image = XGetImage(dpy, drawing.window, 0, 0, static_cast<unsigned>(drawing.width),
                              static_cast<unsigned>(drawing.height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    const int w = drawing.width, h = drawing.height;
    const unsigned long background = XGetPixel(image, 2, 2);
    std::vector<unsigned long> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = XGetPixel(image, x, y);
    XDestroyImage(image);
    std::vector<bool> seen(pixels.size(), false);
    std::vector<size_t> todo;
    for (size_t start = 0; start < pixels.size(); ++start) {
        if (seen[start] || pixels[start] == background) continue;
        const unsigned long colour = pixels[start];
        int left = w, right = -1, top = h, bottom = -1, count = 0;
        seen[start] = true;
        todo.assign(1, start);
        while (!todo.empty()) {
            const size_t at = todo.back();
            todo.pop_back();
            const int x = int(at % size_t(w)), y = int(at / size_t(w));
            ++count;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const size_t next = size_t(ny) * size_t(w) + size_t(nx);
                if (!seen[next] && pixels[next] == colour) seen[next] = true, todo.push_back(next);
            }
        }
        if (count >= 100) out.push_back({drawing.x + (left + right) / 2, drawing.y + (top + bottom) / 2});
    }
    return out;
}

// The centre of the one symbol a submap's drawing shows: the bounding box of
// the commonest colour other than the drawing's background (the symbol's
// fill; its label, outline and shadow take fewer pixels).
bool symbolCentre(Display* dpy, const RemoteWidget& drawing, Point* out) {
    XImage* image = XGetImage(dpy, drawing.window, 0, 0, static_cast<unsigned>(drawing.width),
                              static_cast<unsigned>(drawing.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long background = XGetPixel(image, 2, 2);
    std::map<unsigned long, int> counts;
    for (int y = 0; y < drawing.height; ++y)
        for (int x = 0; x < drawing.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            if (p != background) ++counts[p];
        }
    unsigned long fill = 0;
    int most = 0;
    for (const auto& [pixel, n] : counts)
        if (n > most) fill = pixel, most = n;
    int left = drawing.width, right = -1, top = drawing.height, bottom = -1;
    for (int y = 0; y < drawing.height && most >= 100; ++y)
        for (int x = 0; x < drawing.width; ++x)
            if (XGetPixel(image, x, y) == fill) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    XDestroyImage(image);
    if (right < 0) return false;
    *out = {drawing.x + (left + right) / 2, drawing.y + (top + bottom) / 2};
    return true;
}

// Whether a file below the directory holds the text (the map database
// keeps its records' strings as they are).
bool someFileHolds(const std::string& dir, const std::string& text) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            found = someFileHolds(path, text);
        } else if (S_ISREG(st.st_mode)) {
            found = contains(qztest::readFile(path), text);
        }
        if (found) break;
    }
    closedir(d);
    return found;
}

using qzgui::TopLevel;

bool overlaps(const TopLevel& a, int x, int y, int width, int height) {
    return a.x < x + width && x < a.x + a.width && a.y < y + height && y < a.y + a.height;
}

std::string describe(const std::vector<TopLevel>& windows) {
    std::string s;
    for (const TopLevel& p : windows)
        s += "\"" + p.title + "\" at " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
             std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
    return s;
}

// Whether the screen has come to rest: two looks at it in a row find the
// same pixels (what a step set off has been drawn).
bool screenSettled(Display* dpy) {
    const Window root = DefaultRootWindow(dpy);
    const unsigned width = static_cast<unsigned>(DisplayWidth(dpy, DefaultScreen(dpy)));
    const unsigned height = static_cast<unsigned>(DisplayHeight(dpy, DefaultScreen(dpy)));
    std::string before;
    return qztest::eventually(
        [&] {
            XImage* image = XGetImage(dpy, root, 0, 0, width, height, AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            std::string now(image->data, static_cast<size_t>(image->bytes_per_line) * height);
            XDestroyImage(image);
            const bool same = now == before;
            before.swap(now);
            return same;
        },
        20000);
}

// Moves the shell of that title to the screen's edge as the operator does
// (OperatorInput::moveAside) and waits for the window manager's notice of
// its new place: the synthetic ConfigureNotify it sends the client, which
// the toolkit takes its shell's place from, seen here too by watching the
// client's structure.
::testing::AssertionResult moveAsideNoticed(OperatorInput& hands, const std::string& title) {
    Display* dpy = hands.display();
    RemoteShell shell;
    const bool shown = qztest::eventually(
        [&] {
            for (const RemoteShell& s : hands.shells())
                if (s.title == title) {
                    shell = s;
                    return true;
                }
            return false;
        },
        20000);
    if (!shown) return ::testing::AssertionFailure() << "no window \"" << title << "\"";
    const auto frameX = [&] {
        for (const TopLevel& t : qzgui::topLevelWindows(dpy))
            if (t.client == shell.window) return t.x;
        return -1;
    };
    XSelectInput(dpy, shell.window, StructureNotifyMask);
    XSync(dpy, False);
    const int before = frameX();
    if (!hands.moveAside(title)) return ::testing::AssertionFailure() << "\"" << title << "\" not moved";
    // Where it stood at the edge already nothing moved, and nothing is told.
    bool noticed = frameX() == before;
    XEvent ev{};
    if (!noticed)
        noticed = qztest::eventually(
            [&] {
                while (XCheckTypedWindowEvent(dpy, shell.window, ConfigureNotify, &ev))
                    if (ev.xconfigure.send_event) return true;
                return false;
            },
            20000);
    XSelectInput(dpy, shell.window, NoEventMask);
    if (!noticed) return ::testing::AssertionFailure() << "no notice of the new place of \"" << title << "\"";
    return ::testing::AssertionSuccess();
}

// No two top-level windows begin at one corner: the window manager placed
// each rather than stacking them where they asked to be.
::testing::AssertionResult cornersDiffer(const std::vector<TopLevel>& windows) {
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j)
            if (windows[i].x == windows[j].x && windows[i].y == windows[j].y)
                return ::testing::AssertionFailure() << "two windows at one top-left corner:\n" << describe(windows);
    return ::testing::AssertionSuccess();
}

class FirstSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makerun::install(kAdminPassword));
        // The shield lists the widgets when asked (SIGUSR2); the launcher
        // and the program inherit it from make run's environment.
        setenv("QZwWidgetShieldDebug", "1", 1);
        // A leak the sanitizer's exit check finds is reported with its
        // whole stack, through the X libraries too.
        setenv("LSAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
    }

    void TearDown() override {
        if (HasFailure()) makerun::reportFailure(runs_, display_, qzgui::currentTestFileName());
        hands_.reset();
        EXPECT_TRUE(makerun::stopMapPrograms()) << "the program stays";
        if (startedXvfb_ > 0) qztest::stopProgram(startedXvfb_);
        xvfb_.stop();
        unsetenv("QZwWidgetShieldDebug");
        unsetenv("LSAN_OPTIONS");
    }

    // make run's second half: the station started, the map program last.
    qztest::RunResult runStation(const std::string& display) {
        qztest::RunResult r = step("run-station.sh", {kRoot}, display, 180000);
        runs_ += r.out;
        return r;
    }

    // make run with no display: the Xvfb it starts becomes the test's
    // display, reached with its authority file (the server lets in only
    // the clients that show its cookie).
    qztest::RunResult runWithoutDisplay() {
        qztest::RunResult r = runStation("");
        const Announced xvfb = announced(r.out, "Xvfb");
        startedXvfb_ = xvfb.pid;
        display_ = xvfb.display;
        setenv("XAUTHORITY", (kRoot + "/pids/qzw_run.xauth").c_str(), 1);
        return r;
    }

    // Starts the station on the harness's X server; the program's pid.
    pid_t startOnHarnessDisplay() {
        if (!xvfb_.start()) {
            ADD_FAILURE() << xvfb_.error();
            return -1;
        }
        display_ = xvfb_.display();
        const qztest::RunResult run = runStation(display_);
        EXPECT_EQ(0, run.exitCode()) << run.out;
        const Announced program = announced(run.out, "map program on");
        EXPECT_EQ(display_, program.display) << run.out;
        return program.pid;
    }

    // The operator at the display, the product information window sent
    // away with its OK as a person would.
    ::testing::AssertionResult sitDown() {
        if (!hands_) hands_.reset(new OperatorInput(display_));
        return makerun::sitDown(*hands_, display_);
    }

    bool shown(const std::string& title) {
        for (const RemoteShell& s : hands_->shells())
            if (s.title == title) return true;
        return false;
    }

    // Asks the program for its widget tree (SIGUSR2: its shield prints it
    // to its output, the run log) and returns what it printed, from the
    // call's banner to the blank line that ends the toolkit's listing, line
    // numbers of the creating calls masked and source paths from the source
    // tree's top.
    std::string widgetTree(pid_t pid) {
        const size_t before = qztest::readFile(kRunLog).size();
        if (kill(pid, SIGUSR2) != 0) return "";
        const std::string banner = "printWidgetTree called.\n";
        std::string seen;
        if (!qztest::eventually([&] { return widgetTreeComplete(seen = qztest::readFile(kRunLog), before); }, 20000))
            return "";
        std::string tree = seen.substr(seen.find(banner, before));
        // The tree ends with the toolkit's listing's blank line.
        const size_t end = tree.find("\n\n", tree.find("This is XWindows version of the widget tree."));
        if (end != std::string::npos) tree.erase(end + 1);
        return maskedWidgetTree(tree);
    }

    // One step of the session seen through: the program's widget tree,
    // once two asked for in a row are alike (what the step set off has
    // settled), held against its golden file, and the screen kept.
    void keep(pid_t pid, const std::string& stepName) {
        std::string tree, before;
        qztest::eventually(
            [&] {
                before = tree;
                tree = widgetTree(pid);
                return !tree.empty() && tree == before;
            },
            60000);
        ASSERT_FALSE(tree.empty()) << stepName << ": no widget tree";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, qzgui::artifactDir() + "/first-session-" + stepName + ".png"));
        qztest::writeFile(qzgui::artifactDir() + "/first-session-" + stepName + ".txt", tree);
        EXPECT_TRUE(
            qzgui::matchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/first_session_" + stepName + ".txt", tree))
            << stepName;
    }

    // Answers the message box of that kind with its OK button, whichever
    // button is its default: the pointer on the box, the keyboard's focus
    // moved from the default button leftwards to the first one (OK), and
    // Return there.
    bool answerOk(const std::string& kind) { return hands_->answerOkWhenShown(kind); }

    // What the first entry of a list says, as the operator copies it: the
    // entry clicked, the toolkit's copy key (Ctrl+Insert), and the
    // clipboard converted to a string; "" when nothing came.
    std::string copiedEntry(const FoundWidget& list) {
        Display* dpy = hands_->display();
        const Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
        const Atom landing = XInternAtom(dpy, "QZW_FIRST_SESSION", False);
        XSetSelectionOwner(dpy, clipboard, own, CurrentTime);
        XSync(dpy, False);
        // The copy key reaches the list once the click has given it the
        // keyboard; until the clipboard changes hands the operator tries again.
        std::string text;
        const bool copied = qztest::eventually(
            [&] {
                hands_->click({list.widget.x + 20, list.widget.y + 8});
                hands_->key(XK_Insert, {XK_Control_L});
                return qztest::eventually([&] { return XGetSelectionOwner(dpy, clipboard) != own; }, 2000);
            },
            20000);
        if (copied) {
            XConvertSelection(dpy, clipboard, XA_STRING, landing, own, CurrentTime);
            XFlush(dpy);
            XEvent ev{};
            const bool answered = qztest::eventually(
                [&] { return XCheckTypedWindowEvent(dpy, own, SelectionNotify, &ev) == True; }, 10000);
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (answered && ev.xselection.property != None &&
                XGetWindowProperty(dpy, own, landing, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &after,
                                   &data) == Success &&
                data != nullptr) {
                text.assign(reinterpret_cast<const char*>(data), n);
                XFree(data);
            }
        }
        XDestroyWindow(dpy, own);
        XSync(dpy, False);
        return text;
    }

    qzgui::Xvfb xvfb_;
    std::string display_;
    pid_t startedXvfb_ = -1;
    std::string runs_;
    std::unique_ptr<OperatorInput> hands_;
};

TEST_F(FirstSession, WithoutADisplayMakeRunStartsAnXvfbAndOneMapProgramOnIt) {
    const qztest::RunResult run = runWithoutDisplay();
    ASSERT_EQ(0, run.exitCode()) << run.out;
    const Announced xvfb = announced(run.out, "Xvfb");
    ASSERT_FALSE(xvfb.display.empty()) << run.out;
    EXPECT_EQ("Xvfb", executableOf(xvfb.pid).substr(executableOf(xvfb.pid).rfind('/') + 1)) << xvfb.pid;
    const Announced program = announced(run.out, "map program on");
    ASSERT_EQ(xvfb.display, program.display) << run.out;
    EXPECT_EQ(kRoot + "/bin/qzw_binary", executableOf(program.pid));
    EXPECT_TRUE(makerun::mainWindowShows(display_)) << ::testing::PrintToString(viewableTitles(display_, "QZw"));
    EXPECT_TRUE(contains(qztest::readFile(kRunLog), "opened map 'default'")) << qztest::readFile(kRunLog);

    // Again, with the display the first run started: the program that runs
    // there is left alone, and no second server starts.
    const qztest::RunResult again = runStation(display_);
    EXPECT_EQ(0, again.exitCode()) << again.out;
    const Announced already = announced(again.out, "map program already runs on");
    EXPECT_EQ(display_, already.display) << again.out;
    EXPECT_EQ(program.pid, already.pid) << again.out;
    EXPECT_TRUE(announced(again.out, "Xvfb").display.empty()) << again.out;
    EXPECT_EQ(std::vector<pid_t>{program.pid}, processesRunning(kRoot + "/bin/qzw_binary"));
    EXPECT_EQ(std::vector<pid_t>{xvfb.pid}, processesRunning("Xvfb"));
}

// The first hour as make run leaves it: no display of the operator's, so
// make run's own Xvfb with its window manager, the operator logged on (the
// administrator's password file), the default map open; nothing lies over
// the main window's drawing, each dialog chosen from the menus opens over
// the main window, and no two top-level windows share a top-left corner.
// The screen of each step is kept.
TEST_F(FirstSession, TheFirstHourUnderTheWindowManagerOfMakeRun) {
    const qztest::RunResult run = runWithoutDisplay();
    ASSERT_EQ(0, run.exitCode()) << run.out;
    ASSERT_FALSE(display_.empty()) << run.out;
    const Announced wm = announced(run.out, "window manager on");
    ASSERT_EQ(display_, wm.display) << run.out;
    EXPECT_TRUE(qzgui::WindowManager::manages(display_));
    ASSERT_GT(announced(run.out, "map program on").pid, 0) << run.out;
    ASSERT_TRUE(sitDown());
    OperatorInput& h = *hands_;
    const auto shot = [&](const std::string& stepName) {
        // An artefact only: a screen that keeps changing is kept as it is.
        screenSettled(h.display());
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, qzgui::artifactDir() + "/first-hour-" + stepName + ".png"));
    };
    shot("start");

    FoundWidget drawing;
    ASSERT_TRUE(h.submapDrawing(kHome, &drawing));
    const RemoteWidget& area = drawing.widget;
    std::vector<TopLevel> windows = qzgui::topLevelWindows(h.display());
    const auto main = std::find_if(windows.begin(), windows.end(), [](const TopLevel& p) { return p.title == kHome; });
    ASSERT_NE(windows.end(), main) << describe(windows);
    const TopLevel home = *main;
    for (const TopLevel& p : windows) {
        if (p.title == kHome) continue;
        EXPECT_FALSE(overlaps(p, area.x, area.y, area.width, area.height)) << p.title << "\n" << describe(windows);
    }
    EXPECT_TRUE(cornersDiffer(windows));

    struct DialogCase {
        std::vector<std::string> menu;   // the entries, the item last
        std::string title;
        std::vector<std::string> buttons;   // the close button's ancestors
        std::string close;
        std::string stepName;
    };
    const std::vector<DialogCase> dialogs = {
        {{"File", "New Map..."}, "New Map", {"mapDesc", "pane", "buttons"}, "cancel", "new_map"},
        {{"File", "Save Map As..."}, "Save Map As", {"savemap", "pane", "buttons"}, "cancel", "save_map_as"},
        {{"Objects", "Locate", "By Name..."}, "Locate by Selection Name", {"byName", "pane", "buttons"}, "Close",
         "locate"},
    };
    for (const DialogCase& d : dialogs) {
        ASSERT_TRUE(h.chooseMenu(kHome, makerun::menuPath(d.menu))) << d.title;
        ASSERT_TRUE(qztest::eventually([&] { return shown(d.title); }, 30000)) << d.title;
        shot(d.stepName);
        windows = qzgui::topLevelWindows(h.display());
        const auto dialog =
            std::find_if(windows.begin(), windows.end(), [&](const TopLevel& p) { return p.title == d.title; });
        ASSERT_NE(windows.end(), dialog) << d.title << "\n" << describe(windows);
        // Over the main window: its middle lies on it.
        EXPECT_TRUE(overlaps(home, dialog->x + dialog->width / 2, dialog->y + dialog->height / 2, 1, 1))
            << d.title << "\n" << describe(windows);
        EXPECT_TRUE(cornersDiffer(windows)) << d.title;
        ASSERT_TRUE(h.clickWidget(d.title, d.buttons, d.close)) << d.title;
        ASSERT_TRUE(qztest::eventually([&] { return !shown(d.title); }, 30000)) << d.title;
    }
    shot("end");
}

// A map program that the operator started with qzw in a shell (no record
// of make run's) is found by a later make run, which starts no second one
// and says which one runs.
TEST_F(FirstSession, AMapProgramStartedByQzwKeepsMakeRunFromStartingAnother) {
    ASSERT_TRUE(xvfb_.start()) << xvfb_.error();
    display_ = xvfb_.display();
    // The station's daemons first, as make run starts them, then qzw by
    // hand with the administrator's log-on on the descriptor it reads.
    qztest::writeFile("/tmp/start-daemons.sh", "set -e\n" + kRoot + "/bin/tracectl -st\n" + kRoot + "/bin/qzstart\n");
    const qztest::RunResult daemons = qztest::runScript("/tmp/start-daemons.sh", {}, {}, 120000);
    ASSERT_EQ(0, daemons.exitCode()) << daemons.out;
    const pid_t byHand = qztest::startProgram(
        {"/bin/sh", "-c", "printf '%s\\n%s\\n' \"$1\" \"$2\" | { exec 3<&0 </dev/null; ZRAUTH_FD=3 exec \"$0\"; }",
         kRoot + "/bin/qzw", "secadmin,secadmin", kAdminPassword},
        {"DISPLAY=" + display_});
    ASSERT_GT(byHand, 0);
    ASSERT_TRUE(makerun::mainWindowShows(display_)) << ::testing::PrintToString(viewableTitles(display_, "QZw"));
    // The launcher became the program in the pipe's last process.
    const std::vector<pid_t> programs = processesRunning(kRoot + "/bin/qzw_binary");
    ASSERT_EQ(1u, programs.size());

    const qztest::RunResult run = runStation(display_);
    EXPECT_EQ(0, run.exitCode()) << run.out;
    EXPECT_TRUE(contains(run.out, "map program already runs on " + display_ + ", pid " +
                                      std::to_string(programs[0]) + "; no second one is started\n"))
        << run.out;
    EXPECT_EQ(programs, processesRunning(kRoot + "/bin/qzw_binary"));
    qztest::stopProgram(byHand);
}

TEST_F(FirstSession, OnTheHarnessDisplayMakeRunStartsNoXvfb) {
    const pid_t program = startOnHarnessDisplay();
    ASSERT_GT(program, 0) << runs_;
    EXPECT_TRUE(announced(runs_, "Xvfb").display.empty()) << runs_;
    EXPECT_EQ(kRoot + "/bin/qzw_binary", executableOf(program));
    EXPECT_TRUE(makerun::mainWindowShows(display_)) << ::testing::PrintToString(viewableTitles(display_, "QZw"));
    EXPECT_TRUE(contains(qztest::readFile(kRunLog), "opened map 'default'")) << qztest::readFile(kRunLog);
    EXPECT_EQ(std::vector<pid_t>{xvfb_.pid()}, processesRunning("Xvfb"));
}

TEST_F(FirstSession, AMapMadeByHandIsSavedUnderANewNameAndOpensAgain) {
    pid_t program = startOnHarnessDisplay();
    ASSERT_GT(program, 0) << runs_;
    ASSERT_TRUE(sitDown());
    OperatorInput& h = *hands_;
    keep(program, "start");

    // New Map: its dialog, a name, OK, and the question whether to open the
    // map it made, answered OK.
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("New Map...")}));
    ASSERT_TRUE(h.typeInto("New Map", {"mapDesc", "pane", "info", "mapName"}, "text", kNewMap));
    ASSERT_TRUE(h.clickWidget("New Map", {"mapDesc", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return h.messageBox("WARNING") != 0; }, 30000));
    keep(program, "new_map");
    ASSERT_TRUE(answerOk("WARNING"));

    // A type dragged from the palette onto the new map's root submap (the
    // palette moved off the drawing first, as a window manager would let
    // the operator do).
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}));
    FoundWidget drawing;
    // The toolkit learns where its shell went from the window manager's
    // notice (a synthetic ConfigureNotify), which the drop is placed by.
    ASSERT_TRUE(moveAsideNoticed(h, "Add Object : Palette"));
    ASSERT_TRUE(h.pickPaletteClass(0));
    ASSERT_TRUE(h.submapDrawing(kHome, &drawing));
    ASSERT_TRUE(h.dragPaletteType(0, kHome, {drawing.widget.width / 2, drawing.widget.height / 2}));
    // Its fields scroll where the box is shorter than they are.
    FoundWidget field;
    ASSERT_TRUE(h.reveal("Add Object", "label", &field));
    ASSERT_TRUE(h.typeInto(field, kLabel));
    ASSERT_TRUE(h.reveal("Add Object", "selection_name", &field));
    ASSERT_TRUE(h.typeInto(field, kSelectionName));
    keep(program, "add_object");
    ASSERT_TRUE(h.clickWidget("Add Object", {"addObject", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Add Object"); }, 30000));
    ASSERT_TRUE(h.clickWidget("Add Object : Palette", {"addIcon", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Add Object : Palette"); }, 30000));

    // The new symbol selected and described: a comment added.
    Point icon;
    ASSERT_TRUE(qztest::eventually([&] { return symbolCentre(h.display(), drawing.widget, &icon); }, 20000));
    const Point placed = icon;
    h.click(icon);
    // The map takes a click once no second one followed it in the
    // multi-click time: then it lays its selection square behind the symbol.
    ASSERT_TRUE(qztest::eventually([&] { return shownSelected(h, drawing.widget, icon); }, 20000));
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("Objects"), menuItemName("Describe...")}));
    ASSERT_TRUE(h.reveal("Object Description", "text", &field));
    ASSERT_TRUE(h.typeInto(field, kComment));
    keep(program, "describe");
    ASSERT_TRUE(h.clickWidget("Object Description", {"descObject", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Object Description"); }, 30000));

    // Located by its selection name: one entry, which names the object's
    // selection name, submap and label (read from the list as the operator
    // copies it only once the program's end no longer counts: the
    // toolkit's copy of a list entry leaks a block of its own, which the
    // sanitizer's exit check of this build would report).
    const auto locate = [&](const std::string& stepName, bool copyEntry) {
        ASSERT_TRUE(
            h.chooseMenu(kHome, {menuEntryName("Objects"), menuEntryName("Locate"), menuItemName("By Name...")}));
        ASSERT_TRUE(h.typeInto("Locate by Selection Name", {"byName", "pane", "name"}, "req_name", kSelectionName));
        ASSERT_TRUE(h.clickWidget("Locate by Selection Name", {"byName", "pane", "buttons"}, "apply"));
        FoundWidget message;
        ASSERT_TRUE(h.find("Locate by Selection Name", {"byName", "pane", "messages"}, "msg_txt", &message));
        std::string said;
        EXPECT_TRUE(qztest::eventually([&] { return h.readText(message, &said) && !said.empty(); }, 20000));
        EXPECT_TRUE(contains(said, "1 symbol(s) representing objects found.")) << said;
        keep(program, stepName);
        if (copyEntry) {
            FoundWidget list;
            ASSERT_TRUE(h.find("Locate by Selection Name", {"byName", "pane", "found", "located_listSW"},
                               "located_list", &list));
            EXPECT_EQ(kSelectionName + "  [ " + kHome + " : " + kLabel + " ]", copiedEntry(list));
        }
        ASSERT_TRUE(h.clickWidget("Locate by Selection Name", {"byName", "pane", "buttons"}, "Close"));
        ASSERT_TRUE(qztest::eventually([&] { return !shown("Locate by Selection Name"); }, 30000));
    };
    locate("locate", false);
    if (HasFatalFailure()) return;

    // Saved under a new name.
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Save Map As...")}));
    FoundWidget openName;
    ASSERT_TRUE(h.find("Save Map As", {"savemap", "pane", "names", "openMap"}, "text", &openName));
    std::string open;
    EXPECT_TRUE(h.readText(openName, &open));
    EXPECT_EQ(kNewMap, open) << "the new map is the one open";
    ASSERT_TRUE(h.typeInto("Save Map As", {"savemap", "pane", "names", "mapCopy"}, "text", kSavedMap));
    keep(program, "save_map_as");
    ASSERT_TRUE(h.clickWidget("Save Map As", {"savemap", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Save Map As"); }, 30000));

    // File, Exit: the program ends well.
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Exit")}));
    // It asks first (the log-out it brings, the possible delay): OK.
    ASSERT_TRUE(qztest::eventually([&] { return h.messageBox("WARNING") != 0; }, 30000));
    keep(program, "exit");
    ASSERT_TRUE(answerOk("WARNING"));
    const int status = qztest::waitExit(program, 60000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));

    const std::string firstRun = qztest::readFile(kRunLog);
    qztest::writeFile(qzgui::artifactDir() + "/first-session-run-1.log", firstRun);
    EXPECT_FALSE(contains(firstRun, "runtime error:")) << firstRun;
    EXPECT_FALSE(contains(firstRun, "ERROR: AddressSanitizer")) << firstRun;

    // make run again: the saved map opened from Available Maps, the object
    // found where it was.
    // (make run installs again over the running station first.)
    const qztest::RunResult reinstall = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, "", 300000);
    ASSERT_EQ(0, reinstall.exitCode()) << reinstall.out;
    const qztest::RunResult again = runStation(display_);
    ASSERT_EQ(0, again.exitCode()) << again.out;
    program = announced(again.out, "map program on").pid;
    ASSERT_GT(program, 0) << again.out;
    ASSERT_TRUE(sitDown());
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Open Map...")}));
    FoundWidget maps;
    ASSERT_TRUE(h.find("Available Maps", {"availmapsDialog", "pane", "info", "map_listSW"}, "map_list", &maps));
    keep(program, "available_maps");
    // The list holds the registry's maps in its order: the first row
    // clicked, then down to the saved map's.
    ASSERT_EQ(0, QZwDbInit()) << QZwErrorMsg(QZwError());
    const std::vector<std::string> registered = registryEntries();
    const auto saved = std::find(registered.begin(), registered.end(), kSavedMap + " " + hostName());
    ASSERT_NE(registered.end(), saved) << ::testing::PrintToString(registered);
    h.clickWidget(maps);
    h.click({maps.widget.x + maps.widget.width / 2, maps.widget.y + 8});
    for (auto at = registered.begin(); at != saved; ++at) h.key(XK_Down);
    // The program has taken the keys: it answers the probe's read from its
    // event loop only after the input queued before it.
    h.shells();
    ASSERT_TRUE(h.clickWidget("Available Maps", {"availmapsDialog", "pane", "info", "sidebuttons"}, "openMap"));
    // Asked whether to close what the open map shows: OK. The saved map
    // opens in the main window, every dialog of the other map closed.
    ASSERT_TRUE(qztest::eventually([&] { return h.messageBox("WARNING") != 0; }, 30000));
    keep(program, "open_saved_map");
    ASSERT_TRUE(answerOk("WARNING"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Available Maps"); }, 60000));
    ASSERT_TRUE(h.submapDrawing(kHome, &drawing));
    std::vector<Point> reopened;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            reopened = symbolCentres(h.display(), drawing.widget);
            return std::any_of(reopened.begin(), reopened.end(), [&](const Point& p) {
                return std::abs(p.x - placed.x) <= 2 && std::abs(p.y - placed.y) <= 2;
            });
        },
        30000))
        << "the object's symbol moved: no patch centred at " << placed.x << "," << placed.y << " of "
        << reopened.size();
    locate("reopened_locate", true);
    if (HasFatalFailure()) return;

    // What the databases hold: the saved map with the object's symbol, its
    // label and comment; the object with its selection name.
    const std::string mapDir = std::string(_QZmapdbDirName()) + "/" + kSavedMap;
    struct stat st {};
    ASSERT_EQ(0, stat(mapDir.c_str(), &st)) << mapDir;
    EXPECT_TRUE(someFileHolds(mapDir, kLabel)) << mapDir;
    EXPECT_TRUE(someFileHolds(mapDir, kComment)) << mapDir;
    const QZwObjectId object = QZwDbSelectionNameToObjectId(kSelectionName.c_str());
    ASSERT_NE(0u, object);
    char* name = QZwDbObjectIdToSelectionName(object);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(kSelectionName, name);
    free(name);
}

// The program make run installs is the program's own code alone: no symbol
// of a fake that stood in for a part of it in a test.
TEST_F(FirstSession, TheInstalledProgramHoldsNoFake) {
    const qztest::RunResult nm =
        qztest::runProgram({"/usr/bin/nm", "-C", "--defined-only", kRoot + "/bin/qzw_binary"}, "", {}, 120000);
    ASSERT_EQ(0, nm.exitCode()) << nm.err;
    EXPECT_TRUE(contains(nm.out, " main\n")) << "no symbols read";
    EXPECT_FALSE(contains(nm.out, "qzfake::"));
}

}  // namespace
