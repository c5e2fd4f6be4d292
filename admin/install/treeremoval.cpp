#include "treeremoval.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace {

// Passes over a directory while a pass met a name that changed under it (a
// name renamed in beside the walk, a directory swapped back): enough to
// take what was there when the walk came, never a loop that a user who
// keeps making names could hold for ever.
constexpr int kPasses = 4;
// Names a pass takes beyond those there when it began.
constexpr long kSlack = 16;
// Levels whose descriptors the walk holds, the top among them.
constexpr size_t kHeld = 128;
// What a level reads of its entries at a time.
constexpr size_t kEntries = 8192;

struct Entry {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

long readEntries(int fd, std::vector<char>& buffer) {
    return syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
}

bool dotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

}  // namespace

std::string TreeRemoval::shownAt(size_t level, const std::string& name) const {
    std::string path = top_;
    // The levels between the top and the held ones are not known by name.
    if (path_.size() > 1 && path_[1].depth > 1) path += "/...";
    for (size_t i = 1; i <= level && i < path_.size(); ++i) path += "/" + path_[i].name;
    if (!name.empty()) path += "/" + name;
    return shownPath(path);
}

void TreeRemoval::failed(Level& level, const std::string& name, const char* what, int error) {
    const size_t at = static_cast<size_t>(&level - path_.data());
    fprintf(stderr, "qzrmtree: %s %s: %s\n", what, shownAt(at, name).c_str(), strerror(error));
    level.failed = true;
}

void TreeRemoval::beginPass(Level& level) {
    ++level.passes;
    level.changed = level.stays = level.failed = false;
    level.entries.resize(kEntries);
    level.read = level.taken = 0;
    long names = 0;
    if (lseek(level.fd, 0, SEEK_SET) == 0) {
        for (long n; (n = readEntries(level.fd, counting_)) > 0;)
            for (long p = 0; p < n; p += reinterpret_cast<Entry*>(&counting_[size_t(p)])->reclen) ++names;
    }
    level.budget = names + kSlack;
    if (lseek(level.fd, 0, SEEK_SET) != 0) failed(level, "", "cannot read", errno);
}

void TreeRemoval::leave(Level& up, const Placed& what, Left how) {
    left_[{what.dev, what.ino}] = how;
    (how == Left::Stays ? up.stays : up.failed) = true;
}

TreeRemoval::Step TreeRemoval::step(Level& level, Level& child) {
    for (;;) {
        if (level.taken >= level.read) {
            const long n = readEntries(level.fd, level.entries);
            if (n < 0) failed(level, "", "cannot read", errno);
            if (n <= 0) return Step::End;
            level.read = static_cast<size_t>(n);
            level.taken = 0;
        }
        const Entry* e = reinterpret_cast<const Entry*>(&level.entries[level.taken]);
        level.taken += e->reclen;
        const std::string name = reinterpret_cast<const char*>(e) + offsetof(Entry, name);
        if (dotOrDotDot(name.c_str()) || (level.depth == 0 && kept_.count(name))) continue;
        if (--level.budget < 0) {
            // Names are made here as fast as they go: the pass ends, and
            // the next one (if any is left) takes what is there then.
            level.changed = true;
            return Step::End;
        }
        bool entered = false;
        handleEntry(level, name, &entered, child);
        if (entered) return Step::Enter;
    }
}

void TreeRemoval::handleEntry(Level& level, const std::string& name, bool* entered, Level& child) {
    struct stat st {};
    if (fstatat(level.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) failed(level, name, "cannot read", errno);
        return;
    }
    const auto had = left_.find({st.st_dev, st.st_ino});
    if (had != left_.end()) {
        (had->second == Left::Stays ? level.stays : level.failed) = true;
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(level.fd, name.c_str(), 0) == 0 || errno == ENOENT) return;
        // A directory put at the name since: the next pass takes it as one.
        if (errno == EISDIR) {
            level.changed = true;
            return;
        }
        const int error = errno;
        failed(level, name, "cannot remove", error);
        left_[{st.st_dev, st.st_ino}] = Left::Failed;
        return;
    }
    const int fd = openat(level.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return;
        // A link or a file put at the name since it was read: it goes as
        // one, the link itself, never what it names.
        if (errno == ELOOP || errno == ENOTDIR) {
            if (unlinkat(level.fd, name.c_str(), 0) == 0 || errno == ENOENT) return;
            if (errno == EISDIR) {
                level.changed = true;
                return;
            }
            failed(level, name, "cannot remove", errno);
            return;
        }
        failed(level, name, "cannot open", errno);
        left_[{st.st_dev, st.st_ino}] = Left::Failed;
        return;
    }
    Placed at {};
    if (!placeOf(fd, at)) {
        failed(level, name, "cannot read", errno);
        close(fd);
        return;
    }
    const bool mountPoint = at.dev != level.at.dev || at.mount != level.at.mount;
    const bool own = level.depth == 0 && own_.count(name);
    if (mountPoint && !own) {
        close(fd);
        const size_t here = static_cast<size_t>(&level - path_.data());
        printf("%s stays as it is: another file system is mounted there.\n", shownAt(here, name).c_str());
        fflush(stdout);
        leave(level, at, Left::Stays);
        return;
    }
    child = Level{fd, at, name, level.depth + 1, mountPoint, 0, false, false, false, 0, {}, 0, 0};
    *entered = true;
}

void TreeRemoval::restart() {
    while (path_.size() > 1) {
        close(path_.back().fd);
        path_.pop_back();
    }
    // A fresh pass of the top that does not count: what was taken is gone,
    // what stays is passed by.
    Level& top = path_[0];
    const int passes = top.passes;
    beginPass(top);
    top.passes = passes;
}

bool TreeRemoval::empty(int topFd, const std::string& shown) {
    top_ = shown;
    path_.clear();
    left_.clear();
    Placed at {};
    if (!placeOf(topFd, at)) {
        fprintf(stderr, "qzrmtree: cannot read %s: %s\n", shownPath(shown).c_str(), strerror(errno));
        return false;
    }
    path_.push_back(Level{topFd, at, "", 0, false, 0, false, false, false, 0, {}, 0, 0});
    beginPass(path_[0]);
    for (;;) {
        Level child {};
        if (step(path_.back(), child) == Step::Enter) {
            if (path_.size() >= kHeld) {
                close(path_[1].fd);
                path_.erase(path_.begin() + 1);
            }
            path_.push_back(std::move(child));
            beginPass(path_.back());
            continue;
        }
        Level& cur = path_.back();
        if (cur.changed && !cur.failed && cur.passes < kPasses) {
            beginPass(cur);
            continue;
        }
        if (cur.changed && !cur.failed) {
            fprintf(stderr, "qzrmtree: %s is not empty: names are made there as it is removed\n",
                    shownAt(path_.size() - 1).c_str());
            cur.failed = true;
        }
        if (path_.size() == 1) return !cur.failed;
        const bool failedHere = cur.failed;
        bool staysHere = cur.stays || cur.ownMount;
        // Above the held levels the walk goes down again from the top, which
        // comes to this directory again (emptied, or passed by as staying).
        if (path_[path_.size() - 2].depth != cur.depth - 1) {
            if (failedHere || staysHere) left_[{cur.at.dev, cur.at.ino}] = failedHere ? Left::Failed : Left::Stays;
            restart();
            continue;
        }
        Level& up = path_[path_.size() - 2];
        const Placed what = cur.at;
        const std::string name = cur.name;
        if (!failedHere && !staysHere) staysHere = !elsewhere_.at(up.at.dev, up.at.ino, name).empty();
        if (!failedHere && !staysHere && unlinkat(up.fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            const int error = errno;
            struct stat now {};
            const bool same = fstatat(up.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                              now.st_dev == what.dev && now.st_ino == what.ino;
            if (error == EBUSY) {
                // Mounted on here since it was opened: it stays, emptied.
                staysHere = true;
            } else if (error == ENOTEMPTY && same) {
                // Names made in it since its pass: another one, if any is left.
                if (cur.passes < kPasses) {
                    beginPass(cur);
                    continue;
                }
                fprintf(stderr, "qzrmtree: %s is not empty: names are made there as it is removed\n",
                        shownAt(path_.size() - 1).c_str());
                cur.failed = true;
            } else if (error == ENOTDIR || error == ENOTEMPTY || error == EEXIST) {
                // Another thing at the name since (a link, a full directory
                // put in its place): the next pass over the parent takes it.
                up.changed = true;
            } else {
                fprintf(stderr, "qzrmtree: cannot remove %s: %s\n", shownAt(path_.size() - 1).c_str(),
                        strerror(error));
                cur.failed = true;
            }
        }
        if (cur.failed) {
            leave(up, what, Left::Failed);
        } else if (staysHere) {
            leave(up, what, Left::Stays);
        }
        close(cur.fd);
        path_.pop_back();
    }
}
