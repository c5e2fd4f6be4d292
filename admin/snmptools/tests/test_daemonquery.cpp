// daemonquery against Debian's snmpd serving our mgragentd's daemon table,
// with the process manager running test daemons.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "snmptools_fixture.h"

namespace {

using snmptoolstest::lines;
using snmptoolstest::tool;

// Runs daemonquery against a test agent that passes one subtree to mgragentd, and checks the
// printed table, the messages and the exit status. The fixture registers three daemons with the
// process manager, two of them to be started, so the expected status of each is known.
// Configuration comes first, then the manager, then the agent. The function here finds the test
// daemon beside the running test binary, whatever the working directory.
std::string helperPath(const char* name) {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<size_t>(n) : 0);
    // Keeps everything up to the last slash: /b/t/prog gives /b/t/ plus the name. If the link
    // could not be read, rfind returns npos, adding 1 wraps to 0, and the bare name is left.
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

// 32 characters long; the table prints the first 20, "a-daemon-name-longer".
const std::string kLong = "a-daemon-name-longer-than-twenty";

class DaemonQuery : public ::testing::Test {
protected:
    void SetUp() override {
        std::string work = "/tmp/dq";
        // The directory may still be there from an earlier test, so the result is not looked at.
        mkdir(work.c_str(), 0755);
        std::string suf;
        for (const auto& d : std::vector<std::pair<std::string, std::string>>{
                 {"alpha", "QZs_YES_START"}, {"beta", "QZs_NO_START"}, {kLong, "QZs_YES_START"}}) {
            std::string script = work + "/" + d.first + ".sh";
            // With exec the test daemon takes the place of the shell, so the process that the
            // manager started is the daemon itself.
            qztest::writeFile(script, "#!/bin/sh\nexec " + helperPath("pmcmds_pmtestd") + " " + d.first + " " + work +
                                          "/record\n",
                              0755);
            suf += "0:" + d.first + ":" + script + ":" + d.second + ":::QZs_WELL_BEHAVED:::\n";
        }
        // Has to be in place before qzstart runs, as it tells the manager which daemons exist and
        // which to start.
        qztest::writeFile("/usr/QZ/conf/qzsuf", suf);
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 90000);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err << qztest::readFile("/usr/QZ/log/qzspmd.log");
        // With pass_persist, snmpd keeps one mgragentd process and talks to it over its standard
        // input and output. The line must be added before the agent starts.
        agent_.addConfig("pass_persist .1.3.6.1.4.1.2.6.4.6.4 " + qztest::binPath("mgragentd"));
        std::string why;
        ASSERT_TRUE(agent_.start(&why)) << why;
    }
    void TearDown() override {
        // Goes down in the reverse order of SetUp: the agent first, then the manager and its
        // daemons.
        agent_.stop();
        qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 90000);
    }
    // Port 0 stands for the fixture's own agent; any other value sends the query elsewhere.
    qztest::RunResult query(const std::vector<std::string>& names, uint16_t port = 0) {
        std::vector<std::string> a{"-s", "127.0.0.1", "-p", std::to_string(port ? port : agent_.port()), "-c",
                                   qzsnmptest::TestAgent::kReadCommunity, "-t", "10", "-r", "1"};
        a.insert(a.end(), names.begin(), names.end());
        return tool("daemonquery", a);
    }
    qzsnmptest::TestAgent agent_;
};

const std::string kHeader = "Daemon Name            Status\n-----------            ------\n";

TEST_F(DaemonQuery, EveryDaemonInTheTablesOrder) {
    qztest::RunResult r = query({});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    ASSERT_EQ(0u, r.out.find(kHeader)) << r.out;
    std::vector<std::string> l = lines(r.out);
    ASSERT_EQ(5u, l.size()) << r.out;
    std::vector<std::string> rows(l.begin() + 2, l.end());
    // Sorting frees the comparison from the order in which the table lists the daemons. The long
    // name comes first because '-' sorts before 'l'.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{"a-daemon-name-longer   RUNNING", "alpha                  RUNNING",
                                        "beta                   NOT RUNNING"}),
              rows);
}

TEST_F(DaemonQuery, NamedDaemonsMatchWhole) {
    // "alph" is a prefix of a real name and "alphabet" extends one, so neither may match. The long
    // name is found by its full text though it is printed cut. Answers follow the order of the
    // arguments, and an unknown name leaves the status at 0.
    qztest::RunResult r = query({"beta", "alph", "alphabet", "alpha", kLong});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(kHeader + "beta                   NOT RUNNING\n"
                        "Could not find the requested daemon: alph.\n"
                        "Could not find the requested daemon: alphabet.\n"
                        "alpha                  RUNNING\n"
                        "a-daemon-name-longer   RUNNING\n",
              r.out);
    EXPECT_EQ("", r.err);
}

TEST_F(DaemonQuery, NoTableOrNoAnswer) {
    const std::string cannot = "\ndaemonquery: Cannot contact the mgragentd daemon for daemon status.\n"
                               "Make sure that the mgragentd daemon is running on the server.\n";
    qztest::RunResult r = query({}, qzsnmptest::freeLoopbackUdpPort());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(cannot, r.err);
    EXPECT_EQ("", r.out);
    // An agent without the table.
    qzsnmptest::TestAgent bare;
    std::string why;
    ASSERT_TRUE(bare.start(&why)) << why;
    // This agent does answer, but has no daemon table; the tool reports it just like a silent
    // port.
    r = query({"alpha"}, bare.port());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(cannot, r.err);
    // A port that is no port is refused before anything is sent.
    for (const char* port : {"0", "65536", "abc"}) {
        // 0 and 65536 lie just outside the valid range. The tool is called directly because
        // query() would replace 0 by the agent's port and cannot carry 65536 in its uint16_t.
        r = tool("daemonquery", {"-s", "127.0.0.1", "-p", port});
        EXPECT_EQ(1, r.exitCode()) << port;
        EXPECT_EQ(std::string("daemonquery: invalid integer value \"") + port + "\" for remote port.\n", r.err);
        EXPECT_EQ("", r.out);
    }
    r = tool("daemonquery", {"-?"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("usage: daemonquery [-d] [-t timeout] [-r retries] [-p port] [-c community] [-s server] "
                             "[daemonname ... ]\n     -d    Dump PDUs to standard output.\n"))
        << r.err;
}

}  // namespace
