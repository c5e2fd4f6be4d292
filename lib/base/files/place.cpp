#include "qzplace.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "qzunguessable.h"

namespace {

// what, at from, to NAME.planted-by-UID, or that with random letters when
// a thing has that name; false when it could not be moved.
bool keepAside(int dir, const std::string& from, const std::string& name, const struct stat& st,
               QZmovedAside* aside) {
    const std::string named = name + ".planted-by-" + std::to_string(st.st_uid);
    std::string to = named;
    bool moved = renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0;
    for (int n = 0; n < 4 && !moved; ++n)
        moved = QZunguessableName(named + ".", &to) &&
                renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0;
    if (!moved) to = from;
    aside->name = to;
    aside->look = st;
    return moved;
}

}  // namespace

QZplacing QZputInPlace(int dir, const std::string& temp, const std::string& name,
                       const std::function<bool(const struct stat&)>& theirs, QZmovedAside* aside) {
    aside->name.clear();
    // A thing planted and taken away in turn may make a free name taken and
    // a taken one free between two calls, but not a hundred times running.
    for (int turn = 0; turn < 100; ++turn) {
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return QZ_PLACED;
        if (errno != EEXIST) break;
        // The caller's own made meanwhile: taken, never exchanged (in a
        // sticky directory the caller could not exchange another's).
        struct stat now {};
        if (theirs && fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && theirs(now))
            return QZ_THEIRS_THERE;
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat st {};
            // Its owner may have taken it away under the new name already.
            if (fstatat(dir, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return QZ_PLACED;
            if (theirs && theirs(st) && renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0)
                return QZ_THEIRS_THERE;
            keepAside(dir, temp, name, st, aside);
            return QZ_PLACED;
        }
        if (errno != ENOENT) break;  // gone between the two: the free name is taken next turn
    }
    if (errno != EINVAL && errno != ENOSYS) return QZ_NOT_PLACED;
    // No exchange on this file system: what is there goes aside first, then
    // the free name is taken.
    for (int turn = 0; turn < 8; ++turn) {
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (theirs && theirs(st)) return QZ_THEIRS_THERE;
            std::string other;
            if (QZunguessableName(name + ".planted-by-" + std::to_string(st.st_uid) + ".", &other) &&
                renameat2(dir, name.c_str(), dir, other.c_str(), RENAME_NOREPLACE) == 0) {
                aside->name = other;
                aside->look = st;
            }
        }
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return QZ_PLACED;
        // Nor a rename that keeps what is there: what came meanwhile is
        // replaced (a directory cannot be, and goes aside next turn).
        if (errno == EINVAL && renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return QZ_PLACED;
        if (errno != EEXIST && errno != EISDIR && errno != ENOTEMPTY) break;
    }
    return QZ_NOT_PLACED;
}
