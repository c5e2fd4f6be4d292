// Signals of the daemon skeleton: a handler that only writes the signal's
// number to a self-pipe, and the loop that hands them out as events; and
// qzdFork, whose child starts with a fresh process's dispositions. A child
// of any other fork runs the daemon's handler until it sets its own, and the
// handler gives such a child's signal back to it, never to the daemon.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "daemon_private.h"

namespace qzd {

namespace {

volatile int wakeFd = -1;
// The process whose loop reads the pipe. A child of it (made by any fork of
// the daemon's, before it sets its own signals) runs this handler too, on
// the same pipe: a signal meant for the child would be taken by the daemon
// as its own (a SIGTERM to a dependant the manager had just started ended
// the manager and the station with it).
volatile pid_t ownerPid = 0;

void noteSignal(int sig) {
    int saved = errno;
    if (getpid() != ownerPid) {
        // Not the daemon: the signal is the child's, with the effect it has
        // on a process that set no handler (it comes again once this
        // handler returns, which unblocks it).
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        kill(getpid(), sig);
        errno = saved;
        return;
    }
    unsigned char b = static_cast<unsigned char>(sig);
    if (wakeFd >= 0) {
        ssize_t ignored = write(wakeFd, &b, 1);
        (void)ignored;
    }
    errno = saved;
}

void catchSignal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

bool setUpSignals() {
    State& s = state();
    if (s.signalPipe[0] < 0 && pipe2(s.signalPipe, O_CLOEXEC | O_NONBLOCK) < 0) return false;
    wakeFd = s.signalPipe[1];
    ownerPid = getpid();
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, nullptr);
    catchSignal(SIGTERM);
    catchSignal(SIGINT);
    for (int sig : s.desc.signals) catchSignal(sig);
    return true;
}

void handleSignals() {
    State& s = state();
    // Signals that came since the last round, each once, in the order of
    // their last coming (so that of SIGUSR1, SIGUSR2, SIGUSR1 the last one
    // decides): a signal is no count (the kernel merges them too), and a
    // storm of one (SIGCHLD of a daemon running many programs) must not keep
    // a stop waiting behind it in the pipe.
    std::vector<int> came;
    bool seen[256] = {};
    unsigned char got[64];
    ssize_t n;
    while ((n = read(s.signalPipe[0], got, sizeof got)) > 0)
        for (ssize_t i = 0; i < n; ++i) {
            if (seen[got[i]]) came.erase(std::find(came.begin(), came.end(), int(got[i])));
            seen[got[i]] = true;
            came.push_back(got[i]);
        }
    auto deliver = [&](int sig) {
        auto it = s.signalHandlers.find(sig);
        if (it != s.signalHandlers.end())
            it->second(sig);
        else if (sig == SIGTERM || sig == SIGINT)
            qzdStop(0);
    };
    for (int sig : {SIGTERM, SIGINT})
        if (seen[sig]) deliver(sig);
    for (int sig : came)
        if (sig != SIGTERM && sig != SIGINT && !s.stopRequested) deliver(sig);
}

}  // namespace qzd

pid_t qzdFork() {
    qzd::State& s = qzd::state();
    // Blocked across the fork, so that a signal sent to the child before it
    // has its own dispositions waits for them.
    sigset_t all, was;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &was);
    const pid_t pid = fork();
    if (pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGTERM, &dfl, nullptr);
        sigaction(SIGINT, &dfl, nullptr);
        sigaction(SIGPIPE, &dfl, nullptr);
        for (int sig : s.desc.signals) sigaction(sig, &dfl, nullptr);
        for (int& fd : s.signalPipe)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
        qzd::wakeFd = -1;
    }
    const int keep = errno;
    sigprocmask(SIG_SETMASK, &was, nullptr);
    errno = keep;
    return pid;
}

void qzdOnSignal(int sig, std::function<void(int sig)> f) {
    qzd::state().signalHandlers[sig] = std::move(f);
    if (qzd::state().initialised && sig != SIGTERM && sig != SIGINT) {
        bool known = false;
        for (int s : qzd::state().desc.signals) known = known || s == sig;
        if (!known) qzd::state().desc.signals.push_back(sig);
        qzd::setUpSignals();
    }
}
