// nonipd with real trapd and Debian's snmpd: what a node-added event runs,
// the community it sends, remote lines, the stop commands, the bounds of the
// nodes waiting, lines appended while it runs, a trapd that restarts, and a
// table it must not trust.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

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

    EXPECT_EQ(WEXITSTATUS(stopNonipd()), 0);
}

TEST_F(NonipdTest, NodeWhoseAgentDoesNotAnswerHoldsUpNoOther) {
    // Its requests wait a minute each, and are tried six times.
    configureSnmp(snmpConfLine("127.0.0.9", kNodeCommunity, "600", "5"));
    qztest::writeFile(kTable, line(kSysObjectId, "/tmp/rec/bin/add first") + line(kSysName, "/tmp/rec/bin/add second"));
    startNonipd();
    nodesAdded({"127.0.0.9", kNode});
    ASSERT_TRUE(waitForCalls(2)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|first|127.0.0.2", "add|second|127.0.0.2"}));
}

// Only a community the SNMP configuration gives the node itself is sent: its
// own entry's, else a wildcard's that its address matches; a node that has
// only the station's default is not asked at all.
TEST_F(NonipdTest, OnlyTheNodesOwnCommunityIsSent) {
    struct Agent {
        const char* address;
        const char* answers;  // the one community its agent takes
        bool asked;
    } agents[] = {
        {"127.0.0.3", kDefaultCommunity, false},  // nothing but the default
        {"127.0.0.4", "attic", true},             // its own entry, over the wildcard's
        {"127.0.0.5", "loft", true},              // the wildcard's
    };
    configureSnmp(snmpConfLine("127.0.0.4", "attic") + snmpConfLine("127.0.0.4-6", "loft"));
    for (const Agent& a : agents) startAgent(a.address, a.answers);
    if (HasFatalFailure()) return;
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add named"));
    startNonipd();
    nodesAdded({"127.0.0.3", "127.0.0.4", "127.0.0.5"});
    const std::string notAsked = "Node 127.0.0.3 is not queried: the SNMP configuration gives it no community of its own";
    // Two answers and the word on the third, or three answers.
    ASSERT_TRUE(qztest::eventually(
        [&] { return calls().size() >= 3 || (calls().size() >= 2 && log().find(notAsked) != std::string::npos); },
        60000))
        << log();
    std::vector<std::string> got = calls();
    for (const Agent& a : agents)
        EXPECT_EQ(a.asked ? 1 : 0, std::count(got.begin(), got.end(), std::string("add|named|") + a.address))
            << a.address << "\n" << log();
    EXPECT_NE(std::string::npos, log().find(notAsked)) << log();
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

// Nodes without an agent, from..from+count-1 of 127.0.1.1 and on, which the
// configuration lets nonipd ask: each holds its worker until its request
// expires after 10 s.
std::vector<std::string> silentNodes(int from, int count) {
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i)
        out.push_back("127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250));
    return out;
}
const std::string kSilentNodes = snmpConfLine("127.0.1-9.*", kNodeCommunity, "100", "0");

// Node-added events of three senders faster than agents answer: the nodes
// waiting are bounded, the rest are said and dropped, and the daemon still
// stops at once.
TEST_F(NonipdTest, BurstOfNodesIsBounded) {
    configureSnmp(kSilentNodes);
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add burst | /tmp/rec/bin/stop burst"));
    startNonipd();
    for (int sender = 0; sender < 3; ++sender) ASSERT_EQ(0, nodesAddedInChild(silentNodes(sender * 400, 400)));
    ASSERT_TRUE(waitForLog("dropped: too many nodes are waiting")) << log().substr(0, 2000);
    EXPECT_EQ(std::string::npos, log().find("the most one sender may")) << log().substr(0, 2000);
    int st = stopNonipd();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"stop|burst"}));
    // The rest are one count, not a line each.
    EXPECT_NE(std::string::npos, log().find("more node-added events while too many nodes were waiting were ignored"))
        << log().substr(0, 2000);
}

// One sender's burst, each node twice: a node waits once, the sender's share
// is bounded, and another sender's node takes its turn at the next free
// worker instead of waiting behind the burst.
TEST_F(NonipdTest, OneSendersBurstLeavesTheOthersTheirTurn) {
    configureSnmp(kSilentNodes);
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add turn"));
    startNonipd();
    std::vector<std::string> burst = silentNodes(0, 600);
    std::vector<std::string> again = silentNodes(500, 100);
    burst.insert(burst.end(), again.begin(), again.end());
    ASSERT_EQ(0, nodesAddedInChild(burst));
    ASSERT_TRUE(waitForLog("dropped: its sender has 512 nodes waiting, the most one sender may")) << log().substr(0, 2000);
    ASSERT_TRUE(waitForLog("Node 127.0.3.1 is already waiting: the event adds nothing")) << log().substr(0, 2000);
    nodeAdded(kNode);
    // Eight workers each wait 10 s for a silent node: behind the burst's
    // rest it would wait ten minutes.
    ASSERT_TRUE(waitForCalls(1)) << log().substr(0, 2000);
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|turn|127.0.0.2"}));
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
