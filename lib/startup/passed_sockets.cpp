/*
 * Turns the count left in the environment into a list of inherited descriptors, then narrows that
 * list to the one socket wanted. takePassedSockets has to run before the process opens descriptors
 * of its own, because it goes by number alone from 3 up; keepPassedSocket then uses up its list,
 * testing candidates with fits.
 */
#include "passed_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

std::vector<int> takePassedSockets() {
    std::vector<int> fds;
    const char* n = std::getenv("QZSPMD_SOCKETS");
    char* end = nullptr;
    const long count = n ? std::strtol(n, &end, 10) : 0;
    unsetenv("QZSPMD_SOCKETS");
    // The manager passes a few; a number past that is no manager's.
    if (!n || *end != '\0' || count <= 0 || count > 64) return fds;
    for (int fd = 3; fd < 3 + count; ++fd) {
        int type = 0;
        socklen_t len = sizeof type;
        // A count of 3 covers descriptors 3, 4 and 5; if 4 is closed or a plain file, the query
        // fails and the list is 3 and 5.
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) continue;
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fds.push_back(fd);
    }
    return fds;
}

namespace {

bool fits(int fd, const PassedSocketWanted& want) {
    int type = 0, listening = 0;
    socklen_t tlen = sizeof type, llen = sizeof listening;
    sockaddr_in sa{};
    socklen_t alen = sizeof sa;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) != 0 || type != want.type) return false;
    if (type == SOCK_STREAM &&
        (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &llen) != 0 || listening != 1))
        return false;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &alen) == 0 && sa.sin_family == AF_INET &&
           ntohs(sa.sin_port) == want.port && (want.anyAddress || sa.sin_addr.s_addr == want.address.s_addr);
}

}  // namespace

int keepPassedSocket(std::vector<int>& passed, const PassedSocketWanted& want) {
    int found = -1;
    for (int fd : passed) {
        if (found < 0 && want.port != 0 && fits(fd, want))
            found = fd;
        else
            close(fd);
    }
    passed.clear();
    return found;
}
