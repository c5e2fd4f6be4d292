// Replacing a file whole (see qzwholefile.h).
#include "qzwholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qzunguessable.h"

namespace {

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
    abandon();
    if (!split(path, &dirName_, &last_)) return false;
    dir_ = open(dirName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return false;
    for (int tries = 0; tries < 8 && fd_ < 0; ++tries) {
        std::string name;
        if (!QZunguessableName(("." + last_).substr(0, 200) + ".new-", &name)) break;
        fd_ = openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) temp_ = name;
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        abandon();
        return false;
    }
    const bool given = (owner == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1)) ||
                       fchown(fd_, owner, group) == 0;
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
    const bool synced = fsync(fd_) == 0;
    const int closed = close(fd_);
    fd_ = -1;
    if (!synced || closed != 0 || renameat(dir_, temp_.c_str(), dir_, last_.c_str()) != 0) {
        abandon();
        return false;
    }
    temp_.clear();
    // The new name is the file's only once the directory is on disk too.
    const bool kept = fsync(dir_) == 0 || errno == EINVAL;
    abandon();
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
