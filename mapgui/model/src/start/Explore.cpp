// The map daemon's process-id file, read by the station's tools to find the
// running daemon.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "model/Startup.h"
#include "qzsafefile.h"

namespace {
const char* const exploreFile = "/usr/QZ/tmp/zrd_explore";
}

// The daemon runs as root: the file is opened without following a link and
// must be a plain file of its own; readable by all, written only by root.
void writeExploreFile() {
    int fd = QZopenNoFollow(exploreFile, QZ_SAFE_TRUNCATE, 0644);
    if (fd < 0) {
        fputs("Could not create the zrd_explore file", stderr);
        return;
    }
    fchmod(fd, 0644);
    std::string line = std::to_string(static_cast<int>(getpid())) + "\n";
    bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (close(fd) != 0) ok = false;
    if (!ok) fputs("Could not create the zrd_explore file", stderr);
}

void removeExploreFile() {
    if (unlink(exploreFile) != 0) fputs("Failed to remove the zrd_explore file", stderr);
}
