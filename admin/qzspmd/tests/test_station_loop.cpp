// The process manager with the station's own daemons (the postmaster pmd,
// the registration service that depends on it, trapd, and the event log
// agent that depends on both), registered by their install steps: pmd is
// killed four times in a row, each time as soon as qzstatus shows it
// running again, so that the kills come while the manager starts pmd's
// dependants again. The station never stops: the manager and trapd keep
// their processes, pmd is back within its back-off each time (1, 2, 4 and
// 8 s, the manager's own), and every daemon runs again after the fourth.
// Twenty such rounds, each on a manager of its own, in four tests that run
// side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pmtest.h"
#include "qztest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kKills = 4;
const char* kManagerLog = "/usr/QZ/log/qzspmd.log";
const std::vector<std::string> kDaemons = {"pmd", "QZORS_M", "trapd", "ems_sieve_agent"};

qztest::RunResult command(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {qztest::binPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 120000);
}

// The pid qzstatus shows for a running daemon, 0 when it shows none.
pid_t runningPid(const std::string& status, const std::string& name) {
    const std::string text = "\n" + status;
    const std::string mark = "\n" + name + ": running, pid ";
    const size_t at = text.find(mark);
    return at == std::string::npos ? 0 : pid_t(std::atoi(text.c_str() + at + mark.size()));
}
pid_t runningPid(const std::string& name) { return runningPid(command("qzstatus").out, name); }

bool allRunning() {
    const std::string status = command("qzstatus").out;
    for (const std::string& n : kDaemons)
        if (runningPid(status, n) <= 0) return false;
    return true;
}

class StationLoop : public ::testing::TestWithParam<int> {};

TEST_P(StationLoop, PmdKilledFourTimesEachTimeItIsBackNeverStopsTheStation) {
    const std::string steps = std::string(QZ_SOURCE_DIR) + "/tools/install.d/";
    for (const char* step : {"71-pmd.sh", "73-regsvcd.sh", "55-trapd.sh", "79-qzevlogd.sh"}) {
        auto r = qztest::runProgram({"/bin/sh", steps + step}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << step << r.err;
    }
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of group " + std::to_string(GetParam()));
        const size_t from = qztest::readFile(kManagerLog).size();
        const auto roundLog = [&] { return qztest::readFile(kManagerLog).substr(from); };
        auto start = command("qzstart");
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
        ASSERT_TRUE(qztest::eventually(allRunning, 60000)) << command("qzstatus").out << roundLog();
        const pid_t manager = pmtest::pidFromFile("/usr/QZ/pids/qzspmd.pid");
        const pid_t trapd = runningPid("trapd");
        ASSERT_GT(manager, 0);
        std::string took;
        for (int kill_ = 1; kill_ <= kKills; ++kill_) {
            SCOPED_TRACE("kill " + std::to_string(kill_));
            const int backOff = 1 << (kill_ - 1);
            const pid_t pmd = runningPid("pmd");
            ASSERT_GT(pmd, 0);
            ASSERT_EQ(0, kill(pmd, SIGKILL));
            const Clock::time_point killed = Clock::now();
            pid_t again = 0;
            // Its back-off and its start, with room for a loaded machine;
            // never the 30 s of a start-up time-out on top.
            ASSERT_TRUE(qztest::eventually([&] { return (again = runningPid("pmd")) > 0 && again != pmd; },
                                           (backOff + 20) * 1000))
                << command("qzstatus").out << roundLog();
            const double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
            took += (took.empty() ? "" : ", ") + std::to_string(seconds).substr(0, 4) + " s";
            EXPECT_NE(std::string::npos,
                      roundLog().find("pmd: killed by signal 9; restart in " + std::to_string(backOff) + " s"))
                << roundLog();
        }
        ASSERT_TRUE(qztest::eventually(allRunning, 60000)) << command("qzstatus").out << roundLog();
        EXPECT_EQ(manager, pmtest::pidFromFile("/usr/QZ/pids/qzspmd.pid"));
        EXPECT_EQ(0, kill(manager, 0)) << roundLog();
        EXPECT_EQ(trapd, runningPid("trapd")) << roundLog();
        const std::string log = roundLog();
        for (const char* never : {"shutting down", "request STOP", "no start-up report", "left stopped"})
            EXPECT_EQ(std::string::npos, log.find(never)) << never << "\n" << log;
        // How often a kill came while a dependant was still starting.
        int window = 0;
        for (size_t at = log.find("stopped while starting"); at != std::string::npos;
             at = log.find("stopped while starting", at + 1))
            window++;
        std::printf("group %d round %d: pmd back after %s (back-off 1, 2, 4, 8 s); dependants stopped while "
                    "starting: %d\n",
                    GetParam(), round, took.c_str(), window);
        std::fflush(stdout);
        auto stop = command("qzstop");
        ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        // The next round's qzstart starts a manager of its own, with no
        // failures counted yet.
        ASSERT_TRUE(qztest::eventually([&] { return kill(manager, 0) != 0; }, 60000)) << roundLog();
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, StationLoop, ::testing::Values(1, 2, 3, 4));

}  // namespace
