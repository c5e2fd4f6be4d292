// extmond as the station runs it, under the process manager with dadi, xxmd
// and the object database: the feeders it starts from their configuration
// files, the records a configured agent pushes, the peers it refuses, the
// identifier it writes into the feeder's configuration, and its options.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"
#include "require.h"
#include "qzwdb.h"
#include "scripted_agent.h"
#include "topology_side.h"
#include "vado.h"

namespace {

// A TCP connection to the server from the given loopback address.
int connectFrom(const char* from, uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    inet_pton(AF_INET, from, &me.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Whether the server has closed the connection by now (read gives its end).
bool closedNow(int s) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(s, &c, 1, MSG_DONTWAIT) <= 0;
}

bool closedByServer(int s, int timeoutMs) {
    return qztest::eventually([&] { return closedNow(s); }, timeoutMs);
}

class ServerUnderManager : public ::testing::Test {
protected:
    void SetUp() override {
        topology_.start();
        if (HasFatalFailure()) return;
        mkdir("/usr/QZ/conf/extmon", 0700);
        const std::string dir = qztest::makeTempDir("omserver");
        std::string suf = "0:extmond:" + qztest::binPath("extmond") + ":QZs_NO_START:::::::\n";
        for (const char* app : {"OMlan1", "OMlan2"}) {
            ASSERT_EQ(0, symlink(qztest::binPath("extmon").c_str(), (dir + "/" + app).c_str()));
            suf += std::string("0:") + app + ":" + dir + "/" + app + ":QZs_NO_START:::::::\n";
        }
        qztest::writeFile("/usr/QZ/conf/qzsuf", suf);
        port_ = qztest::freeLoopbackPort();
    }
    void TearDown() override {
        qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 60000);
        vadoDone();
        QZwDone();
        topology_.stop();
    }
    void feederConfig(const std::string& app, const std::string& lines) {
        qztest::writeFile("/usr/QZ/conf/extmon/" + app,
                          "host  127.0.0.1\nport  " + std::to_string(agent_.port()) + "\n" + lines, 0600);
    }
    std::string pmLog() { return qztest::readFile("/usr/QZ/log/qzspmd.log"); }
    std::string diagnostics() {
        return "\n--- qzspmd.log\n" + pmLog() + "\n--- extmond.log\n" + qztest::readFile("/usr/QZ/log/extmond.log") +
               "\n--- extmond.atrace\n" + qztest::readFile("/usr/QZ/log/extmond.atrace");
    }

    ScriptedAgent agent_;
    uint16_t port_ = 0;
    TopologySide topology_;
};

TEST_F(ServerUnderManager, StartsMarkedFeedersAndAppliesWhatListedAgentsPush) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(port_)));
    agent_.setScript("load", scriptFromFile(FIXTURES "/load.rec"));
    feederConfig("lan1", "updateinterval  0\nautostart  y\n");
    feederConfig("lan2", "updateinterval  0\nautostart  n\n");
    auto r = qztest::runProgram({qztest::binPath("qzstart"), "extmond"}, "", {"EXTMOND_IDLE_DEADLINE_MS=1500"}, 60000);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000)) << diagnostics();

    // The feeder marked for automatic start ran its load (and made its
    // agent's vertex); the other was not started.
    ASSERT_TRUE(qztest::eventually(
        [&] { return pmLog().find("OMlan1: reports its end: Processing completed successfully") != std::string::npos; },
        60000))
        << diagnostics();
    EXPECT_EQ(1, agent_.connections());
    EXPECT_EQ(std::string::npos, pmLog().find("OMlan2")) << diagnostics();

    // An agent that stays silent holds up no other, and goes at the deadline.
    int silent = connectFrom("127.0.0.1", port_);
    ASSERT_GE(silent, 0);
    int pusher = connectFrom("127.0.0.1", port_);
    ASSERT_GE(pusher, 0);
    const std::string records =
        "junk%S01%P0%P1%P1%E%S04%P5%E%S10%P1.3.6.1.4.1.99.13.2%Ppushnet%P1%P0%P0%P0%P0%E"
        "%S16%P1.3.6.1.4.1.99.13.2%Ppushnet%P6%Ppv1%P0%P0%P0%P1%P0%P1%PSite%P3%P4%Peast%E%SSEQ=pushed7%E";
    for (char c : records) ASSERT_EQ(1, send(pusher, &c, 1, MSG_NOSIGNAL));
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    ASSERT_EQ(0, QZwDbInit());
    // The vertex, then its attribute group as a field.
    EXPECT_TRUE(qztest::eventually(
        [] {
            QZwObjectId pv1 = vadoGetVertexObjectId(6, "pv1");
            QZwFieldId site = QZwDbFieldNameToFieldId("Site");
            char* v = pv1 && site ? QZwDbGetFieldStringValue(pv1, site) : nullptr;
            bool east = v && std::string(v) == "east";
            free(v);
            return east;
        },
        30000))
        << diagnostics();
    // The identifier lands in the configuration of the agent vertex's feeder.
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/conf/extmon/lan1").find("updatesequence  pushed7\n") != std::string::npos; },
        30000))
        << qztest::readFile("/usr/QZ/conf/extmon/lan1") << diagnostics();
    EXPECT_EQ(std::string::npos, qztest::readFile("/usr/QZ/conf/extmon/lan2").find("pushed7"));
    struct stat st;
    ASSERT_EQ(0, stat("/usr/QZ/conf/extmon/lan1", &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // The end record ends the pusher's connection; the silent one goes at
    // its deadline.
    ASSERT_EQ(6, send(pusher, "%S02%E", 6, MSG_NOSIGNAL));
    EXPECT_TRUE(closedByServer(pusher, 30000));
    EXPECT_TRUE(closedByServer(silent, 30000));
    close(pusher);
    close(silent);

    // A peer that no configuration names is closed at once, and logged.
    int stranger = connectFrom("127.0.0.2", port_);
    ASSERT_GE(stranger, 0);
    EXPECT_TRUE(closedByServer(stranger, 30000));
    close(stranger);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/extmond.log").find("refused a connection from 127.0.0.2") !=
                    std::string::npos; },
        30000))
        << diagnostics();

    // A notification is taken and traced, and changes nothing.
    {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, "/usr/QZ/sockets/extmond.socket", sizeof a.sun_path - 1);
        ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
        ASSERT_EQ(16, write(s, "configfileupdate", 16));
        close(s);
    }
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/extmond.atrace")
                        .find("extmond: data received on unix socket read call : (configfileupdate)") != std::string::npos; },
        30000))
        << diagnostics();
    int again = connectFrom("127.0.0.1", port_);
    ASSERT_GE(again, 0);
    const std::string more = "%S01%P0%P1%P1%E%S50%P6%Ppv1%P2%E%S02%E xxxx";
    ASSERT_EQ(static_cast<ssize_t>(more.size()), send(again, more.data(), more.size(), MSG_NOSIGNAL));
    EXPECT_TRUE(closedByServer(again, 30000));
    close(again);
    EXPECT_TRUE(qztest::eventually([] { return vadoGetVertexStatus(6, "pv1") == 2; }, 30000)) << diagnostics();

    auto stop = qztest::runProgram({qztest::binPath("qzstop"), "extmond"}, "", {}, 60000);
    EXPECT_TRUE(qztest::eventually(
        [&] { return pmLog().find("extmond: reports its end: Processing terminated: QZSTOP command received") !=
                     std::string::npos; },
        30000))
        << diagnostics();
}

// What agents hold of the daemon is bounded: past the connections it takes,
// one more is closed at accept, and a slot comes free when a silent one goes
// at its deadline.
TEST_F(ServerUnderManager, ConnectionsAreBoundedAndSilentOnesGo) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(port_)));
    feederConfig("lan1", "updateinterval  0\n");
    auto r = qztest::runProgram({qztest::binPath("qzstart"), "extmond"}, "",
                                {"EXTMOND_IDLE_DEADLINE_MS=3000", "QZD_MAX_CONNECTIONS=4"}, 60000);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000)) << diagnostics();
    // waitForTcpPort's own connection has gone once the daemon says it waits again.
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(connectFrom("127.0.0.1", port_));
        ASSERT_GE(held.back(), 0);
    }
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string t = qztest::readFile("/usr/QZ/log/extmond.atrace");
            size_t n = 0;
            for (size_t at = t.find("connection accepted from agent"); at != std::string::npos;
                 at = t.find("connection accepted from agent", at + 1))
                ++n;
            return n >= 4;
        },
        30000))
        << diagnostics();
    int over = connectFrom("127.0.0.1", port_);
    ASSERT_GE(over, 0);
    EXPECT_TRUE(closedByServer(over, 30000));
    close(over);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/extmond.log").find(": too many connections") != std::string::npos; },
        30000))
        << diagnostics();
    for (int fd : held) {
        EXPECT_TRUE(closedByServer(fd, 30000));
        close(fd);
    }
}

// Whether the trace says the server took a connection from the address.
bool acceptedFrom(const std::string& address) {
    return qztest::readFile("/usr/QZ/log/extmond.atrace").find("connection accepted from agent (" + address + ")") !=
           std::string::npos;
}

// A name server that never answers: the configured host names wait for it
// while strangers are refused at once and a listed agent's push is applied.
// Configurations the server has not read yet join on a notification and on
// the timer.
TEST_F(ServerUnderManager, ListedAgentsAreServedWhileConfiguredNamesWaitForTheNameServer) {
    std::string why;
    const int silent = qztest::silentResolver("127.0.0.1 localhost\n127.0.0.9 agenthost\n", &why);
    QZTEST_REQUIRE(silent >= 0, "a resolver that never answers", why);
    // One lookup waits for the name server far longer than the test runs.
    ASSERT_TRUE(qztest::overlayFile("/etc/resolv.conf", "nameserver 127.0.0.53\noptions timeout:30 attempts:5\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(port_)));
    feederConfig("lan1", "updateinterval  0\nautostart  n\n");
    for (const char* app : {"far1", "far2", "far3"})
        qztest::writeFile(std::string("/usr/QZ/conf/extmon/") + app,
                          std::string("host  ") + app + ".example\nport  1\nautostart  n\n", 0600);
    qztest::writeFile("/usr/QZ/conf/extmon/named", "host  agenthost\nport  1\nautostart  n\n", 0600);
    auto r = qztest::runProgram({qztest::binPath("qzstart"), "extmond"}, "",
                                {"EXTMOND_IDLE_DEADLINE_MS=60000", "EXTMOND_AGENTS_REFRESH_MS=300",
                                 "QZ_NAME_LOOKUP_MS=60000"},
                                60000);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000)) << diagnostics();

    // Five strangers, each refused at once.
    for (int i = 2; i <= 6; ++i) {
        const std::string from = "127.0.0." + std::to_string(i);
        int stranger = connectFrom(from.c_str(), port_);
        ASSERT_GE(stranger, 0);
        EXPECT_TRUE(closedByServer(stranger, 30000)) << from << diagnostics();
        close(stranger);
    }
    // The listed agent's push is applied...
    int pusher = connectFrom("127.0.0.1", port_);
    ASSERT_GE(pusher, 0);
    const std::string records =
        "%S01%P0%P1%P1%E%S04%P5%E%S10%P1.3.6.1.4.1.99.13.2%Ppushnet%P1%P0%P0%P0%P0%E"
        "%S16%P1.3.6.1.4.1.99.13.2%Ppushnet%P6%Ppv2%P0%P0%P0%P1%P0%P1%PSite%P3%P4%Peast%E";
    ASSERT_EQ(static_cast<ssize_t>(records.size()), send(pusher, records.data(), records.size(), MSG_NOSIGNAL));
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_TRUE(qztest::eventually(
        [] {
            QZwObjectId pv2 = vadoGetVertexObjectId(6, "pv2");
            QZwFieldId site = QZwDbFieldNameToFieldId("Site");
            char* v = pv2 && site ? QZwDbGetFieldStringValue(pv2, site) : nullptr;
            bool east = v && std::string(v) == "east";
            free(v);
            return east;
        },
        30000))
        << diagnostics();
    // ... while the lookups of the configured names are still under way:
    // none of them has been given up yet.
    const std::string trace = qztest::readFile("/usr/QZ/log/extmond.atrace");
    EXPECT_EQ(std::string::npos, trace.find(".example) is unknown")) << trace;
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/extmond.log")
                                     .find(": no feeder configuration names it (3 host names still looked up)\n"))
        << diagnostics();
    // A name the hosts file knows needs no name server.
    int named = connectFrom("127.0.0.9", port_);
    ASSERT_GE(named, 0);
    EXPECT_TRUE(qztest::eventually([] { return acceptedFrom("127.0.0.9"); }, 30000)) << diagnostics();
    close(named);
    close(pusher);

    // A configuration written now is read on the timer.
    qztest::writeFile("/usr/QZ/conf/extmon/late", "host  127.0.0.8\nport  1\nautostart  n\n", 0600);
    // Each try is refused (closed) or taken (traced) before the next.
    auto tryLate = [&] {
        int s = connectFrom("127.0.0.8", port_);
        if (s < 0) return false;
        qztest::eventually([&] { return acceptedFrom("127.0.0.8") || closedNow(s); }, 30000);
        close(s);
        return acceptedFrom("127.0.0.8");
    };
    EXPECT_TRUE(qztest::eventually(tryLate, 30000)) << diagnostics();
    close(silent);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The strangers' connections a file tells of: the first lines of the
// intervals and the counts after them.
long refusalsTold(const std::string& text) {
    long n = long(occurrences(text, "refused a connection from 127.0.0.2"));
    const std::string more = " more connections in 10 s";
    for (size_t at = text.find("refused "); at != std::string::npos; at = text.find("refused ", at + 1)) {
        size_t space = text.find(' ', at + 8);
        if (space != std::string::npos && text.compare(space, more.size(), more) == 0) n += atol(text.c_str() + at + 8);
    }
    return n;
}

// Anyone may connect as fast as the port takes it: a flood of strangers
// costs the log and the trace the first refusal of an interval with its
// address and one count, never a line a connection.
TEST_F(ServerUnderManager, AFloodOfStrangersCostsTheLogAndTheTraceACount) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(port_)));
    feederConfig("lan1", "updateinterval  0\nautostart  n\n");
    auto r = qztest::runProgram({qztest::binPath("qzstart"), "extmond"}, "", {}, 60000);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000)) << diagnostics();
    const size_t logMark = qztest::readFile("/usr/QZ/log/extmond.log").size();
    const size_t traceMark = qztest::readFile("/usr/QZ/log/extmond.atrace").size();
    const long kStrangers = 3000;
    const auto began = std::chrono::steady_clock::now();
    for (long i = 0; i < kStrangers; ++i) {
        int s = connectFrom("127.0.0.2", port_);
        ASSERT_GE(s, 0) << i;
        // Each one refused before the next: none is turned away for the
        // number of connections alone.
        ASSERT_TRUE(closedByServer(s, 30000)) << i << diagnostics();
        close(s);
    }
    // The intervals the flood took part of (two more for the ones it began
    // and ended in): each costs a line and a count at most.
    const size_t intervals = size_t(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count() / 10 + 2);
    auto log = [&] { return qztest::readFile("/usr/QZ/log/extmond.log").substr(logMark); };
    auto trace = [&] { return qztest::readFile("/usr/QZ/log/extmond.atrace").substr(traceMark); };
    ASSERT_TRUE(qztest::eventually([&] { return refusalsTold(log()) == kStrangers; }, 60000))
        << refusalsTold(log()) << diagnostics();
    ASSERT_TRUE(qztest::eventually([&] { return refusalsTold(trace()) == kStrangers; }, 60000))
        << refusalsTold(trace()) << diagnostics();
    EXPECT_LE(occurrences(log(), "refused "), 2 * intervals) << log();
    EXPECT_LE(occurrences(trace(), "refused "), 2 * intervals) << trace();
    EXPECT_NE(std::string::npos, log().find("refused a connection from 127.0.0.2")) << log();
}

// The trace is turned over at its size whatever the trace level: the lines
// every connection writes at level 0 too never grow it without bound.
TEST_F(ServerUnderManager, TheTraceIsTurnedOverAtItsSizeAtLevelZero) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(port_)));
    feederConfig("lan1", "updateinterval  0\nautostart  n\n");
    // Started with a trace of 1 KiB and no trace level.
    const std::string dir = qztest::makeTempDir("smalltrace");
    qztest::writeFile(dir + "/extmond", "#!/bin/sh\nexec " + qztest::binPath("extmond") + " -S1\n", 0755);
    qztest::writeFile("/usr/QZ/conf/qzsuf", "0:extmond:" + dir + "/extmond:QZs_NO_START:::::::\n");
    auto r = qztest::runProgram({qztest::binPath("qzstart"), "extmond"}, "", {}, 60000);
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000)) << diagnostics();
    for (int i = 0; i < 40; ++i) {
        int s = connectFrom("127.0.0.1", port_);
        ASSERT_GE(s, 0);
        ASSERT_EQ(6, send(s, "%S02%E", 6, MSG_NOSIGNAL));
        ASSERT_TRUE(closedByServer(s, 30000)) << i << diagnostics();
        close(s);
    }
    struct stat st;
    ASSERT_EQ(0, stat("/usr/QZ/log/extmond.btrace", &st)) << diagnostics();
    ASSERT_EQ(0, stat("/usr/QZ/log/extmond.atrace", &st));
    // At most the bound and what one connection adds past it.
    EXPECT_LE(st.st_size, 1024 + 1024) << qztest::readFile("/usr/QZ/log/extmond.atrace");
}

TEST_F(ServerUnderManager, OptionsAndExits) {
    struct Case {
        std::vector<std::string> args;
        bool service;
        int status;
        const char* err;  // on standard error (usage) or in the log
        std::vector<std::string> env = {};
    } cases[] = {
        {{"-Q"}, true, 19, "Correct syntax: extmond [-T|-Tx] [-Snn]"},
        {{"-T", "-Tx", "-S1"}, true, 19, "Correct syntax: extmond [-T|-Tx] [-Snn]"},
        {{"-Sx"}, true, 20, "invalid value specified for trace file size"},
        {{"-T"}, false, 27, "Port number not available for extmond"},
        {{"-T"}, true, 19, "extmond: EXTMOND_IDLE_DEADLINE_MS must be 1 to 100000000, not \"15s\"",
         {"EXTMOND_IDLE_DEADLINE_MS=15s"}},
        {{"-T"}, true, 19, "extmond: EXTMOND_AGENTS_REFRESH_MS must be 100 to 100000000, not \"0\"",
         {"EXTMOND_AGENTS_REFRESH_MS=0"}},
        {{"-T"}, true, 19, "extmond: QZ_NAME_LOOKUP_MS", {"QZ_NAME_LOOKUP_MS=5"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(c.service ? port_ : 0)));
        std::vector<std::string> argv = {qztest::binPath("extmond")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", c.env, 60000);
        EXPECT_EQ(c.status, r.exitCode()) << c.args[0] << r.err;
        EXPECT_NE(std::string::npos, (r.err + qztest::readFile("/usr/QZ/log/extmond.log")).find(c.err))
            << c.args[0] << r.err << diagnostics();
    }
}

}  // namespace
