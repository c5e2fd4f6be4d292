#include "statefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string described(const struct stat& st) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    const std::string what = S_ISLNK(st.st_mode)    ? "a link"
                             : S_ISDIR(st.st_mode)  ? "a directory"
                             : !S_ISREG(st.st_mode) ? "a special file"
                             : st.st_nlink != 1     ? "a file with " + std::to_string(st.st_nlink) + " names"
                             : (st.st_mode & 077)   ? std::string("a file of mode ") + mode
                                                    : "a file";
    return what + " of uid " + std::to_string(st.st_uid);
}

}  // namespace

int openOwnState(int dir, const char* name, bool privateToOwner, std::string* refused) {
    refused->clear();
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return -1;
        if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            *refused = std::string(name) + ": " + described(st) + " is there, not trapd's own: not read";
        else
            *refused = std::string(name) + ": " + strerror(err);
        errno = err;
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
        (privateToOwner && (st.st_mode & 077))) {
        *refused = std::string(name) + ": " + described(st) + " is there, not trapd's own: not read";
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int makeState(int dir, const char* name, std::string* why) {
    const std::string fresh = std::string(name) + ".new";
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
    const std::string fresh = std::string(name) + ".new";
    // A crash of the machine after the rename must not leave the name on an
    // empty file: the bytes go to disk first.
    if (fsync(fd) != 0 || renameat(dir, fresh.c_str(), dir, name) != 0) {
        *why = fresh + ": " + strerror(errno);
        (void)unlinkat(dir, fresh.c_str(), 0);
        return false;
    }
    return true;
}

bool writeWhole(int fd, const void* bytes, size_t n) {
    const off_t start = lseek(fd, 0, SEEK_END);
    const char* p = static_cast<const char*>(bytes);
    size_t left = n;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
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
