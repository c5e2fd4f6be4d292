// The steps of "make run" as a test takes them on a station of its own: the
// scripts of tools/ behind it run in the test's namespaces, the
// administrator's password chosen before the installation, the operator
// sitting down at the map program they started, the map program ended with
// the test, and what a failed test shows of the station.
//
// The test target defines QZ_SOURCE_DIR and QZ_BUILD_DIR.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qztest.h"
#include "station/operator_input.h"

namespace makerun {

const std::string kRoot = "/usr/QZ";
const std::string kRunLog = kRoot + "/log/qzw_run.log";
const std::string kMapProgram = kRoot + "/bin/qzw_binary";
// The map program's main window, titled with the default map's root submap,
// and the box it opens over it at its start.
const std::string kHome = "Root";
const std::string kProduct = "COPYRIGHT INFORMATION";

// A step of make run (a script of tools/) on the display given ("": with
// DISPLAY unset, as make run is started without one).
inline qztest::RunResult step(const std::string& script, const std::vector<std::string>& args,
                              const std::string& display, int timeoutMs) {
    return qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/" + script, args,
                             {display.empty() ? "-DISPLAY" : "DISPLAY=" + display}, timeoutMs);
}

// make run's first half: the station installed from the build tree, the
// administrator's password put where the installation takes it from. The map
// program runs in a session of its own, past the scripts that start it: as
// their orphan it comes to this process, which can then see how it ends.
inline ::testing::AssertionResult install(const std::string& adminPassword) {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return ::testing::AssertionFailure() << "no subreaper";
    if (system(("install -d -m 0750 " + kRoot + "/security").c_str()) != 0)
        return ::testing::AssertionFailure() << "no " << kRoot << "/security";
    qztest::writeFile(kRoot + "/security/secadmin.password", adminPassword + "\n", 0600);
    const qztest::RunResult r = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, "", 300000);
    if (r.exitCode() != 0) return ::testing::AssertionFailure() << "install-station.sh:\n" << r.out;
    return ::testing::AssertionSuccess();
}

// Whether a viewable window of the display has that title (windowClass: of
// the programs of that class alone).
inline bool titled(const std::string& display, const std::string& title, const std::string& windowClass = "") {
    const std::vector<std::string> titles = qzwstation::viewableTitles(display, windowClass);
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// The map program's main window on the display within the wait.
inline bool mainWindowShows(const std::string& display, int timeoutMs = 60000) {
    return qztest::eventually([&] { return titled(display, kHome, "QZw"); }, timeoutMs);
}

// The operator at the map program: its main window up, the product
// information it opens at the user's first start sent away with its OK as a
// person would, the pointer at rest. The program maps the product window
// before its main window: once the main window shows, the product window
// shows too or does not come (the user has seen it at an earlier start).
inline ::testing::AssertionResult sitDown(qzwstation::OperatorInput& hands, const std::string& display) {
    if (!hands.ok()) return ::testing::AssertionFailure() << "no display " << display;
    if (!mainWindowShows(display)) return ::testing::AssertionFailure() << "no main window";
    if (!titled(display, kProduct)) {
        hands.rest();
        return ::testing::AssertionSuccess();
    }
    if (!hands.clickWidget(kProduct, {"copyrightForm"}, "okButton", 60000))
        return ::testing::AssertionFailure() << "no product information";
    if (!qztest::eventually([&] { return !titled(display, kProduct); }, 30000))
        return ::testing::AssertionFailure() << "the product information stays";
    hands.rest();
    return ::testing::AssertionSuccess();
}

// The map program's menu bar as OperatorInput::chooseMenu takes it, from the
// labels the operator reads: the entries' cascade buttons, the item last.
inline std::vector<std::string> menuPath(const std::vector<std::string>& labels) {
    std::vector<std::string> path;
    for (size_t i = 0; i + 1 < labels.size(); ++i) path.push_back(qzwstation::menuEntryName(labels[i]));
    if (!labels.empty()) path.push_back(qzwstation::menuItemName(labels.back()));
    return path;
}

// Every map program ended as a session's end ends it (SIGTERM); true once
// none runs.
inline bool stopMapPrograms(int timeoutMs = 30000) {
    const auto running = [] {
        return qztest::programsRunning([](const std::string& exe) { return exe == kMapProgram; });
    };
    for (pid_t pid : running()) kill(pid, SIGTERM);
    return qztest::eventually([&] { return running().empty(); }, timeoutMs);
}

// What a failed test shows of the station: make run's output (runs), the
// map program's log, and the screen kept as <name>-failed.png.
inline void reportFailure(const std::string& runs, const std::string& display, const std::string& name) {
    std::fprintf(stderr, "--- run-station\n%s--- %s\n%s", runs.c_str(), kRunLog.c_str(),
                 qztest::readFile(kRunLog).c_str());
    if (!display.empty()) qzgui::screenshotDisplay(display, qzgui::artifactDir() + "/" + name + "-failed.png");
}

}  // namespace makerun
