// The opener of root's log, pid and output files and of the databases'
// files and directories. It lives in its own small
// static library because the trace library (which libqz itself links) needs
// it too.
#include "qzsafefile.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char kSharedLogDirectory[] = "/usr/QZ/log";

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

// A name beside last that nobody can guess: last (cut so that the whole stays
// within a name's length), a mark, and twelve random letters.
std::string unguessable(const std::string& last, const char* mark) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[12];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    // Without the kernel's randomness (never seen) the clock and the pid
    // stand in; the name is still made exclusively.
    for (size_t i = got; i < sizeof bytes; ++i) {
        struct timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        bytes[i] = static_cast<unsigned char>(ts.tv_nsec ^ (getpid() << i));
    }
    std::string name = last.substr(0, 200) + mark;
    for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

// The writer's new file, made exclusively under an unguessable name in dir,
// already the owner's and of its group, so that it is whole when it takes
// the name. -1 with errno; *temp is its name.
int makeUnnamed(int dir, const std::string& last, int base, mode_t mode, uid_t owner, gid_t group, std::string* temp) {
    for (int tries = 0; tries < 8; ++tries) {
        *temp = unguessable("." + last, ".new-");
        int fd = openat(dir, temp->c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // The owner is a must; the group as far as this process may give it.
        if (owner != geteuid() && fchown(fd, owner, static_cast<gid_t>(-1)) != 0) {
            const int err = errno;
            unlinkat(dir, temp->c_str(), 0);
            return closeFailing(fd, err);
        }
        if (group != static_cast<gid_t>(-1)) (void)!fchown(fd, static_cast<uid_t>(-1), group);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the file named temp at last in one step. Nothing there: it takes the
// free name (never one that appeared meanwhile). Something there: the two
// are exchanged, so that the name is never empty nor another's between, and
// what was there, now at temp's unguessable name, is given a name that says
// whose it was (NAME.planted-by-UID, or that with random letters when a
// thing already has it). *aside is that name, empty when nothing was
// there. Where the file system cannot exchange, a thing that is not a
// directory is replaced, and a directory moved aside first.
// kPlaced, kTheirs when what the exchange took out was owner's own file
// with one name (another of the owner's processes made it meanwhile: it is
// put back, and the caller takes it), kFailed with errno.
enum Placing { kPlaced, kTheirs, kFailed };

// What a writer takes as it is at its name: the owner's regular file with
// one name; for a log the station's users share, any regular file with one
// name of the group that the group may write and others may not (shared is
// that group, -1 for none). Appending to it can reach no other file and
// gives no one anything the group does not have.
bool takenAsIs(const struct stat& st, uid_t owner, gid_t shared) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (shared == static_cast<gid_t>(-1)) return st.st_uid == owner;
    return st.st_gid == shared && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) &&
           !(st.st_mode & S_IWOTH);
}

Placing putInPlace(int dir, const std::string& temp, const std::string& last, uid_t owner, gid_t shared,
                   std::string* aside) {
    aside->clear();
    for (int turn = 0; turn < 8; ++turn) {
        if (renameat2(dir, temp.c_str(), dir, last.c_str(), RENAME_NOREPLACE) == 0) return kPlaced;
        if (errno != EEXIST) break;
        // A shared log another user's process made meanwhile: the caller
        // opens it again and looks at what it opened (in a sticky directory
        // nobody could exchange it).
        struct stat now {};
        if (shared != static_cast<gid_t>(-1) && fstatat(dir, last.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            takenAsIs(now, owner, shared))
            return kTheirs;
        if (renameat2(dir, temp.c_str(), dir, last.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat st {};
            const bool seen = fstatat(dir, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (seen && takenAsIs(st, owner, shared) &&
                renameat2(dir, temp.c_str(), dir, last.c_str(), RENAME_EXCHANGE) == 0)
                return kTheirs;
            const std::string named = last + ".planted-by-" + std::to_string(seen ? st.st_uid : uid_t(-1));
            *aside = temp;
            if (renameat2(dir, temp.c_str(), dir, named.c_str(), RENAME_NOREPLACE) == 0) {
                *aside = named;
            } else {
                for (int n = 0; n < 4; ++n) {
                    const std::string other = unguessable(named, ".");
                    if (renameat2(dir, temp.c_str(), dir, other.c_str(), RENAME_NOREPLACE) == 0) {
                        *aside = other;
                        break;
                    }
                }
            }
            return kPlaced;
        }
        if (errno != ENOENT) break;  // ENOENT: gone between the two: take the free name
    }
    if (errno != EINVAL && errno != ENOSYS) return kFailed;
    // No exchange here: replace what is there; a directory cannot be
    // replaced by a file, so it goes to an unguessable name of its own first.
    for (int turn = 0; turn < 8; ++turn) {
        if (renameat(dir, temp.c_str(), dir, last.c_str()) == 0) return kPlaced;
        if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) return kFailed;
        const std::string other = unguessable(last + ".planted-by-dir", ".");
        if (renameat2(dir, last.c_str(), dir, other.c_str(), RENAME_NOREPLACE) == 0) *aside = other;
    }
    errno = EEXIST;
    return kFailed;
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

// The descriptor made ready for its caller: cut when asked (only a file that
// was there), blocking again.
int handedOut(int fd, QZsafeOpenMode how, bool made) {
    if (how == QZ_SAFE_TRUNCATE && !made && ftruncate(fd, 0) != 0) return closeFailing(fd, errno);
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

}  // namespace

namespace {

// How a writer treats what it finds at its name and what it makes there.
struct Form {
    mode_t mode;     // of a file made (less the umask unless exact)
    uid_t owner;     // whose file it takes and makes
    gid_t group;     // of a file made (-1: the caller's or the directory's)
    gid_t shared;    // the group of a log the station's users share, -1 for none
    bool exact;      // mode set on the descriptor, whatever the umask
    bool ownThings;  // the owner's own link, FIFO or directory moved aside too, not refused
    bool plainLog;   // any file that could not have been planted taken as it is; a file made
                     // gets no class more than the directory gives it
};

// A file at a name that only the directory's owner may make names at, of
// that owner or root's: nobody else could have put it there first.
bool unplanted(int dir, const struct stat& st) {
    struct stat d {};
    return fstat(dir, &d) == 0 && !(d.st_mode & (S_IWGRP | S_IWOTH)) &&
           (st.st_uid == d.st_uid || st.st_uid == 0);
}

// The writers' opener.
int openForWriting(const char* path, QZsafeOpenMode how, Form form, std::string* found) {
    if (found) found->clear();
    if (form.owner == static_cast<uid_t>(-1)) form.owner = geteuid();
    const uid_t owner = form.owner;
    const gid_t shared = form.shared;
    std::string last;
    int dir = openPlace(path, &last);
    if (dir < 0) {
        tell(found, path ? path : "", strerror(errno));
        return -1;
    }
    if (how == QZ_SAFE_READ) return openOwnForReading(dir, last, path, owner, found);
    // O_NONBLOCK: a FIFO planted in the place must not hang the opener.
    const int base = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (how == QZ_SAFE_APPEND ? O_APPEND : 0);
    if (form.plainLog) {
        // What the Part's creation mask (0111) leaves, within what the
        // directory gives each class, and never others' write.
        struct stat d {};
        const mode_t dirMode = fstat(dir, &d) == 0 ? d.st_mode : 0700;
        form.mode = 0666 & dirMode & ~S_IWOTH;
        form.exact = true;
    }
    // A turn more only when another of the owner's processes made the file
    // at the same time: then that one is taken.
    for (int turn = 0; turn < 3; ++turn) {
        // The owner's own file with one name is taken as it is.
        int fd = openat(dir, last.c_str(), base);
        int err = errno;
        struct stat st {};
        bool there = true;
        if (fd >= 0) {
            if (fstat(fd, &st) != 0) {
                err = errno;
                close(dir);
                return closeFailing(fd, err);
            }
            if (takenAsIs(st, owner, shared) ||
                (form.plainLog && S_ISREG(st.st_mode) && st.st_nlink == 1 && unplanted(dir, st))) {
                close(dir);
                return handedOut(fd, how, false);
            }
            // A shared log of the caller's own made before it was shared (or
            // given another mode since) is given the group's form through
            // the descriptor.
            if (shared != static_cast<gid_t>(-1) && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                st.st_uid == geteuid() && (st.st_gid == shared || fchown(fd, static_cast<uid_t>(-1), shared) == 0) &&
                fchmod(fd, form.mode) == 0) {
                close(dir);
                return handedOut(fd, how, false);
            }
            close(fd);
            err = EPERM;
        } else if (err == ENOENT) {
            there = false;
        } else if (fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            there = errno != ENOENT;
            if (there) {
                close(dir);
                tell(found, path, strerror(err));
                errno = err;
                return -1;
            }
        }
        // The owner's (and the caller's) own things that are not a file of
        // theirs with one name were put there by their own hand, which no
        // one else has: left where they are, refused (but where the form
        // moves them too). A second name of the owner's file is anyone's to
        // make (a member may link a file of the group), and never the
        // owner's file: it is replaced like another's.
        if (there && !form.ownThings && (st.st_uid == owner || st.st_uid == geteuid()) &&
            !(S_ISREG(st.st_mode) && st.st_nlink > 1)) {
            close(dir);
            tell(found, path, described(st) + " is there: not opened");
            errno = S_ISLNK(st.st_mode) ? ELOOP : err;
            return -1;
        }
        // Anything else (nothing, another's thing, a second name): the
        // writer's file is made whole under an unguessable name and put at
        // the name in one step; no one can block that name or win a race
        // for it.
        std::string temp;
        fd = makeUnnamed(dir, last, base, form.mode, owner, form.group, &temp);
        // An exact mode whatever the umask, before anyone sees the file.
        if (fd >= 0 && form.exact && fchmod(fd, form.mode) != 0) {
            err = errno;
            unlinkat(dir, temp.c_str(), 0);
            fd = closeFailing(fd, err);
        }
        if (fd < 0) {
            err = errno;
            close(dir);
            tell(found, path, std::string("no file of its own could be made: ") + strerror(err));
            errno = err;
            return -1;
        }
        std::string aside;
        const Placing placed = putInPlace(dir, temp, last, owner, shared, &aside);
        if (placed == kTheirs) {
            unlinkat(dir, temp.c_str(), 0);
            close(fd);
            continue;
        }
        if (placed == kFailed) {
            err = errno;
            unlinkat(dir, temp.c_str(), 0);
            close(dir);
            tell(found, path,
                 (there ? described(st) + " is there and" : std::string("the name")) + " could not be taken (" +
                     strerror(err) + "): not opened");
            return closeFailing(fd, err);
        }
        close(dir);
        // What was there at the look above (it may have changed before the
        // exchange: the name it was kept as says whose it was).
        if (!aside.empty())
            tell(found, path, (there ? described(st) : std::string("a thing")) + " was there: moved aside as " + aside);
        return handedOut(fd, how, true);
    }
    close(dir);
    tell(found, path, "made by another process again and again: not opened");
    errno = EAGAIN;
    return -1;
}

gid_t stationGroup() {
    const struct group* g = getgrnam("qz");
    return g ? g->gr_gid : static_cast<gid_t>(-1);
}

// The group's form of a shared log, 0660 of group qz.
Form groupLog() {
    const gid_t qz = stationGroup();
    return {0660, geteuid(), qz, qz, true, true, false};
}

// True when path names one of the station's own shared logs: one of their
// installed names in the installed log directory (the very directory,
// however the path reaches it).
bool installedSharedLog(const char* path) {
    static const char* const kNames[] = {"dblog", "dbtrace", "dispzak.log", "zrsecd.alog"};
    std::string last;
    const int dir = openPlace(path, &last);
    if (dir < 0) return false;
    bool named = false;
    for (const char* n : kNames) named = named || last == n;
    struct stat here {}, logs {};
    const bool same = named && fstat(dir, &here) == 0 && stat(kSharedLogDirectory, &logs) == 0 &&
                      here.st_dev == logs.st_dev && here.st_ino == logs.st_ino;
    close(dir);
    return same;
}

}  // namespace

int QZopenNoFollowAs(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner, gid_t group,
                     std::string* found) {
    return openForWriting(path, how, {mode, owner, group, static_cast<gid_t>(-1), false, false, false}, found);
}

int QZopenGroupLog(const char* path, std::string* found) {
    return openForWriting(path, QZ_SAFE_APPEND, groupLog(), found);
}

int QZopenSharedLog(const char* path, std::string* found) {
    if (installedSharedLog(path)) return QZopenGroupLog(path, found);
    return openForWriting(path, QZ_SAFE_APPEND,
                          {0, geteuid(), static_cast<gid_t>(-1), static_cast<gid_t>(-1), true, false, true}, found);
}

int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner, std::string* found) {
    return QZopenNoFollowAs(path, how, mode, owner, static_cast<gid_t>(-1), found);
}
