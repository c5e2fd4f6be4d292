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

// What was moved aside is said there, once; a failure the caller says in
// its own words.
FILE* openAppend(const std::string& path) { return QZappendSharedLog(path.c_str()); }

bool reopenIfRemoved(FILE** stream, const std::string& path) {
    if (!*stream) return false;  // closed, or lost before: entries are dropped
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return true;
    fclose(*stream);
    *stream = openAppend(path);
    return *stream != nullptr;
}

}  // namespace zrdb
