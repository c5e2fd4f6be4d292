// The opener of root's log, pid and output files and of the databases'
// files and directories. It lives in its own small
// static library because the trace library (which libqz itself links) needs
// it too.
#include "qzsafefile.h"

#include "qzfilekind.h"
#include "qzplace.h"
#include "qzunguessable.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

int QZopenPlaceNoFollow(const char* path, std::string* last) {
    int dir = openPlace(path, last);
    if (dir < 0) return -1;
    // The walk's descriptor locates only: one that lists, syncs and makes
    // names is opened through it, never by a name walked again.
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int saved = errno;
    close(dir);
    if (fd < 0) errno = saved;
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

int QZopenOwnForReadingAt(int dir, const char* name, const char* shown, uid_t owner, mode_t forbidden,
                          const char* whose, std::string* refused) {
    refused->clear();
    const std::string notOwn = std::string(shown) + ": %s is there, not " +
                               (whose ? std::string(whose) : "uid " + std::to_string(owner) + "'s") + " own: not read";
    auto say = [&](const struct stat& st) {
        const bool othersWrite = S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH));
        const std::string what = QZfileDescribed(st, QZ_KIND_NAMES | QZ_KIND_MODE) +
                                 (othersWrite ? " that others may write" : "");
        const size_t at = notOwn.find("%s");
        *refused = notOwn.substr(0, at) + what + notOwn.substr(at + 2);
    };
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return -1;
        if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            say(st);
        else
            *refused = std::string(shown) + ": " + strerror(err);
        errno = err;
        return -1;
    }
    if (fstat(fd, &st) != 0) return closeFailing(fd, errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != owner ||
        (st.st_mode & forbidden)) {
        say(st);
        return closeFailing(fd, EPERM);
    }
    return fd;
}

namespace {

void tell(std::string* found, const char* path, const std::string& text) {
    if (found) *found = std::string(path) + ": " + text;
}

// The writer's new file, made exclusively under an unguessable name in dir,
// already the owner's and of its group, so that it is whole when it takes
// the name. -1 with errno; *temp is its name.
int makeUnnamed(int dir, const std::string& last, int base, mode_t mode, uid_t owner, gid_t group, std::string* temp) {
    for (int tries = 0; tries < 8; ++tries) {
        if (!QZunguessableName(("." + last).substr(0, 200) + ".new-", temp)) return -1;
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

int openOwnForReading(int dir, const std::string& last, const char* path, uid_t owner, std::string* found) {
    std::string refused;
    const int fd = QZopenOwnForReadingAt(dir, last.c_str(), path, owner, S_IWGRP | S_IWOTH, nullptr, &refused);
    const int err = errno;
    close(dir);
    if (fd < 0) {
        if (found) *found = refused.empty() ? std::string(path) + ": " + strerror(err) : refused;
        errno = err;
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
        // What the tools' creation mask of 0111 leaves, within what the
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
            tell(found, path, QZfileDescribed(st) + " is there: not opened");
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
        QZmovedAside moved;
        const QZplacing placed = QZputInPlace(
            dir, temp, last, [&](const struct stat& now) { return takenAsIs(now, owner, shared); }, &moved);
        const std::string& aside = moved.name;
        if (placed == QZ_THEIRS_THERE) {
            unlinkat(dir, temp.c_str(), 0);
            close(fd);
            continue;
        }
        if (placed == QZ_NOT_PLACED) {
            err = errno;
            unlinkat(dir, temp.c_str(), 0);
            close(dir);
            tell(found, path,
                 (there ? QZfileDescribed(st) + " is there and" : std::string("the name")) + " could not be taken (" +
                     strerror(err) + "): not opened");
            return closeFailing(fd, err);
        }
        close(dir);
        // What was there at the look above (it may have changed before the
        // exchange: the name it was kept as says whose it was).
        if (!aside.empty())
            tell(found, path, (there ? QZfileDescribed(st) : std::string("a thing")) + " was there: moved aside as " + aside);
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
Form groupLog(bool movingOwn) {
    const gid_t qz = stationGroup();
    return {0660, geteuid(), qz, qz, true, movingOwn, false};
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

int QZopenGroupLog(const char* path, std::string* found, bool movingOwn) {
    return openForWriting(path, QZ_SAFE_APPEND, groupLog(movingOwn), found);
}

int QZopenSharedLog(const char* path, std::string* found) {
    if (installedSharedLog(path)) return QZopenGroupLog(path, found);
    return openForWriting(path, QZ_SAFE_APPEND,
                          {0, geteuid(), static_cast<gid_t>(-1), static_cast<gid_t>(-1), true, false, true}, found);
}

FILE* QZappendSharedLog(const char* path) {
    std::string found;
    const int fd = QZopenSharedLog(path, &found);
    if (fd < 0) return nullptr;
    if (!found.empty())
        fprintf(stderr,
                "%s: %s, since a tool appends only to a file of its runner's own (or, where nobody but the "
                "directory's owner makes names, of that owner or root), never to another user's file; the log goes "
                "on in a new file at %s\n",
                program_invocation_short_name, found.c_str(), path);
    FILE* f = fdopen(fd, "a");
    if (f == nullptr) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner, std::string* found) {
    return QZopenNoFollowAs(path, how, mode, owner, static_cast<gid_t>(-1), found);
}
