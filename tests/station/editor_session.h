// An operator's session with one of the station's editors, from the map
// program's menu: the station installed and started by the scripts behind
// "make run" in the test's namespaces, on a 1024x768 Xvfb under the window
// manager make run starts (openbox with the station's configuration), the
// map program logged on as the bootstrap administrator with the password
// chosen before the installation. Everything after is the operator's hands
// (XTest) and eyes (the widget probe, screenshots): the editor chosen from
// the map's menu bar, every window checked for where it stands, every Help
// button pressed and its page closed again.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "installed_station.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "station/operator_input.h"

// After the test framework: Xlib's macros would take its names.
#include <X11/Xlib.h>

namespace editorsession {

const std::string kRunLog = installed::kRoot + "/log/qzw_run.log";
const std::string kPasswordFile = installed::kRoot + "/security/secadmin.password";
const std::string kAdminPassword = "Ed1tor-Sess10n";
const std::string kHome = "Root";
const std::string kProduct = "COPYRIGHT INFORMATION";
const int kScreenWidth = 1024, kScreenHeight = 768;

class EditorSession : public ::testing::Test {
protected:
    explicit EditorSession(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        // The map program and what it starts outlive the scripts that
        // started them: as their orphans they come to this process.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
        ASSERT_EQ(0, system(("install -d -m 0750 " + installed::kRoot + "/security").c_str()));
        qztest::writeFile(kPasswordFile, kAdminPassword + "\n", 0600);
        const qztest::RunResult install =
            qztest::runScript(installed::kTools + "install-station.sh", {QZ_BUILD_DIR, installed::kRoot}, {}, 300000);
        ASSERT_EQ(0, install.exitCode()) << install.out;
        // A leak found at a program's end is reported with its whole stack.
        setenv("LSAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
        ASSERT_TRUE(xvfb_.start(qzgui::ScreenSetup::sized(kScreenWidth, kScreenHeight))) << xvfb_.error();
        display_ = xvfb_.display();
        ASSERT_TRUE(wm_.start(display_, installed::kTools + "openbox/rc.xml")) << wm_.error();
        // make run's second half on the operator's display: the daemons,
        // then the map program.
        const qztest::RunResult run = qztest::runScript(installed::kTools + "run-station.sh", {installed::kRoot},
                                                        {"DISPLAY=" + display_}, 180000);
        runs_ = run.out;
        ASSERT_EQ(0, run.exitCode()) << run.out << qztest::readFile(installed::kRoot + "/log/qzspmd.log");
        ASSERT_NE(std::string::npos, run.out.find("map program on " + display_ + ", pid ")) << run.out;
        hands_.reset(new qzwstation::OperatorInput(display_));
        ASSERT_TRUE(hands_->ok()) << display_;
        ASSERT_TRUE(shown(kHome)) << qztest::readFile(kRunLog);
        // The product information sent away with its OK, as a person would.
        ASSERT_TRUE(hands_->clickWidget(kProduct, {"copyrightForm"}, "okButton", 60000));
        ASSERT_TRUE(gone(kProduct));
        hands_->rest();
    }

    void TearDown() override {
        if (HasFailure()) {
            std::fprintf(stderr, "--- run-station\n%s--- %s\n%s", runs_.c_str(), kRunLog.c_str(),
                         qztest::readFile(kRunLog).c_str());
            if (!display_.empty())
                qzgui::screenshotDisplay(display_,
                                         qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-failed.png");
        }
        hands_.reset();
        installed::stopStation();
        wm_.stop();
        xvfb_.stop();
        unsetenv("LSAN_OPTIONS");
    }

    qzwstation::OperatorInput& hands() { return *hands_; }
    Display* dpy() { return hands_->display(); }
    const std::string& display() const { return display_; }

    bool titled(const std::string& title) {
        const std::vector<std::string> t = qzwstation::viewableTitles(display_);
        return std::find(t.begin(), t.end(), title) != t.end();
    }
    bool shown(const std::string& title) {
        return qztest::eventually([&] { return titled(title); }, 30000);
    }
    bool gone(const std::string& title) {
        return qztest::eventually([&] { return !titled(title); }, 30000);
    }

    // The screen as the operator sees it at this step, kept as
    // <prefix>-<n>-<step>.png.
    void shot(const std::string& step) {
        usleep(300000);
        char n[8];
        std::snprintf(n, sizeof n, "%02d", ++shots_);
        std::string name = step;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '-';
        const std::string file = qzgui::artifactDir() + "/" + prefix_ + "-" + n + "-" + name + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }

    // Every window on the screen once those titled show: wholly on the
    // 1024x768 screen, no two on one corner; the screen kept.
    // The window manager fits a frame taller than the screen onto it and
    // the toolkit's form then cuts what lies below, so each button of those
    // windows is to lie wholly on the screen too, where the operator can
    // press it. The faults of windows named in `excused` (a fault of the
    // program known and told) are left out, their buttons with them.
    void placed(const std::string& step, const std::vector<std::string>& titles,
                const std::vector<std::string>& excused = {}) {
        std::vector<std::string> all = titles;
        all.push_back(kHome);
        std::vector<std::string> faults;
        for (const std::string& f : qzgui::placementFaultsOnceShown(dpy(), all, kScreenWidth, kScreenHeight))
            if (std::none_of(excused.begin(), excused.end(),
                             [&](const std::string& e) { return f.find("\"" + e + "\"") != std::string::npos; }))
                faults.push_back(f);
        std::vector<qzgui::TopLevel> excusedFrames;
        for (const qzgui::TopLevel& t : qzgui::topLevelWindows(dpy()))
            if (std::find(excused.begin(), excused.end(), t.title) != excused.end()) excusedFrames.push_back(t);
        for (const std::string& f : buttonsOffScreen(titles, excusedFrames)) faults.push_back(f);
        EXPECT_EQ(std::vector<std::string>{}, faults) << step;
        shot(step);
    }

    // The buttons of the windows of those titles that the screen cuts,
    // but for those inside the frames given.
    std::vector<std::string> buttonsOffScreen(const std::vector<std::string>& titles,
                                              const std::vector<qzgui::TopLevel>& excusedFrames) {
        std::vector<std::string> faults;
        for (const qzwstation::RemoteShell& s : hands_->shells()) {
            if (std::find(titles.begin(), titles.end(), s.title) == titles.end()) continue;
            for (const qzwstation::RemoteWidget& w : s.widgets) {
                // What a scrolled window holds, the operator scrolls to.
                bool scrolled = false;
                for (int p = w.parent; p >= 0 && !scrolled; p = s.widgets[static_cast<size_t>(p)].parent)
                    scrolled = s.widgets[static_cast<size_t>(p)].widgetClass == "XmScrolledWindow";
                const bool inExcused =
                    std::any_of(excusedFrames.begin(), excusedFrames.end(), [&](const qzgui::TopLevel& f) {
                        return w.x >= f.x && w.y >= f.y && w.x + w.width <= f.x + f.width &&
                               w.y + w.height <= f.y + f.height;
                    });
                if (!scrolled && !inExcused && qzwstation::isButtonClass(w.widgetClass) && qzwstation::onScreen(w) &&
                    w.width > 0 &&
                    (w.x < 0 || w.y < 0 || w.x + w.width > kScreenWidth || w.y + w.height > kScreenHeight))
                    faults.push_back("\"" + s.title + "\" " + w.name + " " + std::to_string(w.width) + "x" +
                                     std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
                                     std::to_string(w.y) + " is cut by the screen");
            }
        }
        return faults;
    }

    // The Help button pressed: the viewer's window comes, titled with the
    // page's title, and no other window (no box saying the page is
    // missing); it is checked for its place, kept, and closed with its
    // Close button. The window it was pressed in comes back to the front.
    void help(const std::string& shell, const std::vector<std::string>& ancestors, const std::string& button,
              const std::string& page) {
        std::vector<std::string> before = qzwstation::viewableTitles(display_);
        std::sort(before.begin(), before.end());
        ASSERT_TRUE(hands_->clickWidget(shell, ancestors, button)) << shell << ": no " << button;
        ASSERT_TRUE(shown(page)) << shell << ": " << qzwstation::describeShells(hands_->shells(), {});
        // What else a press could bring (an error box) comes with the page
        // or before it.
        usleep(500000);
        std::vector<std::string> after = qzwstation::viewableTitles(display_);
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = before;
        expected.push_back(page);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, after) << shell << ": only the page's window is new";
        // The viewer is a program of its own, which the window manager
        // places: it is to be wholly on the screen, and the editor's windows
        // keep their places beside it.
        std::vector<std::string> all = {kHome, page};
        std::vector<std::string> faults;
        for (const std::string& f : qzgui::placementFaultsOnceShown(dpy(), all, kScreenWidth, kScreenHeight))
            if (f.find("\"" + page + "\"") == std::string::npos || f.find(" share a corner") == std::string::npos)
                faults.push_back(f);
        EXPECT_EQ(std::vector<std::string>{}, faults) << page;
        shot("help-" + page.substr(page.find(' ') + 1));
        ASSERT_TRUE(hands_->clickWidget(page, {"helpForm"}, "close")) << page;
        ASSERT_TRUE(gone(page)) << page;
        qzwstation::FoundWidget back;
        if (hands_->find(shell, {}, button, &back, 5000)) {
            XRaiseWindow(dpy(), back.shell.window);
            XSync(dpy(), False);
        }
    }

    // The map program's menu bar: the entry, then its item.
    bool fromMapMenu(const std::string& entry, const std::string& item) {
        return hands_->chooseMenu(kHome, {qzwstation::menuEntryName(entry), qzwstation::menuItemName(item)});
    }

private:
    std::string prefix_;
    std::string display_;
    std::string runs_;
    int shots_ = 0;
    qzgui::Xvfb xvfb_;
    qzgui::WindowManager wm_;
    std::unique_ptr<qzwstation::OperatorInput> hands_;
};

}  // namespace editorsession
