// An X server of a benchmark's own: Xvfb on a display it picks itself
// (-displayfd), no TCP, its chatter kept off the benchmark's output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qzbench {

class ScratchXvfb {
public:
    ~ScratchXvfb() { stop(); }

    // The display's name (":N"), or "" when the server could not start.
    std::string start(const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return "";
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        return n > 0 ? ":" + std::to_string(atoi(buf)) : "";
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace qzbench
