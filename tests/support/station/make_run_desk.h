// The operator's desk as "make run" leaves it, for a session with a program
// started from the map program's menus: the station installed and started by
// the scripts behind make run in the test's own namespaces, on the test's
// 1024x768 Xvfb under the window manager make run starts (openbox with
// the settings installed as conf/openbox/rc.xml), the administrator logged on by the installation's
// password file, the product information sent away by its OK. Everything
// after is the operator's hands (XTest input aimed at the widgets read over
// editres) and eyes: every step's screen kept, every window's place checked
// (placementFaults, and each of its buttons on the screen), every Help
// button's page looked for in the viewer and closed again.
//
// The test target defines QZ_SOURCE_DIR and QZ_BUILD_DIR, and depends on
// station_programs and manpages (the install takes everything the station
// installs).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "station/make_run.h"
#include "station/operator_input.h"
// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qzwstation {

class MakeRunDesk : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    // name: the prefix of the steps' screenshots.
    explicit MakeRunDesk(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        ASSERT_TRUE(makerun::install("Menu-Sess10n"));
        // A leak found at a program's end is reported with its whole stack.
        setenv("LSAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
        ASSERT_TRUE(xvfb_.start(qzgui::ScreenSetup::sized(kWidth, kHeight))) << xvfb_.error();
        ASSERT_TRUE(wm_.start(display(), makerun::kRoot + "/conf/openbox/rc.xml")) << wm_.error();
        // make run's second half on the operator's display: the daemons,
        // then the map program.
        const qztest::RunResult run = makerun::step("run-station.sh", {makerun::kRoot}, display(), 180000);
        runs_ = run.out;
        ASSERT_EQ(0, run.exitCode()) << run.out << qztest::readFile(makerun::kRoot + "/log/qzspmd.log");
        ASSERT_NE(std::string::npos, run.out.find("map program on " + display() + ", pid ")) << run.out;
        hands_.reset(new OperatorInput(display()));
        // A program's drag and drop holds the X server while something is
        // dragged; the hand's input must reach it all the same, as a
        // person's does.
        if (hands_->ok()) XTestGrabControl(hands_->display(), True);
        ASSERT_TRUE(makerun::sitDown(*hands_, display())) << runLog();
    }

    void TearDown() override {
        if (HasFailure()) {
            makerun::reportFailure(runs_, display(), name_);
            if (hands_ && hands_->ok())
                std::fprintf(stderr, "--- screen\n%s", describeShells(hands_->shells(), {}).c_str());
        }
        hands_.reset();
        EXPECT_TRUE(makerun::stopMapPrograms()) << "the map program stays";
        wm_.stop();
        xvfb_.stop();
        unsetenv("LSAN_OPTIONS");
    }

    static std::string runLog() { return qztest::readFile(makerun::kRunLog); }

    OperatorInput& op() { return *hands_; }
    Display* dpy() { return hands_->display(); }
    const std::string& display() const { return xvfb_.display(); }

    bool shown(const std::string& title) { return makerun::titled(display(), title); }
    bool windowShows(const std::string& title, int timeoutMs = 30000) {
        return qztest::eventually([&] { return shown(title); }, timeoutMs);
    }
    bool windowGoes(const std::string& title, int timeoutMs = 30000) {
        return qztest::eventually([&] { return !shown(title); }, timeoutMs);
    }

    // The map program's menu bar: the entries, the item last.
    ::testing::AssertionResult chooseOnMap(const std::vector<std::string>& labels) {
        if (!hands_->chooseMenu(makerun::kHome, makerun::menuPath(labels)))
            return ::testing::AssertionFailure() << "no menu item " << labels.back();
        return ::testing::AssertionSuccess();
    }

    // The screen as the operator sees it at this step, kept as
    // <name>-<n>-<step>.png in the order of the steps.
    void keep(const std::string& step) {
        // Every program has drawn what it was told before the screen is read
        // (a program that holds the input for a modal box is not waited for).
        hands_->caughtUp();
        char n[16];
        std::snprintf(n, sizeof n, "%02d", ++shots_);
        std::string file = step;
        for (char& c : file)
            if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '-';
        file = qzgui::artifactDir() + "/" + name_ + "-" + n + "-" + file + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display(), file)) << file;
    }

    // Every window on the screen where an operator can use it, once the map
    // program's and those titled show: none leaves the 1024x768 screen, no
    // two share a corner. The window manager fits a frame taller than the
    // screen onto it and the toolkit's form then cuts what lies below, so
    // each button of the windows titled is to lie wholly on the screen too,
    // where the operator can press it. The screen is kept under the step's
    // name.
    ::testing::AssertionResult placed(const std::string& step, const std::vector<std::string>& titles) {
        std::vector<std::string> all = titles;
        all.push_back(makerun::kHome);
        std::vector<std::string> faults = qzgui::placementFaultsOnceShown(dpy(), all, kWidth, kHeight);
        for (const std::string& f : buttonsCut(titles)) faults.push_back(f);
        keep(step);
        return faultless(step, faults);
    }

    // A Help button pressed (at that point of the window of that title, or
    // by its name under those ancestors): the viewer's window comes, titled
    // "Help: <the page's title>" (page: that title; "": any page's), and no
    // other window comes (no box saying the page is missing). The viewer is
    // a program of its own, which the window manager places: it is to be
    // wholly on the screen, and the windows keep their places beside it. It
    // is kept, closed with its Close, and the window the button was pressed
    // in comes back to the front.
    ::testing::AssertionResult helpShown(const std::string& shell, Point button, const std::string& page = "") {
        return helpFrom(shell, [&] { return hands_->click(button), true; }, page);
    }
    ::testing::AssertionResult helpShown(const std::string& shell, const std::vector<std::string>& ancestors,
                                         const std::string& button, const std::string& page) {
        return helpFrom(shell, [&] { return hands_->clickWidget(shell, ancestors, button); }, page);
    }

    // The keyboard's focus on the window of that title, as the operator
    // gives it: a click on its frame's title bar when it has not got it,
    // then a wait until the toolkit has taken it. A click into the window
    // before that is taken, but the toolkit then puts its own focus back on
    // the window's first button, where the keys that follow would go.
    ::testing::AssertionResult focus(const std::string& title) {
        const WindowsMayGo going(dpy());
        const auto frame = [&](TopLevel* out) {
            for (const TopLevel& t : qzgui::topLevelWindows(dpy()))
                if (t.title == title) return *out = t, true;
            return false;
        };
        const auto has = [&] {
            Window w = 0, root = 0, parent = 0, *children = nullptr;
            int revert = 0;
            unsigned n = 0;
            XGetInputFocus(dpy(), &w, &revert);
            if (w == None || w == PointerRoot) return false;
            // Up to the frame, a child of the root.
            while (XQueryTree(dpy(), w, &root, &parent, &children, &n)) {
                if (children) XFree(children);
                if (parent == root || parent == 0) break;
                w = parent;
            }
            TopLevel t;
            XWindowAttributes a{};
            return frame(&t) && XGetWindowAttributes(dpy(), w, &a) && a.x == t.x && a.y == t.y;
        };
        TopLevel t;
        if (!frame(&t)) return ::testing::AssertionFailure() << "no window " << title;
        if (!has()) hands_->click({t.x + t.width / 2, t.y + 8});
        if (!qztest::eventually(has, 20000)) return ::testing::AssertionFailure() << title << " never has the focus";
        // The toolkit takes the focus the manager gave with the FocusIn
        // event: the program has handled it once it has caught up.
        if (!frame(&t) || !hands_->caughtUp(t.client))
            return ::testing::AssertionFailure() << title << " does not answer after it got the focus";
        return ::testing::AssertionSuccess();
    }

    // The message box of that title answered by Return, the pointer on it
    // (a modal box does not answer editres while it holds the input).
    ::testing::AssertionResult answer(const std::string& title, unsigned long keysym = XK_Return) {
        if (!windowShows(title)) return ::testing::AssertionFailure() << "no box " << title;
        if (!ready(title)) return ::testing::AssertionFailure() << "the box " << title << " takes no key";
        hands_->key(keysym);
        if (!windowGoes(title)) return ::testing::AssertionFailure() << "the box " << title << " stays";
        return ::testing::AssertionSuccess();
    }

    // What the map program's log (where the programs it starts write too)
    // says of the session: no help page missing, no fault the sanitizers
    // found.
    static ::testing::AssertionResult runLogClean() {
        const std::string log = runLog();
        for (const char* fault : {"Help file does not exist", "ERROR: AddressSanitizer", "runtime error:"})
            if (log.find(fault) != std::string::npos)
                return ::testing::AssertionFailure() << "the run log says \"" << fault << "\":\n" << log;
        return ::testing::AssertionSuccess();
    }

private:
    using TopLevel = qzgui::TopLevel;

    // While it stands, a window that goes between the reads of a look at
    // the screen (a box answered, a page closed) is no error of the
    // test's: what the server says of it is let pass.
    class WindowsMayGo {
    public:
        explicit WindowsMayGo(Display* dpy)
            : dpy_(dpy), previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
        ~WindowsMayGo() {
            XSync(dpy_, False);
            XSetErrorHandler(previous_);
        }
        WindowsMayGo(const WindowsMayGo&) = delete;
        WindowsMayGo& operator=(const WindowsMayGo&) = delete;

    private:
        Display* dpy_;
        XErrorHandler previous_;
    };

    // The pointer on the box of that title and the keyboard's focus there:
    // a key typed now goes to it. The manager focuses a box as it maps it,
    // but maybe after the box shows; where the focus follows the pointer
    // the pointer decides.
    bool ready(const std::string& title) {
        const WindowsMayGo going(dpy());
        Window frame = None;
        for (const TopLevel& w : qzgui::topLevelWindows(dpy()))
            if (w.title == title) {
                hands_->moveTo({w.x + w.width / 2, w.y + 12});
                frame = frameOf(w.client);
            }
        if (frame == None) return false;
        return qztest::eventually(
            [&] {
                Window root = 0, child = 0, focus = None;
                int rx = 0, ry = 0, wx = 0, wy = 0, revert = 0;
                unsigned mask = 0;
                if (!XQueryPointer(dpy(), DefaultRootWindow(dpy()), &root, &child, &rx, &ry, &wx, &wy, &mask) ||
                    child != frame)
                    return false;
                XGetInputFocus(dpy(), &focus, &revert);
                return focus == PointerRoot || frameOf(focus) == frame;
            },
            20000);
    }

    // The child of the root that holds w (the window manager's frame).
    Window frameOf(Window w) {
        const Window root = DefaultRootWindow(dpy());
        while (w != None && w != PointerRoot && w != root) {
            Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy(), w, &r, &parent, &children, &n)) return None;
            if (children) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
        return None;
    }

    // The Help button pressed by `press`, the page checked and closed.
    ::testing::AssertionResult helpFrom(const std::string& shell, const std::function<bool()>& press,
                                        const std::string& page) {
        std::vector<std::string> before = viewableTitles(display());
        std::sort(before.begin(), before.end());
        if (!press()) return ::testing::AssertionFailure() << shell << ": no Help to press";
        std::string viewer;
        const bool opened = qztest::eventually(
            [&] {
                for (const std::string& t : viewableTitles(display()))
                    if (t.rfind("Help: ", 0) == 0 && t.size() > 6 && (page.empty() || t == page) &&
                        !std::binary_search(before.begin(), before.end(), t))
                        viewer = t;
                return !viewer.empty();
            },
            30000);
        if (!opened)
            return ::testing::AssertionFailure() << shell << ": no help page " << page << " "
                                                 << ::testing::PrintToString(viewableTitles(display()));
        // What else a press could bring (an error box) comes with the page
        // or before it: once the programs and the window manager have
        // caught up, it is on the screen.
        hands_->caughtUp();
        std::vector<std::string> after = viewableTitles(display()), came;
        std::sort(after.begin(), after.end());
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(came));
        std::vector<std::string> faults;
        if (came != std::vector<std::string>{viewer})
            faults.push_back("not the page's window alone is new: " + ::testing::PrintToString(came));
        for (const std::string& f : qzgui::placementFaultsOnceShown(dpy(), {makerun::kHome, viewer}, kWidth, kHeight))
            faults.push_back(f);
        keep("help-" + viewer.substr(6));
        if (!hands_->clickWidget(viewer, {"helpForm"}, "close"))
            return ::testing::AssertionFailure() << "no Close in " << viewer;
        if (!windowGoes(viewer)) return ::testing::AssertionFailure() << viewer << " stays";
        const WindowsMayGo going(dpy());
        for (const RemoteShell& s : hands_->shells())
            if (s.title == shell) XRaiseWindow(dpy(), s.window);
        return faultless(shell + ": " + viewer, faults);
    }

    static ::testing::AssertionResult faultless(const std::string& what, const std::vector<std::string>& faults) {
        if (faults.empty()) return ::testing::AssertionSuccess();
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        r << what << ":";
        for (const std::string& f : faults) r << "\n  " << f;
        return r;
    }

    // The buttons of the windows of those titles that the screen cuts.
    std::vector<std::string> buttonsCut(const std::vector<std::string>& titles) {
        std::vector<std::string> faults;
        for (const RemoteShell& s : hands_->shells()) {
            if (std::find(titles.begin(), titles.end(), s.title) == titles.end()) continue;
            for (const RemoteWidget& w : s.widgets) {
                // What a scrolled window holds, the operator scrolls to.
                bool scrolled = false;
                for (int p = w.parent; p >= 0 && !scrolled; p = s.widgets[static_cast<size_t>(p)].parent)
                    scrolled = s.widgets[static_cast<size_t>(p)].widgetClass == "XmScrolledWindow";
                if (!scrolled && isButtonClass(w.widgetClass) && onScreen(w) && w.width > 0 &&
                    (w.x < 0 || w.y < 0 || w.x + w.width > kWidth || w.y + w.height > kHeight))
                    faults.push_back("\"" + s.title + "\" " + w.name + " " + std::to_string(w.width) + "x" +
                                     std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
                                     std::to_string(w.y) + " is cut by the screen");
            }
        }
        return faults;
    }

    std::string name_;
    int shots_ = 0;
    qzgui::Xvfb xvfb_;
    qzgui::WindowManager wm_;
    std::string runs_;
    std::unique_ptr<OperatorInput> hands_;
};

}  // namespace qzwstation
