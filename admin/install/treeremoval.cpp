#include "treeremoval.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "mountedelsewhere.h"

namespace {

// Passes over a directory while a pass removed something and something is
// still there (a name renamed in beside the walk, a directory swapped back):
// enough to take what was there when the walk came, never a loop that a
// user who keeps making names could hold for ever.
constexpr int kPasses = 4;
// Levels the walk goes down, each holding a descriptor and a frame: a user
// who nests directories deeper gets them left (and named), not the walk
// ended by its stack.
constexpr int kDeepest = 2000;

std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return names;
    DIR* d = fdopendir(own);
    if (!d) {
        close(own);
        return names;
    }
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

}  // namespace

std::string shownName(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == '\\' || c == 0x7f) {
            char code[5];
            snprintf(code, sizeof code, "\\%03o", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TreeRemoval::Outcome TreeRemoval::failed(const std::string& shown, const char* what, int error) {
    fprintf(stderr, "qzrmtree: %s %s: %s\n", what, shownName(shown).c_str(), strerror(error));
    return Outcome::Failed;
}

bool TreeRemoval::empty(int topFd, const std::string& shown) {
    struct stat st {};
    if (fstat(topFd, &st) != 0) return failed(shown, "cannot read", errno) != Outcome::Failed;
    return emptyDirectory(Place{topFd, st.st_dev, mountIdOf(topFd)}, shown, 0) != Outcome::Failed;
}

TreeRemoval::Outcome TreeRemoval::emptyDirectory(const Place& dir, const std::string& shown, int depth) {
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<std::string> names = namesIn(dir.fd);
        if (depth == 0) {
            std::vector<std::string> going;
            for (const std::string& n : names)
                if (!kept_.count(n)) going.push_back(n);
            names.swap(going);
        }
        bool stays = false, changed = false, failedOne = false;
        for (const std::string& n : names) {
            const Outcome o = removeEntry(dir, n, shown + "/" + n, depth);
            stays = stays || o == Outcome::Stays;
            changed = changed || o == Outcome::Changed;
            failedOne = failedOne || o == Outcome::Failed;
        }
        // What could not be removed is said once, where it is; only a
        // name that changed under the walk is worth another pass.
        if (failedOne) return Outcome::Failed;
        if (!changed) return stays ? Outcome::Stays : Outcome::Gone;
    }
    fprintf(stderr, "qzrmtree: %s is not empty: names are made there as it is removed\n", shownName(shown).c_str());
    return Outcome::Failed;
}

TreeRemoval::Outcome TreeRemoval::removeEntry(const Place& dir, const std::string& name, const std::string& shown,
                                              int depth) {
    struct stat st {};
    if (fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::Gone : failed(shown, "cannot read", errno);
    if (S_ISDIR(st.st_mode)) return removeDirectory(dir, name, shown, depth);
    if (unlinkat(dir.fd, name.c_str(), 0) == 0 || errno == ENOENT) return Outcome::Gone;
    // A directory put at the name since: the next pass takes it as one.
    return errno == EISDIR ? Outcome::Changed : failed(shown, "cannot remove", errno);
}

TreeRemoval::Outcome TreeRemoval::removeDirectory(const Place& dir, const std::string& name, const std::string& shown,
                                                  int depth) {
    if (depth >= kDeepest) {
        fprintf(stderr, "qzrmtree: %s is left: directories nest deeper than %d levels there\n",
                shownName(shown).c_str(), kDeepest);
        return Outcome::Failed;
    }
    const int fd = openat(dir.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return Outcome::Gone;
        // A link or a file put at the name since it was read: it goes as
        // one, the link itself, never what it names.
        if (errno == ELOOP || errno == ENOTDIR) {
            if (unlinkat(dir.fd, name.c_str(), 0) == 0 || errno == ENOENT) return Outcome::Gone;
            return errno == EISDIR ? Outcome::Changed : failed(shown, "cannot remove", errno);
        }
        return failed(shown, "cannot open", errno);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failed(shown, "cannot read", error);
    }
    const long mount = mountIdOf(fd);
    const bool mountPoint = st.st_dev != dir.dev || mount != dir.mount;
    if (mountPoint && depth > 0) {
        close(fd);
        if (told_.insert(shown).second) {
            printf("%s stays as it is: another file system is mounted there.\n", shownName(shown).c_str());
            fflush(stdout);
        }
        return Outcome::Stays;
    }
    const Outcome inside = emptyDirectory(Place{fd, st.st_dev, mount}, shown, depth + 1);
    close(fd);
    if (inside != Outcome::Gone) return inside;
    if (mountPoint || !mountedElsewhere(dir.fd, name).empty()) return Outcome::Stays;
    if (unlinkat(dir.fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return Outcome::Gone;
    // Mounted on here since it was opened: it stays, emptied.
    if (errno == EBUSY) return Outcome::Stays;
    // Another thing at the name since (a link, a full directory put in its
    // place): the next pass over the parent takes it.
    if (errno == ENOTDIR || errno == ENOTEMPTY || errno == EEXIST) return Outcome::Changed;
    return failed(shown, "cannot remove", errno);
}
