// extmonpurge's command line as the operator's registration gives it: the
// refusals (status 247) with their lines on standard error and in the trace
// file, and a valid one that ends with 255 when no map session can be had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

class PurgeCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/log", 0755);
        unlink(kTrace);
    }
    static constexpr const char* kTrace = "/usr/QZ/log/extmonpurge.trace";
};

TEST_F(PurgeCommandLine, RefusedWithTheLinesAndTheTrace) {
    const std::string prog = qztest::binPath("extmonpurge");
    const std::string syntax = "Correct syntax: " + prog + " -Pprotocolname -Nprotocolnumber [-t]\n";
    struct Case {
        std::vector<std::string> args;
        std::string first;   // the line before the syntax line, if any
    } cases[] = {
        {{}, ""},
        {{"-Plan"}, ""},
        {{"-P", "-N6"}, prog + ": invalid input protocol name\n"},
        {{"-Plan", "-Nab"}, prog + ": invalid input protocol number\n"},
        {{"-Plan", "-N0"}, prog + ": invalid input protocol number\n"},
        {{"-Plan", "-N12345"}, prog + ": invalid input protocol number\n"},
        {{"-Pabcdefghijkl", "-N6"}, prog + ": invalid input protocol name\n"},
        {{"-Plan", "-N6", "-x"}, ""},
        {{"-Plan", "-N6", "-t", "-t"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        unlink(kTrace);
        std::vector<std::string> argv = {prog};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", {}, 30000);
        EXPECT_EQ(247, r.exitCode());
        EXPECT_EQ(c.first + syntax, r.err);
        // An error turns the trace on.
        EXPECT_EQ(c.first + syntax, qztest::readFile(kTrace));
    }
}

TEST_F(PurgeCommandLine, NoMapSessionEndsWith255) {
    const std::string prog = qztest::binPath("extmonpurge");
    qztest::RunResult r = qztest::runProgram({prog, "-Plan", "-Plater", "-N6"}, "", {}, 60000);
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ(0u, r.err.find(prog + ": QZwInit function failed: ")) << r.err;
    const std::string trace = qztest::readFile(kTrace);
    EXPECT_NE(std::string::npos, trace.find(prog + ": QZwInit failed: ")) << trace;
    EXPECT_NE(std::string::npos, trace.find(prog + ": program terminating\n")) << trace;
}

}  // namespace
