// tools/run-benchmarks.sh over a directory of stand-in benchmarks (shell
// scripts): the table of the goals and figures they state, a failure and a
// time-out reported as such, and TERM or INT in the middle of a run, which
// must end the script at once with nothing of the running benchmark left,
// name the benchmarks that never ran as not run (not failed), and start no
// other. Then bench/run-short.sh, the test form of each benchmark, which
// holds a benchmark to the lines the table is made of.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

const std::string kScript = std::string(QZ_SOURCE_DIR) + "/tools/run-benchmarks.sh";

// Two goal lines as bench/figures.h writes them, then a closing line.
const char* kWithGoals =
    "#!/bin/sh\n"
    "echo 'some figures'\n"
    "echo 'goal | stores | anchor 10.0 us (median of 5, spread 3%) | ours 15.0 us (median of 5, spread 4%) "
    "| 1.50x of 5 | spread 5% | at most 2.00x | met'\n"
    "echo 'goal | loads | anchor 1.0 us (median of 5, spread 3%) | ours 4.0 us (median of 5, spread 4%) "
    "| 4.00x of 5 | spread 6% | at most 3.00x | goal not met'\n"
    "echo 'closing line'\n";

// A goal held to a bound of its own and a figure without a goal, among
// other output, as qzbench::boundLine and figureLine write them.
const char* kBoundAndFigure =
    "#!/bin/sh\n"
    "echo 'goal | replay | no anchor (a bound of its own) | ours 0.500 s (median of 3, spread 2%) | - "
    "| spread 2% | at most 2.000 s | met'\n"
    "echo 'rounds: 1 2 3'\n"
    "echo 'figure | reads | anchor 7 /s (median of 3, spread 1%) | ours 5 /s (median of 3, spread 1%) "
    "| 0.71x of 3 | spread 2% | no goal stated | -'\n"
    "echo 'peak memory 1000 KiB'\n";

// Writes its pid and its child's, then waits for ever: the child shows
// whether the benchmark's whole process group was ended. A stubborn one
// (and its child) ignores TERM.
std::string sleeper(const std::string& dir, bool stubborn = false) {
    return std::string("#!/bin/sh\n") + (stubborn ? "trap '' TERM\n" : "") +
           "sleep 1000 &\n"
           "echo $! >" + dir + "/child.pid\n"
           "echo $$ >" + dir + "/bench.pid\n"
           "wait\n";
}

// The output with each run of spaces made one: the table's columns are as
// wide as their widest cell, which the checks need not know.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

class RunBenchmarks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("benchrun");
        bin_ = dir_ + "/bin";
        ASSERT_EQ(0, system(("mkdir -p " + bin_).c_str()));
    }

    void bench(const std::string& name, const std::string& body) { qztest::writeFile(bin_ + "/" + name, body, 0755); }

    pid_t pidIn(const std::string& file) { return static_cast<pid_t>(std::atoi(qztest::readFile(file).c_str())); }

    // The script on the stand-ins, its output to a file. With TERM and INT
    // as a terminal's shell leaves them: a shell cannot trap a signal that
    // was ignored when it started, and a runner may start tests so.
    pid_t start(const std::vector<std::string>& env = {}) {
        return qztest::startProgram(
            {"/bin/sh", "-c", "exec env --default-signal=INT,TERM " + kScript + " " + bin_ + " >" + out() + " 2>&1"},
            env);
    }

    std::string out() const { return dir_ + "/out"; }

    std::string dir_, bin_;
};

TEST_F(RunBenchmarks, TabulatesEveryGoalAndReportsFailuresAndTimeOuts) {
    bench("bench_a_goals", kWithGoals);
    bench("bench_b_fails", "#!/bin/sh\necho 'broken'\nexit 3\n");
    bench("bench_c_hangs", sleeper(dir_));
    bench("bench_d_plain", "#!/bin/sh\necho 'anchor 1'\necho 'ours 2'\necho 'ratio 2.0'\n");
    bench("bench_e_bound", kBoundAndFigure);
    const pid_t script = start({"BENCH_TIME_LIMIT=1"});
    ASSERT_GT(script, 0);
    const int status = qztest::waitExit(script, 60000);
    ASSERT_NE(-1, status) << qztest::readFile(out());
    const std::string o = squeezed(qztest::readFile(out()));
    EXPECT_EQ(1, WEXITSTATUS(status)) << o;
    EXPECT_NE(std::string::npos, o.find("benchmark")) << o;
    // One row per stated goal, the verdict last.
    EXPECT_NE(std::string::npos, o.find("bench_a_goals stores")) << o;
    EXPECT_NE(std::string::npos, o.find("at most 2.00x met")) << o;
    EXPECT_NE(std::string::npos, o.find("at most 3.00x goal not met")) << o;
    EXPECT_NE(std::string::npos, o.find("bench_b_fails")) << o;
    EXPECT_NE(std::string::npos, o.find("FAILED (exit 3)")) << o;
    EXPECT_NE(std::string::npos, o.find("FAILED (still running after the time limit of 1 s)")) << o;
    EXPECT_NE(std::string::npos, o.find("(no goal line) ratio 2.0")) << o;
    // Every goal and figure line of a benchmark is a row of its own, whatever
    // came between them; a figure without a goal says so, and the closing
    // lines of a benchmark with such lines are not shown in their place.
    EXPECT_NE(std::string::npos, o.find("bench_e_bound replay")) << o;
    EXPECT_NE(std::string::npos, o.find("at most 2.000 s met")) << o;
    EXPECT_NE(std::string::npos, o.find("bench_e_bound reads")) << o;
    EXPECT_NE(std::string::npos, o.find("no goal stated -")) << o;
    EXPECT_EQ(std::string::npos, o.find("(no goal line) peak memory")) << o;
    // The count covers goals alone: the figure line is neither met nor missed.
    EXPECT_NE(std::string::npos, o.find("goals: 2 met, 1 not met")) << o;
    EXPECT_NE(std::string::npos, o.find("failed: bench_b_fails bench_c_hangs")) << o;
    // Each one's time as it ends, then all of them the longest first (the one
    // held to its time limit), and the whole run against its 20 minutes.
    EXPECT_NE(std::string::npos, o.find("== bench_a_goals: ")) << o;
    const std::string longest = "seconds each, the longest first:";
    const size_t at = o.find(longest);
    ASSERT_NE(std::string::npos, at) << o;
    std::vector<long> seconds;
    std::string names;
    for (size_t p = at + longest.size(); p < o.size() && o[p] != '\n';) {
        const size_t eq = o.find('=', p), end = o.find_first_of(" \n", eq);
        names += o.substr(p, eq - p);
        seconds.push_back(std::atol(o.c_str() + eq + 1));
        p = end == std::string::npos ? o.size() : end;
    }
    EXPECT_EQ(seconds.size(), 5u) << o;
    EXPECT_TRUE(std::is_sorted(seconds.rbegin(), seconds.rend())) << o;
    EXPECT_NE(std::string::npos, names.find("bench_c_hangs")) << o;
    EXPECT_NE(std::string::npos, o.find(" s (within 20 minutes)")) << o;
    // The time limit ends the hanging benchmark's whole group, its child too.
    const pid_t child = pidIn(dir_ + "/child.pid");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(child); }, 20000));
}

// The bound: the trap sends TERM to the benchmark's session, gives it two
// seconds and then KILL, so the script ends within a few seconds of the
// signal even for a benchmark that ignores TERM; ten allows for a loaded
// machine.
TEST_F(RunBenchmarks, StopsAtOnceOnTermOrIntLeavingNothingRunning) {
    const struct {
        int sig;
        int code;
        bool stubborn;
    } cases[] = {{SIGTERM, 143, false}, {SIGINT, 130, false}, {SIGTERM, 143, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.stubborn ? ", the benchmark ignoring TERM" : ""));
        ASSERT_EQ(0, system(("rm -f " + bin_ + "/* " + dir_ + "/*.pid " + dir_ + "/ran").c_str()));
        bench("bench_a_goals", kWithGoals);
        bench("bench_b_sleeps", sleeper(dir_, c.stubborn));
        bench("bench_c_never", "#!/bin/sh\ntouch " + dir_ + "/ran\n");
        const pid_t script = start();
        ASSERT_GT(script, 0);
        ASSERT_TRUE(qztest::eventually(
            [&] { return pidIn(dir_ + "/bench.pid") > 0 && pidIn(dir_ + "/child.pid") > 0; }, 30000))
            << qztest::readFile(out());
        const pid_t benchPid = pidIn(dir_ + "/bench.pid"), child = pidIn(dir_ + "/child.pid");
        ASSERT_EQ(0, kill(script, c.sig));
        const int status = qztest::waitExit(script, 10000);
        ASSERT_NE(-1, status) << "the script still runs 10 s after the signal";
        const std::string o = squeezed(qztest::readFile(out()));
        ASSERT_TRUE(WIFEXITED(status)) << o;
        EXPECT_EQ(c.code, WEXITSTATUS(status)) << o;
        EXPECT_FALSE(qztest::processAlive(benchPid)) << o;
        EXPECT_FALSE(qztest::processAlive(child)) << o;
        // The benchmark after the stopped one was never started.
        EXPECT_EQ("", qztest::readFile(dir_ + "/ran"));
        EXPECT_NE(std::string::npos, o.find("at most 2.00x met")) << o;
        EXPECT_NE(std::string::npos, o.find("bench_b_sleeps STOPPED")) << o;
        EXPECT_NE(std::string::npos, o.find("not run (stopped by")) << o;
        EXPECT_NE(std::string::npos, o.find(" bench_c_never")) << o;
        EXPECT_EQ(std::string::npos, o.find("FAILED")) << o;
        EXPECT_EQ(std::string::npos, o.find("failed:")) << o;
    }
}

// bench/run-short.sh, which runs each benchmark's short form as a test: it
// passes only a benchmark that ends well and still prints a line for the
// run's table, and passes on the benchmark's arguments and output.
TEST_F(RunBenchmarks, ShortRunNeedsAGoodEndAndALineForTheTable) {
    const std::string runShort = std::string(QZ_SOURCE_DIR) + "/bench/run-short.sh";
    const struct {
        const char* what;
        std::string body;
        int code;
        const char* said;   // in its output
    } cases[] = {
        {"goal lines and status 0", kWithGoals, 0, "closing line"},
        {"a bound and a figure line", kBoundAndFigure, 0, "peak memory"},
        {"figures without a goal or figure line", "#!/bin/sh\necho 'anchor 1'\necho 'ratio 2.0'\n", 1,
         "printed no goal or figure line"},
        {"a goal line, then a failure", std::string(kWithGoals) + "exit 3\n", 1, "ended with status 3"},
        {"a goal line not at a line's start", "#!/bin/sh\necho 'x goal | a | b | c | d | e | f | met'\n", 1,
         "printed no goal or figure line"},
        {"its arguments", "#!/bin/sh\necho \"args: $*\"\necho 'figure | a | b | c | d | e | f | -'\n", 0,
         "args: 5 --short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bench("bench_x", c.body);
        const qztest::RunResult r = qztest::runProgram({"/bin/sh", runShort, bin_ + "/bench_x", "5", "--short"}, "",
                                                       {}, 60000);
        const std::string o = r.out + r.err;
        EXPECT_EQ(c.code, r.exitCode()) << o;
        EXPECT_NE(std::string::npos, o.find(c.said)) << o;
    }
}

}  // namespace
