#include "widgets/Signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// -1: no signal reserved. Settled at the first query, never again.
int reserved = -1;
bool reservedRead = false;

// The signals that ask a process to end, and those that make it dump core,
// in the order they are set (SIGIOT is SIGABRT here, so 6 comes twice).
const int kTermination[] = {SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                            SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
const int kCoreDump[] = {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGIOT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS};

int reservedSignal() {
    if (!reservedRead) {
        reservedRead = true;
        const char* env = getenv("LSDMEM_DEBUG");
        const char* at = env ? strstr(env, "nfdataonsig=") : nullptr;
        int n;
        if (at && sscanf(at, "nfdataonsig=%d", &n) == 1) reserved = n;
    }
    return reserved;
}

int setDisposition(int signal, void (*handler)(int)) {
    if (isReservedSignal(signal)) return 0;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    return sigaction(signal, &sa, nullptr);
}

// Goes through the whole range; the first failure is the answer.
template <class F>
int overRange(F f, bool (*skip)(int)) {
    int result = 0;
    for (int s = 0; s <= 63; ++s) {
        if (skip && skip(s)) continue;
        int r = f(s);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

template <size_t N>
int overGroup(const int (&group)[N], void (*handler)(int)) {
    int result = 0;
    for (int s : group) {
        int r = setSignalHandler(s, handler);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

}  // namespace

int isReservedSignal(int signal) { return reservedSignal() >= 0 && signal == reservedSignal() ? 1 : 0; }

int ignoreSignal(int signal) { return setDisposition(signal, SIG_IGN); }
int defaultSignal(int signal) { return setDisposition(signal, SIG_DFL); }
int setSignalHandler(int signal, void (*handler)(int)) { return setDisposition(signal, handler); }

int ignoreAllSignals() {
    return overRange([](int s) { return ignoreSignal(s); }, [](int s) { return s == SIGKILL || s == SIGSTOP; });
}

int defaultAllSignals() {
    return overRange([](int s) { return defaultSignal(s); }, nullptr);
}

int setAllSignalHandlers(void (*handler)(int)) {
    int result = 0;
    for (int s = 0; s <= 63; ++s) {
        // Job control, child handling and window resizes keep working.
        if (s == SIGKILL || s == SIGCHLD || s == SIGCONT || s == SIGSTOP || s == SIGTSTP || s == SIGWINCH) continue;
        int r = setSignalHandler(s, handler);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

int setTerminationHandlers(void (*handler)(int)) { return overGroup(kTermination, handler); }
int setCoreDumpHandlers(void (*handler)(int)) { return overGroup(kCoreDump, handler); }

int setFatalSignalHandlers(void (*handler)(int)) {
    int term = setTerminationHandlers(handler);
    int core = setCoreDumpHandlers(handler);
    return term != 0 ? term : core;
}

void dieWithSignal(int signal) {
    defaultSignal(signal);
    kill(getpid(), signal);
    sleep(2);
    _exit(11);
}
