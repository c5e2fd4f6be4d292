#include "fork_hold.h"

#include <errno.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace qztest {

namespace {

using Clock = std::chrono::steady_clock;

// The next stop or end of a traced process within the deadline; 0 when none came.
pid_t waitTraced(pid_t pid, int* status, Clock::time_point until) {
    for (;;) {
        const pid_t got = waitpid(pid, status, __WALL | WNOHANG);
        if (got != 0 || Clock::now() >= until) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

ForkHold::ForkHold(pid_t parent) : parent_(parent) {
    if (ptrace(PTRACE_SEIZE, parent, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEFORK)) != 0)
        why_ = std::string("cannot trace pid ") + std::to_string(parent) + ": " + strerror(errno);
    else
        tracing_ = true;
}

ForkHold::~ForkHold() {
    letParentGo();
    release();
}

void ForkHold::letParentGo() {
    if (!tracing_) return;
    tracing_ = false;
    // Detaching needs a stopped tracee: it is stopped first when it runs.
    if (ptrace(PTRACE_DETACH, parent_, nullptr, nullptr) == 0) return;
    if (ptrace(PTRACE_INTERRUPT, parent_, nullptr, nullptr) != 0) return;
    int status = 0;
    while (waitTraced(parent_, &status, Clock::now() + std::chrono::seconds(10)) == parent_ && WIFSTOPPED(status)) {
        const int sig = WSTOPSIG(status);
        const bool event = (status >> 16) != 0;
        if (ptrace(PTRACE_DETACH, parent_, nullptr, reinterpret_cast<void*>(long(event ? 0 : sig))) == 0) return;
    }
}

pid_t ForkHold::next(int timeoutMs) {
    if (!tracing_) return 0;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t got = waitTraced(parent_, &status, until);
        if (got <= 0) {
            why_ = "no fork within the time";
            letParentGo();
            return 0;
        }
        if (!WIFSTOPPED(status)) {
            why_ = "the traced process ended";
            tracing_ = false;
            return 0;
        }
        const int event = status >> 16;
        if (event == PTRACE_EVENT_FORK) {
            unsigned long child = 0;
            ptrace(PTRACE_GETEVENTMSG, parent_, nullptr, &child);
            // The child is traced from its birth and stops before it runs.
            int childStatus = 0;
            if (waitTraced(pid_t(child), &childStatus, until) == pid_t(child) && WIFSTOPPED(childStatus))
                child_ = pid_t(child);
            else
                why_ = "the forked child did not stop";
            letParentGo();
            return child_ > 0 ? child_ : 0;
        }
        // Anything else goes on as it would untraced: a signal is delivered,
        // a stop of the tracing's own resumed.
        const int sig = event == 0 ? WSTOPSIG(status) : 0;
        ptrace(PTRACE_CONT, parent_, nullptr, reinterpret_cast<void*>(long(sig)));
    }
}

void ForkHold::release() {
    if (child_ <= 0) return;
    ptrace(PTRACE_DETACH, child_, nullptr, nullptr);
    child_ = -1;
}

}  // namespace qztest
