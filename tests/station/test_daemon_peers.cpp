// Who the station's daemons let in, and what a crowd can take of them, the
// same for every daemon on the skeleton: a local user is the same user on
// the UNIX socket and over loopback TCP from any of 127/8; one user's crowd
// of idle connections leaves root's client served and goes at its deadline;
// many partial large messages leave a daemon within the input budget it
// states.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qzdaemon.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "secdaemon.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "zrotpackets.h"
#include "zrotwire.h"
#include "zrsec.h"
#include "zrstransport.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kQzGid = 4711;
constexpr uint16_t kPort = 18870;   // each daemon's TCP service, one at a time

std::string word(uint32_t v) {
    uint32_t n = htonl(v);
    return std::string(reinterpret_cast<const char*>(&n), 4);
}

// A message channel's line frame around bytes.
std::string zrotFrame(const std::string& bytes) { return word(uint32_t(bytes.size())) + bytes; }

// What one piece of more body is on a line of message-channel frames.
std::string framedPiece() {
    std::string s;
    while (s.size() < 64 * 1024) s += zrotFrame(std::string(32764, 'x'));
    return s;
}

// A request each daemon answers whoever it admits, and the start of one
// whose body would be 8 MiB (or as large as the daemon's messages get),
// with a piece of its body to send again and again.
struct Protocol {
    std::string request;
    size_t replyBytes;          // at least this much comes back
    std::string largeStart;     // what announces the large message
    std::string piece = std::string(64 * 1024, 'x');
    // What an operator sends that the daemon refuses with a line of its log
    // (the connection then closed); empty: the daemon is flooded with
    // connections of a user it refuses, or, where every local user is
    // served, with connections that say nothing.
    std::string refused = "";
};

Protocol dadiProtocol() {
    // The opening of a get line; a large message is no dadi message at all.
    // A notification line for application 0 is refused, with the reason in
    // its three logs.
    Protocol p = {word(handshakeWord(PDU_OPEN_GET, 0)), 4, std::string(PDU_PACKET_SIZE, '\0')};
    p.refused = word(handshakeWord(PDU_OPEN_NOTIF, 0));
    return p;
}

Protocol zrlockdProtocol() {
    // Every message is one block: an empty name, the command, two numbers.
    std::string block = word(0) + word(10 /* count of semaphores */) + word(0) + word(0);
    block.resize(271, '\0');
    return {block, 271, block};
}

Protocol qztopmdProtocol() {
    // The null request; the open request with the longest name a request has.
    return {zrotFrame(word(1)), 4, zrotFrame(word(5) + word(1u << 20)), framedPiece()};
}

Protocol zrcoldProtocol() {
    _APiMsg open(2400);
    open.setParameter(0, dynamicParm);
    std::vector<char> wire;
    open.encodeWire(wire);
    std::string first(wire.begin(), wire.end());
    // A header whose body is the largest a channel carries.
    std::string header = first.substr(0, QZW_MSG_HEADER_SIZE);
    uint32_t body = htonl(uint32_t(QZW_MSG_MAX_BODY));
    header.replace(24, 4, reinterpret_cast<const char*>(&body), 4);
    return {zrotFrame(first), QZW_MSG_HEADER_SIZE, zrotFrame(header), framedPiece()};
}

Protocol trapdProtocol() {
    trap_headerEMS hello{};
    hello.status = QZ_TRAPSTREAM_HELLO;
    hello.target = QZ_TRAPSTREAM_RECEIVES;
    trap_headerEMS big{};
    big.status = QZ_TRAPSTREAM_TRAP;
    big.len = QZ_TRAPSTREAM_MAX_MESSAGE;
    auto bytes = [](const trap_headerEMS& h) { return std::string(reinterpret_cast<const char*>(&h), sizeof h); };
    return {bytes(hello), sizeof hello, bytes(big)};
}

Protocol zrsecdProtocol() {
    // The security level, which every local program and station may ask.
    _APiMsg level(ZRS_MSG_SEC_ON);
    level.setParameter("somehost");
    level.setParameter("someone");
    std::vector<char> wire;
    level.encodeWire(wire);
    std::string first(wire.begin(), wire.end());
    std::string header = first.substr(0, QZW_MSG_HEADER_SIZE);
    uint32_t body = htonl(uint32_t(QZW_MSG_MAX_BODY));
    header.replace(24, 4, reinterpret_cast<const char*>(&body), 4);
    return {zrotFrame(first), QZW_MSG_HEADER_SIZE, zrotFrame(header), framedPiece()};
}

Protocol pmdProtocol() {
    // An open request (each element's length below 128), answered by the
    // open response; a message announcing nearly 16 MiB.
    auto tlv = [](uint8_t tag, const std::string& in) { return std::string(1, char(tag)) + char(in.size()) + in; };
    std::string open = tlv(0x04, "peer") + tlv(0x04, "") + tlv(0x04, "peer@127.0.0.1%x");
    std::string msg = tlv(0x30, tlv(0x02, "\x02") + tlv(0xA0, tlv(0xA0, tlv(0xA0, tlv(0x30, open)))));
    return {msg, 17, std::string("\x30\x84\x00\xFF\xFF\x00", 6)};
}

struct DaemonCase {
    const char* name;
    std::vector<std::string> argv;  // after the program; "" for a shell line
    const char* socket;          // its UNIX socket; null: TCP alone
    bool operatorsOnly;          // root and group qz alone; else every local user
    Protocol (*protocol)();
    const char* log;             // where its log lines go; null: the test's own output
    bool silentReaders = false;  // its clients may only read: a silent one is no stranger
};

void PrintTo(const DaemonCase& d, std::ostream* os) { *os << d.name; }

const DaemonCase kDaemons[] = {
    {"dadi", {}, "/usr/QZ/sockets/gtm.socket", true, dadiProtocol, "/usr/QZ/log/dadi.log"},
    // dadi's protocol, with dadi and zrlockd behind it.
    {"xxmd", {}, "/usr/QZ/sockets/xxmd.socket", true, dadiProtocol, "/usr/QZ/log/xxmd.log"},
    {"zrlockd", {}, "/usr/QZ/sockets/zrlockd.socket", true, zrlockdProtocol, "/usr/QZ/log/zrlockd.log"},
    {"pmd", {}, "/usr/QZ/sockets/QZcPMDSocket", true, pmdProtocol, "/usr/QZ/log/pmd.log"},
    {"qztopmd", {}, "/usr/QZ/sockets/TOPM.s", true, qztopmdProtocol, "/usr/QZ/log/qztopmd.log"},
    {"trapd", {"-t", std::to_string(kPort)}, "/usr/QZ/sockets/trapd.socket", false, trapdProtocol, nullptr, true},
    {"zrcold", {"-p", std::to_string(kPort)}, nullptr, false, zrcoldProtocol, "/usr/QZ/log/zrcold.log"},
    // Any local program asks it, and client stations over TCP.
    {"zrsecd", {}, ZRS_SEC_SOCKET, false, zrsecdProtocol, "/tmp/zrsecd.err"},
};

// A door of a daemon: its UNIX socket, or its TCP port from a loopback address.
struct Door {
    const char* what;
    const char* from;   // null: the UNIX socket
};
const Door kDoors[] = {{"the UNIX socket", nullptr}, {"TCP from 127.0.0.1", "127.0.0.1"},
                       {"TCP from 127.0.0.7", "127.0.0.7"}};

// A connected socket, or -1.
int connectTo(const DaemonCase& d, const char* from) {
    if (!from) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, d.socket, sizeof a.sun_path - 1);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{}, to{};
    me.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, from, &me.sin_addr);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(kPort);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Waits for n bytes (or more) on fd: true when they came, false when the
// daemon closed first or nothing came in time.
bool answered(int fd, size_t n, int timeoutMs = 20000) {
    std::string got;
    while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return false;
        char buf[4096];
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) return false;
        got.append(buf, size_t(r));
    }
    return true;
}

// A daemon that closes a connection costs the writer no signal.
bool sendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// Asks the daemon its request: 0 answered, 1 not (refused or closed), 2 no connection.
int ask(const DaemonCase& d, const char* from) {
    Protocol p = d.protocol();
    int fd = connectTo(d, from);
    if (fd < 0) return 2;
    bool ok = sendAll(fd, p.request) && answered(fd, p.replyBytes);
    close(fd);
    return ok ? 0 : 1;
}

// f as nobody, with the given supplementary groups.
int asNobody(std::vector<gid_t> groups, const std::function<int()>& f) {
    return qztest::inChild([&] {
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            return 90;
        return f();
    });
}

long statusKb(pid_t pid, const char* field) {
    std::string s = qztest::readFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = s.find(std::string(field) + ":");
    return at == std::string::npos ? -1 : std::atol(s.c_str() + at + std::strlen(field) + 1);
}

class DaemonPeers : public ::testing::TestWithParam<DaemonCase> {
protected:
    void SetUp() override {
        // The daemons give their sockets to the group; nobody is of it by
        // the group file (a uid is all a TCP peer shows).
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, "nobody"));
        const std::string name = GetParam().name;
        if (name == "zrsecd") {
            uint16_t unused = 0;
            ASSERT_TRUE(secpeer::prepareDaemon(&unused));
            qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
        }
        const std::string n = std::to_string(kPort);
        // xxmd's daemons behind it keep ports of their own.
        const std::string behind = name == "xxmd" ? std::to_string(kPort + 1) : n;
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + behind + "/tcp\nzrlockd " +
                                                             std::to_string(name == "xxmd" ? kPort + 2 : kPort) +
                                                             "/tcp\nqztopmd " + n + "/tcp\nzrsecd " + n +
                                                             "/tcp\nxxmd " + n + "/tcp\npmd " + n + "/tcp\n"));
        unsetenv("TOPM_SERVER");
        unsetenv("TOPM_PORT");
        unsetenv("ZRSERVER");
        chmod("/usr/QZ", 0755);
        chmod("/usr/QZ/sockets", 0755);
        if (name == "qztopmd") {
            ASSERT_EQ(0, QZwDbMakeDbDir("default"));
            auto r = qztest::runProgram(
                {qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
            ASSERT_EQ(0, r.status) << r.out << r.err;
        }
        if (name == "zrcold") {
            ASSERT_TRUE(qztest::openObjectDatabase());
            QZwDone();
        }
        if (name == "xxmd") {
            ASSERT_EQ(0, QZwDbMakeDbDir("default"));
            auto r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                         QZ_SOURCE_DIR "/platform/qzw_fields/base.fields",
                                         QZ_SOURCE_DIR "/topology/ipmap/conf/xxmap.fields"});
            ASSERT_EQ(0, r.status) << r.out << r.err;
            qztest::writeFile("/usr/QZ/conf/oid_to_protocol",
                              qztest::readFile(QZ_SOURCE_DIR "/topology/graphapi/conf/oid_to_protocol"));
            for (const char* behindIt : {"zrlockd", "dadi"}) {
                pid_t p = qztest::startProgram({qztest::binPath(behindIt)});
                ASSERT_GT(p, 0);
                behind_.push_back(p);
            }
            ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
            ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/gtm.socket", 20000));
        }
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
        for (pid_t p : behind_) qztest::stopProgram(p);
    }
    std::vector<pid_t> behind_;

    void start(std::vector<std::string> env = {}) {
        const DaemonCase& d = GetParam();
        std::vector<std::string> argv = {qztest::binPath(d.name)};
        argv.insert(argv.end(), d.argv.begin(), d.argv.end());
        // trapd's traps come on a port of their own.
        udpPort_ = qztest::freeLoopbackPort();
        if (std::string(d.name) == "trapd") argv.insert(argv.end(), {"-p", std::to_string(udpPort_)});
        // zrsecd writes to its standard error.
        if (std::string(d.name) == "zrsecd") argv = {"/bin/sh", "-c", "exec " + argv[0] + " 2>" + d.log};
        pid_ = qztest::startProgram(argv, env);
        ASSERT_GT(pid_, 0);
        if (d.socket) {
            ASSERT_TRUE(qztest::waitForUnixSocket(d.socket, 20000)) << log();
        }
        ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    }
    std::string log() { return GetParam().log ? qztest::readFile(GetParam().log) : std::string(); }

    pid_t pid_ = -1;
    uint16_t udpPort_ = 0;
};

TEST_P(DaemonPeers, ALocalUserIsAdmittedAlikeByEitherDoor) {
    const DaemonCase& d = GetParam();
    // Connections are refused at accept, not left to a deadline.
    ASSERT_NO_FATAL_FAILURE(start({"QZD_STRANGER_DEADLINE_MS=600000", "QZD_IDLE_DEADLINE_MS=600000"}));
    struct Who {
        const char* what;
        const char* qzMembers;   // of the group file
        std::vector<gid_t> groups;
        bool trusted;
    } users[] = {
        {"nobody", "", {}, false},
        {"nobody in group qz", "nobody", {kQzGid}, true},
    };
    for (const Door& door : kDoors) {
        if (!door.from && !d.socket) continue;
        SCOPED_TRACE(door.what);
        EXPECT_EQ(0, ask(d, door.from)) << "root";
        for (const Who& who : users) {
            SCOPED_TRACE(who.what);
            ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, who.qzMembers));
            int got = asNobody(who.groups, [&] { return ask(d, door.from); });
            if (who.trusted || !d.operatorsOnly) {
                EXPECT_EQ(0, got) << log();
            } else {
                EXPECT_NE(0, got) << log();
            }
        }
    }
    EXPECT_TRUE(qztest::processAlive(pid_));
}

TEST_P(DaemonPeers, OneUsersCrowdFromEightAddressesLeavesRootServedAndGoesAtItsDeadline) {
    const DaemonCase& d = GetParam();
    ASSERT_NO_FATAL_FAILURE(start({"QZD_STRANGER_DEADLINE_MS=3000"}));
    int ready[2], done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    fflush(stdout);
    fflush(stderr);
    pid_t crowd = fork();
    ASSERT_GE(crowd, 0);
    if (crowd == 0) {
        close(ready[0]);
        close(done[1]);
        gid_t qz = kQzGid;
        if (setgroups(1, &qz) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(90);
        std::vector<int> held;
        for (int a = 1; a <= 8; ++a) {
            std::string from = "127.0.0." + std::to_string(a);
            for (int i = 0; i < 32; ++i) {
                int fd = connectTo(d, from.c_str());
                if (fd >= 0) held.push_back(fd);
            }
        }
        // Silent readers are the daemon's clients: only the user's share stays.
        auto openOf = [&] {
            int open = 0;
            for (int fd : held) {
                pollfd p{fd, POLLIN, 0};
                open += poll(&p, 1, 0) == 0;
            }
            return open;
        };
        if (d.silentReaders && !qztest::eventually([&] { return openOf() == QZdCaps().maxPerPeer; }, 20000))
            _exit(94);
        if (write(ready[1], "r", 1) != 1) _exit(91);
        char go;
        if (d.silentReaders) _exit(read(done[0], &go, 1) >= 0 ? 0 : 95);
        // Each is closed by the daemon: at accept, or at its deadline.
        for (int fd : held) {
            pollfd p{fd, POLLIN, 0};
            char b;
            if (poll(&p, 1, 60000) != 1 || read(fd, &b, 1) > 0) _exit(92);
            close(fd);
        }
        _exit(held.empty() ? 93 : 0);
    }
    close(ready[1]);
    close(done[0]);
    char r = 0;
    ASSERT_EQ(1, read(ready[0], &r, 1));
    close(ready[0]);
    for (const Door& door : kDoors)
        if (door.from || d.socket) {
            EXPECT_EQ(0, ask(d, door.from)) << "root by " << door.what << "\n" << log();
        }
    close(done[1]);
    int status = 0;
    ASSERT_EQ(crowd, waitpid(crowd, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(0, ask(d, "127.0.0.1"));
}

TEST_P(DaemonPeers, PartialLargeMessagesLeaveTheDaemonWithinItsInputBudget) {
    const DaemonCase& d = GetParam();
    // Memory a sanitizer holds back after a free is not the daemon's.
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    ASSERT_NO_FATAL_FAILURE(start({"ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=4"}));
    size_t budget = QZdCaps().inputBudget;
    if (d.log) {
        const std::string stated = "input budget of " + std::to_string(budget) + " bytes";
        EXPECT_TRUE(qztest::eventually([&] { return log().find(stated) != std::string::npos; }, 20000)) << log();
    }
    ASSERT_EQ(0, ask(d, "127.0.0.1"));
    long before = statusKb(pid_, "VmHWM");
    ASSERT_GT(before, 0);

    Protocol p = d.protocol();
    int status = asNobody({kQzGid}, [&] {
        std::vector<int> fds;
        for (int i = 0; i < 64; ++i) {
            int fd = connectTo(d, i % 2 || !d.socket ? "127.0.0.1" : nullptr);
            if (fd < 0) continue;
            // A whole first message, so that the rest is no stranger's.
            if (sendAll(fd, p.request) && answered(fd, p.replyBytes) && sendAll(fd, p.largeStart)) {
                fcntl(fd, F_SETFL, O_NONBLOCK);
                fds.push_back(fd);
            } else {
                close(fd);
            }
        }
        // Up to 8 MiB more on each, as far as the daemon takes it.
        const std::string& chunk = p.piece;
        for (int round = 0; round < 128; ++round)
            for (int fd : fds) {
                pollfd w{fd, POLLOUT, 0};
                if (poll(&w, 1, 2000) == 1 && (w.revents & POLLOUT) &&
                    send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                    continue;
            }
        for (int fd : fds) close(fd);
        return 0;
    });
    EXPECT_EQ(0, status);
    ASSERT_TRUE(qztest::processAlive(pid_)) << log();
    EXPECT_EQ(0, ask(d, "127.0.0.1")) << log();
    long after = statusKb(pid_, "VmHWM");
    // What the daemon had and its budget, with room for a largest message's
    // buffer as it grows (the old copy beside the new) and the sanitizer's own.
    EXPECT_LE(after - before, long(budget / 1024) + 48 * 1024)
        << "VmHWM " << before << " kB before, " << after << " kB after\n" << log();
}

// One door of the flood: the daemon's UNIX socket, TCP from loopback, or
// trapd's UDP port.
struct FloodDoor {
    const char* what;
    const char* from;  // for TCP; null: the UNIX socket, or UDP
    bool udp;
};
const FloodDoor kFloodDoors[] = {
    {"the UNIX socket", nullptr, false}, {"TCP from 127.0.0.1", "127.0.0.1", false}, {"UDP", nullptr, true}};

TEST_P(DaemonPeers, TenThousandMessagesOfAPeerWriteAFewKiBToTheLogs) {
    const DaemonCase& d = GetParam();
    const Protocol p = d.protocol();
    constexpr int kMessages = 10000;
    // A burst of each kind of line and its count, in each file a door's
    // lines reach (dadi writes three): some KiB, where a line a message
    // wrote megabytes.
    constexpr long long kBound = 16384;
    // An operator sends what is refused; without it, nobody outside the
    // group knocks.
    const bool member = !p.refused.empty();
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, member ? "nobody" : ""));
    const std::vector<gid_t> groups = member ? std::vector<gid_t>{kQzGid} : std::vector<gid_t>{};
    // Refused at once, or a connection that says nothing: its end comes
    // from the daemon only where the daemon refuses.
    const bool closedByDaemon = member || d.operatorsOnly;
    // Every file of the log directory, and the daemon's log where it is elsewhere.
    const std::vector<std::string> logsElsewhere = d.log ? std::vector<std::string>{d.log} : std::vector<std::string>{};
    for (const FloodDoor& door : kFloodDoors) {
        if ((!door.from && !door.udp && !d.socket) || (door.udp && std::string(d.name) != "trapd")) continue;
        SCOPED_TRACE(door.what);
        ASSERT_NO_FATAL_FAILURE(start({"QZD_STRANGER_DEADLINE_MS=600000", "QZD_IDLE_DEADLINE_MS=600000"}));
        const auto before = qztest::fileSizes("/usr/QZ/log", logsElsewhere);
        const uint16_t udpPort = udpPort_;
        const int failed = asNobody(groups, [&] {
            if (!door.udp) {
                const int bad = qztest::floodConnections([&] { return connectTo(d, door.from); }, p.refused,
                                                         kMessages, closedByDaemon);
                // A socket the user may not reach (group qz's alone) is no door of its.
                return bad < 0 ? 2 : bad > kMessages / 100 ? 1 : 0;
            }
            // Datagrams that are no SNMP message at all.
            int bad = 0;
            const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(udpPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = 0; i < kMessages; ++i)
                bad += sendto(udp, "\x30\x03\x02\x01\x07", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != 5;
            close(udp);
            return bad > kMessages / 100 ? 1 : 0;
        });
        if (failed != 2) {
            EXPECT_EQ(0, failed) << log();
        }
        ASSERT_TRUE(qztest::processAlive(pid_)) << log();
        // Its end writes the counts it holds.
        qztest::stopProgram(pid_);
        pid_ = -1;
        std::string which;
        EXPECT_LE(qztest::bytesAdded(before, qztest::fileSizes("/usr/QZ/log", logsElsewhere), &which), kBound)
            << which << log().substr(0, 4000);
    }
}

INSTANTIATE_TEST_SUITE_P(Station, DaemonPeers, ::testing::ValuesIn(kDaemons),
                         [](const ::testing::TestParamInfo<DaemonCase>& i) { return std::string(i.param.name); });

}  // namespace
