// The station's help as make run puts it in place, in a test's own /usr/QZ:
// the station's help viewer as bin/qzhelp and the pages of every install
// step that carries help pages. A program's Help button then opens the
// viewer's window, titled by the page, as it does at the station.
#pragma once

#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qztest.h"
#include "station/widget_probe.h"

namespace qzwstation {

// viewer: the built viewer program; sourceDir: the source tree, whose
// tools/install.d steps are run.
inline ::testing::AssertionResult installStationHelp(const std::string& viewer, const std::string& sourceDir) {
    qztest::RunResult r = qztest::runProgram({"/usr/bin/install", "-D", "-m", "0755", viewer,
                                              "/usr/QZ/lib/helpviewer/qzhelp"});
    if (r.exitCode() != 0) return ::testing::AssertionFailure() << "viewer not installed: " << r.err;
    const std::string steps = sourceDir + "/tools/install.d";
    DIR* d = opendir(steps.c_str());
    if (!d) return ::testing::AssertionFailure() << "no install steps in " << steps;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".sh") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string step = steps + "/" + n;
        if (qztest::readFile(step).find("help/C") == std::string::npos) continue;
        r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
        if (r.exitCode() != 0) return ::testing::AssertionFailure() << step << ": " << r.out << r.err;
    }
    return ::testing::AssertionSuccess();
}

// Whether a window of that title is on the display within the wait.
inline bool windowShows(const std::string& display, const std::string& title, int timeoutMs = 30000) {
    return qztest::eventually(
        [&] {
            const std::vector<std::string> titles = viewableTitles(display);
            return std::find(titles.begin(), titles.end(), title) != titles.end();
        },
        timeoutMs);
}

}  // namespace qzwstation
