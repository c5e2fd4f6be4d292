// The test network the end-to-end tests and benchmarks run among: every
// agent answers with its own name and interfaces, through its router only,
// to its own community; a host's link taken down at its router cuts it off;
// traps leave each node from its own address; a station added to a LAN runs
// nothing and is reached through its router; and nothing of it is left once
// it is torn down.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "qztest.h"
#include "require.h"
#include "test_network.h"

namespace {

using qztest::TestNetwork;

// Asks an agent with a v2c GET. The -Oqv output holds only the values, one to a line in the order
// of the oids, strings in quotes, so callers compare the whole output. With two retries there are
// three tries: the default timeout gives up after about 6 s, well inside the 30 s the program may
// run, and "0.3" after about 0.9 s, for calls that expect silence.
qztest::RunResult snmpget(const TestNetwork& net, const std::string& address, const std::string& community,
                          const std::vector<std::string>& oids, const char* timeout = "2") {
    std::vector<std::string> argv = {"/usr/bin/snmpget", "-v2c", "-c",  community, "-t", timeout, "-r",
                                     "2",                "-On",  "-Oqv", address};
    argv.insert(argv.end(), oids.begin(), oids.end());
    return qztest::runProgram(argv, "", net.netSnmpEnv(), 30000);
}

// A UDP listener on the station's address.
struct Listener {
    int fd = -1;
    // In host byte order; stays 0 when the socket, the bind or the look-up of the port fails,
    // which is how a user tells that the listener is not usable.
    uint16_t port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, TestNetwork::kStationAddress, &sa.sin_addr);
        socklen_t len = sizeof sa;
        // The port in sa is still 0 here, so the kernel picks a free one; getsockname then writes
        // the picked port over it.
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port = ntohs(sa.sin_port);
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
    std::string to() const { return std::string(TestNetwork::kStationAddress) + ":" + std::to_string(port); }
    // The next datagram and where it came from; false after 10 s of none.
    bool next(std::string* bytes, std::string* from) {
        // The wait is done here because recvfrom on this blocking socket would have no time limit.
        // Datagrams queue in the socket, so a trap left unread would be taken for the next one.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return false;
        char buf[2048];
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0) return false;
        // Assigned with its length, since an encoded trap may hold zero bytes; a datagram longer
        // than the buffer is cut to 2048 bytes.
        bytes->assign(buf, size_t(n));
        char a[INET_ADDRSTRLEN];
        *from = inet_ntop(AF_INET, &sa.sin_addr, a, sizeof a);
        return true;
    }
};

// The v1 trap's agent-addr field as encoded: IpAddress, four bytes.
std::string agentField(const std::string& address) {
    in_addr a{};
    inet_pton(AF_INET, address.c_str(), &a);
    return std::string("\x40\x04", 2) + std::string(reinterpret_cast<const char*>(&a), 4);
}

TEST(TestNetwork, AgentsAnswerThroughTheirRoutersTrapsLeaveFromTheirSendersAndNothingIsLeft) {
    // Declared outside the block so that the agents' pids outlive the network and can be checked
    // once its destructor has run.
    std::vector<pid_t> agents;
    {
        TestNetwork net;
        QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
        ASSERT_EQ(2u, net.routers().size());
        ASSERT_EQ(20u, net.hosts().size());
        EXPECT_EQ(10u, net.hostsOf(1).size());
        for (const TestNetwork::Node* n : net.nodes()) {
            SCOPED_TRACE(n->name);
            agents.push_back(n->snmpd);
            // Its own name, and its own interfaces: a host has loopback and
            // its link; a router loopback, the backbone, its LAN's bridge
            // and a link to each of its hosts.
            const size_t ifs = n->router ? 2 : 3 + net.hostsOf(n->name == "router1" ? 1 : 2).size();
            // Both values come in one request, so for router1 with its 10 hosts the output must be
            // "router1" in quotes, then 3 + 10 = 13 on the next line; for a host the second line
            // is 2.
            const qztest::RunResult got =
                snmpget(net, n->address, n->community, {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.2.1.0"});
            EXPECT_EQ("\"" + n->name + "\"\n" + std::to_string(ifs) + "\n", got.out) << got.err;
            // A host is reached through its router, never on the bridge.
            if (n->router) {
                // Only asks the kernel which route it would take; no packet is sent. A host's
                // router number counts from 1 and is 0 for a router itself, hence the index less
                // one.
                const qztest::RunResult route = qztest::runProgram({"/usr/sbin/ip", "-o", "route", "get", n->address});
                EXPECT_NE(std::string::npos,
                          route.out.find("via " + net.routers()[size_t(n->router - 1)].address + " dev qznet0"))
                    << route.out;
            }
        }
        {
            SCOPED_TRACE("another node's community gets no answer");
            const TestNetwork::Node* host = net.find("host12");
            ASSERT_NE(nullptr, host);
            // An agent does not answer an unknown community with an error, it stays silent, so the
            // refusal shows as snmpget running out of tries.
            EXPECT_NE(0, snmpget(net, host->address, "qz-host11", {"1.3.6.1.2.1.1.5.0"}, "0.3").exitCode());
        }

        Listener listener;
        ASSERT_GT(listener.port, 0);
        std::string bytes, from;
        for (const char* name : {"host05", "host17", "router2"}) {
            SCOPED_TRACE(name);
            const TestNetwork::Node* n = net.find(name);
            ASSERT_NE(nullptr, n);
            const qztest::RunResult sent = net.trap(*n, "1.3.6.1.4.1.99.70", 6, 3,
                                                    {"1.3.6.1.4.1.99.70.1", "s", "from " + n->name}, listener.to());
            ASSERT_EQ(0, sent.exitCode()) << sent.err;
            ASSERT_TRUE(listener.next(&bytes, &from));
            // The sender is checked twice: here as the source of the datagram, below as the agent
            // address written inside the trap. Either could be wrong while the other is right.
            EXPECT_EQ(n->address, from);
            // A v1 trap carries its community and strings unencrypted, so a search of the raw
            // bytes finds them without decoding.
            EXPECT_NE(std::string::npos, bytes.find(n->community));
            EXPECT_NE(std::string::npos, bytes.find(agentField(n->address)));
            EXPECT_NE(std::string::npos, bytes.find("from " + n->name));
        }

        {
            SCOPED_TRACE("a station without an agent on router2's LAN, reached through router2");
            const TestNetwork::Node* station = net.addStation("client1", 2);
            ASSERT_NE(nullptr, station) << net.error();
            EXPECT_EQ("10.77.2.201", station->address);
            EXPECT_EQ(station, &net.stations().front());
            EXPECT_EQ(22u, net.nodes().size()) << "a station is no agent of nodes()";
            const qztest::RunResult route =
                qztest::runProgram({"/usr/sbin/ip", "-o", "route", "get", station->address});
            EXPECT_NE(std::string::npos, route.out.find("via " + net.routers()[1].address + " dev qznet0"))
                << route.out;
            EXPECT_EQ("client1\n", net.run(*station, {"/bin/hostname"}).out);
            const qztest::RunResult sent = net.trap(*station, "1.3.6.1.4.1.99.70", 6, 4, {}, listener.to());
            ASSERT_EQ(0, sent.exitCode()) << sent.err;
            ASSERT_TRUE(listener.next(&bytes, &from));
            EXPECT_EQ(station->address, from);
            EXPECT_NE(0, snmpget(net, station->address, "public", {"1.3.6.1.2.1.1.5.0"}, "0.3").exitCode())
                << "nothing answers SNMP on a station";
            const TestNetwork::Node* next = net.addStation("client2", 2);
            ASSERT_NE(nullptr, next) << net.error();
            EXPECT_EQ("10.77.2.202", next->address);
            // Callers hold pointers to stations, so adding another must not move those already
            // made.
            EXPECT_EQ(station, &net.stations().front()) << "a station stays where it was made";
            // Refused in turn: a host's name, a station's name, a LAN beyond the two routers, and
            // a name of 19 characters. Each gives a null pointer and an error text, and the count
            // below shows that none was added.
            for (const auto& bad : {std::make_pair(std::string("host03"), 1), std::make_pair(std::string("client1"), 1),
                                    std::make_pair(std::string("client3"), 3),
                                    std::make_pair(std::string("a-name-far-too-long"), 1)}) {
                EXPECT_EQ(nullptr, net.addStation(bad.first, bad.second)) << bad.first << " on " << bad.second;
                EXPECT_FALSE(net.error().empty());
            }
            EXPECT_EQ(2u, net.stations().size());
        }

        SCOPED_TRACE("a host's link down at its router cuts it off, and the router says so");
        const TestNetwork::Node* host = net.find("host03");
        ASSERT_NE(nullptr, host);
        ASSERT_EQ(0, net.flap(*host, false, listener.to()).exitCode());
        // The router's trap is read before the link comes up again; otherwise the read after the
        // second flap would return this one.
        ASSERT_TRUE(listener.next(&bytes, &from));
        EXPECT_EQ("10.77.0.2", from);
        EXPECT_NE(std::string::npos, bytes.find("qz-router1"));
        EXPECT_NE(std::string::npos, bytes.find(agentField("10.77.0.2")));
        EXPECT_NE(0, snmpget(net, host->address, host->community, {"1.3.6.1.2.1.1.5.0"}, "0.3").exitCode());
        // The link's ifOperStatus in the router's interface table, where 2 means down. It is
        // polled, as the agent may take a while to report the change.
        const std::string status = "1.3.6.1.2.1.2.2.1.8." + std::to_string(host->linkIndex);
        const TestNetwork::Node& router1 = net.routers()[0];
        EXPECT_TRUE(qztest::eventually(
            [&] { return snmpget(net, router1.address, router1.community, {status}).out == "2\n"; }, 20000));
        ASSERT_EQ(0, net.flap(*host, true, listener.to()).exitCode());
        ASSERT_TRUE(listener.next(&bytes, &from));
        // Polled too: a link just brought up need not carry traffic at once.
        EXPECT_TRUE(qztest::eventually(
            [&] { return snmpget(net, host->address, host->community, {"1.3.6.1.2.1.1.5.0"}).out == "\"host03\"\n"; },
            20000));
    }
    // The network was torn down at the end of the block above, so whatever is listed here outlived
    // its destructor.
    EXPECT_EQ(std::vector<std::string>{}, TestNetwork::leftovers());
    for (pid_t pid : agents) EXPECT_FALSE(qztest::processAlive(pid)) << pid;
}

}  // namespace
