// The map program's signals, delivered for real: each ending runs in a
// forked copy of the stage, whose exit status and report lines (log lines,
// events sent, what the program's exit was asked for) the test reads.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "CoreStage.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "widgets/Dialogs.h"
#include "leak_checker.h"

namespace {

// Sends signals to forked copies of the test stage and checks how each copy ends. The copy writes
// its log, its standard error and its own reports into one pipe, whose write end is kept here and
// is -1 in the test process. It announces when it is ready, the parent then sends the signal,
// collects the output until the pipe closes and takes the exit status. The last three tests fork
// no copy: they check the installed handlers and the table of ended children in the test process
// itself.
int reportFd = -1;

// Line and newline go out in a single write, so the parent can search for a complete line such as
// "ready" with its newline.
void report(const std::string& line) {
    std::string l = line + "\n";
    ssize_t r = write(reportFd, l.data(), l.size());
    (void)r;
}

// The status is the raw one from waitpid. If no child could be run it stays -1, which does not
// count as a normal exit, so the tests' WIFEXITED check fails.
struct Ending {
    int status = -1;
    std::string lines;
};

class Signals : public corestage::Stage {
protected:
    // Runs the stage in a child until `signo` arrives from here; the child
    // pumps its loop as the program would.
    Ending deliver(int signo, const std::function<void()>& prepare = [] {}) {
        int fds[2];
        Ending e;
        if (pipe(fds) != 0) return e;
        // The stage's own reaping must not take this child's status.
        sigset_t chld, old;
        // The block starts before the fork, so even a child that ends at once cannot be reaped by
        // the stage's handler first.
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old);
        pid_t pid = fork();
        if (pid == 0) {
            // The child inherits the blocked mask; with it left in place its own SIGCHLD would not
            // arrive.
            sigprocmask(SIG_SETMASK, &old, nullptr);
            close(fds[0]);
            reportFd = fds[1];
            corestage::logCopyFd = fds[1];
            // Lines written to standard error then reach the parent through the same pipe as the
            // log lines.
            dup2(fds[1], 2);
            // What the stage holds when the program's exit ends this copy is
            // the test's, not a leak of the code under test.
            qztest::ignoreLeaksFromNowOn();
            qzfake::onCall<void, int>("App::sendEndSession", [](const void*, int value) {
                report("endSession " + std::to_string(value));
            });
            // Fakes and globals are set before "ready" is reported, because the signal may arrive
            // right after that line.
            prepare();
            report("ready");
            // A signal that does not end the program lets this run out after five seconds, and the
            // copy ends with 99 and a "still running" line.
            corestage::pumpFor(5000);
            report("still running");
            // Leaves without exit handlers, so the copy does not go on as a second test run.
            _exit(99);
        }
        // While the parent held this end open, read would not report the end of the pipe after the
        // child is gone.
        close(fds[1]);
        std::string got;
        bool sent = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            // The short timeout brings the loop back to its deadline even when the child writes
            // nothing.
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
            // Searches all the text so far, since the line may arrive in pieces, and the flag
            // keeps the signal from being sent twice.
            if (!sent && got.find("ready\n") != std::string::npos) {
                kill(pid, signo);
                sent = true;
            }
            // Ten seconds leave room for the child's own five. A child killed here shows a signal
            // in its status, so the WIFEXITED check fails.
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                break;
            }
        }
        close(fds[0]);
        // Comes before the mask is restored; otherwise the stage's handler could collect this
        // child and the status would be lost.
        waitpid(pid, &e.status, 0);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        e.lines = got;
        return e;
    }
    // Call this before deliver: the child sees the interest because fork copies it.
    void interestedInEndSession() {
        App* app = corestage::makeApp("Listener");
        app->eventInterest_[1] = 1;
    }
};

TEST_F(Signals, OrderlyEndsGoThroughTheProgramsExitAndTellTheApplications) {
    interestedInEndSession();
    struct Case {
        int signo;
        int status;
        const char* event;
    } cases[] = {{SIGUSR1, 0, "endSession 1\n"}, {SIGTERM, SIGTERM, "endSession 0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signo);
        Ending e = deliver(c.signo);
        ASSERT_TRUE(WIFEXITED(e.status)) << e.lines << " signal " << WTERMSIG(e.status);
        EXPECT_EQ(c.status, WEXITSTATUS(e.status));
        EXPECT_NE(std::string::npos, e.lines.find(c.event)) << e.lines;
        EXPECT_EQ(std::string::npos, e.lines.find("Died on signal")) << e.lines;
        EXPECT_EQ(std::string::npos, e.lines.find("still running")) << e.lines;
    }
}

// The same message is expected in the log and on standard error, and the end of session still goes
// out although the status is 1.
TEST_F(Signals, AnInterruptBeforeTheMenusExistKillsWithStatusOneAndTellsTheApplications) {
    interestedInEndSession();
    for (int signo : {SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signo);
        Ending e = deliver(signo);
        ASSERT_TRUE(WIFEXITED(e.status)) << e.lines << " signal " << WTERMSIG(e.status);
        EXPECT_EQ(1, WEXITSTATUS(e.status));
        std::string n = std::to_string(signo);
        EXPECT_NE(std::string::npos, e.lines.find("log 8 Died on signal " + n + "\n")) << e.lines;
        EXPECT_NE(std::string::npos, e.lines.find("qzw: Died on signal " + n + "\n")) << e.lines;
        EXPECT_NE(std::string::npos, e.lines.find("endSession 0\n")) << e.lines;
    }
}

TEST_F(Signals, AnInterruptWithMenusAsksTheOperator) {
    Ending e = deliver(SIGINT, [] {
        // Any address other than null will do to say that menus exist, as the fake ignores the
        // object it is called on.
        MenuBarManager::menumgr = reinterpret_cast<MenuBarManager*>(&reportFd);
        qzfake::onCall<void>("MenuBarManager::confirmExit", [](const void*) {
            report("confirm");
            // Ends the copy at the question itself, so status 42 proves that the question was
            // reached.
            _exit(42);
        });
    });
    ASSERT_TRUE(WIFEXITED(e.status)) << e.lines;
    EXPECT_EQ(42, WEXITSTATUS(e.status));
    EXPECT_NE(std::string::npos, e.lines.find("confirm\n"));
}

TEST_F(Signals, AHangupWithMenusEndsInOrderWithoutAsking) {
    interestedInEndSession();
    Ending e = deliver(SIGHUP, [] {
        MenuBarManager::menumgr = reinterpret_cast<MenuBarManager*>(&reportFd);
        qzfake::onCall<void>("MenuBarManager::confirmExit", [](const void*) {
            report("confirm");
            _exit(42);
        });
    });
    ASSERT_TRUE(WIFEXITED(e.status)) << e.lines;
    // SIGHUP is number 1, the same status as the ending without menus gives. The missing "Died on
    // signal" line is what tells the orderly exit from that one.
    EXPECT_EQ(SIGHUP, WEXITSTATUS(e.status));
    EXPECT_EQ(std::string::npos, e.lines.find("confirm\n")) << e.lines;
    EXPECT_NE(std::string::npos, e.lines.find("endSession 0\n")) << e.lines;
    EXPECT_EQ(std::string::npos, e.lines.find("Died on signal")) << e.lines;
}

// The interest is registered, so the absence of the event comes from the way SIGABRT is handled
// and not from a lack of listeners.
TEST_F(Signals, OtherFatalSignalsWriteTheirLineAndTellNobody) {
    interestedInEndSession();
    Ending e = deliver(SIGABRT);
    ASSERT_TRUE(WIFEXITED(e.status)) << e.lines;
    EXPECT_EQ(1, WEXITSTATUS(e.status));
    EXPECT_NE(std::string::npos, e.lines.find("qzw: Died on signal 6\n")) << e.lines;
    EXPECT_EQ(std::string::npos, e.lines.find("endSession")) << e.lines;
}

TEST_F(Signals, SomeSignalsAreLeftAsTheyAre) {
    for (int signo : {SIGILL, SIGSEGV, SIGCONT, SIGTSTP, SIGWINCH}) {
        SCOPED_TRACE(signo);
        struct sigaction before, after;
        sigaction(signo, nullptr, &before);
        // Installing again between the two readings shows that the handlers of these signals are
        // left alone.
        installSignalHandlers();
        sigaction(signo, nullptr, &after);
        EXPECT_EQ(before.sa_handler, after.sa_handler);
    }
    struct sigaction pipeAction;
    sigaction(SIGPIPE, nullptr, &pipeAction);
    EXPECT_EQ(SIG_IGN, pipeAction.sa_handler);
}

TEST_F(Signals, TwoChildrenEndingTogetherAreBothHandled) {
    App* app = corestage::makeApp("Pair");
    Command* a = corestage::makeCommand(app, "sh -c 'exit 4'", 0);
    Command* b = corestage::makeCommand(app, "sh -c 'exit 5'", 0);
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    // Pending signals of one kind do not queue, so two exits during the block leave a single
    // SIGCHLD to deliver.
    sigprocmask(SIG_BLOCK, &chld, &old);
    CmdInstance* ia = manager->startCommand(a, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1));
    CmdInstance* ib = manager->startCommand(b, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1));
    ASSERT_NE(nullptr, ia);
    ASSERT_NE(nullptr, ib);
    // The pids are copied now because the instances are gone by the time the log is checked.
    pid_t pa = static_cast<pid_t>(ia->pid), pb = static_cast<pid_t>(ib->pid);
    // Both have ended before the one SIGCHLD gets through.
    for (pid_t p : {pa, pb}) {
        siginfo_t info{};
        // WNOWAIT waits for the end but leaves the child to be reaped, so the handler can still
        // get its status.
        ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(p), &info, WEXITED | WNOWAIT));
    }
    // The pending signal is handled before this call returns, so the table can be read on the next
    // line. Which child comes first is not fixed.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    EXPECT_TRUE(child_pid[0] == pa || child_pid[0] == pb);
    EXPECT_TRUE(child_pid[1] == pa || child_pid[1] == pb);
    EXPECT_TRUE(corestage::pumpUntil([&] { return a->instances->size() == 0 && b->instances->size() == 0; }));
    EXPECT_TRUE(corestage::loggedContains("(pid " + std::to_string(pa) + "): Exit status 4"));
    EXPECT_TRUE(corestage::loggedContains("(pid " + std::to_string(pb) + "): Exit status 5"));
    EXPECT_EQ(0, child_pid[0]);
}

TEST_F(Signals, AnExitThatFindsTheTableFullIsHandledOnceThereIsRoom) {
    App* app = corestage::makeApp("Late");
    Command* c = corestage::makeCommand(app, "sh -c 'exit 7'", 0);
    // Exits of processes that are not commands fill the table.
    for (int i = 0; i < childTableSize; ++i) recordChildExit(900000 + i, 0);
    CmdInstance* inst = manager->startCommand(c, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<Widget>(-1));
    ASSERT_NE(nullptr, inst);
    pid_t pid = static_cast<pid_t>(inst->pid);
    // Pumping has to clear the table first and then pick up the exit that had no room.
    EXPECT_TRUE(corestage::pumpUntil([&] { return c->instances->size() == 0; }));
    EXPECT_TRUE(corestage::loggedContains("(pid " + std::to_string(pid) + "): Exit status 7"));
    EXPECT_EQ(0, child_pid[0]);
}

}  // namespace
