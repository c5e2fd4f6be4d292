// Command execution: wait statuses, where the output goes, and a program with
// its own SIGCHLD handler.
#include "qzcmd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

TEST(HostutilExecCmd, ReturnsTheShellsWaitStatus) {
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 768},
        {"false", 1 << 8},
        {"/nonexistent/program", 127 << 8},
        {"kill -KILL $$", SIGKILL},  // ended by a signal: no exit status
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec_cmd(c.command), c.status) << c.command;
    }
}

// Runs fn with standard output sent to a file and returns what was written.
template <class Fn>
std::string captureStdout(Fn fn) {
    char path[] = "/tmp/execoutXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "<mkstemp failed>";
    std::fflush(stdout);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out(4096, '\0');
    ssize_t n = pread(fd, &out[0], out.size(), 0);
    close(fd);
    unlink(path);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

TEST(HostutilExecCmd, CommandOutputFollowsTheProgramsEarlierOutput) {
    int status = -1;
    std::string out = captureStdout([&] {
        std::printf("before;");  // still in the stdio buffer when the command starts
        status = exec_cmd("echo from-shell; echo to-err >&2");
        std::printf("after\n");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "before;from-shell\nafter\n");
}

TEST(HostutilExecCmd, ShellSyntaxIsInterpreted) {
    std::string out = captureStdout([] { exec_cmd("x=4; echo $((x * 2)) | tr 8 E"); });
    EXPECT_EQ(out, "E\n");
}

// A program whose SIGCHLD handler reaps every child it can find, as daemons do.
class HostutilExecCmdWithHandler : public ::testing::Test {
protected:
    static volatile sig_atomic_t handled;
    static volatile sig_atomic_t stolen;

    static void reapAll(int) {
        int saved = errno;
        ++handled;
        int st;
        while (waitpid(-1, &st, WNOHANG) > 0) ++stolen;
        errno = saved;
    }

    void SetUp() override {
        handled = 0;
        stolen = 0;
        struct sigaction sa {};
        sa.sa_handler = reapAll;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ASSERT_EQ(sigaction(SIGCHLD, &sa, &previous_), 0);
    }
    void TearDown() override { sigaction(SIGCHLD, &previous_, nullptr); }

    static sigset_t currentMask() {
        sigset_t m;
        sigprocmask(SIG_BLOCK, nullptr, &m);
        return m;
    }

    struct sigaction previous_ {};
};
volatile sig_atomic_t HostutilExecCmdWithHandler::handled = 0;
volatile sig_atomic_t HostutilExecCmdWithHandler::stolen = 0;

TEST_F(HostutilExecCmdWithHandler, StatusIsNotLostAndTheSignalArrivesAfterwards) {
    sigset_t before = currentMask();
    ASSERT_FALSE(sigismember(&before, SIGCHLD));

    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(exec_cmd("sleep 0.01; exit 5"), 5 << 8) << i;
    }

    // The handler ran for the children, but never got to reap one first.
    EXPECT_GE(handled, 1);
    EXPECT_EQ(stolen, 0);
    sigset_t after = currentMask();
    EXPECT_FALSE(sigismember(&after, SIGCHLD));
    EXPECT_EQ(sigismember(&after, SIGUSR1), sigismember(&before, SIGUSR1));
}

TEST_F(HostutilExecCmdWithHandler, CallersOwnBlockOfSigchldIsKept) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGCHLD);
    sigaddset(&block, SIGUSR2);
    sigset_t original;
    sigprocmask(SIG_BLOCK, &block, &original);

    EXPECT_EQ(exec_cmd("exit 2"), 2 << 8);

    sigset_t after = currentMask();
    EXPECT_TRUE(sigismember(&after, SIGCHLD));
    EXPECT_TRUE(sigismember(&after, SIGUSR2));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGCHLD));  // kept for the caller
    EXPECT_EQ(handled, 0);

    sigprocmask(SIG_SETMASK, &original, nullptr);  // now it is delivered
    EXPECT_GE(handled, 1);
    EXPECT_EQ(stolen, 0);
}

}  // namespace
