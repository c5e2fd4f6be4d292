#include "handover.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clk = std::chrono::steady_clock;

// More than any start-up file's F6 names for all its daemons; what is more
// is not passed.
constexpr size_t kMostSockets = 64;

// The directory is root's and nobody else may make or change a name in it:
// a socket found there was put there by root.
bool rootOnlyDirectory() {
    struct stat st {};
    return lstat(QZS_PMD_SOCKET_DIR, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 022) == 0;
}

sockaddr_un handoverAddress() {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, QZS_PMD_HANDOVER_SOCKET, sizeof sa.sun_path - 1);
    return sa;
}

bool peerIsRoot(int fd, pid_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0) return false;
    if (pid) *pid = cred.pid;
    return cred.uid == 0;
}

int msLeft(Clk::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clk::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One byte, with room beside it for the descriptors.
struct FdMessage {
    char byte = 'H';
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostSockets)] = {};
    msghdr msg{};
    FdMessage() {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    FdMessage(const FdMessage&) = delete;
    FdMessage& operator=(const FdMessage&) = delete;
};

// Readable (or closed) within the time.
bool readableBy(int fd, Clk::time_point end) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, msLeft(end));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

}  // namespace

bool programReplaced() {
    char exe[PATH_MAX + 16];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    static const char kDeleted[] = " (deleted)";
    const size_t k = sizeof kDeleted - 1;
    return static_cast<size_t>(n) > k && std::strcmp(exe + n - k, kDeleted) == 0;
}

void serveHandover(const std::vector<int>& fds, int seconds) {
    // A holder of a fresh process's signals: root may end it, and the end
    // of the manager's session does not.
    for (int sig : {SIGTERM, SIGINT}) signal(sig, SIG_DFL);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (fds.empty() || !rootOnlyDirectory()) _exit(1);
    const sockaddr_un sa = handoverAddress();
    // A name there is root's: one left by an earlier holder goes.
    struct stat st {};
    if (lstat(sa.sun_path, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(sa.sun_path);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    umask(077);  // the socket's file: root's alone
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(listener, 4) != 0 || lstat(sa.sun_path, &st) != 0)
        _exit(1);
    const Clk::time_point end = Clk::now() + std::chrono::seconds(seconds);
    bool passed = false;
    while (!passed && readableBy(listener, end)) {
        const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Anybody else's connection (were the file ever reachable) gets nothing.
        if (!peerIsRoot(c, nullptr)) {
            close(c);
            continue;
        }
        const size_t n = std::min(fds.size(), kMostSockets);
        FdMessage out;
        msghdr& msg = out.msg;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * n);
        cmsghdr* cm = CMSG_FIRSTHDR(&msg);
        cm->cmsg_level = SOL_SOCKET;
        cm->cmsg_type = SCM_RIGHTS;
        cm->cmsg_len = CMSG_LEN(sizeof(int) * n);
        std::memcpy(CMSG_DATA(cm), fds.data(), sizeof(int) * n);
        passed = sendmsg(c, &msg, MSG_NOSIGNAL) == 1;
        // A taker that went before it got them is gone: the next may come.
        // The one that got them keeps its connection until this process
        // ends, which it waits for.
        if (!passed) close(c);
    }
    // The name goes unless another has been put there meanwhile.
    struct stat now {};
    if (lstat(sa.sun_path, &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev) unlink(sa.sun_path);
    _exit(passed ? 0 : 1);
}

std::vector<int> takeHandover(int timeoutMs, pid_t* holder, std::string* why) {
    std::vector<int> fds;
    *holder = 0;
    why->clear();
    struct stat st {};
    if (lstat(QZS_PMD_HANDOVER_SOCKET, &st) != 0 || !S_ISSOCK(st.st_mode)) return fds;
    if (!rootOnlyDirectory() || st.st_uid != 0) {
        *why = std::string("not taken: ") + QZS_PMD_SOCKET_DIR + " or the holder's socket is not root's alone";
        return fds;
    }
    const sockaddr_un sa = handoverAddress();
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = std::string("cannot reach the holder: ") + strerror(errno);
        return fds;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        // A name left by a holder that has ended: nothing waits.
        if (errno != ECONNREFUSED && errno != ENOENT) *why = std::string("cannot reach the holder: ") + strerror(errno);
        close(s);
        return fds;
    }
    if (!peerIsRoot(s, holder)) {
        *why = "refused: the holder is not root's";
        close(s);
        return fds;
    }
    const Clk::time_point end = Clk::now() + std::chrono::milliseconds(timeoutMs);
    FdMessage in;
    msghdr& msg = in.msg;
    ssize_t got = -1;
    if (readableBy(s, end)) got = recvmsg(s, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    for (cmsghdr* cm = got == 1 ? CMSG_FIRSTHDR(&msg) : nullptr; cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS) continue;
        const size_t n = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(cm) + i * sizeof(int), sizeof fd);
            struct stat fs {};
            // Only sockets are kept; anything else is closed unused.
            if (fstat(fd, &fs) == 0 && S_ISSOCK(fs.st_mode)) fds.push_back(fd);
            else close(fd);
        }
    }
    if (got != 1) *why = "the holder sent nothing in time";
    else if (msg.msg_flags & MSG_CTRUNC) *why = "more sockets than can be taken: the rest are lost";
    // The holder ends once it has passed them: its end is waited for (as
    // long as the rest of the time), so that no process of the old program
    // is left when the new manager is ready.
    while (got == 1 && readableBy(s, end)) {
        char rest[64];
        const ssize_t r = read(s, rest, sizeof rest);
        if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    close(s);
    return fds;
}

bool boundAs(int fd, HeldSocket* h) {
    int type = 0;
    socklen_t tlen = sizeof type;
    sockaddr_in sa{};
    socklen_t alen = sizeof sa;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &alen) != 0 || sa.sin_family != AF_INET)
        return false;
    if (type != SOCK_STREAM && type != SOCK_DGRAM) return false;
    int listening = 0;
    tlen = sizeof listening;
    if (type == SOCK_STREAM && (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &tlen) != 0 || !listening))
        return false;
    h->stream = type == SOCK_STREAM;
    h->address = sa.sin_addr.s_addr;
    h->port = ntohs(sa.sin_port);
    return true;
}

std::string heldName(const HeldSocket& h) {
    std::string text = h.stream ? "tcp/" : "udp/";
    if (h.address != htonl(INADDR_ANY)) {
        char addr[INET_ADDRSTRLEN] = {};
        in_addr a{};
        a.s_addr = h.address;
        inet_ntop(AF_INET, &a, addr, sizeof addr);
        text += std::string(addr) + "/";
    }
    return text + std::to_string(h.port);
}

std::string describeHeld(int fd) {
    HeldSocket h;
    return boundAs(fd, &h) ? heldName(h) : "";
}
