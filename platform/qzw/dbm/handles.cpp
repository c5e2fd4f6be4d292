// The dbm handles this process has open on each database, so that they
// share the one lock the process holds on it and leave each other's room.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "dbm_private.h"

namespace qzdbm {

namespace {

// One database of this process, by its .dir file.
struct Shared {
    dev_t dev;
    ino_t ino;
    std::vector<QZ_dbm_db*> handles;
    std::vector<int> kept;  // .dir descriptors of handles closed while a lock was held
    short held = F_UNLCK;   // the lock this process holds on the file
};

struct Registry {
    std::mutex mutex;
    pid_t pid = 0;
    std::vector<Shared> files;
};

Registry& registry() {
    static Registry* r = new Registry;  // used by handles closed at exit too
    return *r;
}

// This process's id, asked of the kernel once and again in each child made
// by fork: every access of a handle looks at it several times.
pid_t g_pid = 0;
void forked() { g_pid = getpid(); }
pid_t ownPid() {
    static const bool watched = [] {
        g_pid = getpid();
        return pthread_atfork(nullptr, nullptr, forked) == 0;
    }();
    return watched ? g_pid : getpid();
}

// The registry of this process: a child made by fork holds none of its
// parent's locks and goes on with none of its handles known.
std::vector<Shared>& files(Registry& r) {
    const pid_t self = ownPid();
    if (r.pid != self) {
        for (Shared& s : r.files)
            for (int fd : s.kept) close(fd);
        r.files.clear();
        r.pid = self;
    }
    return r.files;
}

Shared* sharedOf(std::vector<Shared>& all, const QZ_dbm_db* db) {
    for (Shared& s : all)
        for (QZ_dbm_db* h : s.handles)
            if (h == db) return &s;
    return nullptr;
}

int rank(short type) { return type == F_WRLCK ? 2 : type == F_RDLCK ? 1 : 0; }

int setLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    do {
        rc = fcntl(fd, F_SETLKW, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

}  // namespace

void enterHandle(QZ_dbm_db* db) {
    struct stat st;
    if (db->dirfd < 0 || fstat(db->dirfd, &st) != 0) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    std::vector<Shared>& all = files(r);
    for (Shared& s : all)
        if (s.dev == st.st_dev && s.ino == st.st_ino) {
            s.handles.push_back(db);
            return;
        }
    all.push_back(Shared{st.st_dev, st.st_ino, {db}, {}, F_UNLCK});
}

void leaveHandle(QZ_dbm_db* db) {
    if (db->dirfd < 0) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    std::vector<Shared>& all = files(r);
    Shared* s = sharedOf(all, db);
    if (!s) {
        close(db->dirfd);
        return;
    }
    s->handles.erase(std::find(s->handles.begin(), s->handles.end(), db));
    if (!s->handles.empty()) {
        // Closing it would let go of the locks the others hold: it is kept
        // until they hold none.
        if (s->held == F_UNLCK)
            close(db->dirfd);
        else
            s->kept.push_back(db->dirfd);
        return;
    }
    // The last one: every lock of the process on the file goes with these.
    close(db->dirfd);
    for (int fd : s->kept) close(fd);
    all.erase(all.begin() + (s - all.data()));
}

int lockHandle(QZ_dbm_db* db, short type) {
    if (db->dirfd < 0) {
        errno = EBADF;
        return -1;
    }
    Registry& r = registry();
    short want = type;
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        Shared* s = sharedOf(files(r), db);
        if (s) {
            for (QZ_dbm_db* h : s->handles)
                if (h != db && rank(static_cast<short>(h->lock_type)) > rank(want))
                    want = static_cast<short>(h->lock_type);
            if (want == s->held) return 0;
        }
    }
    // Not under the registry's mutex: the wait may be long.
    int rc = setLock(db->dirfd, want);
    if (rc == 0) {
        std::lock_guard<std::mutex> hold(r.mutex);
        if (Shared* s = sharedOf(files(r), db)) {
            s->held = want;
            if (want == F_UNLCK) {
                for (int fd : s->kept) close(fd);
                s->kept.clear();
            }
        }
    }
    return rc;
}

bool writerHere(const QZ_dbm_db* db) {
    if (db->room_to > db->room_from) return true;
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    Shared* s = sharedOf(files(r), db);
    if (!s) return false;
    for (QZ_dbm_db* h : s->handles)
        if (h != db && (h->lock_type == F_WRLCK || h->room_to > h->room_from)) return true;
    return false;
}

bool aloneOnFile(const QZ_dbm_db* db) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    Shared* s = sharedOf(files(r), db);
    return s && s->handles.size() == 1;
}

void othersLookAgain(const QZ_dbm_db* db) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    Shared* s = sharedOf(files(r), db);
    if (!s) return;
    for (QZ_dbm_db* h : s->handles)
        if (h != db) {
            // No file the handle looks at has this size: it opens the file again.
            h->seen_size = -1;
            h->fresh = 0;
        }
}

}  // namespace qzdbm
