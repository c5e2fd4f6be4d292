// The database log and trace files: at their installed names one of each
// for every program of every user, the station's shared log (group qz, which
// may append to it, whoever made it); at a path a tool is pointed at, the
// runner's log, appended to as it is. Never opened through a link planted at
// its place, and made again when removed while a program runs. The process's
// umask is left as it is: the mode is set on the descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "internal.h"
#include "qzsafefile.h"

namespace zrdb {

FILE* openAppend(const std::string& path) {
    std::string found;
    int fd = QZopenSharedLog(path.c_str(), &found);
    // A failure the caller says in its own words; what was moved aside is
    // said here, once.
    if (fd >= 0 && !found.empty()) fprintf(stderr, "%s\n", found.c_str());
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "a");
    if (!f) close(fd);
    return f;
}

bool reopenIfRemoved(FILE** stream, const std::string& path) {
    if (!*stream) return false;  // closed, or lost before: entries are dropped
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return true;
    fclose(*stream);
    *stream = openAppend(path);
    return *stream != nullptr;
}

}  // namespace zrdb
