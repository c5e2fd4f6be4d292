// An X server of a benchmark's own: Xvfb on a display it picks itself
// (-displayfd), no TCP, its chatter kept off the benchmark's output unless
// the display cannot be opened, when it is what says why.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qzbench {

class ScratchXvfb {
public:
    ~ScratchXvfb() { stop(); }

    // The display's name (":N") once a client can open it, or "" when the
    // server could not start in three tries (its own words then on standard
    // error): on a loaded machine a start has been seen to fail alone.
    std::string start(const char* screen) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            std::string display = startOnce(screen);
            if (!display.empty()) return display;
            stop();
            std::fprintf(stderr, "Xvfb start %d of 3 failed\n", attempt);
        }
        return "";
    }

private:
    std::string startOnce(const char* screen) {
        char log[] = "/tmp/bench-xvfb.XXXXXX";
        const int logFd = mkstemp(log);
        if (logFd >= 0) unlink(log);
        int fds[2];
        if (pipe(fds) != 0) return "";
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int out = logFd >= 0 ? logFd : open("/dev/null", O_WRONLY);
            if (out >= 0) dup2(out, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number is read to its line's end, and the pipe stays open while
        // the server runs: a server whose line went out in two writes and
        // found the pipe closed after the first would stop ("Cannot write
        // display number").
        readEnd_ = fds[0];
        char buf[32] = {};
        size_t got = 0;
        while (pid_ > 0 && got < sizeof buf - 1 && (got == 0 || buf[got - 1] != '\n')) {
            const ssize_t n = read(readEnd_, buf + got, sizeof buf - 1 - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::fprintf(stderr, "Xvfb's display number: %s\n", n == 0 ? "the pipe ended" : std::strerror(errno));
                break;
            }
            got += size_t(n);
        }
        std::string display = got > 0 && buf[got - 1] == '\n' ? ":" + std::to_string(atoi(buf)) : "";
        // The number comes once the server listens; a client is taken once
        // it has set itself up, which a loaded machine can delay. The probe's
        // close must not reset the server (-noreset), or the benchmark's own
        // connection would meet the reset.
        bool open = false;
        for (int waited = 0; !display.empty() && waited < 60000 && !open; waited += 50) {
            if (Display* d = XOpenDisplay(display.c_str())) {
                XCloseDisplay(d);
                open = true;
            } else if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            } else {
                timespec pause{0, 50 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
        }
        if (!open) {
            std::fprintf(stderr, "Xvfb gave no display a client could open%s\n", logFd >= 0 ? "; it said:" : "");
            char text[4096];
            ssize_t got;
            off_t at = 0;
            while (logFd >= 0 && (got = pread(logFd, text, sizeof text, at)) > 0) {
                std::fwrite(text, 1, size_t(got), stderr);
                at += got;
            }
            display.clear();
        }
        if (logFd >= 0) close(logFd);
        return display;
    }

public:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        if (readEnd_ >= 0) close(readEnd_);
        readEnd_ = -1;
    }

private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
};

}  // namespace qzbench
