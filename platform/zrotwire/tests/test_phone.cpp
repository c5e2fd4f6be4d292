// Phones and lines over real sockets on /tmp paths and 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrotphone.h"
#include "require.h"

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A listening phone and a connected pair of lines across it.
struct Connected {
    _phone listener;
    _phone caller;
    std::unique_ptr<_phoneline> client;
    std::unique_ptr<_phoneline> server;
};

void connectUnix(Connected& c, const std::string& path) {
    ASSERT_GE(c.listener.advertise(path.c_str(), 5), 0);
    c.client.reset(c.caller.call(path.c_str()));
    ASSERT_TRUE(c.client);
    ASSERT_TRUE(c.listener.waitForRing());
    c.server.reset(c.listener.answer());
    ASSERT_TRUE(c.server);
    ASSERT_GE(c.server->id(), 0);
}

TEST(Phone, LinesCarryBytesBufferedAndNot) {
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        Connected c;
        connectUnix(c, qztest::makeTempDir() + "/sock");
        c.client->setBuffered(buffered);
        c.server->setBuffered(buffered);
        std::string big(100000, 'z');
        big[0] = 'A';
        big[99999] = 'Z';
        ASSERT_EQ(0, c.client->send(5, "hello"));
        ASSERT_EQ(0, c.client->send((int)big.size(), big.data()));
        ASSERT_EQ(0, c.client->enddata());
        char head[5];
        ASSERT_EQ(5, c.server->peek(5, head));
        EXPECT_EQ("hello", std::string(head, 5));
        ASSERT_EQ(5, c.server->receive(5, head));
        std::string got(big.size(), '\0');
        ASSERT_EQ((int)got.size(), c.server->receive((int)got.size(), &got[0]));
        EXPECT_TRUE(got == big);
        EXPECT_EQ(0, c.server->receive(0, head)) << "a receive of nothing reads nothing";
        EXPECT_FALSE(c.server->isDataAvailable());
    }
}

TEST(Phone, PeerEndingMidReceiveClosesTheLine) {
    Connected c;
    connectUnix(c, qztest::makeTempDir() + "/sock");
    ASSERT_EQ(0, c.client->send(3, "abc"));
    c.client.reset();
    char buf[8];
    EXPECT_EQ(0, c.server->receive(8, buf));
    EXPECT_EQ(-1, c.server->id());
    EXPECT_EQ(-1, c.server->receive(1, buf)) << "a closed line fails at once";
    EXPECT_EQ(-1, c.server->send(1, "x"));
    EXPECT_TRUE(c.server->isDataAvailable()) << "so that a waiting caller meets the failure";
    EXPECT_TRUE(c.server->waitForData());
}

TEST(Phone, ShortPeekFailsAndClosesTheLine) {
    Connected c;
    connectUnix(c, qztest::makeTempDir() + "/sock");
    ASSERT_EQ(0, c.client->send(2, "ab"));
    ASSERT_TRUE(c.server->waitForData());
    char buf[4];
    EXPECT_EQ(-1, c.server->peek(4, buf));
    EXPECT_EQ(-1, c.server->id());
}

TEST(Phone, AnswerWithoutCallerReturnsAtOnce) {
    _phone p;
    EXPECT_EQ(nullptr, p.answer()) << "idle phone";
    ASSERT_GE(p.advertise(0, 5), 0);
    EXPECT_FALSE(p.isRinging());
    EXPECT_EQ(nullptr, p.answer());
}

TEST(Phone, UnknownServiceFailsWithoutErrno) {
    _phone p;
    errno = EBADF;
    p.saveerrno = 99;
    EXPECT_EQ(-1, p.advertise("qz-no-such-service", 5));
    EXPECT_EQ(0, p.saveerrno);
    p.saveerrno = 99;
    EXPECT_EQ(nullptr, p.call("localhost", "qz-no-such-service"));
    EXPECT_EQ(0, p.saveerrno);
    EXPECT_EQ(nullptr, p.call("qz-no-such-service"));
    EXPECT_EQ(-1, p.id());
}

TEST(Phone, PortsTravelInNetworkOrderUnchanged) {
    _phone server;
    ASSERT_GE(server.advertise(0, 5), 0);
    int port = server.port();
    ASSERT_GT(port, 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ASSERT_EQ(0, getsockname(server.id(), reinterpret_cast<sockaddr*>(&sa), &len));
    EXPECT_EQ(sa.sin_port, port) << "port() is the address's field as stored";

    for (int withHost : {0, 1}) {
        _phone caller;
        std::unique_ptr<_phoneline> line(withHost ? caller.call("127.0.0.1", port) : caller.call(port));
        ASSERT_TRUE(line) << "call " << (withHost ? "host and port" : "port alone");
        ASSERT_TRUE(server.waitForRing());
        std::unique_ptr<_phoneline> answered(server.answer());
        ASSERT_TRUE(answered);
        ASSERT_EQ(0, line->send(2, "ok"));
        char b[2];
        EXPECT_EQ(2, answered->receive(2, b));
    }
    // Advertising the port that port() gave listens on that very port.
    int again = server.port();
    server.~_phone();
    new (&server) _phone();
    ASSERT_GE(server.advertise(again, 5), 0);
    EXPECT_EQ(again, server.port());
}

TEST(Phone, FailedCallLeavesThePhoneIdleForANewCall) {
    std::string dir = qztest::makeTempDir();
    _phone caller;
    EXPECT_EQ(nullptr, caller.call((dir + "/nobody").c_str()));
    EXPECT_EQ(ENOENT, caller.saveerrno);
    EXPECT_EQ(-1, caller.id());
    _phone server;
    ASSERT_GE(server.advertise((dir + "/somebody").c_str(), 5), 0);
    std::unique_ptr<_phoneline> line(caller.call((dir + "/somebody").c_str()));
    ASSERT_TRUE(line);
    EXPECT_EQ(0, caller.saveerrno);
}

// The calling phone and its line hold one descriptor; it must be closed once
// only, or the second close would hit whatever reused the number.
TEST(Phone, SharedDescriptorIsClosedExactlyOnce) {
    std::string path = qztest::makeTempDir() + "/sock";
    _phone server;
    ASSERT_GE(server.advertise(path.c_str(), 5), 0);
    {
        auto* caller = new _phone;
        _phoneline* line = caller->call(path.c_str());
        ASSERT_TRUE(line);
        int fd = line->id();
        EXPECT_EQ(fd, caller->id());
        delete line;
        int reused = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(fd, reused) << "the test needs the freed number back";
        delete caller;
        EXPECT_NE(-1, fcntl(reused, F_GETFD)) << "the phone closed a descriptor it no longer had";
        close(reused);
    }
    {
        auto* caller = new _phone;
        _phoneline* line = caller->call(path.c_str());
        ASSERT_TRUE(line);
        delete caller;
        EXPECT_EQ(-1, line->id()) << "destroying the phone ends the line's connection too";
        EXPECT_EQ(-1, line->send(1, "x"));
        delete line;
    }
}

TEST(Phone, AdvertiseRemovesNoFileAtItsPath) {
    std::string dir = qztest::makeTempDir();

    // A socket file left by an earlier run: nobody listens on it, and the
    // phone neither removes it nor listens.
    std::string stale = dir + "/stale";
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    strcpy(sa.sun_path, stale.c_str());
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    close(s);
    struct stat left {};
    ASSERT_EQ(0, lstat(stale.c_str(), &left));
    {
        _phone p;
        EXPECT_EQ(-1, p.advertise(stale.c_str(), 5));
        EXPECT_EQ(EADDRINUSE, p.saveerrno);
        EXPECT_EQ(-1, p.id()) << "the phone is left without a socket";
        EXPECT_EQ(-1, p.port());
    }
    struct stat after {};
    ASSERT_EQ(0, lstat(stale.c_str(), &after)) << "the failed phone removed the file";
    EXPECT_EQ(left.st_ino, after.st_ino);

    // A phone that advertised a free path removes the file when destroyed.
    std::string fresh = dir + "/fresh";
    {
        _phone p;
        EXPECT_GE(p.advertise(fresh.c_str(), 5), 0);
        EXPECT_TRUE(qztest::waitForUnixSocket(fresh, 1000));
    }
    EXPECT_FALSE(exists(fresh)) << "destroying the phone removes its path";

    // A live listener keeps its path; the second advertiser fails.
    std::string live = dir + "/live";
    _phone first;
    ASSERT_GE(first.advertise(live.c_str(), 5), 0);
    {
        _phone second;
        EXPECT_EQ(-1, second.advertise(live.c_str(), 5));
        EXPECT_EQ(EADDRINUSE, second.saveerrno);
        EXPECT_EQ(-1, second.id());
    }
    EXPECT_TRUE(qztest::waitForUnixSocket(live, 1000)) << "the failed phone must not remove it";

    // Anything that is not a socket is never replaced.
    std::string plain = dir + "/plain";
    qztest::writeFile(plain, "keep me");
    {
        _phone p;
        EXPECT_EQ(-1, p.advertise(plain.c_str(), 5));
    }
    EXPECT_EQ("keep me", qztest::readFile(plain));
}

TEST(Phone, ForkedChildDoesNotRemoveTheParentsPath) {
    std::string path = qztest::makeTempDir() + "/sock";
    _phone p;
    ASSERT_GE(p.advertise(path.c_str(), 5), 0);
    pid_t child = fork();
    if (child == 0) {
        p.~_phone();
        _exit(0);
    }
    int st = 0;
    waitpid(child, &st, 0);
    EXPECT_TRUE(exists(path));
}

TEST(Phone, UnixPathOf108BytesIsUsedWholeAndLongerIsRefused) {
    std::string dir = qztest::makeTempDir();
    std::string path = dir + "/" + std::string(108 - dir.size() - 1, 'p');
    ASSERT_EQ(108u, path.size());
    {
        _phone server;
        ASSERT_GE(server.advertise(path.c_str(), 5), 0);
        EXPECT_TRUE(exists(path));
        _phone caller;
        std::unique_ptr<_phoneline> line(caller.call(path.c_str()));
        EXPECT_TRUE(line);
    }
    EXPECT_FALSE(exists(path));
    std::string longer = path + "x";
    _phone p;
    EXPECT_EQ(-1, p.advertise(longer.c_str(), 5));
    EXPECT_EQ(ENAMETOOLONG, p.saveerrno);
    EXPECT_FALSE(exists(path)) << "a shortened path must not be bound in its place";
}

// Waiting works on descriptors that a 1024-bit select set cannot hold.
TEST(Phone, WaitsWorkOnDescriptorsAbove1023) {
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    QZTEST_REQUIRE(rl.rlim_max >= 2048, "2048 descriptors", "the hard limit is " + std::to_string(rl.rlim_max));
    rlimit raised = rl;
    raised.rlim_cur = 2048;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &raised));
    std::vector<int> filler;
    for (int fd = dup(0); fd >= 0 && fd < 1100; fd = dup(0)) filler.push_back(fd);

    std::string path = qztest::makeTempDir() + "/sock";
    {
        _phone server;
        ASSERT_GE(server.advertise(path.c_str(), 5), 1024);
        EXPECT_FALSE(server.isRinging());
        _phone caller;
        std::unique_ptr<_phoneline> client(caller.call(path.c_str()));
        ASSERT_TRUE(client);
        EXPECT_TRUE(server.waitForRing());
        std::unique_ptr<_phoneline> line(server.answer());
        ASSERT_TRUE(line);
        ASSERT_GE(line->id(), 1024);
        EXPECT_FALSE(line->isDataAvailable());
        ASSERT_EQ(0, client->send(1, "x"));
        EXPECT_TRUE(line->waitForData());
        EXPECT_TRUE(line->isDataAvailable());
    }
    for (int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &rl);
}

TEST(Phone, SwitchingBufferingOffKeepsTheSocket) {
    Connected c;
    connectUnix(c, qztest::makeTempDir() + "/sock");
    c.client->setBuffered(1);
    c.server->setBuffered(1);
    ASSERT_EQ(0, c.client->send(4, "abcd"));
    c.client->setBuffered(0);  // flushes what was gathered first
    ASSERT_EQ(0, c.client->send(2, "ef"));
    char b[4];
    ASSERT_EQ(4, c.server->receive(4, b));
    c.server->setBuffered(0);
    ASSERT_GE(c.server->id(), 0);
    ASSERT_EQ(2, c.server->receive(2, b));
    EXPECT_EQ("ef", std::string(b, 2));
}

TEST(Phone, RaisingABufferNeverShrinksIt) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    int size = 8192;
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    int before = 0;
    socklen_t len = sizeof before;
    getsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &before, &len);
    EXPECT_EQ(0, set_sock_buf_size_if_larger(sv[0], SO_RCVBUF, 4096));
    EXPECT_EQ(0, set_sock_buf_size_if_larger(sv[0], SO_RCVBUF, 65536));
    int after = 0;
    getsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &after, &len);
    EXPECT_GT(after, before);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), getLoopbackAddr());
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
