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

// The lock is root's set, found through root's record alone: no key every
// local user knows, so nobody can have made a set in its place first. Its
// group and mode are given before the record names it.
qzipc::Expect lockSet() {
    qzipc::Expect e{qzipc::Kind::sem, kMode};
    e.group = securityGroup();
    e.size = 1;
    e.owner = 0;
    return e;
}

// Known once found: the key the set was made at, for those who list it.
void found(int id) {
    zrSecSemaphore = id;
    ipc_perm perm{};
    if (qzipc::permissions(id, qzipc::Kind::sem, &perm)) IpcKey = static_cast<int>(perm.__key);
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
    // Only root makes the lock; anyone else takes root's once it is made.
    if (geteuid() != 0) return getZrSecSemaphore() == 0 ? 0 : -1;
    bool created = false;
    const int id = qzipc::takeOrMake(ZRS_SEM_RECORD, lockSet(), &created);
    if (id < 0) {
        page_q_err = errno;
        fprintf(stderr, "Error: Couldn't get semaphore : %s\n", strerror(errno));
        return -1;
    }
    if (created) {
        // The first operation (not undone at exit) both sets the value to 1
        // and tells the waiting openers that the set is ready.
        struct sembuf init = {0, 1, 0};
        if (semop(id, &init, 1) != 0) {
            page_q_err = errno;
            fprintf(stderr, "Error: Couldn't set semaphore : %s\n", strerror(errno));
            qzipc::removeOwned(ZRS_SEM_RECORD, lockSet());
            return -1;
        }
    } else if (!waitInitialised(id)) {
        page_q_err = EACCES;
        return -1;
    }
    found(id);
    return 0;
}

int getZrSecSemaphore() {
    if (zrSecSemaphore >= 0) return 0;
    const int id = qzipc::findOwned(ZRS_SEM_RECORD, lockSet());
    if (id < 0 || !waitInitialised(id)) return -1;
    found(id);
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
    // Root's set goes with its record, in one turn of the makers' lock and
    // only while the record names it: once the record names another set
    // (another start made it), the id may be anybody's by now.
    int rc = 0;
    if (geteuid() != 0)
        rc = semctl(zrSecSemaphore, 0, IPC_RMID);
    else if (!qzipc::removeIfNamed(ZRS_SEM_RECORD, zrSecSemaphore, lockSet()) && errno != ENOENT)
        rc = -1;
    zrSecSemaphore = -1;
    return rc;
}
