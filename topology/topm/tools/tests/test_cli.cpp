// qztopoconv's command line as a program: the option cases, what goes to
// standard output and standard error, and the exit statuses of runs that
// stop before the relational store is needed.
#include "conv_fixture.h"
#include "conv_store.h"
#include "qztest.h"
#include "qzwdb.h"
#include "topo_handle.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

qztest::RunResult qztopoconv(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), qztest::binPath("qztopoconv"));
    return qztest::runProgram(args, "", env);
}

const char kMutual[] = "ERROR: Options F,R, are mutually exclusive.\n       Specify only one of them.\n";
const char kUsageTail[] =
    "\t-F\tConvert to the flat file from QDL.\n\t-R\tConvert to QDL from the flat file.\n\t-v\tVerbose mode.\n";

struct OptionCase {
    std::vector<std::string> args;
    bool mutual;  // the mutual-exclusion message comes first
};

TEST(QztopoconvCli, OptionErrorsPrintTheUsageAndExit1) {
    const OptionCase cases[] = {
        {{}, false},
        {{"-v"}, false},
        {{"-F", "-F"}, true},
        {{"-R", "-R"}, true},
        {{"-R", "-F"}, true},
        {{"-v", "-F", "-R"}, true},
        {{"-x"}, false},
        {{"-R", "-x"}, false},
        {{"-R", "one", "two"}, false},
        {{"-F", "-v", "one", "two"}, false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE("qztopoconv " + line);
        qztest::RunResult r = qztopoconv(c.args);
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.out, "");
        std::string usage = "Usage: qztopoconv {-F | -R} [-v]\n" + std::string(kUsageTail);
        EXPECT_EQ(r.err, c.mutual ? kMutual + usage : usage);
    }
}

TEST(QztopoconvCli, UsageNamesTheLastPathComponent) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztopoconv")});
    EXPECT_EQ(r.err.rfind("Usage: qztopoconv ", 0), 0u) << r.err;
}

// A run that reaches the stores: the direction, the progress lines under -v
// and nothing on standard output without it. The private store here is the
// source of -R; with an empty one the run stops at its summary, or earlier
// when the relational store cannot be opened.
TEST(QztopoconvCli, ProgressLinesOnlyWithVerbose) {
    qztest::RunResult quiet = qztopoconv({"-R"});
    EXPECT_NE(quiet.exitCode(), 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err, "");

    qztest::RunResult loud = qztopoconv({"-R", "-v"});
    EXPECT_EQ(loud.exitCode(), quiet.exitCode());
    EXPECT_EQ(loud.err, quiet.err);
    EXPECT_EQ(loud.out.rfind("Converting from private datastore to SQL.\n"
                             "Verifying that there is no qztopmd executing.\n"
                             "Opening source database\n"
                             "Opening target database\n",
                             0),
              0u)
        << loud.out;

    qztest::RunResult back = qztopoconv({"-v", "-F"});
    EXPECT_EQ(back.out.rfind("Converting from SQL to private datastore.\n"
                             "Verifying that there is no qztopmd executing.\n"
                             "Opening source database\n",
                             0),
              0u)
        << back.out;
}

// One word after the options is accepted and ignored: the run goes on as
// without it.
TEST(QztopoconvCli, OneLeftOverWordIsIgnored) {
    qztest::RunResult plain = qztopoconv({"-R", "-v"});
    qztest::RunResult word = qztopoconv({"-R", "-v", "leftover"});
    EXPECT_EQ(word.exitCode(), plain.exitCode());
    EXPECT_EQ(word.out, plain.out);
    EXPECT_EQ(word.err, plain.err);
}

// The tool copies the stores underneath the topology daemon's loaded
// topology, so it refuses to run while the daemon answers, and runs once the
// daemon is stopped.
TEST(QztopoconvCli, RefusesWhileTheTopologyDaemonAnswers) {
    std::string why;
    pid_t daemon = convtest::startTopologyDaemon(&why);
    ASSERT_GT(daemon, 0) << why;
    const char kRefusal[] = "run qzstop first.\n";
    for (const char* direction : {"-R", "-F"}) {
        SCOPED_TRACE(direction);
        qztest::RunResult r = qztopoconv({direction});
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.err.rfind("ERROR:  There is an qztopmd executing for database ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(kRefusal), std::string::npos) << r.err;
    }

    int st = qztest::stopProgram(daemon);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    qztest::RunResult after = qztopoconv({"-R", "-v"});
    EXPECT_NE(after.out.find("Opening source database\n"), std::string::npos) << after.out << after.err;
    EXPECT_EQ(after.err.find(kRefusal), std::string::npos) << after.err;
}

}  // namespace
