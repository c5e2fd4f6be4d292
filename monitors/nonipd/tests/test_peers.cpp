// Whom nonipd believes: a node-added trap from a host of another network
// (its own network namespace, an agent there that answers the station's
// default community) names no node to query, however it is dressed up, and
// a flood of them leaves the topology's own nodes their place.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "nonipd_fixture.h"
#include "require.h"
#include "station.h"
#include "trap_datagram.h"

namespace noniptest {
namespace {

std::string line(const std::string& oid, const std::string& rest) { return oid + " " + rest + "\n"; }

// Datagrams dropped for want of room at a receiver of this network
// namespace: trapd's socket loses what a flood sends faster than it reads.
long udpReceiveDrops() {
    std::ifstream in("/proc/net/snmp");
    std::string names, numbers;
    while (std::getline(in, names)) {
        if (names.rfind("Udp:", 0) != 0 || !std::getline(in, numbers)) continue;
        std::istringstream n(names), v(numbers);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "RcvbufErrors") return std::atol(value.c_str());
    }
    return 0;
}

class NonipdPeers : public NonipdTest {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        // trapd takes traps from the network, as a station does.
        trapdBind_ = "";
        NonipdTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        station_.reset(new qztest::Station(1, "intruder"));
        QZTEST_REQUIRE(station_->ok(), "a second station", station_->error());
        startIntruderAgent();
    }
    void TearDown() override {
        if (intruderAgent_ > 0) qztest::stopProgram(intruderAgent_);
        NonipdTest::TearDown();
        station_.reset();
    }

    // An agent on the intruder's address that answers the station's default
    // community, as one that answers any would, and logs every datagram it
    // is sent.
    void startIntruderAgent() {
        station_->writeFile("/tmp/agent.conf", std::string("rocommunity ") + kDefaultCommunity + " default\n");
        intruderAgent_ = station_->start({"/bin/sh", "-c",
                                          "exec /usr/sbin/snmpd -f -Lo -d -C -c /tmp/agent.conf -p /tmp/agent.pid udp:" +
                                              station_->address() + ":161 >>/tmp/agent.log 2>&1"},
                                         {"SNMP_PERSISTENT_DIR=/tmp/agent-persist"});
        ASSERT_GT(intruderAgent_, 0);
        ASSERT_TRUE(qztest::eventually(
            [&] {
                return station_
                           ->run({"/usr/bin/snmpget", "-v1", "-c", kDefaultCommunity, "-r", "0", "-t", "0.5", "-On",
                                  station_->address(), kSysName},
                                 "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/tool"})
                           .exitCode() == 0;
            },
            30000))
            << station_->readFile("/tmp/agent.log");
    }

    // What the intruder's agent was sent from this station.
    bool intruderAskedByStation() const {
        return station_->readFile("/tmp/agent.log").find("from UDP: [" + station_->localAddress() + "]") !=
               std::string::npos;
    }

    // Sends the datagrams from the intruder's address to trapd.
    void sendFromIntruder(const std::vector<std::string>& datagrams) {
        const std::string to = station_->localAddress();
        const uint16_t port = udpPort_;
        ASSERT_EQ(0, qztest::inChild([&] {
            if (!station_->join()) return 90;
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            inet_pton(AF_INET, to.c_str(), &sa.sin_addr);
            for (const std::string& d : datagrams)
                if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != ssize_t(d.size()))
                    return 91;
            close(fd);
            return 0;
        }));
    }

    size_t trapsLogged() const { return occurrences(qztest::readFile(kTrapLog), "\n"); }

    std::unique_ptr<qztest::Station> station_;
    pid_t intruderAgent_ = -1;
};

TEST_F(NonipdPeers, ForgedNodeAddedTrapFromAnotherNetworkQueriesNothing) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add forged"));
    const std::string intruder = station_->address();
    struct Case {
        const char* what;
        std::vector<std::string> snmptrap;  // enterprise, agent, then the bindings
    } cases[] = {
        {"of any enterprise", {"1.3.6.1.4.1.8072.9.9", intruder, "6", "58785794", "", "1.3.6.1.2.1.1.5.0", "s", intruder}},
        // The station's enterprise, its event's bindings and the sender's own
        // address as its agent: trapd passes it on as it came.
        {"dressed as the station's event",
         {"1.3.6.1.4.1.99.12.1", intruder, "6", "58785794", "", "1.3.6.1.4.1.99.12.1.1", "i", "18",
          "1.3.6.1.4.1.99.12.1.2", "s", intruder}},
    };
    const std::string refused = "A node-added event from " + intruder +
                                " is ignored: only the station's own topology names nodes to query";
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        startNonipd();
        std::vector<std::string> argv{"/usr/bin/snmptrap", "-v1", "-c", "public",
                                      station_->localAddress() + ":" + std::to_string(udpPort_)};
        argv.insert(argv.end(), c.snmptrap.begin(), c.snmptrap.end());
        qztest::RunResult r = station_->run(argv, "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/tool"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        const std::string forged = "add|forged|" + intruder;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                std::vector<std::string> got = calls();
                return occurrences(log(), refused) >= size_t(round) ||
                       std::find(got.begin(), got.end(), forged) != got.end();
            },
            60000))
            << log();
        std::vector<std::string> got = calls();
        EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), forged)) << log();
        EXPECT_FALSE(intruderAskedByStation()) << station_->readFile("/tmp/agent.log");
        int st = stopNonipd();
        ASSERT_TRUE(WIFEXITED(st)) << st;
    }
    // The station's own event still names its node.
    startNonipd();
    nodeAdded(kNode);
    ASSERT_TRUE(waitForCalls(1)) << log();
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|forged|127.0.0.2"}));
}

TEST_F(NonipdPeers, FloodOfForgedNodesLeavesTheTopologysNodeItsPlace) {
    qztest::writeFile(kTable, line(kSysName, "/tmp/rec/bin/add flood"));
    startNonipd();
    in_addr agent{};
    inet_pton(AF_INET, station_->address().c_str(), &agent);
    // 1,100 forged traps, each naming a silent address of this station's
    // loopback, in rounds that trapd's socket holds; what it dropped is sent
    // again, so that all of them reach it.
    const size_t kForged = 1100;
    const size_t before = trapsLogged();
    size_t sent = 0;
    while (trapsLogged() - before < kForged) {
        const size_t taken = trapsLogged() - before;
        const long drops = udpReceiveDrops();
        std::vector<std::string> round;
        for (size_t i = 0; i < std::min<size_t>(100, kForged - taken); ++i, ++sent)
            round.push_back(v1TrapDatagram(8072, kNodeAdded,
                                           "127.0." + std::to_string(1 + sent / 250) + "." + std::to_string(1 + sent % 250),
                                           agent.s_addr));
        sendFromIntruder(round);
        ASSERT_TRUE(qztest::eventually(
            [&] { return trapsLogged() - before + size_t(udpReceiveDrops() - drops) >= taken + round.size(); }, 60000))
            << "trapd logged " << trapsLogged() - before << " of " << sent;
    }
    nodeAdded(kNode);
    ASSERT_TRUE(qztest::eventually(
        [&] { return !calls().empty() || log().find("Node 127.0.0.2 dropped") != std::string::npos; }, 60000))
        << log().substr(0, 2000);
    EXPECT_EQ(calls(), (std::vector<std::string>{"add|flood|127.0.0.2"})) << log().substr(0, 2000);
    EXPECT_FALSE(intruderAskedByStation());
    int st = stopNonipd();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    // The flood is one line and one count in the log, not a line a trap.
    EXPECT_EQ(1u, occurrences(log(), "is ignored: only the station's own topology names nodes to query"))
        << log().substr(0, 2000);
    EXPECT_NE(std::string::npos, log().find("more node-added events not from the station's own topology were ignored"))
        << log().substr(0, 2000);
}

}  // namespace
}  // namespace noniptest
