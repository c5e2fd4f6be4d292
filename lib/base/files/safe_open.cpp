// The opener of root's log, pid and output files and of the databases'
// files and directories. It lives in its own small
// static library because the trace library (which libqz itself links) needs
// it too.
#include "qzsafefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

namespace {

// What lies at a place, as an opener reports it: "a link of uid 1001".
std::string described(const struct stat& st) {
    std::string what = S_ISLNK(st.st_mode)    ? "a link"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISDIR(st.st_mode)  ? "a directory"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : !S_ISREG(st.st_mode) ? "a device"
                       : st.st_nlink != 1     ? "a file with " + std::to_string(st.st_nlink) + " names"
                                              : "a file";
    return what + " of uid " + std::to_string(st.st_uid);
}

void tell(std::string* found, const char* path, const std::string& text) {
    if (found) *found = std::string(path) + ": " + text;
}

// Moves what another user put at last aside, under a name that says whose it
// is (renameat never follows a link at either name), so that the owner of
// the place can make its own file there again. A name taken beside it is
// replaced when it can be, else a name of this process's own is tried.
bool moveAside(int dir, const std::string& last, uid_t uid, std::string* aside) {
    *aside = last + ".planted-by-" + std::to_string(uid);
    if (renameat(dir, last.c_str(), dir, aside->c_str()) == 0) return true;
    for (int n = 1; n <= 3; ++n) {
        *aside = last + ".planted-by-" + std::to_string(uid) + "." + std::to_string(getpid()) + "." + std::to_string(n);
        if (renameat2(dir, last.c_str(), dir, aside->c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// A read-only descriptor of last when it is owner's regular file, with one
// link, that neither its group nor others may write: what another could have
// filled is never taken for the owner's.
int openOwnForReading(int dir, const std::string& last, const char* path, uid_t owner, std::string* found) {
    int fd = openat(dir, last.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = errno;
    struct stat st;
    if (fd < 0) {
        if (err != ENOENT && fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            tell(found, path, described(st) + " is there: not read");
        else
            tell(found, path, strerror(err));
        close(dir);
        errno = err;
        return -1;
    }
    close(dir);
    if (fstat(fd, &st) != 0) return closeFailing(fd, errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != owner || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        tell(found, path,
             described(st) + (S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) ? " that others may write" : "") +
                 " is there, not uid " + std::to_string(owner) + "'s own: not read");
        return closeFailing(fd, EPERM);
    }
    return fd;
}

}  // namespace

int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner, std::string* found) {
    if (found) found->clear();
    if (owner == static_cast<uid_t>(-1)) owner = geteuid();
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) {
        tell(found, path ? path : "", strerror(errno));
        return -1;
    }
    if (how == QZ_SAFE_READ) return openOwnForReading(dir, last, path, owner, found);
    // O_NONBLOCK: a FIFO planted in the place must not hang the opener.
    const int base = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (how == QZ_SAFE_APPEND ? O_APPEND : 0);
    std::string moved;
    // Each turn either opens the owner's file, makes it, or moves another
    // user's thing out of the way; a place planted again and again gives up.
    for (int turn = 0; turn < 3; ++turn) {
        bool created = false;
        int fd = openat(dir, last.c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd >= 0)
            created = true;
        else if (errno == EEXIST)
            fd = openat(dir, last.c_str(), base);
        int err = errno;
        struct stat st;
        bool fits = false;
        if (fd >= 0) {
            if (fstat(fd, &st) != 0) {
                err = errno;
                close(dir);
                return closeFailing(fd, err);
            }
            fits = S_ISREG(st.st_mode) && st.st_nlink == 1 && (created || st.st_uid == owner);
            if (!fits) close(fd);
            err = EPERM;
        } else if (err == ENOENT) {
            continue;  // gone between the two opens: make it again
        } else if (fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            close(dir);
            tell(found, path, strerror(err));
            errno = err;
            return -1;
        }
        if (fits) {
            close(dir);
            if (created && owner != geteuid() && fchown(fd, owner, static_cast<gid_t>(-1)) != 0) {
                tell(found, path, strerror(errno));
                return closeFailing(fd, errno);
            }
            if (how == QZ_SAFE_TRUNCATE && !created && ftruncate(fd, 0) != 0) return closeFailing(fd, errno);
            int fl = fcntl(fd, F_GETFL);
            if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
            if (!moved.empty()) tell(found, path, moved);
            return fd;
        }
        // The owner's own things (and the caller's) are left where they are:
        // refused, never moved.
        const std::string what = described(st);
        if (S_ISLNK(st.st_mode)) err = ELOOP;
        if (st.st_uid == owner || st.st_uid == geteuid()) {
            close(dir);
            tell(found, path, what + " is there: not opened");
            errno = err;
            return -1;
        }
        std::string aside;
        if (!moveAside(dir, last, st.st_uid, &aside)) {
            const int why = errno;
            close(dir);
            tell(found, path, what + " is there and could not be moved aside (" + strerror(why) + "): not opened");
            errno = err;
            return -1;
        }
        moved += (moved.empty() ? "" : "; ") + what + " was there: moved aside as " + aside;
    }
    close(dir);
    tell(found, path, moved + "; planted again: not opened");
    errno = EPERM;
    return -1;
}
