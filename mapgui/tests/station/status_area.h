// The status area along the bottom of the map program's main window as the
// operator sees it (its two label windows "status1" and "status2", read
// from the screen), and the running process of a watched map application,
// for the tests of the map program's watch of its applications.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "qztest.h"
#include "station/operator_input.h"

// After the tests' headers: X's macros would rename their words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace statusarea {

// The running process whose command name is comm (a zombie is gone
// already), 0 when none runs.
inline pid_t runningProgram(const std::string& comm) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        if (pid <= 0) continue;
        if (qztest::readFile("/proc/" + std::string(e->d_name) + "/comm") != comm + "\n") continue;
        const std::string stat = qztest::readFile("/proc/" + std::string(e->d_name) + "/stat");
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        found = pid;
        break;
    }
    closedir(proc);
    return found;
}

class StatusArea {
public:
    StatusArea(qzwstation::OperatorInput& hands, std::string shell) : hands_(hands), shell_(std::move(shell)) {}

    // The pixels of one of the two lines ("status1", "status2") as the
    // screen shows them now; empty when the line is not on the screen.
    // The operator looks at the line itself: where another window covers it
    // (under the window manager the product information or a dialog may
    // stand over the main window's bottom), the main window is brought
    // forward first, since the screen there shows the cover's pixels.
    std::vector<unsigned long> line(const std::string& name) {
        qzwstation::FoundWidget found;
        if (!hands_.find(shell_, {"frameStatus" + name.substr(6)}, name, &found, 5000)) return {};
        const qzwstation::RemoteWidget& w = found.widget;
        const auto uncovered = [&] {
            const qzwstation::Point points[] = {{w.x, w.y},
                                                {w.x + w.width - 1, w.y},
                                                {w.x, w.y + w.height - 1},
                                                {w.x + w.width - 1, w.y + w.height - 1},
                                                {w.x + w.width / 2, w.y + w.height / 2}};
            return std::all_of(std::begin(points), std::end(points),
                               [&](const qzwstation::Point& p) { return hands_.onTopAt(found.shell, p); });
        };
        if (!uncovered()) {
            XRaiseWindow(hands_.display(), found.shell.window);
            XSync(hands_.display(), False);
            if (!qztest::eventually(uncovered, 10000)) return {};
            // What the cover hid is drawn again once the program has handled
            // the exposures: it answers the probe's read only after them.
            if (!hands_.find(shell_, {"frameStatus" + name.substr(6)}, name, &found, 5000)) return {};
        }
        XImage* image = XGetImage(hands_.display(), found.widget.window, 0, 0,
                                  static_cast<unsigned>(found.widget.width), static_cast<unsigned>(found.widget.height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return {};
        std::vector<unsigned long> pixels;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }

    // A line with no text in it: one colour throughout.
    static bool blank(const std::vector<unsigned long>& pixels) {
        return std::all_of(pixels.begin(), pixels.end(), [&](unsigned long p) { return p == pixels.front(); });
    }

    // Waits (by reading it again) until the line differs from the pixels
    // given, or equals them; the time it took in *ms.
    ::testing::AssertionResult eventually(const std::string& name, const std::vector<unsigned long>& than,
                                          bool differs, int timeoutMs, long* ms = nullptr) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<unsigned long> now;
        const bool ok = qztest::eventually(
            [&] {
                now = line(name);
                return !now.empty() && (now != than) == differs;
            },
            timeoutMs);
        if (ms != nullptr)
            *ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        if (ok) return ::testing::AssertionSuccess();
        size_t unlike = 0;
        std::string where;
        for (size_t i = 0; i < now.size() && i < than.size(); ++i)
            if (now[i] != than[i] && ++unlike <= 12) where += " " + std::to_string(i) + ":" + std::to_string(than[i]) + "->" + std::to_string(now[i]);
        return ::testing::AssertionFailure() << name << (differs ? " never changed" : " never came back") << " ("
                                             << now.size() << " pixels read, " << than.size() << " before, " << unlike
                                             << " of them unlike:" << where << ")";
    }

private:
    qzwstation::OperatorInput& hands_;
    std::string shell_;
};

}  // namespace statusarea
