// Helpers of the tests that end applications: a process that the program
// never started, the exit timer's waiting calls, and the quiet end of a
// death-test child.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "classes/DisplayShell.h"
#include "leak_checker.h"

namespace applstage {

// A process of the test's own that no record names: a window announced
// under its id must never get it signalled.
class Bystander {
public:
    Bystander() {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Bystander() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    pid_t pid() const { return pid_; }
    bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// The exit timer's first ten calls, as its timers would make them: each
// re-arms it, far beyond the end of the test.
inline void waitTenExitCalls(DisplayShell* shell, int status) {
    shell->exitCheckInterval = 3600u * 1000u;
    for (int call = 1; call <= 10; ++call)
        DisplayShell::checkExit(reinterpret_cast<XtPointer>(static_cast<intptr_t>(status)), nullptr);
}

// In a death-test child that ends the program inside the test: what the
// stage still holds then is no leak.
inline void endQuietly() { qztest::ignoreLeaksFromNowOn(); }

}  // namespace applstage
