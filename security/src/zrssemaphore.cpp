// The system-wide semaphore that serialises the processes changing the
// security files.
//
// Only the process that created the set exclusively initialises it; a process
// that finds it existing waits until that has happened (the first operation
// on the set marks it initialised), so a late starter never resets a lock
// that another process holds. The set is open to its owner and the security
// group only: anyone else could otherwise hold the lock for ever.
#include <errno.h>
#include <grp.h>
#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include "qzownedipc.h"
#include "zrsec.h"

int zrSecSemaphore = -1;
int IpcKey = -1;
int page_q_err = 0;

namespace {

const int kMode = 0660;
// How long to wait for another process to initialise a set it has just made.
const int kInitWaitMs = 10000;

union semun {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

gid_t securityGroup() {
    struct group gr;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r(ZRS_SEM_GROUP, &gr, buf, sizeof buf, &found) == 0 && found) return found->gr_gid;
    return getegid();
}

bool makeKey() {
    const key_t key = ftok(ZRS_SEM_KEYFILE, ZRS_SEM_PROJECT);
    if (key == static_cast<key_t>(-1)) {
        fprintf(stderr, "Error: Couldn't get IPC token : %s\n", strerror(errno));
        return false;
    }
    IpcKey = static_cast<int>(key);
    return true;
}

bool initialised(int id) {
    struct semid_ds ds;
    union semun arg;
    arg.buf = &ds;
    return semctl(id, 0, IPC_STAT, arg) == 0 && ds.sem_otime != 0;
}

// Waits until the creator has made its first operation on the set.
bool waitInitialised(int id) {
    for (int waited = 0; waited < kInitWaitMs; waited += 10) {
        if (initialised(id)) return true;
        usleep(10000);
    }
    if (initialised(id)) return true;
    // Its creator ended before initialising it; removing it is the
    // administrator's decision.
    fprintf(stderr, "Error: semaphore %d was never initialised\n", id);
    return false;
}

// The key is known to every local user, and whoever may create a set can
// take it before the station does: a set there is the lock only when root or
// this process's own user made and owns it, with the group and mode above.
// The maker is known at once (nobody can make a set under another's name);
// group and mode are the maker's to give before its first operation.
bool ourMaking(int id) {
    struct semid_ds ds;
    union semun arg;
    arg.buf = &ds;
    if (semctl(id, 0, IPC_STAT, arg) != 0) return false;
    const uid_t maker = ds.sem_perm.cuid;
    return maker == ds.sem_perm.uid && (maker == 0 || maker == geteuid());
}

bool trusted(int id) {
    if (!ourMaking(id) || !waitInitialised(id)) return false;
    qzipc::Expect e{qzipc::Kind::sem, kMode};
    e.group = securityGroup();
    e.size = 1;
    e.owner = 0;
    if (qzipc::isExpected(id, e)) return true;
    e.owner = geteuid();
    return qzipc::isExpected(id, e);
}

int operate(short delta, const char* what) {
    struct sembuf op = {0, delta, SEM_UNDO};
    for (;;) {
        if (semop(zrSecSemaphore, &op, 1) == 0) return 0;
        if (errno == EINTR) continue;
        page_q_err = errno;
        fprintf(stderr, "Error: Couldn't %s semaphore : %s\n", what, strerror(errno));
        return -1;
    }
}

}  // namespace

int createZrSecSemaphore() {
    if (!makeKey()) return -1;
    const key_t key = static_cast<key_t>(IpcKey);
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | kMode);
    // Another user's set at the key goes, by the key's own id, when root
    // makes the lock; anyone else goes without.
    for (int round = 0; id < 0 && errno == EEXIST && round < 20; ++round) {
        const int found = semget(key, 1, 0);
        if (found < 0 || ourMaking(found)) break;
        if (geteuid() != 0) {
            errno = EACCES;
            break;
        }
        semctl(found, 0, IPC_RMID);
        id = semget(key, 1, IPC_CREAT | IPC_EXCL | kMode);
    }
    if (id >= 0) {
        struct semid_ds ds;
        union semun arg;
        arg.buf = &ds;
        bool ok = semctl(id, 0, IPC_STAT, arg) == 0;
        if (ok) {
            ds.sem_perm.gid = securityGroup();
            ds.sem_perm.mode = kMode;
            ok = semctl(id, 0, IPC_SET, arg) == 0;
        }
        // The first operation (not undone at exit) both sets the value to 1
        // and tells the waiting openers that the set is ready.
        struct sembuf init = {0, 1, 0};
        if (!ok || semop(id, &init, 1) != 0) {
            page_q_err = errno;
            fprintf(stderr, "Error: Couldn't set semaphore : %s\n", strerror(errno));
            semctl(id, 0, IPC_RMID);
            return -1;
        }
        zrSecSemaphore = id;
        return 0;
    }
    if (errno != EEXIST) {
        page_q_err = errno;
        return -1;
    }
    id = semget(key, 1, 0);
    if (id < 0 || !trusted(id)) {
        page_q_err = id < 0 ? errno : EACCES;
        return -1;
    }
    zrSecSemaphore = id;
    return 0;
}

int getZrSecSemaphore() {
    if (zrSecSemaphore >= 0) return 0;
    if (!makeKey()) return -1;
    const int id = semget(static_cast<key_t>(IpcKey), 1, 0);
    if (id < 0 || !trusted(id)) return -1;
    zrSecSemaphore = id;
    return 0;
}

int lockZrSecSemaphore() {
    if (getZrSecSemaphore() != 0 && createZrSecSemaphore() != 0) return -1;
    return operate(-1, "down");
}

int unlockZrSecSemaphore() {
    if (zrSecSemaphore < 0) return -1;
    return operate(1, "up");
}

int removeZrSecSemaphore() {
    if (zrSecSemaphore < 0) return 0;
    const int rc = semctl(zrSecSemaphore, 0, IPC_RMID);
    zrSecSemaphore = -1;
    return rc;
}
