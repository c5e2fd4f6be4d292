// The installed station's daemons under the process manager's watch: each
// one killed in turn is back within its delay with the daemons that depend
// on it, and a manager killed in its turn is followed by one that adopts
// every daemon that runs on and stops them all.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "installed_station.h"
#include "qztest.h"

namespace {

using installed::kRoot;
using installed::runningPid;
using installed::tool;

const std::vector<std::string> kDaemons = {"trapd",  "dadi",    "xxmd",      "zrcorrd", "zrcold",
                                           "zrsecd", "qztopmd", "actionsvr", "zrotd",   "evconsd"};

// The daemon's line of qzstatus.
std::string statusOf(const std::string& name) {
    const std::string out = "\n" + tool("qzstatus", {name}).out;
    const size_t at = out.find("\n" + name + ": ");
    return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

pid_t managerPid() { return pid_t(std::atoi(qztest::readFile(kRoot + "/pids/qzspmd.pid").c_str())); }

std::string managerLog() { return qztest::readFile(kRoot + "/log/qzspmd.log"); }

// Running under another pid than before, and alive.
bool backAnew(const std::string& name, pid_t before) {
    const pid_t now = runningPid(name);
    return now > 0 && now != before && qztest::processAlive(now);
}

TEST(StationWatch, EveryDaemonKilledComesBackAndANewManagerAdoptsAndStopsThemAll) {
    const qztest::RunResult install = qztest::runScript(installed::kTools + "install-station.sh",
                                                        {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    ASSERT_EQ(0, tool("tracectl", {"-st"}).exitCode());
    const qztest::RunResult start = tool("qzstart");
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err << managerLog();
    for (const std::string& name : kDaemons) ASSERT_GT(runningPid(name), 0) << name << "\n" << managerLog();

    for (const char* name :
         {"trapd", "dadi", "xxmd", "zrcorrd", "zrcold", "zrsecd", "qztopmd", "actionsvr", "evconsd"}) {
        SCOPED_TRACE(name);
        std::map<std::string, pid_t> before;
        for (const std::string& n : kDaemons) before[n] = runningPid(n);
        ASSERT_EQ(0, kill(before[name], SIGKILL));
        // Back after its delay of 1 s, well within the bound.
        ASSERT_TRUE(qztest::eventually([&] { return backAnew(name, before[name]); }, 30000))
            << statusOf(name) << "\n" << managerLog();
        EXPECT_NE(std::string::npos, statusOf(name).find("last cause: killed by signal 9")) << statusOf(name);
        EXPECT_NE(std::string::npos, managerLog().find(std::string(name) + ": killed by signal 9; restart in 1 s"));
        // dadi's dependants came back with it; nothing else was touched.
        const std::vector<std::string> dependants =
            std::string(name) == "dadi" ? std::vector<std::string>{"xxmd", "zrotd"} : std::vector<std::string>{};
        for (const std::string& n : kDaemons) {
            if (n == name) continue;
            const bool depends = std::find(dependants.begin(), dependants.end(), n) != dependants.end();
            if (depends) {
                EXPECT_TRUE(qztest::eventually([&] { return backAnew(n, before[n]); }, 30000)) << n << statusOf(n);
                // Stopped by the manager, or ended on its own as dadi went.
                EXPECT_NE(std::string::npos, statusOf(n).find(", 1 restart, last cause: ")) << statusOf(n);
            } else {
                EXPECT_EQ(before[n], runningPid(n)) << n << " was restarted too";
            }
        }
    }

    // The manager itself killed: the daemons run on, the next qzstart's
    // manager adopts them all and qzstatus tells the truth.
    std::map<std::string, pid_t> before;
    for (const std::string& n : kDaemons) before[n] = runningPid(n);
    const pid_t manager = managerPid();
    ASSERT_GT(manager, 0);
    ASSERT_EQ(0, kill(manager, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(manager); }, 20000));
    const qztest::RunResult again = tool("qzstart");
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err << managerLog();
    const qztest::RunResult status = tool("qzstatus");
    for (const std::string& n : kDaemons) {
        EXPECT_NE(std::string::npos, status.out.find(n + ": running, pid " + std::to_string(before[n]) + ", adopted"))
            << n << "\n" << status.out;
        EXPECT_TRUE(qztest::processAlive(before[n])) << n;
    }

    const qztest::RunResult stop = tool("qzstop");
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err << managerLog();
    for (const std::string& n : kDaemons)
        EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(before[n]); }, 30000)) << n;
    installed::stopStation();
}

}  // namespace
