// The daemon skeleton, run for real: a small daemon built on it runs in a
// forked process and the cases talk to it over its sockets as peers would,
// well-behaved and not.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fork_hold.h"
#include "gone_peer.h"
#include "qzdaemon.h"
#include "qztest.h"
#include "qzwmsgchannel.h"

namespace {

const std::string kDir = "/tmp/qzd";
const std::string kSocket = kDir + "/echo.s";
const std::string kHeldSocket = kDir + "/held.s";   // no idle deadline
const std::string kPidFile = kDir + "/echo.pid";
const std::string kLogFile = kDir + "/echo.log";
const std::string kSlowHangups = kDir + "/slow-hangups";  // present: the SIGHUP handler is slow

constexpr int kMessageDeadlineMs = 600;
constexpr int kIdleDeadlineMs = 1200;
constexpr int kMaxConnections = 100;
constexpr int kMaxPerPeer = 20;
constexpr size_t kOutputCap = 64 * 1024;
constexpr size_t kStrangerCap = 8 * 1024;
constexpr size_t kInputBudget = 4u << 20;
constexpr uid_t kNobody = 65534;

enum { kUnixTag = 1, kTcpTag = 2, kChannelTag = 3, kHeldTag = 4 };

// ---- the daemon under test (runs in the child) -------------------------------------

int hangups = 0;
int heldAccepted = 0;  // connections the held listeners took
int lastUser = 0;  // which of SIGUSR1 and SIGUSR2 was handled last
bool gatherOutput = false;  // the daemon's gatherOutput, set before it starts

std::string lengthWord(size_t n) {
    int32_t len = int32_t(n + 4);
    return std::string(reinterpret_cast<const char*>(&len), 4);
}

void replyText(QZdConn* c, const std::string& text) {
    std::string m = lengthWord(text.size()) + text;
    qzdSend(c, m.data(), m.size());
}

void onText(QZdConn* c, const char* msg, size_t len) {
    std::string text(msg + 4, len - 4);
    const QZdPeer& p = qzdPeer(c);
    if (text == "WHO") {
        std::string trust = p.trusted ? " trusted" : "";
        if (p.kind == QZdPeerKind::Unix)
            replyText(c, std::to_string(p.uid) + " " + std::to_string(p.gid) + " " + std::to_string(p.pid) + trust);
        else
            replyText(c, p.host + " " + std::to_string(p.port) + " " +
                             (p.userKnown ? std::to_string(p.uid) : std::string("?")) + trust);
    } else if (text == "COUNT") {
        replyText(c, std::to_string(qzdConnCount()));
    } else if (text == "HELD") {
        replyText(c, std::to_string(heldAccepted));
    } else if (text == "HUPS") {
        replyText(c, std::to_string(hangups));
    } else if (text == "LASTUSR") {
        replyText(c, std::to_string(lastUser));
    } else if (text == "FLOOD") {
        replyText(c, std::string(256 * 1024, 'x'));
    } else if (text.rfind("FORK ", 0) == 0) {
        // A child that ends at once, made as the daemons make theirs: by a
        // plain fork() of their own, or through the skeleton.
        const pid_t child = text == "FORK skeleton" ? qzdFork() : fork();
        if (child == 0) _exit(0);
        replyText(c, std::to_string(child));
    } else if (text.rfind("REAP ", 0) == 0) {
        int status = 0;
        const pid_t got = waitpid(pid_t(std::atoi(text.c_str() + 5)), &status, WNOHANG);
        replyText(c, got == 0                ? "running"
                     : got < 0               ? "no child"
                     : WIFSIGNALED(status)   ? "signal " + std::to_string(WTERMSIG(status))
                                             : "exit " + std::to_string(WEXITSTATUS(status)));
    } else if (text.rfind("LOG ", 0) == 0) {
        qzdLog("%s", text.c_str() + 4);
        replyText(c, "logged");
    } else if (text == "QUEUED") {
        // A reply, then what the kernel holds of it for the peer: nothing
        // while the reply waits for the round's end.
        replyText(c, "queued");
        int held = -1;
        ioctl(qzdFd(c), SIOCOUTQ, &held);
        replyText(c, std::to_string(held));
    } else if (text == "BYE") {
        replyText(c, "bye");
        qzdClose(c);
    } else if (text == "KEEP") {
        qzdSetIdleDeadline(c, 0);
        replyText(c, "kept");
    } else {
        replyText(c, text);
    }
}

void onChannelMsg(QZdConn* c, const char* msg, size_t len) {
    _APiMsg in;
    if (qzdDecodeMsg(msg, len, in) < 0) {
        qzdClose(c);
        return;
    }
    const char* text = nullptr;
    in.getFirstParameter(text);
    _APiMsg direct(in.id() + 1);
    std::string a = std::string("queued ") + (text ? text : "");
    direct.setParameter(a.c_str(), dynamicParm);
    qzdSendMsg(c, direct);
    // As handler code written for channels replies.
    _APiMsg viaChannel(in.id() + 2);
    std::string b = std::string("channel ") + (text ? text : "");
    viaChannel.setParameter(b.c_str(), dynamicParm);
    _MsgChannel* reply = qzdReplyChannel(c);
    viaChannel.send(reply);
    // As a handler that answers a request and then ends the connection.
    if (text && !strncmp(text, "LAST", 4)) {
        reply->shutdown();
        qzdCloseAfterOutput(c);
    }
}

[[noreturn]] void runDaemon(uint16_t tcpPort, uint16_t channelPort, uint16_t heldPort) {
    QZdDescription d;
    d.name = "echo";
    d.pidFile = kPidFile;
    d.logFile = kLogFile;
    d.signals = {SIGHUP};
    d.reportsToManager = false;
    d.caps.messageDeadlineMs = kMessageDeadlineMs;
    d.caps.idleDeadlineMs = kIdleDeadlineMs;
    d.caps.maxConnections = kMaxConnections;
    d.caps.maxPerPeer = kMaxPerPeer;
    d.caps.outputCap = kOutputCap;
    d.caps.strangerInputCap = kStrangerCap;
    d.caps.inputBudget = kInputBudget;
    d.gatherOutput = gatherOutput;
    if (qzdInit(d) < 0) _exit(3);

    QZdListener u;
    u.tag = kUnixTag;
    u.unixPath = kSocket;
    u.mode = 0666;
    u.framing = qzdFramePmMessage;
    u.onMessage = onText;
    if (qzdListen(u) < 0) _exit(qzdFail("cannot listen on the UNIX socket"));

    QZdListener t = u;
    t.tag = kTcpTag;
    t.unixPath.clear();
    t.tcpPort = tcpPort;
    t.bindAddress = "127.0.0.1";
    if (qzdListen(t) < 0) _exit(qzdFail("cannot listen on TCP"));

    // Connections that stay until the peer goes, however long it is silent.
    QZdListener held = u;
    held.tag = kHeldTag;
    held.unixPath = kHeldSocket;
    held.idleDeadlineMs = 0;
    held.strangerDeadlineMs = 0;
    held.onAccept = [](QZdConn*) { return ++heldAccepted, true; };
    if (qzdListen(held) < 0) _exit(qzdFail("cannot listen on the held UNIX socket"));
    held.unixPath.clear();
    held.tcpPort = heldPort;
    held.bindAddress = "127.0.0.1";
    if (qzdListen(held) < 0) _exit(qzdFail("cannot listen on held TCP"));

    QZdListener ch;
    ch.tag = kChannelTag;
    ch.tcpPort = channelPort;
    ch.bindAddress = "127.0.0.1";
    ch.zrotFrames = true;
    ch.framing = qzdFrameChannelMsg;
    ch.onMessage = onChannelMsg;
    // Long enough that only a cap closes a partial message here.
    ch.messageDeadlineMs = 30000;
    if (qzdListen(ch) < 0) _exit(qzdFail("cannot listen for channels"));

    qzdOnSignal(SIGHUP, [](int) {
        hangups++;
        // A handler that takes its time, as one that starts programs does
        // on a loaded machine: each call is told in a file, which outlives
        // the daemon.
        if (access(kSlowHangups.c_str(), F_OK) == 0) {
            qztest::writeFile(kSlowHangups, std::to_string(hangups), 0644);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
            while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    qzdOnSignal(SIGUSR1, [](int) { lastUser = 1; });
    qzdOnSignal(SIGUSR2, [](int) { lastUser = 2; });
    _exit(qzdRun());
}

// ---- the peers' side ------------------------------------------------------------

int connectUnix(const std::string& path = kSocket) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// From 127.0.0.1, or from the loopback address given.
int connectTcp(uint16_t port, const char* from = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    if (from && (inet_pton(AF_INET, from, &me.sin_addr) != 1 ||
                 bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) < 0)) {
        close(fd);
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// How many of fds the daemon holds open (nothing came on them, not even their end).
int openOf(const std::vector<int>& fds) {
    int open = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) open++;
    }
    return open;
}

bool sendAll(int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// Reads exactly n bytes within the time; false on end, error or time-out.
bool readExactly(int fd, size_t n, std::string* out, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    out->clear();
    while (out->size() < n) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        char buf[65536];
        ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out->size()), 0);
        if (got <= 0) return false;
        out->append(buf, size_t(got));
    }
    return true;
}

// One request and its answer, as text.
std::string ask(int fd, const std::string& text, int timeoutMs = 3000) {
    if (!sendAll(fd, lengthWord(text.size()) + text)) return "<send failed>";
    std::string word, body;
    if (!readExactly(fd, 4, &word, timeoutMs)) return "<no answer>";
    int32_t len;
    std::memcpy(&len, word.data(), 4);
    if (!readExactly(fd, size_t(len - 4), &body, timeoutMs)) return "<short answer>";
    return body;
}

// True when the daemon has closed fd (end of stream or reset) within the time.
bool closedWithin(int fd, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        char buf[65536];
        ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) return true;
    }
}

class Daemon : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(kDir.c_str(), 0755);
        chmod(kDir.c_str(), 0755);
        tcpPort = qztest::freeLoopbackPort();
        channelPort = qztest::freeLoopbackPort();
        while (channelPort == tcpPort) channelPort = qztest::freeLoopbackPort();
        heldPort = qztest::freeLoopbackPort();
        while (heldPort == tcpPort || heldPort == channelPort) heldPort = qztest::freeLoopbackPort();
    }
    void TearDown() override {
        if (pid > 0) qztest::stopProgram(pid, SIGKILL, 1000);
    }
    void start() {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) runDaemon(tcpPort, channelPort, heldPort);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
        ASSERT_TRUE(qztest::waitForTcpPort(heldPort, 10000));
        ASSERT_TRUE(qztest::waitForTcpPort(tcpPort, 10000));
        ASSERT_TRUE(qztest::waitForTcpPort(channelPort, 10000));
    }
    int count() {
        int fd = connectUnix();
        std::string n = ask(fd, "COUNT");
        close(fd);
        return atoi(n.c_str());
    }

    pid_t pid = -1;
    uint16_t tcpPort = 0, channelPort = 0, heldPort = 0;
};

TEST_F(Daemon, PartialSilentAndSlowPeersHoldOnlyTheirOwnConnectionsUntilTheirDeadlines) {
    start();
    int partial = connectUnix();
    ASSERT_TRUE(sendAll(partial, lengthWord(10).substr(0, 2)));   // half a length word
    int partialBody = connectTcp(tcpPort);
    ASSERT_TRUE(sendAll(partialBody, lengthWord(10) + "abc"));    // a body that stops
    int silent = connectUnix();
    int slow = connectUnix();
    std::string slowMsg = lengthWord(20) + std::string(20, 's');
    size_t slowSent = 0;

    // A well-behaved peer is answered at once all the while, and the slow peer
    // trickles a byte at a time, far slower than its message deadline allows.
    int good = connectTcp(tcpPort);
    auto begin = std::chrono::steady_clock::now();
    bool slowClosed = false;
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(kIdleDeadlineMs + 800)) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ("ping", ask(good, "ping", 1000));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        if (!slowClosed && slowSent < slowMsg.size()) {
            slowClosed = !sendAll(slow, slowMsg.substr(slowSent++, 1));
        }
        pollfd p{slow, POLLIN, 0};
        if (poll(&p, 1, 150) > 0) slowClosed = true;
    }
    EXPECT_TRUE(slowClosed || closedWithin(slow, 500)) << "the slow peer outlived its message deadline";
    EXPECT_LT(slowSent, slowMsg.size());
    for (int fd : {partial, partialBody, silent}) EXPECT_TRUE(closedWithin(fd, 1000)) << "fd " << fd;
    EXPECT_EQ("still", ask(good, "still"));
    for (int fd : {partial, partialBody, silent, slow, good}) close(fd);
}

TEST_F(Daemon, APeerMisbehavingAgainAndAgainCannotFillTheLog) {
    start();
    const int kTries = 60;
    for (int i = 0; i < kTries; ++i) {
        int fd = connectUnix();
        int32_t bad = -1;   // no length a message can have
        ASSERT_TRUE(sendAll(fd, std::string(reinterpret_cast<const char*>(&bad), 4)));
        EXPECT_TRUE(closedWithin(fd, 2000));
        close(fd);
    }
    int fd = connectUnix();
    EXPECT_EQ("alive", ask(fd, "alive"));
    close(fd);
    std::string log = qztest::readFile(kLogFile);
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("its input is no message", at)) != std::string::npos; ++at) lines++;
    EXPECT_GE(lines, 1u);
    EXPECT_LT(lines, size_t(kTries) / 4) << log;
}

TEST_F(Daemon, IdleDeadlineCanBeLiftedForALongLivedPeer) {
    start();
    int fd = connectUnix();
    EXPECT_EQ("kept", ask(fd, "KEEP"));
    int other = connectUnix();
    EXPECT_TRUE(closedWithin(other, kIdleDeadlineMs + 1500));
    EXPECT_EQ("after", ask(fd, "after"));
    close(fd);
    close(other);
}

TEST_F(Daemon, APeerThatDoesNotReadIsDroppedAtTheOutputCapWhileOthersAreServed) {
    start();
    int hog = connectUnix();
    ASSERT_EQ("kept", ask(hog, "KEEP"));
    // Far more than the socket buffers and the cap hold, never read.
    std::string floods;
    for (int i = 0; i < 64; ++i) floods += lengthWord(5) + "FLOOD";
    ASSERT_TRUE(sendAll(hog, floods));
    // Reading below waits for the end: only once the hog is gone.
    ASSERT_TRUE(qztest::eventually([&] { return count() == 1; }, 5000)) << "the hog is still connected";
    size_t got = 0;
    char buf[65536];
    ssize_t n;
    while ((n = recv(hog, buf, sizeof buf, 0)) > 0) got += size_t(n);
    EXPECT_LT(got, 64u * 256 * 1024) << "everything was queued after all";
    int good = connectUnix();
    EXPECT_EQ("fine", ask(good, "fine"));
    close(good);
    close(hog);
}

TEST_F(Daemon, OneLargeReplyToAReadingPeerIsNeverDropped) {
    start();
    int fd = connectUnix();
    ASSERT_TRUE(sendAll(fd, lengthWord(5) + "FLOOD"));
    std::string reply;
    EXPECT_TRUE(readExactly(fd, 4 + 256 * 1024, &reply, 5000));
    close(fd);
}

// Opens n connections to the held listeners as uid (root: as it is), by
// turns over the UNIX socket and TCP from 127.0.0.1 to 127.0.0.8; once the
// daemon holds expectOpen of them, says so on `ready` and keeps them until
// `done` is readable. The exit status: 0 when the daemon held exactly that many.
pid_t holdConnections(uid_t uid, int n, int expectOpen, uint16_t heldPort, int ready, int done) {
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child != 0) return child;
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
        _exit(90);
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        std::string from = "127.0.0." + std::to_string(1 + i % 8);
        int fd = i % 3 == 0 ? connectUnix(kHeldSocket) : connectTcp(heldPort, from.c_str());
        if (fd >= 0) fds.push_back(fd);
    }
    // The ones over a cap are closed at accept; the rest stay.
    bool held = qztest::eventually([&] { return openOf(fds) == expectOpen; }, 10000);
    if (write(ready, "r", 1) != 1) _exit(91);
    char b;
    if (read(done, &b, 1) < 0) _exit(92);
    _exit(held ? 0 : 93);
}

TEST_F(Daemon, ConnectionsAreCappedPerLocalUserByEitherDoorAndRootOnlyInTotal) {
    start();
    struct Case {
        const char* who;
        uid_t uid;
        int allowed;
    } cases[] = {{"root", 0, kMaxConnections}, {"nobody", kNobody, kMaxPerPeer}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.who);
        ASSERT_TRUE(qztest::eventually([&] { return count() == 1; }, 5000)) << "only the asking one is left";
        int ready[2], done[2];
        ASSERT_EQ(0, pipe(ready));
        ASSERT_EQ(0, pipe(done));
        pid_t child = holdConnections(k.uid, 500, k.allowed, heldPort, ready[1], done[0]);
        ASSERT_GT(child, 0);
        char b;
        ASSERT_EQ(1, read(ready[0], &b, 1));
        ASSERT_EQ(1, write(done[1], "d", 1));
        EXPECT_EQ(0, qztest::waitExit(child, 20000)) << "not " << k.allowed << " held";
        for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
        EXPECT_TRUE(qztest::eventually([&] { return count() == 1; }, 5000));
        int fd = connectTcp(tcpPort);
        EXPECT_EQ("after the flood", ask(fd, "after the flood"));
        close(fd);
    }
}

TEST_F(Daemon, TheLastSlotsOfTheTotalAreRootsAlone) {
    start();
    // Five users fill what is not kept for root: 20 each, the fifth gets 12.
    const int kForUsers = kMaxConnections - 8;
    int done[2];
    ASSERT_EQ(0, pipe(done));
    std::vector<pid_t> users;
    for (int u = 0; u < 5; ++u) {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        int expect = std::min(kMaxPerPeer, kForUsers - u * kMaxPerPeer);
        users.push_back(holdConnections(kNobody - uid_t(u), kMaxPerPeer + 5, expect, heldPort, ready[1], done[0]));
        ASSERT_GT(users.back(), 0);
        char b;
        ASSERT_EQ(1, read(ready[0], &b, 1));
        close(ready[0]);
        close(ready[1]);
    }
    // Root is still let in and answered, by either door.
    int unixFd = connectUnix();
    EXPECT_EQ("root", ask(unixFd, "root"));
    int tcpFd = connectTcp(tcpPort, "127.0.0.9");
    EXPECT_EQ("root too", ask(tcpFd, "root too"));
    close(unixFd);
    close(tcpFd);
    // Every child holds the write end too: each is told with a byte.
    ASSERT_EQ(ssize_t(users.size()), write(done[1], "ddddd", users.size()));
    for (pid_t p : users) EXPECT_EQ(0, qztest::waitExit(p, 20000));
    close(done[1]);
    close(done[0]);
}

// Many connections of nobody that have all gone by the time the daemon,
// stopped meanwhile, accepts them: what the kernel keeps of their sockets is
// told as root's, yet they are one loopback peer whose user cannot be told,
// held to one peer's share, where root's are capped only in total.
TEST_F(Daemon, PeersGoneBeforeTheirAcceptShareOnePeersCapAsNoRoot) {
    start();
    // How many the held doors took, itself among them, asked by root on a
    // connection of its own: once answered, those that came before it have
    // been accepted and read (a probe of the start that had gone by its
    // accept is closed).
    auto held = [&] {
        int fd = connectTcp(heldPort);
        const std::string n = ask(fd, "HELD");
        close(fd);
        return atoi(n.c_str());
    };
    const int before = held();
    ASSERT_TRUE(qztest::stopAndWait(pid));
    std::vector<std::unique_ptr<qztest::LoopbackPeer>> gone;
    for (int i = 0; i < kMaxPerPeer + 5; ++i) {
        gone.emplace_back(new qztest::LoopbackPeer(heldPort, lengthWord(3) + "WHO",
                                                   qztest::LoopbackPeer::ClosesOnceAcknowledged));
        if (!gone.back()->ok()) break;
    }
    ASSERT_EQ(0, kill(pid, SIGCONT));
    for (auto& p : gone) EXPECT_EQ(0, p->release());
    ASSERT_EQ(size_t(kMaxPerPeer + 5), gone.size());
    // Root's asking comes after them: they have all been decided, each at
    // its accept while the others were still open.
    EXPECT_EQ(before + kMaxPerPeer + 1, held()) << qztest::readFile(kLogFile);
}

// A channel message of total bytes on the wire (header and body), in line
// frames, with its last `missing` bytes held back.
std::string channelMessage(int id, size_t total, size_t missing, std::string* rest) {
    _APiMsg m(id);
    std::string text(total - QZW_MSG_HEADER_SIZE - 16, 'p');
    m.setParameter(text.c_str(), dynamicParm);
    std::vector<char> wire;
    m.encodeWire(wire);
    std::string framed;
    for (size_t at = 0; at < wire.size(); at += 32764) {
        size_t n = std::min<size_t>(32764, wire.size() - at);
        uint32_t len = htonl(uint32_t(n));
        framed.append(reinterpret_cast<const char*>(&len), 4);
        framed.append(wire.data() + at, n);
    }
    *rest = framed.substr(framed.size() - missing);
    return framed.substr(0, framed.size() - missing);
}

// A child as nobody on a channel connection: sends first (whole messages,
// then part of one) and takes the replies to the whole ones; then sends rest
// and tells by its status whether the daemon answered the message it
// completes (1), or, with no rest, whether the daemon closed the connection
// (0). The channel's message deadline is far off: only a cap closes it.
int asNobodySending(uint16_t port, const std::string& first, int replies, const std::string& rest) {
    return qztest::inChild([&] {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            return 90;
        int fd = connectTcp(port, "127.0.0.4");
        if (fd < 0 || !sendAll(fd, first)) return 91;
        _MsgChannel ch(new _phoneline(fd));
        _APiMsg r;
        for (int i = 0; i < replies; ++i)
            if (r.receive(&ch) < 0) return 92;
        if (rest.empty()) return closedWithin(fd, 20000) ? 0 : 93;
        if (!sendAll(fd, rest)) return 0;
        return r.receive(&ch) >= 0 && r.receive(&ch) >= 0 ? 1 : 0;
    });
}

TEST_F(Daemon, AStrangerHoldsLittleAndAllInputStaysWithinTheBudgetAtOthersCostBeforeRoots) {
    start();
    std::string rest, none;
    std::string partial = channelMessage(720, 3 * kStrangerCap, 100, &rest);
    std::string small = channelMessage(730, 200, 0, &none);
    // Before a whole message a stranger is closed for what root may send.
    EXPECT_EQ(0, asNobodySending(channelPort, partial, 0, ""));
    std::string rootRest;
    _MsgChannel rootCh;
    ASSERT_NE(0, rootCh.call(static_cast<int>(htons(channelPort))));
    ASSERT_TRUE(sendAll(rootCh.id(), channelMessage(740, 3 * kStrangerCap, 100, &rootRest)));
    ASSERT_TRUE(sendAll(rootCh.id(), rootRest));
    _APiMsg reply;
    EXPECT_GE(reply.receive(&rootCh), 0);
    EXPECT_EQ(741, reply.id());
    // Once it has spoken, the same part is taken and answered when whole.
    EXPECT_EQ(1, asNobodySending(channelPort, small + partial, 2, rest));

    // Root's large part and another user's larger one do not fit the budget
    // together: the other user's goes.
    std::string rootBig = channelMessage(750, kInputBudget / 2, 100, &rootRest);
    int bigFd = connectTcp(channelPort);
    ASSERT_TRUE(sendAll(bigFd, rootBig));
    std::string otherRest;
    EXPECT_EQ(0, asNobodySending(channelPort, small + channelMessage(760, kInputBudget * 3 / 4, 100, &otherRest), 2, ""));
    ASSERT_TRUE(sendAll(bigFd, rootRest));
    std::string word;
    EXPECT_TRUE(readExactly(bigFd, 4, &word, 5000)) << "root's message was dropped";
    close(bigFd);
}

TEST_F(Daemon, PeersAreWhoTheKernelSaysTheyAre) {
    start();
    int fd = connectUnix();
    EXPECT_EQ("0 0 " + std::to_string(getpid()) + " trusted", ask(fd, "WHO"));
    close(fd);

    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int c = connectUnix();
        std::string who = ask(c, "WHO");
        ssize_t w = write(pipeFds[1], who.data(), who.size());
        _exit(w > 0 ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string who;
    char buf[128];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) who.append(buf, size_t(n));
    close(pipeFds[0]);
    EXPECT_EQ(0, qztest::waitExit(child, 5000));
    EXPECT_EQ("65534 65534 " + std::to_string(child), who);

    // Over loopback TCP a peer is the user that owns its socket.
    int tcp = connectTcp(tcpPort);
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(tcp, reinterpret_cast<sockaddr*>(&mine), &len);
    EXPECT_EQ("127.0.0.1 " + std::to_string(ntohs(mine.sin_port)) + " 0 trusted", ask(tcp, "WHO"));
    close(tcp);
    // Trusted by the group file, as a uid is all that shows.
    for (const char* members : {"", "nobody"}) {
        SCOPED_TRACE(std::string("members of qz: ") + members);
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711, members));
        std::string expected = std::string(" 65534") + (*members ? " trusted" : "");
        int status = qztest::inChild([&] {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                return 90;
            int c = connectTcp(tcpPort, "127.0.0.6");
            sockaddr_in own{};
            socklen_t ownLen = sizeof own;
            getsockname(c, reinterpret_cast<sockaddr*>(&own), &ownLen);
            std::string who = ask(c, "WHO");
            if (who == "127.0.0.6 " + std::to_string(ntohs(own.sin_port)) + expected) return 0;
            fprintf(stderr, "nobody over TCP is \"%s\"\n", who.c_str());
            return 1;
        });
        EXPECT_EQ(0, status);
    }
}

TEST_F(Daemon, ChannelMessagesComeWholeFromFramesAndRepliesGoBothWays) {
    start();
    _MsgChannel ch;
    ASSERT_NE(0, ch.call(static_cast<int>(htons(channelPort))));
    _APiMsg m(700);
    std::string big(100000, 'b');   // several line frames
    m.setParameter(big.c_str());
    ASSERT_GE(m.send(&ch), 0);
    _APiMsg r1, r2;
    ASSERT_GE(r1.receive(&ch), 0);
    ASSERT_GE(r2.receive(&ch), 0);
    const char* t1 = nullptr;
    const char* t2 = nullptr;
    ASSERT_EQ(0, r1.getFirstParameter(t1));
    ASSERT_EQ(0, r2.getFirstParameter(t2));
    EXPECT_EQ(701, r1.id());
    EXPECT_EQ("queued " + big, t1);
    EXPECT_EQ(702, r2.id());
    EXPECT_EQ("channel " + big, t2);

    // Bytes that are no message close that connection only.
    int raw = connectTcp(channelPort);
    uint32_t frame = htonl(8);
    std::string junk(reinterpret_cast<const char*>(&frame), 4);
    junk += "NOTQZWM!";
    ASSERT_TRUE(sendAll(raw, junk));
    EXPECT_TRUE(closedWithin(raw, 2000));
    close(raw);
    _APiMsg again(710);
    again.setParameter("again");
    ASSERT_GE(again.send(&ch), 0);
    ASSERT_GE(r1.receive(&ch), 0);
    EXPECT_EQ(711, r1.id());
}

// A handler that answers and then ends the connection: the answer it wrote
// on its reply channel (larger than one read of the pair) leaves before the
// end.
TEST_F(Daemon, TheLastReplyOfAHandlerThatEndsTheConnectionLeavesBeforeTheEnd) {
    start();
    _MsgChannel ch;
    ASSERT_NE(0, ch.call(static_cast<int>(htons(channelPort))));
    _APiMsg m(720);
    const std::string last = "LAST" + std::string(100000, 'l');
    m.setParameter(last.c_str());
    ASSERT_GE(m.send(&ch), 0);
    _APiMsg r1, r2;
    ASSERT_GE(r1.receive(&ch), 0);
    ASSERT_GE(r2.receive(&ch), 0) << "the reply channel's answer was lost with the connection";
    const char* text = nullptr;
    ASSERT_EQ(0, r2.getFirstParameter(text));
    EXPECT_EQ(722, r2.id());
    EXPECT_EQ("channel " + last, text);
    EXPECT_TRUE(closedWithin(ch.id(), 2000));
}

// Gathered output: a handler's replies wait for the end of its round (the
// kernel holds none of them while it runs, so they go in one write), and
// one it sent before it closed the connection still leaves first; a large
// one goes as it comes. Without gathering each goes at once.
TEST_F(Daemon, GatheredRepliesLeaveAtTheRoundsEndAndBeforeAClose) {
    for (bool gather : {true, false}) {
        SCOPED_TRACE(gather ? "gathered" : "at once");
        gatherOutput = gather;
        start();
        int fd = connectUnix(), other = connectUnix();
        ASSERT_TRUE(sendAll(fd, lengthWord(6) + "QUEUED"));
        // The handler has run once a later message of a later connection
        // was answered; only then is the first connection read.
        EXPECT_EQ("same", ask(other, "same"));
        std::string first, second;
        ASSERT_TRUE(readExactly(fd, 4 + 6, &first, 3000));
        EXPECT_EQ("queued", first.substr(4));
        std::string word;
        ASSERT_TRUE(readExactly(fd, 4, &word, 3000));
        int32_t len = 0;
        std::memcpy(&len, word.data(), 4);
        ASSERT_TRUE(readExactly(fd, size_t(len - 4), &second, 3000));
        if (gather)
            EXPECT_EQ("0", second);
        else
            EXPECT_GE(std::atoi(second.c_str()), 10);
        EXPECT_EQ("bye", ask(fd, "BYE"));
        EXPECT_TRUE(closedWithin(fd, 2000));
        close(fd);
        fd = connectUnix();
        EXPECT_EQ(256u * 1024, ask(fd, "FLOOD", 10000).size());
        close(fd);
        close(other);
        qztest::stopProgram(pid, SIGKILL, 1000);
        pid = -1;
    }
}

TEST_F(Daemon, SignalsArriveAsEventsAndTermEndsCleanly) {
    start();
    // One at a time: the system merges a signal that is still pending.
    for (const char* expect : {"1", "2"}) {
        ASSERT_EQ(0, kill(pid, SIGHUP));
        EXPECT_TRUE(qztest::eventually([&] {
            int fd = connectUnix();
            std::string n = ask(fd, "HUPS");
            close(fd);
            return n == expect;
        }, 5000)) << expect;
    }
    EXPECT_EQ(std::to_string(pid) + "\n", qztest::readFile(kPidFile));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = qztest::waitExit(pid, 5000);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    struct stat st;
    EXPECT_NE(0, lstat(kPidFile.c_str(), &st)) << "the pid file stays behind";
    EXPECT_NE(0, lstat(kSocket.c_str(), &st)) << "the socket stays behind";
}

// A storm of one signal under a slow handler: the handler runs once for
// what came meanwhile, not once per signal, and a SIGTERM that came behind
// the storm ends the daemon before any more of it is handled.
TEST_F(Daemon, AStormOfASignalIsHandledOnceAndTermGoesFirst) {
    qztest::writeFile(kSlowHangups, "", 0644);
    start();
    auto storm = [&] {
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(0, kill(pid, SIGHUP));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    ASSERT_EQ(0, kill(pid, SIGHUP));
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kSlowHangups) == "1"; }, 10000));
    // The storm comes while the first call takes its time: one call for it.
    storm();
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kSlowHangups) == "2"; }, 10000))
        << qztest::readFile(kSlowHangups);
    // Signals that switch something (a trace on, off and on again) take
    // effect in the order they last came: these come with a hangup while
    // the second call goes on, and are handled after the third.
    for (int sig : {SIGHUP, SIGUSR1, SIGUSR2, SIGUSR1}) {
        ASSERT_EQ(0, kill(pid, sig));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kSlowHangups) == "3"; }, 10000))
        << qztest::readFile(kSlowHangups);
    {
        int fd = connectUnix();
        EXPECT_EQ("1", ask(fd, "LASTUSR", 10000));
        close(fd);
    }
    // A fourth call, and a storm and the stop while it goes on.
    ASSERT_EQ(0, kill(pid, SIGHUP));
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kSlowHangups) == "4"; }, 10000))
        << qztest::readFile(kSlowHangups);
    storm();
    const std::string before = qztest::readFile(kSlowHangups);
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = qztest::waitExit(pid, 20000);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("4", before);
    EXPECT_EQ(before, qztest::readFile(kSlowHangups)) << "handled after the stop came";
    unlink(kSlowHangups.c_str());
}

// A child of the daemon signalled before it has run a step of its own (held
// there at its birth): the signal is the child's, which ends by it as a
// process without handlers does, and never the daemon's, however the child
// was made. The daemon goes on, having handled none of them.
TEST_F(Daemon, ASignalToAChildJustForkedIsTheChildsNeverTheDaemons) {
    start();
    for (const char* how : {"plain", "skeleton"})
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
            SCOPED_TRACE(std::string(how) + " fork, signal " + std::to_string(sig));
            int fd = connectUnix();
            ASSERT_GE(fd, 0);
            qztest::ForkHold hold(pid);
            ASSERT_TRUE(hold.ok()) << hold.why();
            const std::string fork = std::string("FORK ") + how;
            ASSERT_TRUE(sendAll(fd, lengthWord(fork.size()) + fork));
            const pid_t child = hold.next(10000);
            ASSERT_GT(child, 0) << hold.why();
            ASSERT_EQ(0, kill(child, sig));
            hold.release();
            std::string word, body;
            ASSERT_TRUE(readExactly(fd, 4, &word, 10000));
            int32_t len;
            std::memcpy(&len, word.data(), 4);
            ASSERT_TRUE(readExactly(fd, size_t(len - 4), &body, 10000));
            EXPECT_EQ(std::to_string(child), body);
            std::string end;
            EXPECT_TRUE(qztest::eventually([&] { return (end = ask(fd, "REAP " + std::to_string(child))) != "running"; },
                                           10000));
            EXPECT_EQ("signal " + std::to_string(sig), end);
            EXPECT_EQ("0", ask(fd, "HUPS"));
            EXPECT_EQ("0", ask(fd, "LASTUSR"));
            close(fd);
            ASSERT_TRUE(qztest::processAlive(pid)) << "the daemon took its child's signal";
        }
}

TEST_F(Daemon, ASecondDaemonOfTheNameIsRefusedByThePidFile) {
    start();
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        QZdDescription d;
        d.name = "echo";
        d.pidFile = kPidFile;
        d.reportsToManager = false;
        _exit(qzdInit(d) < 0 ? 3 : 0);
    }
    int status = qztest::waitExit(second, 5000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ(std::to_string(pid) + "\n", qztest::readFile(kPidFile));
}

TEST_F(Daemon, PlantedLinksInThePidAndLogPlacesAreNotFollowed) {
    const std::string target = "/tmp/precious";
    qztest::writeFile(target, "precious\n");
    ASSERT_EQ(0, symlink(target.c_str(), kPidFile.c_str()));
    ASSERT_EQ(0, symlink(target.c_str(), kLogFile.c_str()));
    start();
    int fd = connectUnix();
    EXPECT_EQ("alive", ask(fd, "alive"));
    close(fd);
    EXPECT_EQ("precious\n", qztest::readFile(target));
    struct stat st;
    ASSERT_EQ(0, lstat(kPidFile.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The daemon's log on a disk that fills: a line it cannot take is held, not
// torn nor glued to the next, and goes in, in order, once there is room,
// followed by the line that says how many were held.
TEST_F(Daemon, AFullDiskTearsNoLogLineAndLosesNone) {
    mkdir(kDir.c_str(), 0755);
    ASSERT_EQ(0, mount("qz-daemonlog", kDir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
        << strerror(errno);
    start();
    int fd = connectUnix();
    const std::string filler = kDir + "/filler";
    ASSERT_TRUE(qztest::fillDisk(filler));
    // Long lines until the log's last page is full too.
    int pad = 0;
    for (;; ++pad) {
        ASSERT_LT(pad, 100) << "the log never filled";
        const std::string line = "pad " + std::to_string(pad) + " " + std::string(900, 'p');
        ASSERT_EQ("logged", ask(fd, "LOG " + line));
        if (qztest::readFile(kLogFile).find(line) == std::string::npos) break;
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ("logged", ask(fd, "LOG held " + std::to_string(i)));
    const std::string full = qztest::readFile(kLogFile);
    EXPECT_EQ('\n', full.back());
    EXPECT_EQ(std::string::npos, full.find("held 0"));

    ASSERT_EQ(0, unlink(filler.c_str()));
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLogFile).find("the disk was full from ") != std::string::npos; }, 10000))
        << qztest::readFile(kLogFile);
    const std::string text = qztest::readFile(kLogFile);
    // Every line whole: stamp, name and pid at its start, and only there.
    const std::regex head("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} echo\\[[0-9]+\\]: ");
    size_t at = 0;
    std::vector<std::string> ours;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        ASSERT_NE(std::string::npos, end) << "a line without its end";
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, head) && m.position(0) == 0) << line;
        EXPECT_EQ(1, std::distance(std::sregex_iterator(line.begin(), line.end(), head), std::sregex_iterator()))
            << line;
        for (const char* mark : {"the disk was full ", "pad ", "held "}) {
            const size_t p = line.find(mark);
            if (p == std::string::npos) continue;
            ours.push_back(line.substr(p, line.find(' ', p + std::strlen(mark)) - p));
            break;
        }
    }
    std::vector<std::string> expected;
    for (int i = 0; i <= pad; ++i) expected.push_back("pad " + std::to_string(i));
    for (const char* h : {"held 0", "held 1", "held 2", "the disk was full from"}) expected.push_back(h);
    EXPECT_EQ(expected, ours);
    EXPECT_TRUE(std::regex_search(text, std::regex(": 4 lines were held and written late\n"))) << text;
    close(fd);
    qztest::stopProgram(pid, SIGKILL, 1000);
    pid = -1;
    umount2(kDir.c_str(), MNT_DETACH);
}

}  // namespace
