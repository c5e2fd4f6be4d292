// zrwakeup as a program: its datagrams caught and compared byte by byte, by
// broadcast over a link to a second station and by multicast, its option
// checks, and node names resolved through a real object database.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dbtools_security.h"
#include "dbtools_values.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "station.h"
#include "require.h"

namespace {

// The port the tool sends to when -p is not given.
const uint16_t kPort = 33333;

// Builds the packet a station is expected to wake on: six bytes of 0xff, then the address sixteen
// times, 6 + 16 * 6 = 102 bytes. The argument must be twelve hex digits in either case.
// "080020882BAB" gives the bytes 08 00 20 88 2B AB.
std::string magic(const std::string& macHex) {
    std::string mac;
    for (size_t i = 0; i < 12; i += 2) mac += static_cast<char>(std::stoi(macHex.substr(i, 2), nullptr, 16));
    std::string p(6, '\xff');
    for (int i = 0; i < 16; ++i) p += mac;
    return p;
}

qztest::RunResult zrwakeup(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("zrwakeup"));
    return qztest::runProgram(args);
}

// A UDP socket on the port (shared with the sender, which binds it too),
// in the group when one is given; it reports each datagram's time-to-live.
int receiver(uint16_t port, const char* group) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    // Has to be set before bind, or the tool and this socket could not both hold the port.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Asks the kernel to attach the time-to-live to each datagram as a control message, which
    // drain() picks out.
    setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
    sockaddr_in a = {};
    // The address stays zero, which is the wildcard, so datagrams to the group and to a broadcast
    // address both reach the socket.
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) return -1;
    if (group) {
        // The interface is left zero too, so the kernel chooses it by its routes. SetUp sends the
        // multicast range to loopback for this reason.
        ip_mreq m = {};
        m.imr_multiaddr.s_addr = inet_addr(group);
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) < 0) return -1;
    }
    return fd;
}

struct Datagram {
    std::string bytes;
    // Stays -1 when no time-to-live came with the datagram, a value that cannot occur in a real
    // packet.
    int ttl = -1;
};

// The datagrams that arrive within the wait; an empty list when none.
std::vector<Datagram> drain(int fd, int waitMs) {
    std::vector<Datagram> got;
    pollfd p = {fd, POLLIN, 0};
    // The full wait applies to the first datagram. After that 200 ms of silence end the loop, so a
    // second, unwanted datagram is still noticed while a good run does not use up the long wait. A
    // timeout gives 0 and an error -1, and both end the loop.
    while (poll(&p, 1, got.empty() ? waitMs : 200) == 1) {
        char buf[2048];
        char control[256];
        iovec io = {buf, sizeof buf};
        // The header is set up anew in each pass because recvmsg overwrites the control length
        // with what it delivered.
        msghdr h = {};
        h.msg_iov = &io;
        h.msg_iovlen = 1;
        h.msg_control = control;
        h.msg_controllen = sizeof control;
        ssize_t n = recvmsg(fd, &h, 0);
        if (n < 0) break;
        Datagram d;
        d.bytes.assign(buf, static_cast<size_t>(n));
        // The value is an int and is copied with memcpy, as the control data need not be aligned
        // for a direct read.
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) memcpy(&d.ttl, CMSG_DATA(c), sizeof d.ttl);
        got.push_back(d);
    }
    return got;
}

// system returns 0 when the shell command succeeded. With "&&" between the commands a failure in
// the first one shows as well.
int sh(const std::string& cmd) { return system(cmd.c_str()); }

// Fixture with a private network and the security daemon, but no object database: the one test
// that resolves node names sets it up itself.
class Zrwakeup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Has to come before the ip command below, which changes links and routes.
        ASSERT_TRUE(qztest::privateNetwork(&why)) << why;
        security_.start("SECURITY_LEVEL_FLAG = OFF\n");
        // Multicast through loopback, so the test itself can be a member.
        ASSERT_EQ(0, sh("/usr/sbin/ip link set lo multicast on && /usr/sbin/ip route add 224.0.0.0/4 dev lo"));
    }
    void TearDown() override {
        security_.stop();
        // Also covers the test that opens the database and stops at a failed assertion before
        // closing it.
        QZwDone();
    }
    SecurityDaemon security_;
};

TEST_F(Zrwakeup, BroadcastReachesTheOtherStationAsTheMagicPacket) {
    qztest::Station station(1);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    // The limited broadcast leaves by the link to the station.
    ASSERT_EQ(0, sh("dev=$(/usr/sbin/ip -o -4 addr show | awk '/10\\.99\\.1\\.1\\// {print $2}') && "
                    "/usr/sbin/ip route add default dev \"$dev\""));
    // The first pipe tells the parent that the receiver is listening, the second brings back what
    // it received.
    int ready[2], data[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(data));
    // Empties the stdio buffers before the fork, so the child does not start with a copy of
    // pending output.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The child joins the station before it opens the socket, so that it listens on the
        // station's side of the link. The steps that can fail have exit codes of their own, 2 to
        // 5, and the parent's check on the status shows which one it was.
        if (!station.join()) _exit(2);
        int fd = receiver(kPort, nullptr);
        if (fd < 0) _exit(3);
        // Sent once the socket is bound. A datagram that arrived earlier would be lost.
        if (write(ready[1], "r", 1) != 1) _exit(4);
        std::vector<Datagram> got = drain(fd, 20000);
        std::string all;
        // The size goes in front of the bytes, so a single good packet reads "102:" and its
        // content, and a second packet or a wrong length changes the text.
        for (const auto& d : got) all += std::to_string(d.bytes.size()) + ":" + d.bytes;
        if (write(data[1], all.data(), all.size()) < 0) _exit(5);
        _exit(0);
    }
    // The parent must give up its write ends. Otherwise its reads would not see the end of the
    // pipe when the child exits, and the loop below would wait forever.
    close(ready[1]);
    close(data[1]);
    char c;
    // Blocks until the receiver is bound. A child that failed before that closes the pipe, and the
    // read then gives 0 instead of 1.
    ASSERT_EQ(1, read(ready[0], &c, 1));

    auto r = zrwakeup({"-b", "255.255.255.255", "-a", "080020882BAB"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("\nBuilding Packet for MAC Address:      [080020882BAB]."
              "\nSending Packet for MAC Address:       [080020882BAB]."
              "\nWake-Up Packet Sent via Broadcast:    [255.255.255.255].\n\n",
              r.out);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(data[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    int status = 0;
    // The pipe is read to its end before the child is waited for, so the child cannot be stuck
    // writing while the parent waits for its exit.
    waitpid(child, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("102:" + magic("080020882BAB"), got);
    close(ready[0]);
    close(data[0]);
}

TEST_F(Zrwakeup, MulticastCarriesTheTimeToLiveAndThePort) {
    struct Case {
        std::vector<std::string> args;
        uint16_t port;
        int ttl;
    };
    // The first case gives neither -t nor -p and so fixes the defaults, 32 and kPort. The second
    // writes the address in small letters and must produce the same bytes.
    const std::vector<Case> cases = {
        {{"-m", "239.7.7.7", "-a", "00805F356052"}, kPort, 32},
        {{"-m", "239.7.7.7", "-t", "1", "-p", "20220", "-a", "00805f356052"}, 20220, 1},
        {{"-m", "239.7.7.7", "-t", "255", "-a", "00805F356052"}, kPort, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        // Opened before the tool runs, because UDP keeps nothing for a socket that does not exist
        // yet.
        int fd = receiver(c.port, "239.7.7.7");
        ASSERT_GE(fd, 0);
        auto r = zrwakeup(c.args);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        std::vector<Datagram> got = drain(fd, 10000);
        // This must stop the test when it fails, since the next lines read the first element.
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(magic("00805F356052"), got[0].bytes);
        EXPECT_EQ(c.ttl, got[0].ttl);
        EXPECT_NE(std::string::npos, r.out.find("\nWake-Up Packet Sent via Multicast:    [239.7.7.7].\n\n"));
        // The port is used again by a later case, which should start with a fresh socket and no
        // leftovers.
        close(fd);
    }
}

TEST_F(Zrwakeup, EveryItemOfTheListGetsItsPacketBroadcastFirst) {
    int fd = receiver(kPort, "239.7.7.7");
    ASSERT_GE(fd, 0);
    // Four items, two of them usable. The unusable ones are reported, the items after them are
    // still handled, and the exit status stays 0.
    auto r = zrwakeup({"-m", "239.7.7.7", "-b", "127.255.255.255", "-a", "080020882BAB,,12345,00805F356052"});
    EXPECT_EQ(0, r.exitCode());
    // An empty item and a text that is not twelve hex digits wake nobody.
    EXPECT_EQ("\n*Valid MAC Address NOT Found For The Given Node: [].*\n\n"
              "\n*Valid MAC Address NOT Found For The Given Node: [12345].*\n\n",
              r.err);
    // find gives the first occurrence, so the two positions belong to the first address. A missing
    // broadcast line would give npos, the largest value, and fail the comparison.
    size_t b1 = r.out.find("Sent via Broadcast:    [127.255.255.255]");
    size_t m1 = r.out.find("Sent via Multicast:    [239.7.7.7]");
    EXPECT_LT(b1, m1);
    // Two usable addresses sent in two ways make four datagrams, and the packets for the first
    // address come before those for the second.
    std::vector<Datagram> got = drain(fd, 10000);
    std::vector<std::string> bytes;
    for (const auto& d : got) bytes.push_back(d.bytes);
    // Loopback hands this member the broadcast too.
    EXPECT_EQ((std::vector<std::string>{magic("080020882BAB"), magic("080020882BAB"), magic("00805F356052"),
                                        magic("00805F356052")}),
              bytes);
    close(fd);
}

// The usage as the tool prints it: each line padded to the width the old
// terminal-formatted text had.
std::string usage() { return qztest::readFile(std::string(DBTOOLS_GOLDEN_DIR) + "/zrwakeup_usage.err"); }

TEST_F(Zrwakeup, RefusedOptionsGiveTheReasonAndTheUsage) {
    // Listens during all the cases so that the test can show at the end that a refused command
    // sent nothing to it.
    int fd = receiver(kPort, "239.7.7.7");
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // A ttl of 16 is refused, while the multicast test above has 1 and 255 accepted. For the port,
    // "x" gives the same message as 0, whereas -5 gets the message that 99333 gets.
    const std::vector<Case> cases = {
        {{"-a", "080020882BAB"}, "\nPlease use the -m OR the -b option.\n"},
        {{"-b", "255.255.255.255"}, "\nYou must specify nodeList with the -n option if the -a option is not used.\n"},
        {{"-m", "239.7.7.7", "-t", "16", "-a", "080020882BAB"},
         "\nThe ttl value specified with the -t option is invalid.\n"},
        {{"-m", "239.7.7.7", "-p", "0", "-a", "080020882BAB"},
         "\nThe UDP port value specified with the -p option cannot be < 1.\n"},
        {{"-m", "239.7.7.7", "-p", "x", "-a", "080020882BAB"},
         "\nThe UDP port value specified with the -p option cannot be < 1.\n"},
        {{"-m", "239.7.7.7", "-p", "-5", "-a", "080020882BAB"},
         "\nYou must specify a valid UDP port for the -p option.\n"},
        // 99333 would reach the socket as port 33797.
        {{"-m", "239.7.7.7", "-p", "99333", "-a", "080020882BAB"},
         "\nYou must specify a valid UDP port for the -p option.\n"},
        {{"-h"}, ""},
        {{"-b", "255.255.255.255", "-a", "080020882BAB", "extra"}, "\nzrwakeup takes no operand: extra\n"},
        {{"-b", "255.255.255.255", "-x", "-a", "080020882BAB"}, qztest::binPath("zrwakeup") + ": invalid option -- 'x'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto r = zrwakeup(c.args);
        // Help is no error and ends with 0, but its usage goes to the error stream like that of
        // the refusals.
        EXPECT_EQ(c.args[0] == "-h" ? 0 : 1, r.exitCode());
        EXPECT_EQ(c.reason + usage(), r.err);
        EXPECT_EQ("", r.out);
    }
    EXPECT_TRUE(drain(fd, 300).empty());
    close(fd);
}

// Nodes found by name: node -> first interface -> IP address -> MAC address.
TEST_F(Zrwakeup, NodeNamesAreResolvedThroughTheObjectDatabase) {
    // The directory comes before the opening, and the fields before the objects that use them.
    // Selection Name is created with its fixed id because the nodes and interfaces below are made
    // by that name.
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    ASSERT_EQ(0, QZwDbInit());
    QZwFieldId sel = QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                            QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
    QZwFieldId ifl = QZwDbCreateField("TopM Interface List", qzwStringField, QZW_LIST_FIELD);
    QZwFieldId ip = QZwDbCreateField("IP Address", qzwStringField, QZW_NAME_FIELD);
    QZwFieldId phys = QZwDbCreateField("SNMP ifPhysAddr", qzwStringField, 0);
    QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
    ASSERT_TRUE(sel && ifl && ip && phys && status);
    ASSERT_TRUE(qztest::nameEnumValues(status, {"Unknown", "Normal", "Critical"}));
    // One row describes two objects, the node and its first interface. The interface object is
    // named after the node, a colon and the interface, and it holds the IP and MAC addresses.
    struct Node {
        const char* name;
        const char* interfaces;
        const char* iface;
        const char* address;
        const char* mac;
        int status;
    };
    // hostA has three words before its address in the list, yet its interface object is "hostA:le0
    // lan", with the first two of them. Status 2 is Critical, 1 Normal and 0 Unknown. The stored
    // "0x" is not part of the MAC address in the packet, and hostD's five digits are too few for
    // an address.
    const Node nodes[] = {
        {"hostA", "le0 lan side 10.1.1.5 255.255.255.0", "hostA:le0 lan", "10.1.1.5", "0x080020882BAB", 2},
        {"hostB", "hme0 10.1.1.6", "hostB:hme0", "10.1.1.6", "0x00805F356052", 1},
        {"hostD", "qe0 10.1.1.8", "hostD:qe0", "10.1.1.8", "0x12345", 0},
    };
    for (const Node& n : nodes) {
        QZwObjectId node = QZwDbCreateObjectBySelectionName(n.name);
        QZwObjectId iface = QZwDbCreateObjectBySelectionName(n.iface);
        ASSERT_TRUE(node && iface);
        // The second entry matches no interface object, so a lookup that used it instead of the
        // first would fail.
        QZwFieldValue* l = stringList({n.interfaces, "second 10.9.9.9"});
        ASSERT_EQ(0, QZwDbSetFieldValue(node, ifl, l));
        QZwDbFreeFieldValue(l);
        ASSERT_EQ(0, QZwDbSetFieldEnumByValue(node, status, n.status));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(iface, ip, n.address));
        ASSERT_EQ(0, QZwDbSetFieldStringValue(iface, phys, n.mac));
    }
    // The test closes the database so that the tool opens it on its own.
    QZwDone();

    int fd = receiver(kPort, "239.7.7.7");
    ASSERT_GE(fd, 0);
    // One node for each outcome: hostA is woken, hostB is skipped because -c finds it Normal,
    // nosuch is not in the database, and hostD gets through the status check but has no valid MAC
    // address. The run still ends with 0.
    auto r = zrwakeup({"-m", "239.7.7.7", "-c", "-n", "hostA,hostB,nosuch,hostD"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("\n*Node [hostB] currently has 'Normal' IP Status.*\n*Wake-up skipped.*\n"
              "\n*Object Not Found: Selection Name [nosuch] returned [0].*"
              "\n*Valid MAC Address NOT Found For The Given Node: [nosuch].*\n\n"
              "\n*Valid MAC Address NOT Found For The Given Node: [hostD].*\n\n",
              r.err);
    // Checks how the output begins, with the steps for hostA in order: interface, IP address, MAC
    // address, status, packet. What follows is left open.
    EXPECT_EQ(0u, r.out.find("\nResolving Interface for Node:         [hostA]."
                             "\nResolving IP Address for Interface:   [hostA:le0 lan]."
                             "\nResolving MAC Address for IP Address: [10.1.1.5]."
                             "\nResolving IP Status For Node:         [Critical]"
                             "\nBuilding Packet for MAC Address:      [080020882BAB]."))
        << r.out;
    std::vector<Datagram> got = drain(fd, 10000);
    // Of the four names one may lead to a packet, so a second datagram would mean that a skipped
    // or failed node was woken.
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(magic("080020882BAB"), got[0].bytes);
    close(fd);

    // Without -c hostB is woken too.
    fd = receiver(kPort, "239.7.7.7");
    r = zrwakeup({"-m", "239.7.7.7", "-n", "hostB"});
    got = drain(fd, 10000);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(magic("00805F356052"), got[0].bytes);
    close(fd);
}

// The database must be there for node names, and the security service must
// let the user run the tool.
TEST_F(Zrwakeup, MissingDatabaseAndRefusalExitOne) {
    // This test has not created a database, and a node name cannot be looked up without one.
    auto r = zrwakeup({"-m", "239.7.7.7", "-n", "hostA"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("\n*QZWDB is not started.*\n*Please start QZWDB (qzstart qzwdb) and then attempt the command again.*\n",
              r.err);
    security_.start("SECURITY_LEVEL_FLAG = ON\n");
    // An address given with -a needs no database, as the tests above show, so the refusal is the
    // one reason left for this run to fail.
    r = zrwakeup({"-b", "255.255.255.255", "-a", "080020882BAB"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"zrwakeup\".\n")) << r.err;
    // Nothing about building or sending a packet is printed, so the refusal comes before that
    // work.
    EXPECT_EQ("", r.out);
}

}  // namespace
