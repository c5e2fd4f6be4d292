#include "modechange.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "pathwords.h"
#include "qzfilekind.h"
#include "qzsafefile.h"

int openParent(const std::string& parent) {
    if (parent == "." || parent == "/") return open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return QZopenDirNoFollow(parent.c_str());
}

namespace {

void tell(const std::string& path, const std::string& text) {
    fprintf(stderr, "qzsetmode: %s: %s\n", shownPath(path).c_str(), text.c_str());
}

Changed failed(const std::string& path, const char* what, int error) {
    tell(path, std::string(what) + ": " + strerror(error));
    return Changed::Failed;
}

// The change on the open entry. The owner goes first: a new owner takes a
// file's set-id bits away, and the mode asked for is given after.
Changed applyTo(int fd, const std::string& path, const ModeChange& c) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return failed(path, "cannot look at", errno);
    const bool dir = S_ISDIR(st.st_mode);
    const uid_t owner = c.owner == st.st_uid ? static_cast<uid_t>(-1) : c.owner;
    const gid_t group = c.group == st.st_gid ? static_cast<gid_t>(-1) : c.group;
    if (owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) {
        if (fchown(fd, owner, group) != 0) return failed(path, "cannot change the owner of", errno);
        if (fstat(fd, &st) != 0) return failed(path, "cannot look at", errno);
    }
    const mode_t now = st.st_mode & 07777;
    const bool exact = dir ? c.setDirMode : c.setFileMode;
    const mode_t wanted = exact ? (dir ? c.dirMode : c.fileMode) : (now & ~c.cleared);
    if (wanted != now && fchmod(fd, wanted) != 0) return failed(path, "cannot change the mode of", errno);
    return Changed::Done;
}

// The entry name of dir, opened for the change: -1 when it is not one to
// change (*outcome says why). What is left as it is is named when the entry
// was named on the command line; met in a walk, below such a directory, it
// goes without a word, but for a file's second name, which someone made
// there. dev, when not 0, is the file system the walk keeps to.
int openEntry(int dir, const std::string& name, const std::string& path, dev_t dev, bool inWalk, Changed* outcome) {
    *outcome = Changed::Left;
    struct stat st {};
    // A first look by name, so that a FIFO or a device is never opened; the
    // look that counts is the one on the descriptor below.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            if (!inWalk) tell(path, "nothing is there: nothing changed");
            return -1;
        }
        *outcome = failed(path, "cannot look at", errno);
        return -1;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        if (!inWalk) tell(path, QZfileKind(st) + " is there: left as it is");
        return -1;
    }
    const int fd = openat(dir, name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            tell(path, "too many directories open on the way: left as it is");
        } else if (errno == EWOULDBLOCK) {
            // A lease its owner holds on the file: opening would wait for it.
            tell(path, "held by its owner's lease: left as it is");
        } else if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT || errno == ENXIO || errno == EISDIR) {
            // Swapped for something else since the look above.
            if (!inWalk) tell(path, "changed while looked at: left as it is");
        } else {
            *outcome = failed(path, "cannot open", errno);
        }
        return -1;
    }
    struct stat held {};
    if (fstat(fd, &held) != 0) {
        *outcome = failed(path, "cannot look at", errno);
        close(fd);
        return -1;
    }
    const bool isDir = S_ISDIR(held.st_mode);
    if (!isDir && !S_ISREG(held.st_mode)) {
        if (!inWalk) tell(path, QZfileKind(held) + " is there: left as it is");
    } else if (!isDir && held.st_nlink != 1) {
        // Said even deep in a walk: someone gave a file a name here.
        tell(path, "a file with " + std::to_string(held.st_nlink) + " names: left as it is");
    } else if (dev != 0 && held.st_dev != dev) {
        // Another file system: not the walk's, passed by without a word.
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

std::vector<std::string> namesIn(int dirFd, bool* ok) {
    std::vector<std::string> names;
    *ok = false;
    const int copy = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (d == nullptr) {
        if (copy >= 0) close(copy);
        return names;
    }
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(d);
    *ok = true;
    return names;
}

// Whether the change is for the kind of entry open on fd (files,
// directories).
bool isKindToChange(const ModeChange& c, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return true;
    return S_ISDIR(st.st_mode) ? c.dirs : c.files;
}

// Below the open directory top: one descriptor for each directory down the
// path and the names still to do there, on the heap, so that a deep nest
// takes neither the stack nor more than the names on its way.
Changed walk(int top, const std::string& topPath, const ModeChange& c) {
    struct Level {
        int fd;
        std::string path;
        std::vector<std::string> names;
        size_t next;
    };
    struct stat st {};
    if (fstat(top, &st) != 0) return failed(topPath, "cannot look at", errno);
    const dev_t dev = st.st_dev;
    Changed result = Changed::Done;
    std::vector<Level> down;
    bool listed = false;
    std::vector<std::string> names = namesIn(top, &listed);
    if (!listed) return failed(topPath, "cannot read", errno);
    down.push_back(Level{-1, topPath, std::move(names), 0});
    int dirFd = top;
    while (!down.empty()) {
        Level& here = down.back();
        if (here.next == here.names.size()) {
            if (here.fd >= 0) close(here.fd);
            down.pop_back();
            dirFd = down.empty() ? -1 : (down.back().fd >= 0 ? down.back().fd : top);
            continue;
        }
        const std::string name = here.names[here.next++];
        const std::string path = here.path + "/" + name;
        Changed outcome;
        const int fd = openEntry(dirFd, name, path, dev, true, &outcome);
        if (fd < 0) {
            if (outcome == Changed::Failed) result = Changed::Failed;
            continue;
        }
        struct stat held {};
        const bool isDir = fstat(fd, &held) == 0 && S_ISDIR(held.st_mode);
        if (isKindToChange(c, fd) && applyTo(fd, path, c) == Changed::Failed) result = Changed::Failed;
        if (!isDir) {
            close(fd);
            continue;
        }
        std::vector<std::string> below = namesIn(fd, &listed);
        if (!listed) {
            if (errno == EMFILE || errno == ENFILE)
                tell(path, "too many directories open on the way: left as it is");
            else
                result = failed(path, "cannot read", errno);
            close(fd);
            continue;
        }
        down.push_back(Level{fd, path, std::move(below), 0});
        dirFd = fd;
    }
    return result;
}

}  // namespace

Changed changeByDescriptor(const std::string& path, const ModeChange& c, bool recursive) {
    std::string parent, name;
    if (!splitPath(path, parent, name)) {
        tell(path, "names no entry of a directory: nothing changed");
        return Changed::Failed;
    }
    const int dir = openParent(parent);
    if (dir < 0) {
        if (errno == ENOENT) {
            tell(path, "nothing is there: nothing changed");
            return Changed::Left;
        }
        return failed(parent, errno == ELOOP ? "a link on the way to" : "cannot open", errno);
    }
    Changed outcome;
    const int fd = openEntry(dir, name, path, 0, false, &outcome);
    close(dir);
    if (fd < 0) return outcome;
    struct stat st {};
    Changed result = Changed::Done;
    if (isKindToChange(c, fd))
        result = applyTo(fd, path, c);
    else if (!recursive && fstat(fd, &st) == 0)
        tell(path, QZfileKind(st) + " is there: left as it is");
    if (recursive && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && walk(fd, path, c) == Changed::Failed)
        result = Changed::Failed;
    close(fd);
    return result;
}
