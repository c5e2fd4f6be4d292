// The child command runner: one command slot per process.
#include "qzsystem.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kIn = 1;
constexpr int kOut = 2;
constexpr int kErr = 4;
// What the wait keeps of one stream; a command that writes more has the
// rest read and dropped, so it never blocks on a full pipe.
constexpr size_t kKeepLimit = size_t(16) << 20;

struct Stream {
    int fd[2] = {-1, -1};
    std::string kept;
    size_t taken = 0;
    bool ended = false;
};

struct Slot {
    Stream in, out, err;
    int placeholder[3] = {-1, -1, -1};
    int flags = 0;
    pid_t child = -1;
    // Started and neither waited for nor detached.
    bool pending = false;
    struct sigaction savedChild {};
    bool childSaved = false;
    std::vector<pid_t> detached;
};

Slot slot;

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void restoreChildAction() {
    if (!slot.childSaved) return;
    sigaction(SIGCHLD, &slot.savedChild, nullptr);
    slot.childSaved = false;
}

long nowMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// One read of a readable pipe into what is kept; false at the end of data
// or on an error other than "nothing yet".
bool drainOnce(Stream& s) {
    if (s.fd[0] < 0 || s.ended) return false;
    char buf[65536];
    ssize_t n = read(s.fd[0], buf, sizeof buf);
    if (n > 0) {
        size_t room = s.kept.size() < kKeepLimit ? kKeepLimit - s.kept.size() : 0;
        s.kept.append(buf, std::min(room, size_t(n)));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    s.ended = true;
    return false;
}

// What is there now, bounded: a process the command left behind may go on
// writing for ever.
void drainAll(Stream& s) {
    for (int reads = 0; reads < 512 && drainOnce(s); ++reads) {
    }
}

int readStream(Stream& s, int bit, char* buffer, int size) {
    if (size > 0 && buffer) buffer[0] = '\0';
    if (!(slot.flags & bit)) {
        errno = 0;
        return -2;
    }
    if (size <= 0 || buffer == nullptr) return 0;
    size_t want = size_t(size) - 1;
    if (s.taken < s.kept.size()) {
        size_t n = std::min(want, s.kept.size() - s.taken);
        std::memcpy(buffer, s.kept.data() + s.taken, n);
        buffer[n] = '\0';
        s.taken += n;
        if (s.taken == s.kept.size()) {
            s.kept.clear();
            s.taken = 0;
        }
        return int(n);
    }
    if (s.ended) return 0;
    int fl = fcntl(s.fd[0], F_GETFL);
    if (fl < 0 || fcntl(s.fd[0], F_SETFL, fl | O_NONBLOCK) < 0) return -1;
    ssize_t n = read(s.fd[0], buffer, want);
    if (n > 0) buffer[n] = '\0';
    if (n == 0) s.ended = true;
    return int(n);
}

int closeParentEnd(Stream& s, int bit, int end) {
    if (!(slot.flags & bit)) return -1;
    slot.flags &= ~bit;
    int rc = close(s.fd[end]);
    s.fd[end] = -1;
    return rc;
}

// In the child: signals as a fresh program expects them, whatever the
// owner blocks or ignores.
void resetSignals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
}

void closeAbove2() {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) close(fd);
}

[[noreturn]] void runChild(const char* command, char* const* environment) {
    if (slot.flags & kIn) {
        close(0);
        if (dup(slot.in.fd[0]) != 0) _exit(125);
    }
    if (slot.flags & kOut) {
        close(1);
        if (dup(slot.out.fd[1]) != 1) _exit(124);
    }
    if (slot.flags & kErr) {
        close(2);
        if (dup(slot.err.fd[1]) != 2) _exit(123);
    }
    if (setpgid(0, 0) < 0) {
        const char* text = std::strerror(errno);
        const char head[] = "setpgid command failed; errno = ";
        ssize_t ignored = write(2, head, sizeof head - 1);
        ignored = write(2, text, std::strlen(text));
        ignored = write(2, ".", 1);
        (void)ignored;
    }
    closeAbove2();
    resetSignals();
    char sh[] = "sh";
    char dashC[] = "-c";
    char* argv[] = {sh, dashC, const_cast<char*>(command), nullptr};
    execve("/bin/sh", argv, environment ? environment : environ);
    _exit(255);
}

}  // namespace

int _QZSystemOpen(int wantStdin, int wantStdout, int wantStderr) {
    if (slot.flags) {
        _QZSystemClose();
        errno = 0;
        return -2;
    }
    for (Stream* s : {&slot.in, &slot.out, &slot.err}) *s = Stream();
    for (int& p : slot.placeholder) p = -1;
    // Descriptors 0 to 2 taken first, so no pipe end becomes one of them.
    for (int& p : slot.placeholder) {
        p = open("/", O_RDONLY);
        if (p > 2) {
            closeFd(p);
            break;
        }
    }
    const struct {
        int want;
        Stream* s;
    } wanted[] = {{wantStdin, &slot.in}, {wantStdout, &slot.out}, {wantStderr, &slot.err}};
    for (const auto& w : wanted) {
        if (!w.want) continue;
        if (pipe2(w.s->fd, O_CLOEXEC) < 0) {
            int saved = errno;
            _QZSystemClose();
            errno = saved;
            return -1;
        }
    }
    slot.flags = (wantStdin ? kIn : 0) | (wantStdout ? kOut : 0) | (wantStderr ? kErr : 0);
    return 0;
}

int _QZSystemExec(const char* command) { return _QZSystemExecEnv(command, nullptr); }

int _QZSystemExecEnv(const char* command, char* const* environment) {
    if (command == nullptr) command = "";
    // A child left over from the last start is the owner's to collect.
    if (slot.pending) _QZSystemDetach();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (!slot.childSaved && sigaction(SIGCHLD, &dfl, &slot.savedChild) == 0) slot.childSaved = true;
    pid_t pid = fork();
    if (pid < 0) {
        slot.child = -1;
        return -1;
    }
    if (pid == 0) runChild(command, environment);
    slot.child = pid;
    slot.pending = true;
    // Set here as well: a time-out that comes before the child has run
    // still finds the group.
    setpgid(pid, pid);
    if (slot.flags & kIn) closeFd(slot.in.fd[0]);
    if (slot.flags & kOut) closeFd(slot.out.fd[1]);
    if (slot.flags & kErr) closeFd(slot.err.fd[1]);
    for (Stream* s : {&slot.out, &slot.err})
        if (s->fd[0] >= 0) fcntl(s->fd[0], F_SETFL, fcntl(s->fd[0], F_GETFL) | O_NONBLOCK);
    return 0;
}

int _QZSystemWait(int seconds) {
    if (!slot.pending) {
        errno = 0;
        return -2;
    }
    if (seconds < 1) seconds = 1;
    const long deadline = nowMs() + long(seconds) * 1000;
    int pidfd = -1;
#ifdef SYS_pidfd_open
    pidfd = int(syscall(SYS_pidfd_open, slot.child, 0));
#endif
    int status = 0;
    int result = -2;
    bool timedOut = false;
    for (;;) {
        pid_t r = waitpid(slot.child, &status, WNOHANG);
        if (r == slot.child) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        long left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd fds[3];
        nfds_t n = 0;
        Stream* polled[3] = {};
        for (Stream* s : {&slot.out, &slot.err})
            if (s->fd[0] >= 0 && !s->ended) {
                polled[n] = s;
                fds[n++] = {s->fd[0], POLLIN, 0};
            }
        nfds_t pidIndex = n;
        if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
        // Without a process descriptor the child's end is seen on a short tick.
        int tick = int(std::min<long>(left, pidfd >= 0 ? left : 20));
        int ready = poll(fds, n, tick);
        if (ready <= 0) continue;
        for (nfds_t i = 0; i < pidIndex; ++i)
            if (fds[i].revents) drainOnce(*polled[i]);
    }
    if (pidfd >= 0) close(pidfd);
    slot.pending = false;
    if (timedOut) {
        kill(-slot.child, SIGKILL);
        kill(slot.child, SIGKILL);
        while (waitpid(slot.child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    restoreChildAction();
    for (Stream* s : {&slot.out, &slot.err}) drainAll(*s);
    if (timedOut || result == -2) {
        errno = 0;
        return timedOut ? -1 : -2;
    }
    return result;
}

int _QZSystemDetach() {
    if (!slot.pending) return -1;
    slot.detached.push_back(slot.child);
    slot.pending = false;
    restoreChildAction();
    return 0;
}

int _QZSystemReap() {
    int collected = 0;
    auto gone = [&collected](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            ++collected;
            return true;
        }
        return false;
    };
    slot.detached.erase(std::remove_if(slot.detached.begin(), slot.detached.end(), gone), slot.detached.end());
    return collected;
}

int _QZSystemDetachedCount() { return int(slot.detached.size()); }

int _QZSystemReadOut(char* buffer, int size) { return readStream(slot.out, kOut, buffer, size); }

int _QZSystemReadErr(char* buffer, int size) { return readStream(slot.err, kErr, buffer, size); }

int _QZSystemWrite(const char* data, int length) {
    if (!(slot.flags & kIn)) {
        errno = 0;
        return -2;
    }
    struct sigaction ign {}, saved {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &saved);
    ssize_t n = write(slot.in.fd[1], data, size_t(std::max(length, 0)));
    int err = errno;
    sigaction(SIGPIPE, &saved, nullptr);
    errno = err;
    return n < 0 ? -1 : int(n);
}

int _QZSystemCloseIn() { return closeParentEnd(slot.in, kIn, 1); }
int _QZSystemCloseOut() { return closeParentEnd(slot.out, kOut, 0); }
int _QZSystemCloseErr() { return closeParentEnd(slot.err, kErr, 0); }

int _QZSystemClose() {
    int rc = _QZSystemCloseIn() | _QZSystemCloseOut() | _QZSystemCloseErr();
    for (Stream* s : {&slot.in, &slot.out, &slot.err}) {
        closeFd(s->fd[0]);
        closeFd(s->fd[1]);
        s->kept.clear();
        s->taken = 0;
        s->ended = false;
    }
    for (int& p : slot.placeholder) closeFd(p);
    if (slot.pending) _QZSystemDetach();
    return rc;
}

pid_t _QZSystemChildPid() { return slot.child; }
