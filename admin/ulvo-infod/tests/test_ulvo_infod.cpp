// ulvo-infod over TCP in the test's own network: where it listens, the
// dialogue, and clients served side by side.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "idlers.h"
#include "qztest.h"
#include "station.h"

namespace {

// Runs the daemon's binary on a small table file and holds its dialogue over TCP, where commands
// and answers are strings ended by a NUL. The fixture prepares the network and the table, but each
// test calls start() itself with the options it needs. Tests that walk through several option sets
// stop the daemon and reset daemon_ after each one; TearDown stops one that is still running.
// kTable is the full answer to zrxlat that the tests compare with.
constexpr uint16_t kPort = 40001;
// A second address of the test's network, on its loopback device.
const char kOtherAddress[] = "10.77.0.1";

// Gives -1 when the connection fails, so a test can check that an address is not served.
int connectTo(const char* address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    inet_pton(AF_INET, address, &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The next `count` strings of the dialogue, each with its NUL; fewer when
// the daemon closes first or nothing comes within ten seconds.
std::string receive(int fd, int count) {
    std::string got;
    int seen = 0;
    while (seen < count) {
        pollfd p{fd, POLLIN, 0};
        char c;
        // Reading single bytes leaves whatever follows the last wanted NUL in the socket for the
        // next call. The time limit starts afresh with each byte.
        if (poll(&p, 1, 10000) <= 0 || read(fd, &c, 1) != 1) break;
        got.push_back(c);
        if (c == '\0') ++seen;
    }
    return got;
}

void say(int fd, const std::string& command) {
    // The extra byte is the NUL that ends a command, so "zrULVO" goes out as seven bytes. A failed
    // ASSERT leaves only this function; the test itself runs on.
    ASSERT_EQ(ssize_t(command.size() + 1), write(fd, command.c_str(), command.size() + 1));
}

class UlvoInfod : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(qztest::privateNetwork(&why)) << why;
        // The second line, 1.0, is what zrULVO is answered with unless -V says otherwise.
        qztest::writeFile("/tmp/table", "10.0.0.1\n1.0\n10.1.0.0 192.168.0.0 255.255.0.0\n");
    }
    void TearDown() override {
        if (daemon_ > 0) qztest::stopProgram(daemon_);
    }
    void start(std::vector<std::string> extra = {}, const char* reachAt = "127.0.0.1") {
        std::vector<std::string> argv = {qztest::binPath("ulvo-infod"), "-f", "/tmp/table"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        daemon_ = qztest::startProgram(argv);
        ASSERT_GT(daemon_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(reachAt, kPort, 20000));
    }
    pid_t daemon_ = -1;
};

const std::string kTable = std::string("10.0.0.1\0", 9) + std::string("1.0\0", 4) +
                           std::string("10.1.0.0 192.168.0.0 255.255.0.0\0", 33) + std::string("end\0", 4);

TEST_F(UlvoInfod, ListensOnLoopbackUnlessAnAddressIsGiven) {
    // The address has to exist before the first case, or the failed connection there would say
    // nothing about where the daemon listens.
    ASSERT_EQ(0, qztest::runProgram({"/usr/sbin/ip", "addr", "add", std::string(kOtherAddress) + "/32", "dev", "lo"})
                     .exitCode());
    struct Case {
        std::vector<std::string> options;
        const char* reachAt;
        bool otherReaches;
    } cases[] = {
        {{}, "127.0.0.1", false},
        {{"-b", "0.0.0.0"}, kOtherAddress, true},
        {{"-b", kOtherAddress}, kOtherAddress, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        start(c.options, c.reachAt);
        int other = connectTo(kOtherAddress);
        EXPECT_EQ(c.otherReaches, other >= 0);
        if (other >= 0) {
            say(other, "zrULVO");
            EXPECT_EQ(std::string("1.0\0", 4), receive(other, 1));
            close(other);
        }
        qztest::stopProgram(daemon_);
        // Keeps TearDown from stopping the same process again. The stop also has to come before
        // the next start, which uses the same port.
        daemon_ = -1;
    }
}

TEST_F(UlvoInfod, AnswersASecondClientWhileAFirstStaysSilent) {
    start({"-V", "2.5"});
    // One says nothing at all, one stops inside its first command.
    int silent = qztest::connectLoopback(kPort);
    int halfway = qztest::connectLoopback(kPort);
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    // Four bytes without a NUL leave the command unfinished.
    ASSERT_EQ(4, write(halfway, "zrUL", 4));

    int second = qztest::connectLoopback(kPort);
    ASSERT_GE(second, 0);
    say(second, "zrULVO");
    EXPECT_EQ(std::string("2.5\0", 4), receive(second, 1));
    say(second, "zrxlat");
    // The table still carries 1.0 from the file although the daemon was started with -V 2.5; the
    // option changes only the answer to zrULVO.
    EXPECT_EQ(kTable, receive(second, 4));
    say(second, "quit");
    EXPECT_EQ(std::string("end\0", 4), receive(second, 1));
    EXPECT_TRUE(qztest::closedByPeer(second, 10000));
    close(second);

    // The first ones are still served once they speak.
    ASSERT_EQ(3, write(halfway, "VO\0", 3));
    // One answer of 2.5 shows that "zrUL" and the later "VO" with its NUL were joined into one
    // command.
    EXPECT_EQ(std::string("2.5\0", 4), receive(halfway, 1));
    say(silent, "zrxlat");
    EXPECT_EQ(kTable, receive(silent, 4));
    close(silent);
    close(halfway);
}

TEST_F(UlvoInfod, TheAnswersKeepTheirShapes) {
    // Drops the last four bytes, "end" and its NUL, leaving the three table lines.
    const std::string lines = kTable.substr(0, kTable.size() - 4);
    struct Case {
        std::vector<std::string> options;
        std::string table;   // what zrxlat brings before the connection ends or stays
        bool endsAfterTable;
    } cases[] = {
        {{}, kTable, false},
        {{"-c", "3"}, kTable, false},
        {{"-E"}, lines, true},
        {{"-R"}, lines, true},
        {{"-R", "-c", "5"}, lines, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        start(c.options);
        int fd = qztest::connectLoopback(kPort);
        ASSERT_GE(fd, 0);
        say(fd, "zrULVO");
        EXPECT_EQ(std::string("1.0\0", 4), receive(fd, 1));
        say(fd, "zrxlat");
        // Four strings are asked for in every case. Where only the three lines are due, receive()
        // returns short once the connection ends, and a stray "end" would show up as a mismatch.
        EXPECT_EQ(c.table, receive(fd, 4));
        if (c.endsAfterTable) {
            EXPECT_TRUE(qztest::closedByPeer(fd, 10000));
        } else {
            say(fd, "what");   // unknown: closed without a word
            EXPECT_TRUE(qztest::closedByPeer(fd, 10000));
        }
        close(fd);
        qztest::stopProgram(daemon_);
        daemon_ = -1;
    }
}

}  // namespace
