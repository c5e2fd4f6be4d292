#include "idlers.h"

#include <errno.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qztest {

int connectLoopback(uint16_t port, bool nonBlocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectUnix(const char* path, bool nonBlocking) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

bool closedByPeer(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    char b;
    const ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

pid_t startSlowClient(const std::function<int()>& connect, const std::vector<char>& bytes) {
    int started[2];
    if (pipe(started) != 0) return -1;
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(started[0]);
        close(started[1]);
        return -1;
    }
    if (pid == 0) {
        close(started[0]);
        const int fd = connect();
        if (fd < 0) _exit(2);
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1) _exit(0);
            if (i == 0 && write(started[1], "s", 1) != 1) _exit(3);
            if (closedByPeer(fd, 1000)) _exit(0);   // the pace: one byte a second
        }
        _exit(1);
    }
    close(started[1]);
    char c = 0;
    const bool ok = read(started[0], &c, 1) == 1;
    close(started[0]);
    if (!ok) {
        int status;
        waitpid(pid, &status, 0);
        return -1;
    }
    return pid;
}

Crowd::Crowd(uid_t uid, int count, int expectAtMost, const std::function<int()>& connect) {
    int report[2], release[2];
    if (pipe(report) != 0) return;
    if (pipe(release) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    fflush(stdout);
    fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
        close(report[0]);
        close(release[1]);
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(90);
        std::vector<int> fds;
        for (int i = 0; i < count; ++i) {
            const int fd = connect();
            if (fd >= 0) fds.push_back(fd);
        }
        // Until the daemon has settled every one: kept (and quiet) or closed.
        std::vector<bool> closed(fds.size(), false);
        int open = static_cast<int>(fds.size());
        for (int round = 0; round < 100 && open > expectAtMost; ++round) {
            for (size_t i = 0; i < fds.size(); ++i)
                if (!closed[i] && closedByPeer(fds[i], 0)) {
                    closed[i] = true;
                    --open;
                }
            pollfd p{release[0], POLLIN, 0};
            poll(&p, 1, 200);
        }
        if (write(report[1], &open, sizeof open) != static_cast<ssize_t>(sizeof open)) _exit(91);
        char b;
        const ssize_t r = read(release[0], &b, 1);   // held until the test lets go
        (void)r;
        _exit(0);
    }
    close(report[1]);
    close(release[0]);
    if (pid_ < 0) {
        close(report[0]);
        close(release[1]);
        return;
    }
    release_ = release[1];
    if (read(report[0], &held_, sizeof held_) != static_cast<ssize_t>(sizeof held_)) held_ = -1;
    close(report[0]);
}

int Crowd::release() {
    if (release_ >= 0) {
        close(release_);
        release_ = -1;
    }
    if (pid_ <= 0) return -1;
    int status = -1;
    const pid_t got = waitpid(pid_, &status, 0);
    pid_ = -1;
    if (got < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

Crowd::~Crowd() { release(); }

}  // namespace qztest
