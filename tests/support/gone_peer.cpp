// Peers of user nobody that come, speak and go while a listener does not
// accept; a daemon's accept held with SIGSTOP meanwhile.
#include "gone_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "qztest.h"

namespace qztest {

namespace {

// The parent's ends of the pipes that hold the peers alive in this process:
// each peer's process closes those it was born with, so that one peer ends
// when it is released whatever the others do.
std::set<int>& holds() {
    static std::set<int> all;
    return all;
}

// True once pid is stopped by a signal (state T in its stat line).
bool stopped(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// The peer's part, in its own process: 0, or what failed.
int speakAndLeave(uint16_t port, const std::string& bytes, LoopbackPeer::Leaves how,
                  const std::vector<unsigned>& groups, const char* from) {
    std::vector<gid_t> g(groups.begin(), groups.end());
    const uid_t nobody = 65534;
    if (setgroups(g.size(), g.data()) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
        return 82;
    // An IPv6 address to come from makes a dual-stack peer, which reaches
    // 127.0.0.1 by its IPv4-mapped address.
    const bool dual = std::strchr(from, ':') != nullptr;
    int fd = socket(dual ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage me{}, to{};
    socklen_t len = 0;
    if (dual) {
        auto* m = reinterpret_cast<sockaddr_in6*>(&me);
        auto* t = reinterpret_cast<sockaddr_in6*>(&to);
        m->sin6_family = t->sin6_family = AF_INET6;
        t->sin6_port = htons(port);
        if (inet_pton(AF_INET6, "::ffff:127.0.0.1", &t->sin6_addr) != 1 ||
            inet_pton(AF_INET6, from, &m->sin6_addr) != 1)
            return 83;
        len = sizeof(sockaddr_in6);
    } else {
        auto* m = reinterpret_cast<sockaddr_in*>(&me);
        auto* t = reinterpret_cast<sockaddr_in*>(&to);
        m->sin_family = t->sin_family = AF_INET;
        t->sin_port = htons(port);
        t->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (inet_pton(AF_INET, from, &m->sin_addr) != 1) return 83;
        len = sizeof(sockaddr_in);
    }
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&me), len) != 0) return 83;
    // The kernel completes the connection and takes the bytes while nobody
    // accepts at the other end.
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), len) != 0) return 84;
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) return 85;
    if (how == LoopbackPeer::Closes) return close(fd) == 0 ? 0 : 86;
    if (shutdown(fd, SHUT_WR) != 0) return 86;
    if (how == LoopbackPeer::Keeps) return 0;
    // Closed in FIN-WAIT-2 the socket becomes what the kernel keeps of a
    // closed connection there and then.
    if (!eventually([&] { return tcpState(fd) == TCP_FIN_WAIT2; }, 20000)) return 87;
    return close(fd) == 0 ? 0 : 88;
}

}  // namespace

int tcpState(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? info.tcpi_state : -1;
}

LoopbackPeer::LoopbackPeer(uint16_t port, const std::string& bytes, Leaves how, const std::vector<unsigned>& groups,
                           const char* from) {
    int hold[2], done[2];
    if (pipe2(hold, O_CLOEXEC) != 0) return;
    if (pipe2(done, O_CLOEXEC) != 0) {
        close(hold[0]);
        close(hold[1]);
        return;
    }
    fflush(stdout);
    fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
        for (int other : holds()) close(other);
        close(hold[1]);
        close(done[0]);
        const char rc = char(speakAndLeave(port, bytes, how, groups, from));
        if (write(done[1], &rc, 1) != 1) _exit(89);
        char b;
        ssize_t r = read(hold[0], &b, 1);  // until released
        (void)r;
        _exit(rc);
    }
    close(hold[0]);
    close(done[1]);
    hold_ = hold[1];
    holds().insert(hold_);
    char rc = 1;
    ok_ = pid_ > 0 && read(done[0], &rc, 1) == 1 && rc == 0;
    close(done[0]);
}

int LoopbackPeer::release() {
    if (hold_ >= 0) {
        holds().erase(hold_);
        close(hold_);
    }
    hold_ = -1;
    if (pid_ > 0) {
        int st = 0;
        status_ = waitpid(pid_, &st, 0) == pid_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid_ = -1;
    }
    return status_;
}

LoopbackPeer::~LoopbackPeer() { release(); }

bool stopAndWait(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGSTOP) != 0) return false;
    if (eventually([&] { return stopped(pid); }, 20000)) return true;
    kill(pid, SIGCONT);
    return false;
}

int sendAndGoWhileHeld(pid_t daemon, uint16_t port, const std::string& request, const std::vector<unsigned>& groups,
                       const char* from) {
    if (!stopAndWait(daemon)) return 80;
    int status = LoopbackPeer(port, request, LoopbackPeer::ClosesOnceAcknowledged, groups, from).release();
    if (kill(daemon, SIGCONT) != 0) return 90;
    return status;
}

}  // namespace qztest
