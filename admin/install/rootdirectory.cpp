#include "rootdirectory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modechange.h"

namespace {

void tell(const std::string& path, const std::string& text) {
    fprintf(stderr, "qzsetmode: %s: %s\n", shownPath(path).c_str(), text.c_str());
}

bool failed(const std::string& path, const char* what, int error) {
    tell(path, std::string(what) + ": " + strerror(error));
    return false;
}

// Twelve letters from the kernel's randomness after base (cut so that the
// whole stays a name). Without randomness no name is made: a name another
// user could work out could be made first, again and again.
bool unguessable(const std::string& base, std::string* name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[12];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    *name = base.substr(0, 200);
    for (unsigned char b : bytes) *name += kLetters[b % (sizeof kLetters - 1)];
    return true;
}

std::string described(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a directory of another user's (uid " + std::to_string(st.st_uid) + ")";
    const char* what = S_ISLNK(st.st_mode)    ? "a link"
                       : S_ISREG(st.st_mode)  ? "a file"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return std::string(what) + " of uid " + std::to_string(st.st_uid);
}

// The path of aside, a name in the directory that holds path.
std::string beside(const std::string& path, const std::string& aside) {
    std::string parent, last;
    if (!splitPath(path, parent, last) || parent == ".") return aside;
    return (parent == "/" ? parent : parent + "/") + aside;
}

bool rootsDirectory(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == 0; }

// Mode and group on root's directory open on fd.
bool give(int fd, const std::string& path, mode_t mode, gid_t group) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return failed(path, "cannot look at", errno);
    if (st.st_gid != group && fchown(fd, static_cast<uid_t>(-1), group) != 0)
        return failed(path, "cannot change the group of", errno);
    if ((st.st_mode & 07777) != mode && fchmod(fd, mode) != 0) return failed(path, "cannot change the mode of", errno);
    return true;
}

// A new directory of root's under an unguessable name in dir, already of
// its mode and group; its name in *temp and its look in *made, false when
// none could be made.
bool makeUnnamed(int dir, const std::string& name, const std::string& path, mode_t mode, gid_t group,
                 std::string* temp, struct stat* made) {
    for (int tries = 0; tries < 8; ++tries) {
        if (!unguessable("." + name + ".new-", temp)) return failed(path, "no unguessable name", errno ? errno : EIO);
        if (mkdirat(dir, temp->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return failed(path, "cannot make a directory beside", errno);
        }
        const int fd = openat(dir, temp->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const bool ours = fd >= 0 && fstat(fd, &st) == 0 && rootsDirectory(st);
        const bool given = ours && give(fd, path, mode, group);
        *made = st;
        if (fd >= 0) close(fd);
        if (given) return true;
        if (ours) {
            unlinkat(dir, temp->c_str(), AT_REMOVEDIR);
            return false;
        }
    }
    return failed(path, "cannot make a directory beside", EEXIST);
}

// What the exchange took out of the place, now at temp: a name saying whose
// it was, or an unguessable one beside it when that is taken.
void keepAside(int dir, const std::string& temp, const std::string& name, const std::string& path,
               const struct stat& st, bool seen) {
    // Its owner may have taken it away under the new name already.
    if (!seen) return;
    const std::string named = name + ".planted-by-" + std::to_string(st.st_uid);
    std::string aside = named;
    if (renameat2(dir, temp.c_str(), dir, named.c_str(), RENAME_NOREPLACE) != 0) {
        aside = temp;
        for (int n = 0; n < 4; ++n) {
            std::string other;
            if (unguessable(named + ".", &other) &&
                renameat2(dir, temp.c_str(), dir, other.c_str(), RENAME_NOREPLACE) == 0) {
                aside = other;
                break;
            }
        }
    }
    tell(path, "was " + described(st) + "; moved aside as " + shownPath(beside(path, aside)));
}

// The new directory at temp put at name: kPlaced, kRootsThere (a directory
// of root's came to the name meanwhile: the caller takes it), kFailed.
enum Placing { kPlaced, kRootsThere, kFailed };

Placing putInPlace(int dir, const std::string& temp, const std::string& name, const std::string& path) {
    // A thing planted and taken away in turn may make a free name taken and a
    // taken one free between two calls, but not a hundred times running.
    for (int turn = 0; turn < 100; ++turn) {
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return kPlaced;
        if (errno != EEXIST) break;
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat st {};
            const bool seen = fstatat(dir, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (seen && rootsDirectory(st) &&
                renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0)
                return kRootsThere;
            keepAside(dir, temp, name, path, st, seen);
            return kPlaced;
        }
        if (errno != ENOENT) break;  // gone between the two: the free name is taken next turn
    }
    if (errno != EINVAL && errno != ENOSYS) {
        failed(path, "cannot put the directory in place", errno);
        return kFailed;
    }
    // No exchange on this file system: what is there goes to an unguessable
    // name first, then the free name is taken.
    for (int turn = 0; turn < 8; ++turn) {
        std::string other;
        struct stat st {};
        const bool seen = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (seen && unguessable(name + ".planted-by-" + std::to_string(st.st_uid) + ".", &other) &&
            renameat2(dir, name.c_str(), dir, other.c_str(), RENAME_NOREPLACE) == 0)
            tell(path, "was " + described(st) + "; moved aside as " + shownPath(beside(path, other)));
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return kPlaced;
        if (errno != EEXIST) break;
    }
    failed(path, "cannot put the directory in place", errno);
    return kFailed;
}

}  // namespace

bool placeRootDirectory(const std::string& path, mode_t mode, gid_t group) {
    std::string parent, name;
    if (!splitPath(path, parent, name)) return failed(path, "names no entry of a directory", EINVAL);
    const int dir = openParent(parent);
    if (dir < 0) return failed(parent, errno == ELOOP ? "a link on the way to" : "cannot open", errno);
    bool done = false;
    for (int turn = 0; turn < 8 && !done; ++turn) {
        const int fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && rootsDirectory(st)) {
            done = give(fd, path, mode, group);
            close(fd);
            break;
        }
        if (fd >= 0) close(fd);
        std::string temp;
        struct stat made {};
        if (!makeUnnamed(dir, name, path, mode, group, &temp, &made)) break;
        const Placing placed = putInPlace(dir, temp, name, path);
        if (placed == kPlaced) {
            // What is at the name now is the directory made: where the
            // directory holding it is not sticky, another user could have
            // swapped that away meanwhile; then the turn is made again.
            struct stat at {};
            done = fstatat(dir, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && at.st_dev == made.st_dev &&
                   at.st_ino == made.st_ino;
        } else {
            unlinkat(dir, temp.c_str(), AT_REMOVEDIR);
        }
    }
    close(dir);
    if (!done) tell(path, "root's directory could not be put in place");
    return done;
}
