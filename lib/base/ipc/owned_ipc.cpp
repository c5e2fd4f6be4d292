// The station's System V objects, found through root's records (see
// qzownedipc.h).
#include "qzownedipc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/msg.h>
#include <sys/random.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qzsafefile.h"
#include "qzunguessable.h"
#include "qzwholefile.h"

namespace qzipc {

namespace {

union semArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// How many keys a maker draws before it gives up: another user holds a
// drawn key only by chance, so more than one refusal in a row means
// something else is wrong.
constexpr int kDraws = 64;

int getAt(key_t key, const Expect& e, int flags) {
    switch (e.kind) {
        case Kind::shm:
            return shmget(key, (flags & IPC_CREAT) ? e.size : 0, flags);
        case Kind::sem:
            return semget(key, (flags & IPC_CREAT) ? static_cast<int>(e.size) : 0, flags);
        case Kind::msg:
            return msgget(key, flags);
    }
    errno = EINVAL;
    return -1;
}

// The object's permissions, size and change time, as the kernel keeps them.
bool stat(int id, Kind kind, ipc_perm* perm, size_t* size, time_t* ctime = nullptr) {
    time_t ignored = 0;
    if (!ctime) ctime = &ignored;
    switch (kind) {
        case Kind::shm: {
            struct shmid_ds ds {};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            *perm = ds.shm_perm;
            *size = ds.shm_segsz;
            *ctime = ds.shm_ctime;
            return true;
        }
        case Kind::sem: {
            struct semid_ds ds {};
            semArg arg;
            arg.buf = &ds;
            if (semctl(id, 0, IPC_STAT, arg) != 0) return false;
            *perm = ds.sem_perm;
            *size = ds.sem_nsems;
            *ctime = ds.sem_ctime;
            return true;
        }
        case Kind::msg: {
            struct msqid_ds ds {};
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            *perm = ds.msg_perm;
            *size = 0;
            *ctime = ds.msg_ctime;
            return true;
        }
    }
    errno = EINVAL;
    return false;
}

bool remove(int id, Kind kind) {
    int rc = -1;
    switch (kind) {
        case Kind::shm:
            rc = shmctl(id, IPC_RMID, nullptr);
            break;
        case Kind::sem:
            rc = semctl(id, 0, IPC_RMID);
            break;
        case Kind::msg:
            rc = msgctl(id, IPC_RMID, nullptr);
            break;
    }
    return rc == 0 || errno == EINVAL || errno == EIDRM;
}

bool matches(const ipc_perm& p, size_t size, const Expect& e) {
    if (p.cuid != e.owner || p.uid != e.owner) return false;
    if ((p.mode & 0777) != (e.mode & 0777)) return false;
    const gid_t want = e.group == static_cast<gid_t>(-1) ? p.cgid : e.group;
    if (p.gid != want) return false;
    if (e.kind == Kind::shm && size < e.size) return false;
    if (e.kind == Kind::sem && e.size != 0 && size != e.size) return false;
    return true;
}

// A fresh object's group and mode, given by its maker before anyone may
// take it.
bool restrictTo(int id, const Expect& e) {
    switch (e.kind) {
        case Kind::shm: {
            struct shmid_ds ds {};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            if (e.group != static_cast<gid_t>(-1)) ds.shm_perm.gid = e.group;
            ds.shm_perm.mode = e.mode & 0777;
            return shmctl(id, IPC_SET, &ds) == 0;
        }
        case Kind::sem: {
            struct semid_ds ds {};
            semArg arg;
            arg.buf = &ds;
            if (semctl(id, 0, IPC_STAT, arg) != 0) return false;
            if (e.group != static_cast<gid_t>(-1)) ds.sem_perm.gid = e.group;
            ds.sem_perm.mode = e.mode & 0777;
            return semctl(id, 0, IPC_SET, arg) == 0;
        }
        case Kind::msg: {
            struct msqid_ds ds {};
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            if (e.group != static_cast<gid_t>(-1)) ds.msg_perm.gid = e.group;
            ds.msg_perm.mode = e.mode & 0777;
            return msgctl(id, IPC_SET, &ds) == 0;
        }
    }
    return false;
}

char kindLetter(Kind k) { return k == Kind::shm ? 'm' : k == Kind::sem ? 's' : 'q'; }


// The records' directory when it is root's and nobody else may write it;
// -1 with errno (ENOENT when there is none or it is not such a directory).
// Root's maker makes it when missing.
int openRecordDir(bool make) {
    const int fd = QZopenDirNoFollow(kRecordDir, make, 0755);
    if (fd < 0) {
        if (errno != EACCES) errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

std::string fileName(const char* name) { return std::string("ipc.") + name; }

// The record called name in dir, when it is root's file that only root may
// write; false with errno ENOENT otherwise.
bool readEntry(int dir, const char* name, Record* out) {
    const int fd = openat(dir, fileName(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    char text[128];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 &&
        (st.st_mode & 022) == 0)
        n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) {
        errno = ENOENT;
        return false;
    }
    text[n] = '\0';
    Record e;
    int used = 0;
    if (sscanf(text, "%c %d %d %lld\n%n", &e.kind, &e.id, &e.key, &e.ctime, &used) != 4 || used != n || e.id < 0) {
        errno = ENOENT;
        return false;
    }
    *out = e;
    return true;
}

// The id an entry names when that object is still the one recorded and as
// expected; -1 with errno (EACCES: closed to this process).
int verified(const Record& r, const Expect& e) {
    if (r.kind != kindLetter(e.kind)) {
        errno = ENOENT;
        return -1;
    }
    ipc_perm p{};
    size_t size = 0;
    time_t ctime = 0;
    if (!stat(r.id, e.kind, &p, &size, &ctime)) {
        if (errno != EACCES) errno = ENOENT;
        return -1;
    }
    // A semaphore set's change time moves with every value set, so the
    // drawn key alone tells it from a later set at the same id.
    if (p.__key != r.key || (e.kind != Kind::sem && static_cast<long long>(ctime) != r.ctime) ||
        !matches(p, size, e)) {
        errno = ENOENT;
        return -1;
    }
    return r.id;
}

// Put in place whole. Unsynced: the objects it names end with the machine,
// so a record that outlives a crash names nothing.
bool putEntry(int dir, const char* name, const Record& r) {
    char text[128];
    const int n = snprintf(text, sizeof text, "%c %d %d %lld\n", r.kind, r.id, static_cast<int>(r.key), r.ctime);
    QZwholeMode how(0644);
    how.sync = false;
    return QZreplaceWholeText(dir, fileName(name), std::string(text, static_cast<size_t>(n)), how);
}

// The record of id as the kernel describes the object now.
bool describe(int id, Kind kind, Record* r) {
    ipc_perm p{};
    size_t size = 0;
    time_t ctime = 0;
    if (!stat(id, kind, &p, &size, &ctime)) return false;
    r->kind = kindLetter(kind);
    r->id = id;
    r->key = p.__key;
    r->ctime = static_cast<long long>(ctime);
    return true;
}

bool writeEntry(int dir, const char* name, int id, const Expect& e) {
    Record r;
    return describe(id, e.kind, &r) && putEntry(dir, name, r);
}

// Root's makers take turns: two starts at once must not both make an object
// and leave one of them unrecorded. The lock is a file only root may open:
// anybody may open the directory itself, and a lock on it held by another
// user would stop every maker.
class Locked {
public:
    Locked() : dir_(openRecordDir(true)) {
        if (dir_ < 0) return;
        lock_ = openat(dir_, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st;
        if (lock_ < 0 || fstat(lock_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0 ||
            flock(lock_, LOCK_EX) != 0) {
            const int err = lock_ < 0 ? errno : EPERM;
            release();
            errno = err;
        }
    }
    ~Locked() { release(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    int dir() const { return dir_; }

private:
    static constexpr const char* kLockName = ".ipc.lock";
    void release() {
        if (lock_ >= 0) close(lock_);
        if (dir_ >= 0) close(dir_);
        lock_ = dir_ = -1;
    }
    int dir_;
    int lock_ = -1;
};

// The id recorded as name in dir, verified; -1 with errno. stale counts a
// record that names no such object.
int verifiedEntry(int dir, const char* name, const Expect& e, int* stale) {
    Record r;
    if (!readEntry(dir, name, &r)) return -1;
    const int id = verified(r, e);
    if (id < 0 && stale) ++*stale;
    return id;
}

// The object a record names when it is still the one root made and
// recorded (its recorded key and, where the kernel keeps it fixed, its
// creation time, with root its creator and owner) but is not as now
// expected: made by an earlier build to other expectations, or while the
// station's group could not be looked up. Once its record is replaced or
// removed nobody can find it again, so it goes before that; an object at
// the id that is not the recorded one is left alone.
void removeUnexpected(int dir, const char* name, Kind kind) {
    Record r;
    if (!readEntry(dir, name, &r) || r.kind != kindLetter(kind)) return;
    ipc_perm p{};
    size_t size = 0;
    time_t ctime = 0;
    if (!stat(r.id, kind, &p, &size, &ctime)) return;
    if (p.__key != r.key || (kind != Kind::sem && static_cast<long long>(ctime) != r.ctime) || p.cuid != 0 ||
        p.uid != 0)
        return;
    remove(r.id, kind);
}

int makeRecorded(int dir, const char* name, const Expect& e) {
    const int id = makeUnkeyed(e);
    if (id < 0) return -1;
    if (!writeEntry(dir, name, id, e)) {
        const int err = errno;
        remove(id, e.kind);
        errno = err;
        return -1;
    }
    return id;
}

}  // namespace

bool permissions(int id, Kind kind, ipc_perm* perm, size_t* size) {
    size_t ignored = 0;
    return stat(id, kind, perm, size ? size : &ignored);
}

bool isExpected(int id, const Expect& e) {
    ipc_perm p{};
    size_t size = 0;
    if (id < 0 || !stat(id, e.kind, &p, &size)) {
        if (errno != EACCES) errno = ENOENT;
        return false;
    }
    if (matches(p, size, e)) return true;
    errno = ENOENT;
    return false;
}

int makeUnkeyed(const Expect& e) {
    return makeReadied(e, [](int) { return true; });
}

int makeReadied(const Expect& e, const std::function<bool(int)>& prepare) {
    for (int draw = 0; draw < kDraws; ++draw) {
        uint32_t bits = 0;
        if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) return -1;
        const key_t key = static_cast<key_t>(bits & 0x7fffffff);
        if (key == IPC_PRIVATE) continue;
        // Closed to everyone but the maker until its group and mode are given.
        const int id = getAt(key, e, IPC_CREAT | IPC_EXCL | static_cast<int>(e.mode & 0700));
        if (id < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (!prepare(id) || !restrictTo(id, e)) {
            const int err = errno;
            remove(id, e.kind);
            errno = err;
            return -1;
        }
        return id;
    }
    errno = EEXIST;
    return -1;
}

int findOwned(const char* name, const Expect& e) {
    const int dir = openRecordDir(false);
    if (dir < 0) return -1;
    Record r;
    const bool found = readEntry(dir, name, &r);
    close(dir);
    return found ? verified(r, e) : -1;
}

int takeOrMake(const char* name, const Expect& e, bool* created, int* stale) {
    if (created) *created = false;
    Locked lock;
    if (lock.dir() < 0) return -1;
    const int id = verifiedEntry(lock.dir(), name, e, stale);
    if (id >= 0) return id;
    removeUnexpected(lock.dir(), name, e.kind);
    const int made = makeRecorded(lock.dir(), name, e);
    if (made >= 0 && created) *created = true;
    return made;
}

int makeFresh(const char* name, const Expect& e, int* stale) {
    Locked lock;
    if (lock.dir() < 0) return -1;
    const int old = verifiedEntry(lock.dir(), name, e, stale);
    if (old >= 0 && !remove(old, e.kind)) return -1;
    if (old < 0) removeUnexpected(lock.dir(), name, e.kind);
    return makeRecorded(lock.dir(), name, e);
}

bool recordObject(const char* name, int id, const Expect& e) {
    if (!isExpected(id, e)) return false;
    Locked lock;
    return lock.dir() >= 0 && writeEntry(lock.dir(), name, id, e);
}

bool removeOwned(const char* name, const Expect& e) {
    Locked lock;
    if (lock.dir() < 0) return errno == ENOENT;
    const int id = verifiedEntry(lock.dir(), name, e, nullptr);
    if (id < 0) removeUnexpected(lock.dir(), name, e.kind);
    const bool removed = id < 0 || remove(id, e.kind);
    const int err = errno;
    if (removed && unlinkat(lock.dir(), fileName(name).c_str(), 0) != 0 && errno != ENOENT) return false;
    errno = err;
    return removed;
}

bool removeIfNamed(const char* name, int id, const Expect& e) {
    Locked lock;
    if (lock.dir() < 0) return false;
    if (id < 0 || verifiedEntry(lock.dir(), name, e, nullptr) != id) {
        errno = ENOENT;
        return false;
    }
    if (!remove(id, e.kind)) return false;
    return unlinkat(lock.dir(), fileName(name).c_str(), 0) == 0 || errno == ENOENT;
}

bool renameIfNamed(const char* from, const char* to, int id, const Expect& e) {
    Locked lock;
    if (lock.dir() < 0) return false;
    if (id < 0 || verifiedEntry(lock.dir(), from, e, nullptr) != id) {
        errno = ENOENT;
        return false;
    }
    return renameat(lock.dir(), fileName(from).c_str(), lock.dir(), fileName(to).c_str()) == 0;
}

int replaceIfNamed(const char* name, int held, const Expect& e, const std::function<bool(int)>& prepare) {
    Locked lock;
    if (lock.dir() < 0) return -1;
    const int now = verifiedEntry(lock.dir(), name, e, nullptr);
    if (now >= 0 && now != held) return now;
    // Readied while it is still closed to everybody but root: its id shows
    // in the kernel's lists at once.
    const int made = makeReadied(e, prepare);
    if (made < 0) return -1;
    if (!writeEntry(lock.dir(), name, made, e)) {
        const int err = errno;
        remove(made, e.kind);
        errno = err;
        return -1;
    }
    if (now >= 0) remove(now, e.kind);
    return made;
}

bool readRecord(const char* name, Record* out) {
    const int dir = openRecordDir(false);
    if (dir < 0) return false;
    const bool found = readEntry(dir, name, out);
    close(dir);
    return found;
}

bool writeRecord(const char* name, const Record& r) {
    Locked lock;
    return lock.dir() >= 0 && putEntry(lock.dir(), name, r);
}

bool recordPresent(const char* name, struct stat* seen) {
    struct stat st;
    if (lstat((std::string(kRecordDir) + "/" + fileName(name)).c_str(), &st) != 0) return false;
    if (seen) *seen = st;
    return true;
}

}  // namespace qzipc
