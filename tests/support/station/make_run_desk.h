// The operator's desk as "make run" leaves it, for a session that starts a
// program from the map program's menus: the station installed and started by
// the scripts behind make run in the test's own namespaces, on the test's
// 1024x768 Xvfb with the window manager make run starts (openbox with
// tools/openbox/rc.xml), the administrator logged on by the installation's
// password file, the product information sent away by its OK. The hands are
// the operator's (XTest input aimed at the widgets read over editres); every
// step's screen is kept, every window's place checked (placementFaults), and
// every Help button's page looked for in the viewer.
//
// The test target defines QZ_SOURCE_DIR and QZ_BUILD_DIR, and depends on
// station_programs (the install takes everything the station installs).
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "station/operator_input.h"

namespace qzwstation {

class MakeRunDesk : public ::testing::Test {
protected:
    static constexpr const char* kRoot = "/usr/QZ";
    static constexpr const char* kHome = "Root";
    static constexpr const char* kProduct = "COPYRIGHT INFORMATION";
    static constexpr int kWidth = 1024, kHeight = 768;

    // name: the prefix of the steps' screenshots.
    explicit MakeRunDesk(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        // The map program runs in a session of its own, past the scripts
        // that started it: as their orphan it comes to this process.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
        ASSERT_EQ(0, system((std::string("install -d -m 0750 ") + kRoot + "/security").c_str()));
        qztest::writeFile(std::string(kRoot) + "/security/secadmin.password", "Menu-Sess10n\n", 0600);
        const qztest::RunResult install = script("install-station.sh", {QZ_BUILD_DIR, kRoot}, 300000);
        ASSERT_EQ(0, install.exitCode()) << install.out;
        ASSERT_TRUE(xvfb_.start(qzgui::ScreenSetup::sized(kWidth, kHeight))) << xvfb_.error();
        ASSERT_TRUE(wm_.start(xvfb_.display(), std::string(QZ_SOURCE_DIR) + "/tools/openbox/rc.xml")) << wm_.error();
        const qztest::RunResult run = script("run-station.sh", {kRoot}, 180000);
        runs_ = run.out;
        ASSERT_EQ(0, run.exitCode()) << run.out;
        ASSERT_NE(std::string::npos, run.out.find("map program on " + xvfb_.display() + ", pid ")) << run.out;
        hands_.reset(new OperatorInput(xvfb_.display()));
        ASSERT_TRUE(hands_->ok());
        // A program's drag and drop holds the X server while something is
        // dragged; the hand's input must reach it all the same, as a
        // person's does.
        XTestGrabControl(hands_->display(), True);
        ASSERT_TRUE(windowShows(kHome, 60000)) << "no main window\n" << runLog();
        ASSERT_TRUE(hands_->clickWidget(kProduct, {"copyrightForm"}, "okButton", 60000)) << "no product information";
        ASSERT_TRUE(qztest::eventually([&] { return !shown(kProduct); }, 30000));
        hands_->rest();
    }

    void TearDown() override {
        if (HasFailure()) {
            std::fprintf(stderr, "--- run-station\n%s--- run log\n%s", runs_.c_str(), runLog().c_str());
            if (hands_) std::fprintf(stderr, "--- screen\n%s", describeShells(hands_->shells(), {}).c_str());
            qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + name_ + "-failed.png");
        }
        hands_.reset();
        const auto programs = [] {
            return qztest::processesRunning([](const std::string& exe) { return exe == "/usr/QZ/bin/qzw_binary"; });
        };
        for (pid_t pid : programs()) kill(pid, SIGTERM);
        EXPECT_TRUE(qztest::eventually([&] { return programs().empty(); }, 30000)) << "the map program stays";
        wm_.stop();
        xvfb_.stop();
    }

    // A step of make run (a script of tools/) on the test's display.
    qztest::RunResult script(const std::string& name, const std::vector<std::string>& args, int timeoutMs) {
        return qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/" + name, args,
                                 {"DISPLAY=" + xvfb_.display(), "XAUTHORITY=" + qzgui::Xvfb::authorityFile()},
                                 timeoutMs);
    }

    static std::string runLog() { return qztest::readFile(std::string(kRoot) + "/log/qzw_run.log"); }

    OperatorInput& op() { return *hands_; }
    const std::string& display() const { return xvfb_.display(); }

    bool shown(const std::string& title) {
        const std::vector<std::string> titles = viewableTitles(xvfb_.display());
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    bool windowShows(const std::string& title, int timeoutMs = 30000) {
        return qztest::eventually([&] { return shown(title); }, timeoutMs);
    }
    bool windowGoes(const std::string& title, int timeoutMs = 30000) {
        return qztest::eventually([&] { return !shown(title); }, timeoutMs);
    }

    // The map program's menu bar: the entries, the item last.
    ::testing::AssertionResult chooseOnMap(const std::vector<std::string>& labels) {
        std::vector<std::string> path;
        for (size_t i = 0; i + 1 < labels.size(); ++i) path.push_back(menuEntryName(labels[i]));
        path.push_back(menuItemName(labels.back()));
        if (!hands_->chooseMenu(kHome, path)) return ::testing::AssertionFailure() << "no menu item " << labels.back();
        return ::testing::AssertionSuccess();
    }

    // The screen of this step, kept as an artefact.
    void keep(const std::string& step) {
        usleep(300000);
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + name_ + "-" + step + ".png"))
            << step;
    }

    // Every window on the screen where an operator can use it, once the
    // window of that title shows: none leaves the 1024x768 screen, no two
    // share a corner. The screen is kept under the step's name.
    ::testing::AssertionResult placed(const std::string& title, const std::string& step) {
        const std::vector<std::string> faults =
            qzgui::placementFaultsOnceShown(hands_->display(), {title}, kWidth, kHeight);
        keep(step);
        if (faults.empty()) return ::testing::AssertionSuccess();
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        r << step << ":";
        for (const std::string& f : faults) r << "\n  " << f;
        return r;
    }

    // A Help button pressed: the viewer comes with a page's title ("Help:
    // <title>", the title the page gives) and no error box, and goes again
    // by its Close. wanted: the page's title when the test knows it, else
    // any page.
    ::testing::AssertionResult helpShown(Point button, const std::string& step, const std::string& wanted = "") {
        hands_->click(button);
        std::string viewer;
        const bool came = qztest::eventually(
            [&] {
                for (const std::string& t : viewableTitles(xvfb_.display()))
                    if (t.rfind("Help: ", 0) == 0 && t.size() > 6 && (wanted.empty() || t == "Help: " + wanted))
                        viewer = t;
                return !viewer.empty();
            },
            30000);
        keep(step);
        if (!came)
            return ::testing::AssertionFailure() << step << ": no help page "
                                                 << ::testing::PrintToString(viewableTitles(xvfb_.display()));
        for (const char* box : {"Error", "Error:", "Help Error"})
            if (shown(box)) return ::testing::AssertionFailure() << step << ": an error box \"" << box << "\"";
        if (!hands_->clickWidget(viewer, {}, "close")) return ::testing::AssertionFailure() << "no Close in " << viewer;
        if (!windowGoes(viewer)) return ::testing::AssertionFailure() << viewer << " stays";
        return ::testing::AssertionSuccess();
    }

    // The keyboard's focus on the window of that title, as the operator
    // gives it: a click on its frame's title bar when it has not got it,
    // then a wait until the toolkit has taken it. A click into the window
    // before that is taken, but the toolkit then puts its own focus back on
    // the window's first button, where the keys that follow would go.
    ::testing::AssertionResult focus(const std::string& title) {
        Display* dpy = hands_->display();
        const auto frame = [&](TopLevel* out) {
            for (const TopLevel& t : qzgui::topLevelWindows(dpy))
                if (t.title == title) return *out = t, true;
            return false;
        };
        const auto has = [&] {
            Window w = 0, root = 0, parent = 0, *children = nullptr;
            int revert = 0;
            unsigned n = 0;
            XGetInputFocus(dpy, &w, &revert);
            if (w == None || w == PointerRoot) return false;
            // Up to the frame, a child of the root.
            while (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
                if (children) XFree(children);
                if (parent == root || parent == 0) break;
                w = parent;
            }
            TopLevel t;
            XWindowAttributes a{};
            return frame(&t) && XGetWindowAttributes(dpy, w, &a) && a.x == t.x && a.y == t.y;
        };
        TopLevel t;
        if (!frame(&t)) return ::testing::AssertionFailure() << "no window " << title;
        if (!has()) hands_->click({t.x + t.width / 2, t.y + 8});
        const bool got = qztest::eventually(has, 20000);
        usleep(300000);
        return got ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << title << " never has the focus";
    }

    // The message box of that title answered by Return, the pointer on it
    // (a modal box does not answer editres while it holds the input).
    ::testing::AssertionResult answer(const std::string& title, unsigned long keysym = XK_Return) {
        if (!windowShows(title)) return ::testing::AssertionFailure() << "no box " << title;
        for (const TopLevel& w : qzgui::topLevelWindows(hands_->display()))
            if (w.title == title) hands_->moveTo({w.x + w.width / 2, w.y + 12});
        usleep(200000);
        hands_->key(keysym);
        if (!windowGoes(title)) return ::testing::AssertionFailure() << "the box " << title << " stays";
        return ::testing::AssertionSuccess();
    }

    using TopLevel = qzgui::TopLevel;

    std::string name_;
    qzgui::Xvfb xvfb_;
    qzgui::WindowManager wm_;
    std::string runs_;
    std::unique_ptr<OperatorInput> hands_;
};

}  // namespace qzwstation
