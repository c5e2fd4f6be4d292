// System V objects at well-known keys, taken only when their owner made them
// (see qzownedipc.h).
#include "qzownedipc.h"

#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>

namespace qzipc {

namespace {

union semArg {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// How often a maker looks again when another process keeps taking the key
// between its removal and its making.
constexpr int kRounds = 20;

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

// The object's permissions and size, as the kernel keeps them.
bool stat(int id, Kind kind, ipc_perm* perm, size_t* size) {
    switch (kind) {
        case Kind::shm: {
            struct shmid_ds ds {};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            *perm = ds.shm_perm;
            *size = ds.shm_segsz;
            return true;
        }
        case Kind::sem: {
            struct semid_ds ds {};
            semArg arg;
            arg.buf = &ds;
            if (semctl(id, 0, IPC_STAT, arg) != 0) return false;
            *perm = ds.sem_perm;
            *size = ds.sem_nsems;
            return true;
        }
        case Kind::msg: {
            struct msqid_ds ds {};
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            *perm = ds.msg_perm;
            *size = 0;
            return true;
        }
    }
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

// Makes the object at a key known to be free; -1 with EEXIST when another
// process took the key first.
int make(key_t key, const Expect& e) {
    // Closed to everyone but the maker until its group and mode are given.
    const int id = getAt(key, e, IPC_CREAT | IPC_EXCL | static_cast<int>(e.mode & 0700));
    if (id < 0) return -1;
    if (!restrictTo(id, e)) {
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

bool giveGroupAndMode(int id, const Expect& e) { return restrictTo(id, e); }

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

int findOwned(key_t key, const Expect& e) {
    // Asking with the read bits makes the kernel check this process's access.
    const int id = getAt(key, e, static_cast<int>(e.mode & 0444));
    if (id < 0) return -1;
    ipc_perm p{};
    size_t size = 0;
    if (!stat(id, e.kind, &p, &size)) {
        if (errno != EACCES) errno = ENOENT;
        return -1;
    }
    if (!matches(p, size, e)) {
        errno = ENOENT;
        return -1;
    }
    return id;
}

int takeOrMake(key_t key, const Expect& e, bool* created, int* foreign) {
    if (created) *created = false;
    for (int round = 0; round < kRounds; ++round) {
        int id = make(key, e);
        if (id >= 0) {
            if (created) *created = true;
            return id;
        }
        if (errno != EEXIST) return -1;
        id = getAt(key, e, 0);
        if (id < 0) {
            if (errno == ENOENT) continue;  // gone between the two calls
            return -1;
        }
        ipc_perm p{};
        size_t size = 0;
        if (!stat(id, e.kind, &p, &size)) {
            if (errno == EINVAL || errno == EIDRM) continue;
            return -1;
        }
        if (matches(p, size, e)) return id;
        // A maker of ours that has not yet given the group and mode is
        // recognised by its closed mode and is waited for by looking again.
        if (p.cuid == e.owner && p.uid == e.owner && (p.mode & 0777) == (e.mode & 0700) && p.gid == p.cgid &&
            (e.kind != Kind::shm || size >= e.size) && round + 1 < kRounds) {
            usleep(1000);
            continue;
        }
        if (!remove(id, e.kind)) return -1;
        if (foreign) ++*foreign;
    }
    errno = EEXIST;
    return -1;
}

int makeFresh(key_t key, const Expect& e, int* foreign) {
    for (int round = 0; round < kRounds; ++round) {
        const int id = make(key, e);
        if (id >= 0) return id;
        if (errno != EEXIST) return -1;
        const int old = getAt(key, e, 0);
        if (old < 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        if (foreign && !isExpected(old, e)) ++*foreign;
        if (!remove(old, e.kind)) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool removeOwned(key_t key, const Expect& e) {
    const int id = getAt(key, e, 0);
    if (id < 0) return errno == ENOENT;
    if (!isExpected(id, e)) return true;
    return remove(id, e.kind);
}

bool removeIfExpected(int id, const Expect& e) {
    ipc_perm p{};
    size_t size = 0;
    if (!stat(id, e.kind, &p, &size)) return errno == EINVAL || errno == EIDRM;
    if (!matches(p, size, e)) return false;
    return remove(id, e.kind);
}

}  // namespace qzipc
