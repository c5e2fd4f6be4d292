// nonipd with real trapd and Debian's snmpd: what a node-added event runs,
// remote lines, the stop commands, lines appended while it runs, a trapd
// that restarts, and a table it must not trust.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "trap_datagram.h"

#include "nonipd_fixture.h"

namespace noniptest {
namespace {

std::string line(const std::string& oid, const std::string& rest) { return oid + " " + rest + "\n"; }

TEST_F(NonipdTest, NodeAddedRunsEveryMatchingLineWithTheAgentsAddressLast) {
    // The unknown identifier first: once the others have run, its request
    // has had its answer (an error) and run nothing.
    qztest::writeFile(kTable, "# commands for new nodes\n" + line("1.3.6.1.4.1.99999.1.0", "/tmp/rec/bin/add unknown") +
                                  line(kSysObjectId, "/tmp/rec/bin/add first  -q") +
                                  line(kSysObjectId, "/tmp/rec/bin/add second"));
    startNonipd();
    nodeAdded(kNode);
    // Two lines of one identifier: each answer runs both.
    ASSERT_TRUE(waitForCalls(4)) << log() << qztest::readFile("/tmp/rec/calls");
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|first|-q|127.0.0.2", "add|second|127.0.0.2",
                                                  "add|first|-q|127.0.0.2", "add|second|127.0.0.2"}));

    // A node whose agent does not answer holds up no other.
    nodeAdded("127.0.0.9");
    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(8)) << log();
    EXPECT_EQ(WEXITSTATUS(stopNonipd()), 0);
}

TEST_F(NonipdTest, FailingLocalCommandIsSaid) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/fail now"));
    startNonipd();
    nodeAdded(kNode);
    ASSERT_TRUE(waitForLog("Could not restart command /tmp/rec/bin/fail now 127.0.0.2: ")) << log();
}

TEST_F(NonipdTest, RemoteLinesGoThroughSshAndStopCommandsRunAtTheEnd) {
    qztest::writeFile(kTable, line(kSysObjectId, "lab-host.example : /opt/x/addnode -q | /opt/x/rmnode now") +
                                  line("1.3.6.1.4.1.99999.2.0", "/tmp/rec/bin/add never | /tmp/rec/bin/stop local") +
                                  line("1.3.6.1.4.1.99999.3.0", "/tmp/rec/bin/add nostop"));
    startNonipd();
    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"ssh|-o|BatchMode=yes|lab-host.example|--|/opt/x/addnode|-q|127.0.0.2"}));

    int st = stopNonipd();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"ssh|-o|BatchMode=yes|lab-host.example|--|/opt/x/addnode|-q|127.0.0.2",
                                                  "ssh|-o|BatchMode=yes|lab-host.example|--|/opt/x/rmnode|now",
                                                  "stop|local"}));
}

TEST_F(NonipdTest, InterruptEndsItWithoutTheStopCommands) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add never | /tmp/rec/bin/stop never"));
    startNonipd();
    std::vector<pid_t> children = qztest::processesRunning([](const std::string& p) { return p == qztest::binPath("nonipd"); });
    kill(nonipd_, SIGINT);
    int st = qztest::waitExit(nonipd_, 60000);
    ASSERT_NE(st, -1);
    nonipd_ = -1;
    EXPECT_TRUE(calls().empty());
    // Its other processes go with it.
    for (pid_t p : children) EXPECT_TRUE(qztest::eventually([p] { return !qztest::processAlive(p); }, 30000)) << p;
}

// Node-added events faster than agents answer: the nodes waiting are
// bounded, the rest are said and dropped, and the daemon still stops at once.
TEST_F(NonipdTest, BurstOfNodesIsBounded) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add burst | /tmp/rec/bin/stop burst"));
    startNonipd();
    uint16_t port = 0;
    int fd = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(udpPort_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nodes without an agent: each holds its worker until its requests expire.
    for (int i = 0; i < 2500 && log().find("dropped: too many nodes are waiting") == std::string::npos; ++i) {
        std::string d = v1TrapDatagram(8072, 58785794, "127.0.1." + std::to_string(i % 250 + 1));
        ASSERT_FALSE(d.empty());
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
    ASSERT_TRUE(waitForLog("dropped: too many nodes are waiting")) << log().substr(0, 2000);
    int st = stopNonipd();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"stop|burst"}));
}

TEST_F(NonipdTest, AppendedLinesAreTakenWhileItRuns) {
    qztest::writeFile(kTable, line("1.3.6.1.4.1.99999.1.0", "/tmp/rec/bin/add unknown"));
    startNonipd();
    pid_t pid = nonipd_;
    // Two lines appended close together, each followed by its signal: the
    // signals may merge, the lines are both taken.
    {
        std::ofstream out(kTable, std::ios::app);
        out << line(kSysObjectId, "/tmp/rec/bin/add appended-one");
    }
    kill(pid, SIGUSR1);
    {
        std::ofstream out(kTable, std::ios::app);
        out << line(kSysName, "/tmp/rec/bin/add appended-two") << "broken\n";
    }
    kill(pid, SIGUSR1);
    ASSERT_TRUE(waitForLog("Line added to the table: ", 2)) << log();
    // The log file shows control characters escaped.
    EXPECT_TRUE(waitForLog("\\nERROR detected in oid_to_command in line 4")) << log();

    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(2)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|appended-one|127.0.0.2", "add|appended-two|127.0.0.2"}));
}

TEST_F(NonipdTest, RestartedTrapdIsFoundAgain) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add again"));
    startNonipd();
    stopTrapd();
    ASSERT_TRUE(waitForLog("Unable to initialize SNMP session")) << log();
    startTrapd();
    ASSERT_TRUE(waitForLog("Trap session with trapd open again")) << log();
    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|again|127.0.0.2"}));
}

TEST_F(NonipdTest, TableThatOthersCanWriteIsRefused) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add never"), 0666);
    chmod(kTable, 0666);
    pid_t pid = qztest::startProgram({qztest::binPath("nonipd")}, env());
    int st = qztest::waitExit(pid, 60000);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(log().find("file oid_to_command NOT found.  Fatal Error! EXITING!!"), std::string::npos) << log();
    EXPECT_NE(log().find("writable by group or others"), std::string::npos) << log();
}

TEST_F(NonipdTest, TableFromTheGivenDirectory) {
    mkdir("/tmp/tables", 0755);
    qztest::writeFile("/tmp/tables/oid_to_command", line(kSysName, "/tmp/rec/bin/add elsewhere"));
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add default"));
    startNonipd({"-p", "/tmp/tables"});
    struct stat st;
    EXPECT_EQ(stat("/usr/QZ/conf/AddedRec.dat", &st), 0) << "AddedRec.dat keeps its place";
    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|elsewhere|127.0.0.2"}));
}

TEST(NonipdCommandLine, RefusedBeforeAnythingStarts) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"-x"}, "usage: nonipd [-p directory]\n"},
             {{"-p"}, "usage: nonipd [-p directory]\n"},
             {{"-p", "/tmp", "extra"}, "usage: nonipd [-p directory]\n"},
             {{"-p", "/tmp/a/directory/far/too/long"},
              "nonipd: the table directory /tmp/a/directory/far/too/long is too long (its table's path may have 35 "
              "characters)\n"}}) {
        std::vector<std::string> argv{qztest::binPath("nonipd")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(r.exitCode(), 1) << c.args[0];
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_NE(access("/usr/QZ/pids/nonipd.pid", F_OK), 0);
}

}  // namespace
}  // namespace noniptest
