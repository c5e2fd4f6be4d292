#include "qzors_lookup.h"

#include <sys/stat.h>

#include <ctime>

#include "qzors.h"

namespace pmd {

namespace {

// The file as last read and what it was then, so that an operation routed by
// its object does not read the file again while it stands unchanged. A file
// rewritten in place keeps its inode and may keep its size, and its time
// stamp moves only by the file system's clock tick: a file changed less than
// a second before it was read is read again at the next lookup.
struct Seen {
    bool valid = false;
    bool settled = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    QZsOrsFile file;
};

bool same(const Seen& s, const struct stat& st) {
    return s.valid && s.settled && s.dev == st.st_dev && s.ino == st.st_ino && s.size == st.st_size &&
           s.mtime.tv_sec == st.st_mtim.tv_sec && s.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace

bool lookupObjectManager(const std::string& objectClass, const std::string& objectInstance, std::string* agent) {
    static Seen seen;
    struct stat st {};
    // Only a plain file is read: a link is not followed, and a pipe or a
    // device put in its place must not hold the postmaster's loop.
    if (lstat(QZS_ORS_FILE, &st) != 0 || !S_ISREG(st.st_mode)) {
        seen.valid = false;
        return false;
    }
    if (!same(seen, st)) {
        seen.valid = false;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        QZsOrsFile file;
        if (QZsOrsRead(QZS_ORS_FILE, &file) != 0) return false;
        seen.file = std::move(file);
        seen.dev = st.st_dev;
        seen.ino = st.st_ino;
        seen.size = st.st_size;
        seen.mtime = st.st_mtim;
        seen.settled = now.tv_sec - st.st_mtim.tv_sec > 1;
        seen.valid = true;
    }
    const QZsOrsEntry* e = QZsOrsFindObject(seen.file, objectClass, objectInstance);
    if (e == nullptr || e->agent.empty()) return false;
    if (agent != nullptr) *agent = e->agent;
    return true;
}

}  // namespace pmd
