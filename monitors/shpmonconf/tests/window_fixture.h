// The configuration window started as a program on the test's own X server
// under the station's window manager, with the operator's hands and eyes on
// it (XTest input, editres reads of its widget tree, the primary selection).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qztest.h"
#include "station/help_pages.h"
#include "station/operator_input.h"
#include "station/widget_probe.h"

// After the tests' headers: X's macros would rename their words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace shpmontest {

using qzwstation::FoundWidget;
using qzwstation::OperatorInput;

const char kTitle[] = "Monitor File System & Paging Space";
const char kConf[] = "/usr/QZ/conf/shpmon.conf";
const char kFields[3][40] = {"File System Threshold (% used):", "Paging Space Threshold (% used):",
                             "Polling Interval (seconds):"};

struct ShpmonWindow : qzgui::ProgramTest {
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/log"}) mkdir(d, 0755);
        hands_.reset(new OperatorInput(server().display()));
        ASSERT_TRUE(hands_->ok());
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        hands_.reset();
        ProgramTest::TearDown();
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        return e;
    }
    // As root, or as the user nobody (who gets a copy of the display's
    // authority of its own).
    void start(const std::vector<std::string>& args, bool root = true,
               const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> argv;
        std::vector<std::string> e = env();
        e.insert(e.end(), extraEnv.begin(), extraEnv.end());
        if (!root) {
            const std::string auth = "/tmp/nobody.xauth";
            qztest::writeFile(auth, qztest::readFile(qzgui::Xvfb::authorityFile()), 0600);
            ASSERT_EQ(0, chown(auth.c_str(), 65534, 65534));
            e.push_back("XAUTHORITY=" + auth);
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        argv.push_back(qztest::binPath("xrdshpmon"));
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = qztest::startProgram(argv, e);
        ASSERT_GT(pid_, 0);
    }
    bool shown(const std::string& title, int timeoutMs = 20000) {
        return qzwstation::windowShows(server().display(), title, timeoutMs);
    }
    std::string read(const std::string& title, const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(hands_->find(title, {}, name, &w)) << name;
        std::string text;
        EXPECT_TRUE(hands_->readText(w, &text)) << name;
        return text;
    }
    // The shell's tree over editres against its golden file, and a
    // screenshot beside it.
    void golden(const std::string& title, const std::string& name) {
        std::vector<qzwstation::RemoteShell> mine;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                mine.clear();
                for (const qzwstation::RemoteShell& s : hands_->shells())
                    if (s.title == title) mine.push_back(s);
                return !mine.empty();
            },
            20000));
        EXPECT_TRUE(qzgui::matchesGolden(std::string(SHPMON_GOLDEN_DIR) + "/" + name + ".txt",
                                         qzwstation::describeShells(mine, {})));
        screenshot("xrdshpmon-" + name);
    }
    // The colours a widget's window shows on the screen, as brightnesses
    // (the sum of red, green and blue, 0 to 3 * 65535): the one most of it
    // shows, and the darkest inside its frame (its highlight and shadow
    // left out); -1 each when they cannot be read.
    struct Shades {
        long fill = -1;
        long darkest = -1;
    };
    Shades shades(const std::string& title, const std::string& name) {
        FoundWidget w;
        if (!hands_->find(title, {}, name, &w) || w.widget.window < 3 || w.widget.width <= 0 || w.widget.height <= 0)
            return {};
        Display* dpy = hands_->display();
        XImage* image = XGetImage(dpy, w.widget.window, 0, 0, static_cast<unsigned>(w.widget.width),
                                  static_cast<unsigned>(w.widget.height), AllPlanes, ZPixmap);
        if (!image) return {};
        const int frame = 5;
        std::map<unsigned long, int> seen;
        std::map<unsigned long, bool> inside;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                ++seen[pixel];
                if (x >= frame && y >= frame && x < image->width - frame && y < image->height - frame)
                    inside[pixel] = true;
            }
        XDestroyImage(image);
        Shades out;
        int most = 0;
        for (const auto& [pixel, n] : seen) {
            XColor colour{};
            colour.pixel = pixel;
            XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &colour);
            const long brightness = long(colour.red) + colour.green + colour.blue;
            if (n > most) {
                most = n;
                out.fill = brightness;
            }
            if (inside.count(pixel) && (out.darkest < 0 || brightness < out.darkest)) out.darkest = brightness;
        }
        return out;
    }
    // A button of the bar (0 Apply, 1 Cancel, 2 Help). Its gadgets have no
    // window of their own that the probe could read: each spans its third of
    // the bar, so its centre is the middle of that third.
    bool press(const std::string& title, int index) {
        FoundWidget bar;
        if (!hands_->find(title, {}, "buttonbar", &bar)) return false;
        FoundWidget at = bar;
        at.widget.x = bar.widget.x + bar.widget.width * index / 3;
        at.widget.width = bar.widget.width / 3;
        hands_->clickWidget(at);
        return hands_->caughtUp();
    }
    // The exit status once the program ended, -1 when it still runs.
    int ended(int timeoutMs = 20000) {
        int status = qztest::waitExit(pid_, timeoutMs);
        if (status == -1) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::unique_ptr<OperatorInput> hands_;
    pid_t pid_ = -1;
};

}  // namespace shpmontest
