// Signal set-up: dispositions as a child process sees them after each call,
// the signal that LSDMEM_DEBUG reserves, and dying by a signal. Every case
// runs in a child of its own, since dispositions and the reserved signal are
// process-wide and settled once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "qztest.h"
#include "widgets/Signals.h"

namespace {

// Calls the signal set-up functions and reads the result back with sigaction, sorted into four
// kinds; the two empty handlers are told apart by address. Each child returns 0 or a number for
// the step that failed, often with the signal added, so 101 in the first test means signal 1
// lacked the handler. LSDMEM_DEBUG has to be set or removed before a child's first set-up call,
// because it is read once. The last tests fork a process that kills itself and examine its wait
// status.
void handler(int) {}
void otherHandler(int) {}

// kOther covers otherHandler as well as handlers a sanitizer installed at start.
enum Disp { kDefault, kIgnore, kHandler, kOther };

Disp dispositionOf(int s) {
    struct sigaction sa;
    // A number sigaction refuses, such as the real-time signals the C library keeps for itself,
    // counts as default. The check that everything is default again relies on this.
    if (sigaction(s, nullptr, &sa) != 0) return kDefault;
    if (sa.sa_handler == SIG_DFL) return kDefault;
    if (sa.sa_handler == SIG_IGN) return kIgnore;
    if (sa.sa_handler == handler) return kHandler;
    return kOther;
}

// The disposition of every valid signal 1..64 as one map.
std::map<int, Disp> allDispositions() {
    std::map<int, Disp> m;
    for (int s = 1; s < NSIG; ++s) m[s] = dispositionOf(s);
    return m;
}

TEST(Signals, SetAllHandlersLeavesJobControlChildAndResizeSignals) {
    EXPECT_EQ(0, qztest::inChild([] {
        unsetenv("LSDMEM_DEBUG");
        // 0 and the real-time numbers the C library keeps for itself fail.
        if (setAllSignalHandlers(handler) != -1) return 1;
        // The kernel lets nobody change SIGKILL and SIGSTOP; the other four could be changed, and
        // the call has to leave them alone.
        for (int s : {SIGCHLD, SIGCONT, SIGTSTP, SIGWINCH, SIGKILL, SIGSTOP})
            if (dispositionOf(s) != kDefault) return 10 + s;
        for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGSEGV, SIGTTIN, SIGIO,
                      SIGRTMIN, 63})
            if (dispositionOf(s) != kHandler) return 100 + s;
        return 0;
    }));
}

TEST(Signals, IgnoreAllThenDefaultAll) {
    EXPECT_EQ(0, qztest::inChild([] {
        unsetenv("LSDMEM_DEBUG");
        if (ignoreAllSignals() != -1) return 1;
        // SIGCHLD is ignored here, although setAllSignalHandlers passes over it.
        if (dispositionOf(SIGTERM) != kIgnore || dispositionOf(SIGCHLD) != kIgnore) return 2;
        if (defaultAllSignals() != -1) return 3;   // SIGKILL, SIGSTOP and 0 refuse
        for (auto& [s, d] : allDispositions())
            if (d != kDefault) return 10 + s;
        return 0;
    }));
}

TEST(Signals, GroupsAreTheTerminationAndCoreDumpSignals) {
    EXPECT_EQ(0, qztest::inChild([] {
        unsetenv("LSDMEM_DEBUG");
        // What the sanitizers installed stays as it was outside the group.
        std::map<int, Disp> before = allDispositions();
        if (setTerminationHandlers(handler) != 0) return 1;
        std::map<int, Disp> term = allDispositions();
        const int termSet[] = {1, 2, 13, 14, 15, 10, 12, 26, 27, 24, 25};
        for (auto& [s, d] : term) {
            bool in = std::find(std::begin(termSet), std::end(termSet), s) != std::end(termSet);
            // Checks both directions: a signal in the group must have the handler, and one outside
            // it must be exactly as before.
            if (d != (in ? kHandler : before[s])) return 100 + s;
        }
        if (setCoreDumpHandlers(handler) != 0) return 2;
        std::map<int, Disp> both = allDispositions();
        const int coreSet[] = {3, 4, 5, 6, 8, 7, 11, 31};
        for (int s : coreSet)
            if (both[s] != kHandler) return 200 + s;
        // The same as setting both groups at once.
        for (auto& [sig, d] : before) {
            // Returns the signals that started as default to default, so that
            // setFatalSignalHandlers must install them itself. Failures for signals that cannot be
            // changed do not matter here.
            struct sigaction sa {};
            sa.sa_handler = d == kDefault ? SIG_DFL : SIG_IGN;
            if (d == kDefault) sigaction(sig, &sa, nullptr);
        }
        if (setFatalSignalHandlers(handler) != 0) return 3;
        if (allDispositions() != both) return 4;
        return 0;
    }));
}

TEST(Signals, TheReservedSignalIsNeverChanged) {
    EXPECT_EQ(0, qztest::inChild([] {
        // Signal 10 is SIGUSR1 on Linux; the setting is found between other entries of the
        // comma-separated list.
        setenv("LSDMEM_DEBUG", "trace=1,nfdataonsig=10,depth=3", 1);
        setSignalHandler(SIGUSR1, otherHandler);   // reserved: refused, no change
        if (dispositionOf(SIGUSR1) != kDefault) return 1;
        if (isReservedSignal(10) != 1 || isReservedSignal(12) != 0) return 2;
        // Leaving the reserved signal alone is reported as success, 0, not as an error.
        if (ignoreSignal(10) != 0 || dispositionOf(SIGUSR1) != kDefault) return 3;
        setAllSignalHandlers(handler);
        if (dispositionOf(SIGUSR1) != kDefault || dispositionOf(SIGUSR2) != kHandler) return 4;
        ignoreAllSignals();
        if (dispositionOf(SIGUSR1) != kDefault) return 5;
        // Read once: a later change of the setting is not seen.
        setenv("LSDMEM_DEBUG", "nfdataonsig=12", 1);
        if (isReservedSignal(12) != 0) return 6;
        return 0;
    }));
}

TEST(Signals, NothingIsReservedWithoutTheSetting) {
    // The cast gives all list elements one type; a bare nullptr would stop the list's type from
    // being deduced.
    for (const char* value : {static_cast<const char*>(nullptr), "nfdataonsig=", "trace=1", "nfdataonsig=x"}) {
        EXPECT_EQ(0, qztest::inChild([value] {
            if (value)
                setenv("LSDMEM_DEBUG", value, 1);
            else
                unsetenv("LSDMEM_DEBUG");
            // Starts at 0, so an empty or non-numeric value may not turn into a reservation of
            // signal 0 either.
            for (int s = 0; s < 64; ++s)
                if (isReservedSignal(s)) return 1;
            if (ignoreSignal(SIGUSR1) != 0 || dispositionOf(SIGUSR1) != kIgnore) return 2;
            return 0;
        })) << (value ? value : "unset");
    }
}

int statusOfDeath(int sig, bool withHandler, bool blocked) {
    // Empties the output buffers first, or the child would inherit their contents and might write
    // them a second time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("LSDMEM_DEBUG");
        if (withHandler) setSignalHandler(sig, handler);
        // A blocked signal stays pending instead of ending the process, which brings dieWithSignal
        // to its fallback.
        if (blocked) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            sigprocmask(SIG_BLOCK, &set, nullptr);
        }
        // The child has to end inside this call; the code after it is meant for the parent.
        dieWithSignal(sig);
    }
    return qztest::waitExit(pid, 20000);
}

TEST(Signals, DieWithSignalEndsByThatSignalEvenOverAHandler) {
    // The installed handler simply returns, so the process would survive the signal if the handler
    // were still in place when it arrived.
    int st = statusOfDeath(SIGTERM, true, false);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(SIGTERM, WTERMSIG(st));
    st = statusOfDeath(SIGUSR2, false, false);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(SIGUSR2, WTERMSIG(st));
}

TEST(Signals, DieWithSignalThatCannotArriveExitsWithEleven) {
    int st = statusOfDeath(SIGHUP, false, true);
    // Tells an exit with status 11 from a death by signal 11, which would fail here.
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(11, WEXITSTATUS(st));
}

}  // namespace
