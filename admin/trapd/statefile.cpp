/*
 * Helpers for replacing a state file as a whole: makeState() creates the ".new" file, the caller
 * fills it, for instance with appendWhole(), and placeState() moves it to its real name. The
 * descriptor stays open throughout and belongs to the caller, who closes it on failure too.
 */
#include "statefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsafefile.h"
#include "qzwholefile.h"

int openOwnState(int dir, const char* name, bool privateToOwner, std::string* refused) {
    return QZopenOwnForReadingAt(dir, name, name, geteuid(), privateToOwner ? 077 : 0, "trapd's", refused);
}

int makeState(int dir, const char* name, std::string* why) {
    const std::string fresh = std::string(name) + ".new";
    // A leftover would make the O_EXCL open below fail; having none is the normal case.
    if (unlinkat(dir, fresh.c_str(), 0) != 0 && errno != ENOENT) {
        *why = fresh + ": " + strerror(errno);
        return -1;
    }
    // Made afresh: a link or file that appears in between is refused.
    int fd = openat(dir, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) *why = fresh + ": " + strerror(errno);
    return fd;
}

bool placeState(int dir, int fd, const char* name, std::string* why) {
    (void)fd;  // stays the caller's: the backlog appends to it once placed
    if (!QZputWhole(dir, std::string(name) + ".new", name)) {
        *why = std::string(name) + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool appendWhole(int fd, const void* bytes, size_t n) {
    // Seeking each time also matters after a failed call, since ftruncate() shortens the file but
    // leaves the descriptor's offset past the new end.
    const off_t start = lseek(fd, 0, SEEK_END);
    const char* p = static_cast<const char*>(bytes);
    size_t left = n;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // Kept because ftruncate() may overwrite errno.
            const int err = w < 0 ? errno : ENOSPC;
            if (start >= 0) (void)!ftruncate(fd, start);
            errno = err;
            return false;
        }
        p += w;
        left -= size_t(w);
    }
    return true;
}
