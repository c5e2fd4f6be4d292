// The daemon's side of the process-manager link, against a scripted manager that
// listens on the real management socket path inside the test's private /usr/QZ.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "qzs.h"

namespace {

std::string int32Bytes(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A command as the manager puts it on the wire: announced length, code, text.
std::string commandBytes(int32_t length, int32_t code, const std::string& text) {
    return int32Bytes(length) + int32Bytes(code) + text;
}

// The report that the daemon must send: length, code, pid, text bytes.
std::string reportBytes(int32_t code, const std::string& textBytes) {
    return int32Bytes(static_cast<int32_t>(12 + textBytes.size())) + int32Bytes(code) +
           int32Bytes(static_cast<int32_t>(getpid())) + textBytes;
}

class PmClient : public ::testing::Test {
protected:
    void SetUp() override {
        // QZsReceive blocks: a script that sends less than it announces would
        // hang the case instead of failing it.
        alarm(60);
        mkdir("/usr/QZ/sockets", 0755);
        unlink(QZS_PMD_MGMT_SOCKET);
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, QZS_PMD_MGMT_SOCKET);
        ASSERT_EQ(0, bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) << strerror(errno);
        ASSERT_EQ(0, listen(listener_, 5));
    }

    void TearDown() override {
        if (manager_ >= 0) close(manager_);
        if (listener_ >= 0) close(listener_);
        // Leaves the process without a link for whatever runs next in it.
        QZsPMDCommand c{};
        QZsReceive(&c);
        alarm(0);
    }

    // QZsInit, and the manager's accept of the connection it made.
    void connectDaemon() {
        daemonFd_ = -1;
        ASSERT_EQ(0, QZsInit(&daemonFd_));
        ASSERT_GE(daemonFd_, 0);
        ASSERT_TRUE(readable(listener_));
        manager_ = accept(listener_, nullptr, nullptr);
        ASSERT_GE(manager_, 0);
    }

    static bool readable(int fd, int timeoutMs = 2000) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, timeoutMs) == 1;
    }

    void managerSends(const std::string& bytes) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(manager_, bytes.data(), bytes.size()));
    }

    // Exactly n bytes from the daemon (fewer when it closes or stays silent).
    std::string managerReads(size_t n) {
        std::string got;
        char buf[2048];
        while (got.size() < n && readable(manager_)) {
            ssize_t r = read(manager_, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0) break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }

    // Nothing more has arrived from the daemon.
    bool managerHasNothingPending() { return !readable(manager_, 50); }

    // The daemon closed its end: the manager reads end of stream (or a reset,
    // when the daemon left bytes unread).
    bool managerSeesLinkClosed() {
        char c;
        return readable(manager_) && read(manager_, &c, 1) <= 0;
    }

    int listener_ = -1;
    int manager_ = -1;
    int daemonFd_ = -1;
};

TEST_F(PmClient, StartUpReportHasTheExactBytesAndLength) {
    const std::string t1011(1011, 'a');
    const std::string t1012(1012, 'b');
    const std::string t5000 = std::string(1012, 'c') + std::string(3988, 'd');
    struct Case {
        const char* what;
        int32_t code;
        const char* text;
        std::string textOnWire;
    } cases[] = {
        {"empty text", SUCCESS, "", std::string(1, '\0')},
        {"null text", SUCCESS, nullptr, std::string(1, '\0')},
        {"short text", FAILURE, "cannot open database", std::string("cannot open database") + '\0'},
        {"1011 chars fill 1024 with NUL", SUCCESS, t1011.c_str(), t1011 + '\0'},
        {"1012 chars are cut, no NUL", SUCCESS, t1012.c_str(), t1012},
        {"5000 chars are cut to 1012", SUCCESS, t5000.c_str(), std::string(1012, 'c')},
        {"any code passes unchanged", -7, "x", std::string("x") + '\0'},
    };
    connectDaemon();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = reportBytes(c.code, c.textOnWire);
        EXPECT_EQ(static_cast<int>(expected.size()), QZsInitComplete(c.code, c.text));
        EXPECT_EQ(expected, managerReads(expected.size()));
        EXPECT_TRUE(managerHasNothingPending());
    }
}

TEST_F(PmClient, PauseResumeAndExitConversation) {
    connectDaemon();
    ASSERT_EQ(23, QZsInitComplete(SUCCESS, "Started up"));
    EXPECT_EQ(reportBytes(SUCCESS, std::string("Started up") + '\0'), managerReads(23));

    // The manager pauses the daemon, which answers 17 "Pause done".
    managerSends(commandBytes(9, PAUSE, std::string(1, '\0')));
    ASSERT_TRUE(readable(daemonFd_));
    QZsPMDCommand cmd{};
    ASSERT_EQ(9, QZsReceive(&cmd));
    EXPECT_EQ(PAUSE, cmd.code);
    EXPECT_STREQ("", cmd.message);
    ASSERT_EQ(23, QZsInitComplete(PAUSE_DONE, "Pause done"));
    EXPECT_EQ(reportBytes(17, std::string("Pause done") + '\0'), managerReads(23));

    managerSends(commandBytes(12, RESUME, std::string("now") + '\0'));
    ASSERT_EQ(12, QZsReceive(&cmd));
    EXPECT_EQ(RESUME, cmd.code);
    EXPECT_STREQ("now", cmd.message);
    ASSERT_EQ(24, QZsInitComplete(SUCCESS, "Resume done"));
    EXPECT_EQ(reportBytes(1, std::string("Resume done") + '\0'), managerReads(24));

    managerSends(commandBytes(8, EXIT, ""));
    ASSERT_EQ(8, QZsReceive(&cmd));
    EXPECT_EQ(EXIT, cmd.code);
    EXPECT_STREQ("", cmd.message);
    ASSERT_EQ(20, QZsDone("Goodbye"));
    EXPECT_EQ(reportBytes(DONE, std::string("Goodbye") + '\0'), managerReads(20));
    EXPECT_TRUE(managerHasNothingPending());
}

// Each command is followed by a NOOP probe: the probe must come out whole,
// proving that the call left the stream at the start of the next command.
TEST_F(PmClient, CommandsOfEveryLengthLeaveTheStreamInStep) {
    const std::string full1016(1016, 'f');
    struct Case {
        const char* what;
        std::string wire;
        int result;
        int32_t code;
        std::string text;
    } cases[] = {
        {"length 4 is NO_CODE, empty", int32Bytes(4), 4, NO_CODE, ""},
        {"length 8 has a code, no text", commandBytes(8, EXIT, ""), 8, EXIT, ""},
        {"length 9 pause", commandBytes(9, PAUSE, std::string(1, '\0')), 9, PAUSE, ""},
        {"1024 bytes without a NUL still give a terminated text",
         commandBytes(1024, RESUME, full1016), 1024, RESUME, full1016},
        {"longer than 1024: cut to 1024, the tail dropped",
         commandBytes(1500, RESUME, std::string(1016, 'g') + std::string(475, 'h') + '\0'), 1024,
         RESUME, std::string(1016, 'g')},
        {"far longer than 1024", commandBytes(70000, STOP, std::string(69991, 'k') + '\0'), 1024,
         STOP, std::string(1016, 'k')},
    };
    connectDaemon();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        managerSends(c.wire + commandBytes(10, NOOP, std::string("p") + '\0'));
        QZsPMDCommand cmd{};
        ASSERT_EQ(c.result, QZsReceive(&cmd));
        EXPECT_EQ(c.code, cmd.code);
        EXPECT_EQ(c.text, std::string(cmd.message));

        ASSERT_EQ(10, QZsReceive(&cmd));
        EXPECT_EQ(NOOP, cmd.code);
        EXPECT_STREQ("p", cmd.message);
    }
}

TEST_F(PmClient, LengthBelowFourBreaksTheLink) {
    for (int32_t length : {0, 3, -1, INT32_MIN}) {
        SCOPED_TRACE(length);
        connectDaemon();
        managerSends(int32Bytes(length) + int32Bytes(PAUSE) + std::string("junk"));
        QZsPMDCommand cmd{12345, nullptr};
        EXPECT_EQ(-1, QZsReceive(&cmd));
        EXPECT_EQ(12345, cmd.code);
        EXPECT_EQ(nullptr, cmd.message);
        EXPECT_TRUE(managerSeesLinkClosed());
        EXPECT_EQ(-1, QZsInitComplete(SUCCESS, "x"));
        close(manager_);
        manager_ = -1;
    }
}

TEST_F(PmClient, SecondInitKeepsTheLinkAndMakesNoNewConnection) {
    connectDaemon();
    int again = -1;
    EXPECT_EQ(0, QZsInit(&again));
    EXPECT_EQ(daemonFd_, again);
    EXPECT_FALSE(readable(listener_, 100)) << "a second connection reached the manager";
    // The link still works.
    EXPECT_EQ(13, QZsInitComplete(SUCCESS, nullptr));
    EXPECT_EQ(13u, managerReads(13).size());
}

TEST_F(PmClient, ManagerDyingMidCommandEndsTheLinkForEveryLaterCall) {
    connectDaemon();
    // 100 bytes announced, 18 delivered, then the manager is gone.
    managerSends(commandBytes(100, PAUSE, "half a comm"));
    close(manager_);
    manager_ = -1;

    QZsPMDCommand cmd{12345, nullptr};
    EXPECT_EQ(-1, QZsReceive(&cmd));
    EXPECT_EQ(12345, cmd.code);
    EXPECT_EQ(nullptr, cmd.message);
    EXPECT_EQ(-1, QZsReceive(&cmd));
    EXPECT_EQ(-1, QZsInitComplete(SUCCESS, "still here"));
    EXPECT_EQ(-1, QZsDone("bye"));
    EXPECT_FALSE(readable(listener_, 100)) << "a failed call reconnected on its own";

    // Only a new QZsInit links again.
    connectDaemon();
    EXPECT_EQ(13, QZsInitComplete(SUCCESS, ""));
    EXPECT_EQ(13u, managerReads(13).size());
}

TEST_F(PmClient, ReportToAVanishedManagerFailsWithoutKillingTheDaemon) {
    // Daemons run with SIGPIPE's default action, which ends the process; the
    // test runner may have left it ignored.
    signal(SIGPIPE, SIG_DFL);
    connectDaemon();
    close(manager_);
    manager_ = -1;
    // A send on a socket whose peer is gone raises SIGPIPE unless suppressed:
    // getting past this line at all is the point.
    EXPECT_EQ(-1, QZsInitComplete(FAILURE, "lost"));
    EXPECT_EQ(-1, QZsDone("lost"));
}

TEST_F(PmClient, DoneWithoutALinkSendsNothing) {
    connectDaemon();
    close(listener_);
    listener_ = -1;
    managerSends(int32Bytes(2));  // breaks the link from the daemon's side
    QZsPMDCommand cmd{};
    ASSERT_EQ(-1, QZsReceive(&cmd));
    EXPECT_EQ(-1, QZsDone("finished"));
    EXPECT_TRUE(managerSeesLinkClosed());
}

TEST_F(PmClient, InitFailsWhenNoManagerListens) {
    close(listener_);
    listener_ = -1;
    unlink(QZS_PMD_MGMT_SOCKET);
    int fd = 99;
    EXPECT_EQ(-1, QZsInit(&fd));
    EXPECT_EQ(-1, QZsInitComplete(SUCCESS, "x"));
    QZsPMDCommand cmd{};
    EXPECT_EQ(-1, QZsReceive(&cmd));
}

TEST_F(PmClient, LinkIsNotInheritedByProgramsTheDaemonRuns) {
    connectDaemon();
    EXPECT_TRUE(fcntl(daemonFd_, F_GETFD) & FD_CLOEXEC);
}

}  // namespace
