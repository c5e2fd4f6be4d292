// The build that "make run" configures holds what runs and nothing else: no
// test, fake or benchmark target (each would cost the operator's first build
// time and could not be installed), and no test for ctest. The configure
// line is the Makefile's own, read with make -n, so a change there is what
// this checks; only the configure step runs, nothing is compiled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

// The Makefile's configure line of the run build, for the build directory.
std::string configureLine(const std::string& dir) {
    const qztest::RunResult plan =
        qztest::runProgram({"/usr/bin/make", "-n", "-C", QZ_SOURCE_DIR, "build-run", "BUILD_RUN=" + dir}, "", {},
                           60000);
    EXPECT_EQ(0, plan.exitCode()) << plan.err;
    std::istringstream lines(plan.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("cmake -S ", 0) == 0) return line;
    return "";
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

TEST(RunBuild, ConfiguresNoTestFakeOrBenchmark) {
    const std::string dir = qztest::makeTempDir("runbuild");
    const std::string line = configureLine(dir);
    ASSERT_NE("", line) << "make -n build-run shows no cmake configure line";
    EXPECT_NE(std::string::npos, line.find("-DQZ_BUILD_TESTS=OFF")) << line;
    EXPECT_NE(std::string::npos, line.find("-DQZ_BUILD_BENCH=OFF")) << line;
    // Run from the source tree, as make runs it; cmake comes from this
    // build's configuration.
    const std::string command = "cd \"$0\" && exec \"$1\"" + line.substr(5) + " >/dev/null";
    const qztest::RunResult configured =
        qztest::runProgram({"/bin/sh", "-c", command, QZ_SOURCE_DIR, QZ_CMAKE_COMMAND}, "", {}, 240000);
    ASSERT_EQ(0, configured.exitCode()) << configured.err;

    const qztest::RunResult help =
        qztest::runProgram({QZ_CMAKE_COMMAND, "--build", dir, "--target", "help"}, "", {}, 60000);
    ASSERT_EQ(0, help.exitCode()) << help.err;
    std::vector<std::string> targets, unwanted;
    std::istringstream lines(help.out);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("... ", 0) != 0) continue;
        const size_t end = l.find(' ', 4);
        const std::string name = l.substr(4, end == std::string::npos ? std::string::npos : end - 4);
        targets.push_back(name);
        const std::string n = lower(name);
        // Deliverables whose own names hold one of the words.
        if (name == "cmistest") continue;
        for (const char* word : {"test", "fake", "bench", "fuzz"})
            if (n.find(word) != std::string::npos) unwanted.push_back(name);
    }
    // The list is the build's: the map program and a daemon are in it.
    for (const char* known : {"qzw_binary", "qzw", "trapd", "libqzw"})
        EXPECT_NE(targets.end(), std::find(targets.begin(), targets.end(), known)) << known;
    EXPECT_TRUE(unwanted.empty()) << ::testing::PrintToString(unwanted);

    const qztest::RunResult tests = qztest::runProgram({QZ_CTEST_COMMAND, "-N", "--test-dir", dir}, "", {}, 60000);
    EXPECT_NE(std::string::npos, tests.out.find("Total Tests: 0")) << tests.out;
    qztest::runProgram({"/bin/rm", "-rf", dir});
}

}  // namespace
