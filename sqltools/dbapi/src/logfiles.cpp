// The database log and trace files: appended to by every program that names
// them, so made 0640 for the group qz, never opened through a link planted
// at their place, and made again when removed while a program runs. The
// process's umask is left as it is: the mode is set on the descriptor.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal.h"
#include "qzsafefile.h"

namespace zrdb {

FILE* openAppend(const std::string& path) {
    bool created = false;
    int fd = -1;
    if (geteuid() == 0) {
        // Root appends only to its own file, and takes the name back from
        // what another user put there.
        std::string found;
        struct stat before;
        created = lstat(path.c_str(), &before) != 0;
        fd = QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
        // A failure the caller says in its own words.
        if (fd >= 0 && !found.empty()) {
            fprintf(stderr, "%s\n", found.c_str());
            created = true;
        }
    } else {
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0 && errno == ENOENT && geteuid() != 0) {
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
        created = fd >= 0;
        // Made by another program in between: take that one.
        if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EPERM;
        return nullptr;
    }
    fcntl(fd, F_SETFL, O_APPEND);  // no longer non-blocking
    if (created) {
        // The group of the station's operators reads it; the umask may have
        // narrowed the mode.
        if (struct group* g = getgrnam("qz")) {
            if (fchown(fd, uid_t(-1), g->gr_gid) != 0) { /* not a member: stays the owner's group */ }
        }
        fchmod(fd, 0640);
    }
    FILE* f = fdopen(fd, "a");
    if (!f) close(fd);
    return f;
}

bool reopenIfRemoved(FILE** stream, const std::string& path) {
    if (!*stream) return false;  // closed, or lost before: entries are dropped
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return true;
    fclose(*stream);
    *stream = openAppend(path);
    return *stream != nullptr;
}

}  // namespace zrdb
