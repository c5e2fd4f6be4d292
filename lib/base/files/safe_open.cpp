// The opener of root's log, pid and output files and of the databases'
// files and directories. It lives in its own small
// static library because the trace library (which libqz itself links) needs
// it too.
#include "qzsafefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A descriptor (O_PATH) of the directory that holds the last component of
// path, walked from the root or the working directory one component at a
// time; *last is that component. -1 with errno when a component on the way
// is a link that root does not own, or cannot be walked.
int openParent(const std::string& path, std::string* last) {
    size_t slash = path.find_last_of('/');
    *last = slash == std::string::npos ? path : path.substr(slash + 1);
    int dir = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || slash == std::string::npos) return dir;
    size_t at = 0;
    while (at < slash) {
        size_t end = path.find('/', at);
        if (end == std::string::npos || end > slash) end = slash;
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        int next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && (errno == ENOTDIR || errno == ELOOP)) {
            // O_PATH with O_NOFOLLOW opens the link itself; only root's own
            // links on the way are followed.
            struct stat st;
            if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) && st.st_uid == 0)
                next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            else
                errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        }
        int saved = errno;
        close(dir);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        // O_PATH|O_NOFOLLOW on a link hands out the link: not a directory.
        struct stat st;
        if (fstat(next, &st) != 0 || !S_ISDIR(st.st_mode)) {
            close(next);
            errno = ELOOP;
            return -1;
        }
        dir = next;
    }
    return dir;
}

// The parent's descriptor and the last component, which must name something.
int openPlace(const char* path, std::string* last) {
    if (path == nullptr || *path == '\0') {
        errno = EINVAL;
        return -1;
    }
    int dir = openParent(path, last);
    if (dir < 0) return -1;
    if (last->empty() || *last == "." || *last == "..") {
        close(dir);
        errno = EISDIR;
        return -1;
    }
    return dir;
}

int closeFailing(int fd, int err) {
    if (fd >= 0) close(fd);
    errno = err;
    return -1;
}

// last in dir with the base flags: made exclusively when create is set, else
// (or when it exists and existing is set) the one that is there. dir is
// closed; errno is the open's.
int openOrMake(int dir, const std::string& last, int base, bool create, bool existing, mode_t mode, bool* made) {
    *made = false;
    int fd = -1;
    if (create) {
        fd = openat(dir, last.c_str(), base | O_CREAT | O_EXCL, mode);
        *made = fd >= 0;
    }
    if (fd < 0 && (!create || (errno == EEXIST && existing))) fd = openat(dir, last.c_str(), base);
    int saved = errno;
    close(dir);
    errno = saved;
    return fd;
}

}  // namespace

int QZopenDbNoFollow(const char* path, int flags, mode_t mode, bool* created) {
    if (created) *created = false;
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) return -1;
    // O_NONBLOCK: a FIFO planted in the place must not hang the opener.
    const int base = (flags & O_ACCMODE) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool made = false;
    // A link at the place: O_NOFOLLOW says ELOOP.
    int fd = openOrMake(dir, last, base, flags & O_CREAT, !(flags & O_EXCL), mode, &made);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return closeFailing(fd, EPERM);
    if ((flags & O_TRUNC) && !made && ftruncate(fd, 0) != 0) return closeFailing(fd, errno);
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (created) *created = made;
    return fd;
}

int QZopenDirNoFollow(const char* path, bool create, mode_t mode, bool* created) {
    if (created) *created = false;
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) return -1;
    bool made = create && mkdirat(dir, last.c_str(), mode) == 0;
    if (create && !made && errno != EEXIST) return closeFailing(dir, errno);
    int fd = openat(dir, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    if (fd < 0 && saved == ENOTDIR) {
        struct stat st;
        if (fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) saved = ELOOP;
    }
    close(dir);
    if (fd < 0) {
        errno = saved;
        return -1;
    }
    if (created) *created = made;
    return fd;
}

bool QZsameFileNoFollow(int fd, const char* path) {
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) return false;
    struct stat named, held;
    bool same = fstatat(dir, last.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
                S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    close(dir);
    return same;
}

int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner) {
    if (owner == static_cast<uid_t>(-1)) owner = geteuid();
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) return -1;
    // O_NONBLOCK: a FIFO planted in the place must not hang the opener.
    const int base = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (how == QZ_SAFE_APPEND ? O_APPEND : 0);
    bool created = false;
    int fd = openOrMake(dir, last, base, true, true, mode, &created);
    if (fd < 0) return -1;
    if (created && owner != geteuid() && fchown(fd, owner, static_cast<gid_t>(-1)) != 0)
        return closeFailing(fd, errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner || st.st_nlink != 1)
        return closeFailing(fd, EPERM);
    if (how == QZ_SAFE_TRUNCATE && !created && ftruncate(fd, 0) != 0) return closeFailing(fd, errno);
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}
