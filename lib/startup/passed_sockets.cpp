#include "passed_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>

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
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) continue;
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fds.push_back(fd);
    }
    return fds;
}
