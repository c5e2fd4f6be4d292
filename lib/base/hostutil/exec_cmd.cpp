// Command execution that keeps the shell's status away from the program's own
// SIGCHLD handler.
#include "qzcmd.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace {

const sigset_t& childSignalSet() {
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGCHLD);
        return s;
    }();
    return set;
}

}  // namespace

int exec_cmd(const char* command) {
    // Without this, text the program printed before the call could come out
    // after the command's output.
    std::fflush(nullptr);

    // The calling thread's mask; in a single-threaded program, the process's.
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &childSignalSet(), &previous);
    int status = std::system(command);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return status;
}
