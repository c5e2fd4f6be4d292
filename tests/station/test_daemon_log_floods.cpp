// What ten thousand messages of a peer write to the log directory at the
// doors of the daemons the peers' table does not start (test_daemon_peers
// floods the others): actionsvr's socket, open to every local user, and
// zrcorrd's control requests, an operator's to send. Each costs the logs a
// first line and a count, never a line a message.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwmsgchannel.h"

namespace {

constexpr gid_t kQzGid = 4711;

// A message channel's line frame around a request zrcorrd does not serve.
std::string unservedControl() {
    _APiMsg request(205);
    std::vector<char> wire;
    request.encodeWire(wire);
    const uint32_t word = htonl(uint32_t(wire.size()));
    return std::string(reinterpret_cast<const char*>(&word), 4) + std::string(wire.begin(), wire.end());
}

std::string nothing() { return ""; }

struct Flood {
    const char* daemon;
    const char* socket;
    bool member;              // sent by an operator (nobody in group qz); else by nobody alone
    std::string (*message)();  // what each connection sends; the daemon closes it
};

void PrintTo(const Flood& f, std::ostream* os) { *os << f.daemon; }

const Flood kFloods[] = {
    // Refused at accept, with the peer: only root's requests are served.
    {"actionsvr", "/usr/QZ/sockets/actionsvr.socket", false, nothing},
    {"zrcorrd", "/usr/QZ/sockets/zrcorrd.socket", true, unservedControl},
};

class DaemonLogFloods : public ::testing::TestWithParam<Flood> {
protected:
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    pid_t pid_ = -1;
};

TEST_P(DaemonLogFloods, TenThousandMessagesWriteAFewKiBToTheLogs) {
    const Flood& f = GetParam();
    constexpr int kMessages = 10000;
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, f.member ? "nobody" : ""));
    for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/rulesets", "/usr/QZ/sockets", "/usr/QZ/log",
                          "/usr/QZ/pids"}) {
        mkdir(d, 0755);
        chmod(d, 0755);
    }
    pid_ = qztest::startProgram({qztest::binPath(f.daemon)});
    ASSERT_GT(pid_, 0);
    const std::string log = std::string("/usr/QZ/log/") + f.daemon + ".log";
    ASSERT_TRUE(qztest::waitForUnixSocket(f.socket, 20000)) << qztest::readFile(log);
    const auto before = qztest::fileSizes("/usr/QZ/log");
    const std::string message = f.message();
    auto flood = [&] {
        const int bad = qztest::floodConnections(
            [&] {
                const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un a{};
                a.sun_family = AF_UNIX;
                std::strncpy(a.sun_path, f.socket, sizeof a.sun_path - 1);
                if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
                const int e = errno;
                close(fd);
                errno = e;
                return -1;
            },
            message, kMessages, true);
        return bad == 0 ? 0 : 1;
    };
    EXPECT_EQ(0, qztest::asMemberOf(f.member ? kQzGid : 65534, flood))
        << qztest::readFile(log).substr(0, 4000);
    ASSERT_TRUE(qztest::processAlive(pid_)) << qztest::readFile(log).substr(0, 4000);
    // Its end writes the counts it holds.
    qztest::stopProgram(pid_);
    pid_ = -1;
    std::string which;
    EXPECT_LE(qztest::bytesAdded(before, qztest::fileSizes("/usr/QZ/log"), &which), 8192)
        << which << qztest::readFile(log).substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Station, DaemonLogFloods, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<Flood>& i) { return std::string(i.param.daemon); });

}  // namespace
