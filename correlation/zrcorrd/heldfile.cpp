// Files of root's kept between runs.
#include "heldfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsafefile.h"
#include "qzwholefile.h"

namespace {
// Reads errno, so it has to run before any call that may change it, such as close.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }
}  // namespace

bool HeldFile::save(const std::string& text, std::string* why, bool durable) const {
    // Its parent (the station's spool) may not be there yet on a new station.
    const size_t slash = dir_.rfind('/');
    // Makes one level only: "/a/b/c" gives "/a/b", while "/a" needs nothing. The result is ignored
    // because the directory usually exists; a real failure shows in the open below.
    if (slash != std::string::npos && slash > 0) (void)mkdir(dir_.substr(0, slash).c_str(), 0755);
    int d = QZopenDirNoFollow(dir_.c_str(), true, 0700);
    if (d < 0) {
        *why = failure(dir_);
        return false;
    }
    // Mode 0600 is what load insists on when it reads the file back.
    QZwholeMode how(0600);
    how.sync = durable;
    const bool ok = QZreplaceWholeText(d, name_, text, how);
    if (!ok) *why = failure(path());
    close(d);
    return ok;
}

bool HeldFile::load(std::string* text, std::string* why) const {
    text->clear();
    int d = QZopenDirNoFollow(dir_.c_str(), false);
    if (d < 0) {
        if (errno == ENOENT) return true;
        *why = failure(dir_);
        return false;
    }
    // Without O_NONBLOCK, opening a FIFO left under this name would hang until a writer came.
    int fd = openat(d, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int openErrno = errno;
    close(d);
    if (fd < 0) {
        if (openErrno == ENOENT) return true;
        errno = openErrno;
        *why = failure(path());
        return false;
    }
    struct stat st {};
    // Tests the open descriptor, so the file checked is the one read. Mode 0640 leaves 040 after
    // the mask and is refused.
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        *why = failure(path());
    else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *why = path() + ": not a regular file of this user's alone; not read";
        ok = false;
    }
    char buf[65536];
    ssize_t n = 0;
    while (ok && (n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = failure(path());
            ok = false;
        } else {
            text->append(buf, size_t(n));
        }
    }
    close(fd);
    // A read that fails midway must not pass on half a text.
    if (!ok) text->clear();
    return ok;
}

// Best effort: a missing directory or file is no error, and nothing is reported.
void HeldFile::remove() const {
    int d = QZopenDirNoFollow(dir_.c_str(), false);
    if (d < 0) return;
    (void)unlinkat(d, name_.c_str(), 0);
    close(d);
}
