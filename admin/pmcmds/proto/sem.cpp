// The manager's SysV semaphore set: the running flag that tells commands
// whether a manager runs, and the manager's own operations on it.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzownedipc.h"
#include "qzsproto.h"

int debug = 0;

namespace {

union semun {
    int val;
    struct semid_ds* buf;
    unsigned short* array;
};

// The set is found through root's record alone: no key every local user
// knows, so nobody can take the manager's place before it starts. A record
// naming no set of root's with the manager's mode (from before a reboot) is
// as none (no manager runs); the manager makes its own set and records it.
qzipc::Expect managerSet() {
    qzipc::Expect e{qzipc::Kind::sem, 0644};
    e.size = QZS_PMD_NSEMS;
    return e;
}

int managerSetId() { return qzipc::findOwned(QZS_PMD_SEM_RECORD, managerSet()); }

// Both semaphores at 1 (no manager) in a set just made.
int startSet(int id) {
    if (id < 0) return -1;
    semun arg{};
    arg.val = 1;
    if (semctl(id, 0, SETVAL, arg) < 0 || semctl(id, 1, SETVAL, arg) < 0) return -1;
    return id;
}

// Creates the set afresh, whatever was at the key removed.
int createSet() { return startSet(qzipc::makeFresh(QZS_PMD_SEM_RECORD, managerSet())); }

// Takes the running flag (under undo) together with semaphore 1, not waiting.
int takeBoth(int id) {
    sembuf ops[2] = {{0, -1, IPC_NOWAIT | SEM_UNDO}, {1, -1, IPC_NOWAIT}};
    return semop(id, ops, 2);
}

bool processExists(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

int semtest(int* semid_out) {
    int id = managerSetId();
    if (id < 0) return errno == ENOENT ? 0 : -1;
    int v = semctl(id, 0, GETVAL);
    if (v < 0) return -1;
    if (v != 0) return 0;
    if (semid_out) *semid_out = id;
    return 1;
}

// The process that last took the running flag is the manager: a manager exists
// when the flag is held and that process lives. Asking the semaphore set, not
// the process table, finds exactly the manager that the commands talk to (the
// one of this IPC namespace) and needs no shell.
bool manageralive() {
    int saved = errno;
    bool alive = false;
    int id = -1;
    if (semtest(&id) == 1) alive = processExists(semctl(id, 0, GETPID));
    errno = saved;
    return alive;
}

int semlock() {
    bool created = false;
    int id = qzipc::takeOrMake(QZS_PMD_SEM_RECORD, managerSet(), &created);
    if (id < 0) return -1;
    if (created && startSet(id) < 0) return -1;
    if (takeBoth(id) == 0) return 0;
    if (errno != EAGAIN) return -1;
    // Held: by a live manager, or by one that died without its undo being
    // applied to semaphore 1 (which has none). A dead holder's set is renewed.
    int holder = semctl(id, 0, GETPID);
    if (holder > 0 && kill(holder, 0) < 0 && errno == ESRCH) {
        id = createSet();
        if (id < 0) return -1;
        return takeBoth(id) == 0 ? 0 : -1;
    }
    return 1;
}

int semrelease() {
    int id = managerSetId();
    if (id < 0) return -1;
    sembuf op = {1, 1, 0};
    return semop(id, &op, 1);
}

int semretake() {
    int id = managerSetId();
    if (id < 0) return -1;
    if (debug) {
        sembuf op = {1, 1, 0};
        return semop(id, &op, 1);
    }
    sembuf ops[2] = {{0, -1, SEM_UNDO}, {1, 1, 0}};
    return semop(id, ops, 2);
}

void semremove() { qzipc::removeOwned(QZS_PMD_SEM_RECORD, managerSet()); }
