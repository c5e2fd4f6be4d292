// Holds a daemon's accept with SIGSTOP while a peer of user nobody comes,
// speaks and goes.
#include "gone_peer.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "qztest.h"

namespace qztest {

namespace {

// True once pid is stopped by a signal (state T in its stat line).
bool stopped(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

}  // namespace

int tcpState(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? info.tcpi_state : -1;
}

int sendAndGoWhileHeld(pid_t daemon, uint16_t port, const std::string& request, const std::vector<unsigned>& groups,
                       const char* from) {
    if (daemon <= 0 || kill(daemon, SIGSTOP) != 0) return 80;
    if (!eventually([&] { return stopped(daemon); }, 20000)) {
        kill(daemon, SIGCONT);
        return 81;
    }
    int status = inChild([&] {
        std::vector<gid_t> g(groups.begin(), groups.end());
        const uid_t nobody = 65534;
        if (setgroups(g.size(), g.data()) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            return 82;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in me{}, to{};
        me.sin_family = to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || inet_pton(AF_INET, from, &me.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0)
            return 83;
        // The kernel completes the connection and takes the request while the
        // daemon cannot accept.
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 84;
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return 85;
        // Closed once the end of its side is acknowledged, the socket turns at
        // once into what the kernel keeps of a closed connection (FIN-WAIT-2
        // in the form of TIME-WAIT): no inode, and root's uid. Closed sooner,
        // it may stay an orphan that still shows its maker's uid.
        if (shutdown(fd, SHUT_WR) != 0) return 86;
        if (!eventually([&] { return tcpState(fd) == TCP_FIN_WAIT2; }, 20000)) return 87;
        return close(fd) == 0 ? 0 : 88;
    });
    if (kill(daemon, SIGCONT) != 0) return 89;
    return status;
}

}  // namespace qztest
