/*
 * Gives network tests loopback ports, waits until a server's socket is ready, floods a server with
 * connections and reads the kernel's table of listeners. The three waits hand a probe to
 * eventually with the caller's time limit, and each try opens a new socket or runs ss anew, so no
 * try leans on the one before. The ports already given out are the one thing remembered between
 * calls.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "qztest.h"

namespace qztest {

// Port 0 in the bind lets the kernel choose, and getsockname reads the choice back. *port stays 0
// on failure, which freeLoopbackPort tests instead of the descriptor. The caller owns the returned
// socket, which is bound but not listening.
int bindLoopback(int type, uint16_t* port) {
    *port = 0;
    int fd = socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = 0;
    socklen_t len = sizeof sa;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

uint16_t freeLoopbackPort() {
    // The kernel may hand the same free port to two asks in a row (about
    // one pair in seven thousand), and a test that gives one daemon each
    // would then reach the wrong daemon: a port already given out is never
    // given again in this process.
    static std::mutex lock;
    static std::set<uint16_t> given;
    std::lock_guard<std::mutex> hold(lock);
    uint16_t port = 0;
    for (int tries = 0; tries < 64; ++tries) {
        int fd = bindLoopback(SOCK_STREAM, &port);
        // Closed at once, so that the daemon under test can bind the port itself.
        if (fd >= 0) close(fd);
        // A failed bind leaves port 0, which the caller gets as the failure. insert says false for
        // a repeat: if 40001 was given before and comes up again, the kernel is asked once more.
        if (port == 0 || given.insert(port).second) break;
    }
    return port;
}

// Connects rather than looking for the file, because the name appears at bind, before the server
// listens. The server sees the successful probe as a client that leaves without a word.
bool waitForUnixSocket(const std::string& path, int timeoutMs) {
    return eventually(
        [&] {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return false;
            sockaddr_un sa{};
            sa.sun_family = AF_UNIX;
            std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
            close(fd);
            return ok;
        },
        timeoutMs);
}

bool waitForUnixAccepted(const std::string& path, int timeoutMs) {
    // The kernel reports a listener's queue of unaccepted connections (ss's
    // Recv-Q column) but keeps no such count in /proc/net/unix.
    return eventually(
        [&] {
            RunResult r = runProgram({"/usr/bin/ss", "-xlnH", "src", path}, "", {}, 5000);
            // With -H there is no heading, so the first row counts: "u_str LISTEN 0 128 ..." puts
            // "0" in queued. No row at all fails the extraction and means not yet.
            std::istringstream line(r.out);
            std::string netid, state, queued;
            return r.exitCode() == 0 && (line >> netid >> state >> queued) && queued == "0";
        },
        timeoutMs);
}

bool waitForTcpPort(uint16_t port, int timeoutMs) {
    return eventually(
        [&] {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) return false;
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(port);
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
            close(fd);
            return ok;
        },
        timeoutMs);
}

int floodConnections(const std::function<int()>& connect, const std::string& message, int n, bool closedByPeer) {
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const int fd = connect();
        // Only the first try can give -1, so that a caller can tell a user who may not connect
        // from a count of bad connections.
        if (fd < 0 && i == 0 && errno == EACCES) return -1;
        if (fd < 0) {
            ++bad;
            continue;
        }
        if (!message.empty() && send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size()))
            ++bad;
        if (closedByPeer) {
            pollfd p{fd, POLLIN, 0};
            char b;
            // An end of file or a reset within 20 seconds is good; a byte from the peer or silence
            // is bad. One connection can add 2, once for its send and once here.
            if (poll(&p, 1, 20000) != 1 || read(fd, &b, 1) > 0) ++bad;
        }
        close(fd);
    }
    return bad;
}

int silentResolver(const std::string& hosts, std::string* why) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(53);
    inet_pton(AF_INET, "127.0.0.53", &sa.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *why = std::string("no name server socket on 127.0.0.53:53: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    if (!overlayFile("/etc/resolv.conf", "nameserver 127.0.0.53\n") ||
        !overlayFile("/etc/nsswitch.conf", "hosts: files dns\n") || !overlayFile("/etc/hosts", hosts)) {
        *why = "the bind mounts over /etc/resolv.conf, /etc/nsswitch.conf and /etc/hosts were refused";
        close(fd);
        return -1;
    }
    // Nothing here reads the socket, so while the caller keeps it open a query waits in its queue,
    // where a closed port would be refused at once.
    return fd;
}

std::set<std::string> listeningAddresses(uint16_t port) {
    std::set<std::string> out;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    char want[8];
    // The table writes ports as four upper-case hex digits, so 8080 is looked for as "1F90"; state
    // 0A is a listening socket. A local field "0100007F:1F90" then yields "0100007F".
    snprintf(want, sizeof want, "%04X", port);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == want)
            out.insert(local.substr(0, local.size() - 5));
    }
    return out;
}

}  // namespace qztest
