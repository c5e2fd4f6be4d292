// The daemon skeleton's side of the process manager's link: the start-up
// report, pause and resume with their hooks, EXIT, and DONE at the end.
//
// The link is served by the loop like any connection: the connect never
// waits, commands are gathered whole from non-blocking reads, reports are
// queued. When the manager goes, the daemon carries on alone and looks for a
// manager again (once the one it was linked to has ended, with a growing
// delay); a new manager that adopted it takes the link and finds it paused
// or running, as it says on linking.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "daemon_private.h"
#include "qzbytes.h"
#include "qzproc.h"
#include "qzs.h"

namespace qzd {

namespace {

constexpr int kFirstTryMs = 250;
constexpr int kLongestWaitMs = 30000;
// Reports waiting for a manager that does not read them: past this it has
// stopped reading, and the link goes.
constexpr size_t kOutputCap = 16 * 1024;
// Bytes taken from the link in one round before the daemon's other work.
constexpr size_t kReadPerRound = 64 * 1024;
// At the end, the last report is given this long to leave.
constexpr int kLastReportMs = 1000;
// A report: length, code, pid, text.
constexpr int kReportHeader = 12;
constexpr int kMaxReportText = QZS_MAX_MESSAGE - kReportHeader;
// A command: length, code, text.
constexpr int kCommandHeader = 8;

const QZdFraming kFraming = qzdFramePmMessage;

struct Link {
    std::unique_ptr<Gatherer> in;
    std::string out;
    size_t sent = 0;
    pid_t managerPid = 0;
    int managerPidfd = -1;      // the manager linked to, readable at its end
    QZdTimerId tryTimer = 0;
    int waitMs = kFirstTryMs;
    int lastFailure = 0;        // errno of the last failed try that was logged
    bool ending = false;        // the daemon is going: no new link
};

Link& link() {
    static Link l;
    return l;
}

void closeManagerPidfd() {
    Link& l = link();
    if (l.managerPidfd < 0) return;
    qzdUnwatch(l.managerPidfd);
    close(l.managerPidfd);
    l.managerPidfd = -1;
}

// The link's descriptor once connected to a manager's socket that root (or
// this daemon's own user) listens on; -1 with *err set otherwise. A UNIX
// socket's connect completes or fails at once (EAGAIN when the manager's
// backlog is full), so nothing here waits.
int connectManager(int* err) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QZS_PMD_MGMT_SOCKET, sizeof addr.sun_path - 1);
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (rc == 0 && (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)) {
        rc = -1;
        errno = EPROTO;
    }
    if (rc == 0 && cred.uid != 0 && cred.uid != geteuid()) {
        qzdLog("not linking to a process manager socket held by uid %u", static_cast<unsigned>(cred.uid));
        rc = -1;
        errno = EACCES;
    }
    if (rc < 0) {
        *err = errno;
        close(fd);
        return -1;
    }
    Link& l = link();
    l.in.reset(new Gatherer(false, &kFraming));
    l.out.clear();
    l.sent = 0;
    l.managerPid = cred.pid;
    closeManagerPidfd();
    // Opened while the manager's socket answers, so that the pid is still the
    // manager's and not another process's.
    l.managerPidfd = QZpidfdOpen(cred.pid);
    return fd;
}

void lookAgain();

void tryLink() {
    State& s = state();
    Link& l = link();
    l.tryTimer = 0;
    int err = 0;
    int fd = connectManager(&err);
    if (fd < 0) {
        if (err != l.lastFailure)
            qzdLog("no process manager to link to (%s); looking again from time to time", strerror(err));
        l.lastFailure = err;
        l.waitMs = std::min(l.waitMs * 2, kLongestWaitMs);
        l.tryTimer = qzdAfter(l.waitMs, tryLink);
        return;
    }
    s.managerFd = fd;
    l.waitMs = kFirstTryMs;
    l.lastFailure = 0;
    qzdLog("linked to the process manager (pid %d)", static_cast<int>(l.managerPid));
    // As at its start, the daemon tells what it is doing: a manager that
    // adopted it learns whether it is paused; one that started it and lost
    // its report takes this one instead.
    if (s.paused)
        report(PAUSE_DONE, "Pause done");
    else
        report(SUCCESS, readyText());
}

// The link is gone: once the manager it led to has ended (a manager that
// lives on closed it on purpose, and would again), a new one is looked for.
void lost(const char* why) {
    State& s = state();
    Link& l = link();
    if (s.managerFd < 0) return;
    close(s.managerFd);
    s.managerFd = -1;
    l.out.clear();
    l.sent = 0;
    qzdLog("the process manager's link has closed (%s); the daemon carries on alone", why);
    if (!s.desc.reportsToManager || s.stopRequested || l.ending || l.tryTimer != 0) return;
    pollfd p{l.managerPidfd, POLLIN, 0};
    if (l.managerPidfd >= 0 && poll(&p, 1, 0) == 0) {
        qzdLog("a link is looked for again once the process manager (pid %d) has ended",
               static_cast<int>(l.managerPid));
        qzdWatch(l.managerPidfd, POLLIN, [](int, short) {
            closeManagerPidfd();
            lookAgain();
        });
        return;
    }
    closeManagerPidfd();
    lookAgain();
}

void lookAgain() {
    Link& l = link();
    l.waitMs = kFirstTryMs;
    l.tryTimer = qzdAfter(l.waitMs, tryLink);
}

void flush() {
    State& s = state();
    Link& l = link();
    while (s.managerFd >= 0 && l.sent < l.out.size()) {
        ssize_t n = send(s.managerFd, l.out.data() + l.sent, l.out.size() - l.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            l.sent += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            lost(n < 0 ? strerror(errno) : "nothing sent");
            return;
        }
    }
    l.out.clear();
    l.sent = 0;
}

void obey(const char* msg, size_t len) {
    State& s = state();
    // A command too short to hold a code is none.
    const int32_t code = len >= size_t(kCommandHeader) ? QZgetHostInt32(msg + 4) : NO_CODE;
    switch (code) {
    case EXIT:
        for (auto& f : s.onExitCommand) f();
        qzdStop(0);
        break;
    case PAUSE:
        s.paused = true;
        for (auto& f : s.onPause) f();
        report(PAUSE_DONE, "Pause done");
        break;
    case RESUME:
        s.paused = false;
        for (auto& f : s.onResume) f();
        report(SUCCESS, "Resume done");
        break;
    default:
        break;
    }
}

void readCommands() {
    State& s = state();
    Link& l = link();
    size_t got = 0;
    while (s.managerFd >= 0 && got < kReadPerRound) {
        char chunk[4096];
        ssize_t n = read(s.managerFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            lost(n == 0 ? "closed at the manager's end" : strerror(errno));
            return;
        }
        got += size_t(n);
        l.in->add(chunk, size_t(n));
        for (;;) {
            const char* msg = nullptr;
            long len = l.in->next(&msg);
            if (len < 0) {
                lost("the manager sent what is no command");
                return;
            }
            if (len == 0) break;
            obey(msg, size_t(len));
            // A report may have cost the link; EXIT ends the daemon.
            if (s.managerFd < 0 || s.stopRequested) return;
        }
        l.in->compact();
    }
}

}  // namespace

void linkManager() {
    State& s = state();
    if (!s.desc.reportsToManager) return;
    int err = 0;
    int fd = connectManager(&err);
    if (fd >= 0) {
        s.managerFd = fd;
        return;
    }
    // A manager whose backlog is full is there and busy: the start-up report
    // goes once the link is made. Without a manager the daemon runs alone.
    if (err == EAGAIN) link().tryTimer = qzdAfter(kFirstTryMs, tryLink);
}

void report(int code, const std::string& text) {
    State& s = state();
    Link& l = link();
    if (s.managerFd < 0) return;
    // Texts of the largest size are cut and go without their NUL.
    const size_t n = std::min(text.size() + 1, size_t(kMaxReportText));
    char header[kReportHeader];
    QZputHost32(header, int32_t(kReportHeader + n));
    QZputHost32(header + 4, code);
    QZputHost32(header + 8, static_cast<int32_t>(getpid()));
    l.out.append(header, sizeof header);
    l.out.append(text.data(), std::min(text.size(), n));
    if (n > text.size()) l.out.push_back('\0');
    if (l.out.size() - l.sent > kOutputCap) {
        lost("the manager reads no reports");
        return;
    }
    flush();
}

short managerEvents() {
    const Link& l = link();
    return short(POLLIN | (l.sent < l.out.size() ? POLLOUT : 0));
}

void handleManager(short revents) {
    if (revents & POLLOUT) flush();
    if (revents & (POLLIN | POLLHUP | POLLERR)) readCommands();
}

void unlinkManager() {
    State& s = state();
    Link& l = link();
    l.ending = true;
    if (l.tryTimer != 0) qzdCancelTimer(l.tryTimer);
    l.tryTimer = 0;
    closeManagerPidfd();
    if (s.managerFd < 0) return;
    // The end's report is the last thing the manager hears: it is given a
    // moment to leave, and no more.
    const TimePoint until = Clock::now() + std::chrono::milliseconds(kLastReportMs);
    while (l.sent < l.out.size() && s.managerFd >= 0) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{s.managerFd, POLLOUT, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        flush();
    }
    close(s.managerFd);
    s.managerFd = -1;
}

}  // namespace qzd

bool qzdManaged() { return qzd::state().managerFd >= 0; }
bool qzdPaused() { return qzd::state().paused; }
