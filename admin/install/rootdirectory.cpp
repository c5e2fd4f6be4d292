#include "rootdirectory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modechange.h"
#include "qzfilekind.h"
#include "qzplace.h"
#include "qzunguessable.h"

namespace {

void tell(const std::string& path, const std::string& text) {
    fprintf(stderr, "qzsetmode: %s: %s\n", shownPath(path).c_str(), text.c_str());
}

bool failed(const std::string& path, const char* what, int error) {
    tell(path, std::string(what) + ": " + strerror(error));
    return false;
}

// What was at the name, for the message that says it was moved.
std::string described(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a directory of another user's (uid " + std::to_string(st.st_uid) + ")";
    return QZfileDescribed(st, 0);
}

// The path of aside, a name in the directory that holds path.
std::string beside(const std::string& path, const std::string& aside) {
    std::string parent, last;
    if (!splitPath(path, parent, last) || parent == ".") return aside;
    return (parent == "/" ? parent : parent + "/") + aside;
}

bool rootsDirectory(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == 0; }

// Mode and group on root's directory open on fd.
bool setModeAndGroup(int fd, const std::string& path, mode_t mode, gid_t group) {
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
        if (!QZunguessableName("." + name + ".new-", temp)) return failed(path, "no unguessable name", errno ? errno : EIO);
        if (mkdirat(dir, temp->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return failed(path, "cannot make a directory beside", errno);
        }
        const int fd = openat(dir, temp->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const bool ours = fd >= 0 && fstat(fd, &st) == 0 && rootsDirectory(st);
        const bool given = ours && setModeAndGroup(fd, path, mode, group);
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

// The new directory at temp put at name: kPlaced, kRootsThere (a directory
// of root's came to the name meanwhile: the caller takes it), kFailed.
enum Placing { kPlaced, kRootsThere, kFailed };

Placing putInPlace(int dir, const std::string& temp, const std::string& name, const std::string& path) {
    QZmovedAside moved;
    const QZplacing placed = QZputInPlace(dir, temp, name, rootsDirectory, &moved);
    if (!moved.name.empty())
        tell(path, "was " + described(moved.look) + "; moved aside as " + shownPath(beside(path, moved.name)));
    if (placed == QZ_PLACED) return kPlaced;
    if (placed == QZ_THEIRS_THERE) return kRootsThere;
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
            done = setModeAndGroup(fd, path, mode, group);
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
