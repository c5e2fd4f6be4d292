// The child command runner: exit codes, the bounded wait and its group kill,
// the reads, the slot's life, and what the runner leaves alone of the
// process (its alarm, its other children, its descriptors).
#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "qzsystem.h"
#include "qztest.h"

namespace {

// Runs the command with output and error piped and waits.
int run(const std::string& command, int seconds = 20) {
    if (_QZSystemOpen(0, 1, 1) != 0) return -100;
    if (_QZSystemExec(command.c_str()) != 0) return -101;
    return _QZSystemWait(seconds);
}

std::string readAllOut() {
    std::string all;
    char buf[5120];
    for (int n; (n = _QZSystemReadOut(buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
    return all;
}

bool groupGone(pid_t group) { return kill(-group, 0) < 0 && errno == ESRCH; }

class Runner : public ::testing::Test {
protected:
    void TearDown() override {
        _QZSystemClose();
        while (_QZSystemDetachedCount() > 0 && _QZSystemReap() >= 0 && _QZSystemDetachedCount() > 0) usleep(1000);
    }
};

TEST_F(Runner, ExitCodesOfTheShell) {
    const struct {
        const char* command;
        int code;
    } cases[] = {
        {"exit 3", 3},
        {"true", 0},
        {"exit 255", 255},
        // A shell ended by a signal is not a success.
        {"kill -9 $$", 128 + 9},
        {"kill -TERM $$", 128 + 15},
        {"/nonexistent/program", 127},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.command), c.code) << c.command;
        _QZSystemClose();
    }
}

TEST_F(Runner, TimeOutKillsTheWholeGroup) {
    ASSERT_EQ(_QZSystemOpen(0, 1, 1), 0);
    ASSERT_EQ(_QZSystemExec("sleep 60 & sleep 60; exit 0"), 0);
    pid_t group = _QZSystemChildPid();
    EXPECT_EQ(_QZSystemWait(1), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(qztest::eventually([&] { return groupGone(group); }, 10000)) << "a process of the group survived";
}

TEST_F(Runner, ABackgroundChildIsNotWaitedFor) {
    ASSERT_EQ(_QZSystemOpen(0, 1, 1), 0);
    ASSERT_EQ(_QZSystemExec("sleep 60 & exit 4"), 0);
    pid_t group = _QZSystemChildPid();
    EXPECT_EQ(_QZSystemWait(30), 4);
    kill(-group, SIGKILL);
    _QZSystemClose();

    // One left writing for ever: the wait still returns.
    ASSERT_EQ(_QZSystemOpen(0, 1, 1), 0);
    ASSERT_EQ(_QZSystemExec("yes & exit 2"), 0);
    group = _QZSystemChildPid();
    EXPECT_EQ(_QZSystemWait(30), 2);
    kill(-group, SIGKILL);
}

TEST_F(Runner, AMegabyteOfOutputIsReadWhole) {
    // More than a pipe holds: drained during the wait, so the command ends
    // by itself rather than by the time-out.
    EXPECT_EQ(run("head -c 1048576 /dev/zero | tr '\\0' x; echo done >&2; exit 6", 30), 6);
    std::string out = readAllOut();
    EXPECT_EQ(out.size(), 1048576u);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
    char err[64];
    EXPECT_EQ(_QZSystemReadErr(err, sizeof err), 5);
    EXPECT_STREQ(err, "done\n");
}

TEST_F(Runner, ReadsAreCutAndTerminated) {
    ASSERT_EQ(run("echo abc"), 0);
    char buf[5120];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(_QZSystemReadOut(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "abc\n");
    EXPECT_EQ(_QZSystemReadOut(buf, sizeof buf), 0);
    _QZSystemClose();

    ASSERT_EQ(run("printf 123456789"), 0);
    char small[4];
    EXPECT_EQ(_QZSystemReadOut(small, sizeof small), 3);
    EXPECT_STREQ(small, "123");
    char untouched = '#';
    EXPECT_EQ(_QZSystemReadOut(&untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(_QZSystemReadOut(small, sizeof small), 3);
    EXPECT_STREQ(small, "456");
}

TEST_F(Runner, StreamsNotPipedAnswerMinusTwo) {
    ASSERT_EQ(_QZSystemOpen(0, 1, 0), 0);
    ASSERT_EQ(_QZSystemExec("exit 0"), 0);
    EXPECT_EQ(_QZSystemWait(10), 0);
    char buf[16];
    EXPECT_EQ(_QZSystemReadErr(buf, sizeof buf), -2);
    EXPECT_EQ(_QZSystemWrite("x", 1), -2);
    EXPECT_EQ(_QZSystemCloseIn(), -1);
    // Two of the three streams were not piped.
    EXPECT_EQ(_QZSystemClose(), -1);
}

TEST_F(Runner, ASecondOpenWithoutCloseIsRefusedAndLeavesTheSlotIdle) {
    ASSERT_EQ(_QZSystemOpen(0, 1, 1), 0);
    EXPECT_EQ(_QZSystemOpen(0, 1, 1), -2);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(_QZSystemOpen(0, 1, 1), 0);
}

TEST_F(Runner, InputPipeAndABrokenPipe) {
    ASSERT_EQ(_QZSystemOpen(1, 1, 0), 0);
    ASSERT_EQ(_QZSystemExec("cat"), 0);
    EXPECT_EQ(_QZSystemWrite("hello", 5), 5);
    EXPECT_EQ(_QZSystemCloseIn(), 0);
    EXPECT_EQ(_QZSystemWait(10), 0);
    EXPECT_EQ(readAllOut(), "hello");
    _QZSystemClose();

    ASSERT_EQ(_QZSystemOpen(1, 0, 0), 0);
    ASSERT_EQ(_QZSystemExec("exec 0<&-; exit 0"), 0);
    EXPECT_EQ(_QZSystemWait(10), 0);
    // The reader is gone: an error, and the test process lives on.
    EXPECT_EQ(_QZSystemWrite("x", 1), -1);
}

TEST_F(Runner, TheChildHoldsOnlyDescriptorsZeroToTwo) {
    int stray = dup(1);  // inherited by nothing the runner starts
    ASSERT_GT(stray, 2);
    EXPECT_EQ(run("ls /proc/$$/fd"), 0);
    EXPECT_EQ(readAllOut(), "0\n1\n2\n");
    close(stray);
}

TEST_F(Runner, DescriptorZeroClosedAtStart) {
    int rc = qztest::inChild([] {
        close(0);
        if (_QZSystemOpen(1, 1, 1) != 0) return 1;
        if (_QZSystemExec("read line; echo \"got $line\"; ls /proc/$$/fd") != 0) return 2;
        if (_QZSystemWrite("it\n", 3) != 3) return 3;
        _QZSystemCloseIn();
        if (_QZSystemWait(10) != 0) return 4;
        return readAllOut() == "got it\n0\n1\n2\n" ? 0 : 5;
    });
    EXPECT_EQ(rc, 0);
}

volatile sig_atomic_t ownAlarms = 0;
void ownAlarm(int) { ownAlarms = ownAlarms + 1; }

TEST_F(Runner, TheOwnersAlarmAndItsActionSurviveAWait) {
    struct sigaction mine {}, before {};
    mine.sa_handler = ownAlarm;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &mine, &before), 0);
    struct itimerval timer {};
    timer.it_value.tv_sec = 100;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

    EXPECT_EQ(run("exit 0"), 0);
    _QZSystemClose();
    EXPECT_EQ(run("sleep 60", 1), -1);

    struct itimerval left {};
    getitimer(ITIMER_REAL, &left);
    EXPECT_GT(left.it_value.tv_sec, 90);
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &ownAlarm);
    timer.it_value.tv_sec = 0;
    setitimer(ITIMER_REAL, &timer, nullptr);
    sigaction(SIGALRM, &before, nullptr);
}

TEST_F(Runner, DetachedChildrenAreReapedByTheirIdsAndAWaitStillGetsItsOwn) {
    ASSERT_EQ(_QZSystemOpen(0, 0, 0), 0);
    ASSERT_EQ(_QZSystemExec("sleep 0.3; exit 1"), 0);
    pid_t first = _QZSystemChildPid();
    ASSERT_EQ(_QZSystemDetach(), 0);
    _QZSystemClose();
    EXPECT_EQ(_QZSystemDetachedCount(), 1);

    // The detached child ends while this one is waited for: the wait gets
    // its own child and nothing else.
    EXPECT_EQ(run("sleep 1; exit 7"), 7);
    _QZSystemClose();
    EXPECT_EQ(_QZSystemDetachedCount(), 1);

    // Another child of the process, not the runner's: left to its owner.
    pid_t other = fork();
    if (other == 0) _exit(9);
    EXPECT_TRUE(qztest::eventually([] { return _QZSystemReap() == 1 || _QZSystemDetachedCount() == 0; }, 10000));
    EXPECT_EQ(_QZSystemDetachedCount(), 0);
    EXPECT_NE(waitpid(first, nullptr, WNOHANG), first);
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

TEST_F(Runner, AnIgnoredChildSignalDoesNotDefeatTheWait) {
    struct sigaction ign {}, before {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGCHLD, &ign, &before);
    EXPECT_EQ(run("exit 5"), 5);
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGCHLD, &before, nullptr);
}

TEST_F(Runner, TheGivenEnvironmentIsTheChildsWhole) {
    char a[] = "ZRC=it's $(id)";
    char b[] = "PATH=/usr/bin:/bin";
    char* env[] = {a, b, nullptr};
    ASSERT_EQ(_QZSystemOpen(0, 1, 0), 0);
    ASSERT_EQ(_QZSystemExecEnv("printf '%s|%s' \"$ZRC\" \"${HOME-unset}\"", env), 0);
    EXPECT_EQ(_QZSystemWait(10), 0);
    EXPECT_EQ(readAllOut(), "it's $(id)|unset");
}

TEST_F(Runner, WaitWithoutAChild) {
    EXPECT_EQ(_QZSystemWait(1), -2);
    EXPECT_EQ(_QZSystemDetach(), -1);
}

}  // namespace
