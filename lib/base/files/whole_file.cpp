// Replacing a file whole (see qzwholefile.h).
#include "qzwholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qzunguessable.h"

namespace {

// QZunguessableName's.
constexpr size_t kRandomLetters = 12;
// Seconds a new file lies unlocked at most, between its making and its lock.
constexpr time_t kLeftoverAge = 60;

// The directory part and the last component of path; false (EISDIR) when the
// last names a directory.
bool split(const std::string& path, std::string* dir, std::string* last) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const size_t slash = path.rfind('/');
    *last = slash == std::string::npos ? path : path.substr(slash + 1);
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (last->empty() || *last == "." || *last == "..") {
        errno = EISDIR;
        return false;
    }
    return true;
}

bool writeAllOf(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The process's file-creation mask, read without setting it (umask(2)
// would, for a moment, for every thread).
mode_t currentUmask() {
    if (FILE* f = fopen("/proc/self/status", "re")) {
        char line[256];
        while (fgets(line, sizeof line, f))
            if (strncmp(line, "Umask:", 6) == 0) {
                fclose(f);
                return static_cast<mode_t>(strtoul(line + 6, nullptr, 8)) & 0777;
            }
        fclose(f);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// The bytes of fd on disk, then temp at name in dir, then the directory on
// disk so that the rename is. fd is closed only once temp has its name, so
// that a lock on it is held to the end; temp is removed on a failure before
// the rename.
bool placeSynced(int dir, int fd, const std::string& temp, const std::string& name, bool sync = true) {
    if ((sync && fsync(fd) != 0) || renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        close(fd);
        unlinkat(dir, temp.c_str(), 0);
        errno = err;
        return false;
    }
    if (close(fd) != 0) return false;
    // The new name is the file's only once the directory is on disk too. A
    // directory its writer may make names in but not read (a shared cache's)
    // is held by a path descriptor, which cannot sync it: the kernel writes
    // the rename in its own time.
    if (!sync || fsync(dir) == 0 || errno == EINVAL) return true;
    const int failed = errno;
    if (failed == EBADF && (fcntl(dir, F_GETFL) & O_PATH) != 0) return true;
    errno = failed;
    return false;
}

// The directory, for making names in and syncing; a path descriptor when it
// may be written but not read.
int openDirectory(int at, const char* name) {
    const int dir = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0 || errno != EACCES) return dir;
    return openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A live writer's new file is locked from the moment after it is made to
// the moment after it has its name; one unlocked, a while old, of the
// writer's own user and of the name's form, was left by a writer killed
// before its commit, and nothing else would ever remove it.
void removeLeftovers(int dir, const std::string& prefix) {
    const int scan = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scan < 0) return;  // a directory its writer may not read keeps them
    DIR* d = fdopendir(scan);
    if (d == nullptr) {
        close(scan);
        return;
    }
    const time_t old = time(nullptr) - kLeftoverAge;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + kRandomLetters || name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtime < old &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file looked at, not one put at its name since.
            struct stat now {};
            if (fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
                now.st_dev == st.st_dev)
                unlinkat(dir, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(d);
}

}  // namespace

QZwholeFile::~QZwholeFile() { abandon(); }

void QZwholeFile::abandon() {
    const int err = errno;
    if (fd_ >= 0) close(fd_);
    if (dir_ >= 0 && !temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
    if (dir_ >= 0) close(dir_);
    fd_ = dir_ = -1;
    temp_.clear();
    errno = err;
}

bool QZwholeFile::begin(const std::string& path, mode_t mode, uid_t owner, gid_t group) {
    QZwholeMode how(mode);
    how.owner = owner;
    how.group = group;
    return open(AT_FDCWD, path, how);
}

bool QZwholeFile::begin(int dir, const std::string& path, const QZwholeMode& how) { return open(dir, path, how); }

bool QZwholeFile::open(int at, const std::string& path, const QZwholeMode& how) {
    abandon();
    if (!split(path, &dirName_, &last_)) return false;
    if (at != AT_FDCWD && dirName_ == ".") dirName_.clear();
    dir_ = openDirectory(at, dirName_.empty() ? "." : dirName_.c_str());
    if (dir_ < 0) return false;
    // Through another's descriptor the name has no path of its own to give.
    if (at != AT_FDCWD) dirName_ = "/proc/self/fd/" + std::to_string(dir_);
    sync_ = how.sync;
    mode_t mode = how.lessUmask ? how.mode & ~currentUmask() : how.mode;
    struct stat was {};
    if (how.keepReplaced && fstatat(dir_, last_.c_str(), &was, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(was.st_mode))
        mode = was.st_mode & 0777;
    const std::string prefix = (("." + last_).substr(0, 200) + ".new-").substr(0, 200);
    removeLeftovers(dir_, prefix);
    for (int tries = 0; tries < 8 && fd_ < 0; ++tries) {
        std::string name;
        if (!QZunguessableName(prefix, &name)) break;
        fd_ = openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) temp_ = name;
        else if (errno != EEXIST) break;
    }
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) abandon();
    if (fd_ < 0) {
        abandon();
        return false;
    }
    const bool given = (how.owner == static_cast<uid_t>(-1) && how.group == static_cast<gid_t>(-1)) ||
                       fchown(fd_, how.owner, how.group) == 0;
    if (!given || fchmod(fd_, mode) != 0) {
        abandon();
        return false;
    }
    return true;
}

std::string QZwholeFile::pending() const { return temp_.empty() ? std::string() : dirName_ + "/" + temp_; }

bool QZwholeFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    const bool kept = placeSynced(dir_, fd, temp_, last_, sync_);
    temp_.clear();
    abandon();
    return kept;
}

bool QZputWhole(int dir, const std::string& temp, const std::string& name) {
    const int fd = openat(dir, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        unlinkat(dir, temp.c_str(), 0);
        errno = err;
        return false;
    }
    return placeSynced(dir, fd, temp, name);
}

bool QZputWhole(const std::string& temp, const std::string& path) {
    std::string dirName, last;
    if (!split(path, &dirName, &last)) {
        const int err = errno;
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    const size_t slash = temp.rfind('/');
    const std::string tempLast = slash == std::string::npos ? temp : temp.substr(slash + 1);
    const std::string tempDir = slash == std::string::npos ? "." : slash == 0 ? "/" : temp.substr(0, slash);
    const int dir = openDirectory(AT_FDCWD, dirName.c_str());
    if (dir < 0) {
        const int err = errno;
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    // Both in one directory, or the rename would not be one step on one disk.
    struct stat a {}, b {};
    if (stat(tempDir.c_str(), &a) != 0 || fstat(dir, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
        close(dir);
        unlink(temp.c_str());
        errno = EXDEV;
        return false;
    }
    const bool kept = QZputWhole(dir, tempLast, last);
    const int err = errno;
    close(dir);
    errno = err;
    return kept;
}

bool QZreplaceWhole(const std::string& path, mode_t mode, const std::function<bool(int fd)>& write, uid_t owner,
                    gid_t group) {
    QZwholeFile f;
    if (!f.begin(path, mode, owner, group)) return false;
    if (!write(f.fd())) {
        f.abandon();
        return false;
    }
    return f.commit();
}

bool QZreplaceWholeText(const std::string& path, const std::string& content, mode_t mode, uid_t owner,
                        gid_t group) {
    return QZreplaceWhole(path, mode, [&](int fd) { return writeAllOf(fd, content); }, owner, group);
}

bool QZreplaceWhole(int dir, const std::string& path, const QZwholeMode& how,
                    const std::function<bool(int fd)>& write) {
    QZwholeFile f;
    if (!f.begin(dir, path, how)) return false;
    if (!write(f.fd())) {
        f.abandon();
        return false;
    }
    return f.commit();
}

bool QZreplaceWholeText(int dir, const std::string& path, const std::string& content, const QZwholeMode& how) {
    return QZreplaceWhole(dir, path, how, [&](int fd) { return writeAllOf(fd, content); });
}
