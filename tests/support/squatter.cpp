/*
 * Makes System V IPC objects as another user, from forked children that drop to nobody, so that
 * tests can have a station's keys taken by someone else. squat() reports only whether its child
 * succeeded, madeAs() brings the object's id back through a pipe, and LoopingCreators keeps its
 * children taking keys until it is destroyed. The objects outlive the processes that made them,
 * and nothing here removes them. The remaining functions read an object's identity and read or
 * write the qzipc records that name one.
 */
#include "squatter.h"

#include <grp.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzownedipc.h"


namespace qztest {

namespace {

constexpr uid_t kNobody = 65534;

// The three kinds of object have unrelated structs that each embed an ipc_perm, so a pointer to
// member lets one function serve them all.
template <class Ds>
void hand(Ds* ds, ipc_perm Ds::*perm, gid_t group, mode_t mode) {
    (ds->*perm).uid = 0;
    (ds->*perm).gid = group;
    (ds->*perm).mode = mode;
}

bool giveAway(int id, IpcKind kind, gid_t group, mode_t mode) {
    switch (kind) {
        case IpcKind::shm: {
            struct shmid_ds ds {};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            hand(&ds, &shmid_ds::shm_perm, group, mode);
            return shmctl(id, IPC_SET, &ds) == 0;
        }
        case IpcKind::sem: {
            struct semid_ds ds {};
            if (semctl(id, 0, IPC_STAT, &ds) != 0) return false;
            hand(&ds, &semid_ds::sem_perm, group, mode);
            return semctl(id, 0, IPC_SET, &ds) == 0;
        }
        case IpcKind::msg: {
            struct msqid_ds ds {};
            // IPC_SET also takes the queue's byte limit from ds, so the current values are read
            // first; a zeroed struct would set that limit to 0.
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            hand(&ds, &msqid_ds::msg_perm, group, mode);
            return msgctl(id, IPC_SET, &ds) == 0;
        }
    }
    return false;
}

}  // namespace

std::vector<Squatter> squatters(gid_t group) {
    return {
        {"nobody's, open to all", {}, false},
        {"a member's, given to root with the station's group and mode", {group}, true},
    };
}

bool squat(const Squatter& s, IpcKind kind, gid_t group, mode_t mode, const std::function<int()>& make) {
    const pid_t pid = fork();
    if (pid == 0) {
        // setuid comes last because giving up root also gives up the right to change groups.
        if (setgroups(s.groups.size(), s.groups.data()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(1);
        const int id = make();
        if (id < 0) _exit(2);
        // The exit status tells the failing step apart: 1 for changing user, 2 for make, 3 for
        // giving the object away. _exit keeps the child from running the test program's exit
        // handlers.
        _exit(!s.givesAway || giveAway(id, kind, group, mode) ? 0 : 3);
    }
    int status = -1;
    // A failed fork gives -1, and the check on pid keeps waitpid from then waiting for any child
    // at all.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qztest

namespace qztest {

int madeAs(const std::vector<gid_t>& groups, const std::function<int()>& make) {
    int p[2];
    if (pipe(p) != 0) return -1;
    // Empties the stdio buffers before the fork, so that the child holds no pending output that it
    // could write a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        int id = -1;
        if (setgroups(groups.size(), groups.data()) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)
            id = make();
        // The id goes through the pipe because an exit status carries only 8 bits. It is written
        // even when it is -1.
        _exit(write(p[1], &id, sizeof id) == static_cast<ssize_t>(sizeof id) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing gives read an end of
    // file instead of leaving it blocked.
    close(p[1]);
    int id = -1;
    if (pid < 0 || read(p[0], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) id = -1;
    close(p[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return id;
}

int recordedIpcId(const char* name) {
    qzipc::Record r;
    return qzipc::readRecord(name, &r) ? r.id : -1;
}

void writeIpcRecord(const char* name, char kind, int id, key_t key, long long ctime) {
    qzipc::Record r;
    r.kind = kind;
    r.id = id;
    r.key = key;
    r.ctime = ctime;
    qzipc::writeRecord(name, r);
}

bool ipcIdentity(int id, IpcKind kind, key_t* key, long long* ctime) {
    switch (kind) {
        case IpcKind::shm: {
            struct shmid_ds ds {};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            *key = ds.shm_perm.__key;
            *ctime = ds.shm_ctime;
            return true;
        }
        case IpcKind::sem: {
            struct semid_ds ds {};
            if (semctl(id, 0, IPC_STAT, &ds) != 0) return false;
            *key = ds.sem_perm.__key;
            *ctime = ds.sem_ctime;
            return true;
        }
        case IpcKind::msg: {
            struct msqid_ds ds {};
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            *key = ds.msg_perm.__key;
            *ctime = ds.msg_ctime;
            return true;
        }
    }
    return false;
}

namespace {

int makeAt(const KeyToTake& k, int flags) {
    switch (k.kind) {
        case IpcKind::shm:
            return shmget(k.key, k.size, flags);
        case IpcKind::sem:
            // A new semaphore set needs at least one semaphore, so a size of 0 becomes 1.
            return semget(k.key, k.size > 0 ? static_cast<int>(k.size) : 1, flags);
        case IpcKind::msg:
            return msgget(k.key, flags);
    }
    return -1;
}

}  // namespace

LoopingCreators::LoopingCreators(int count, const std::vector<gid_t>& groups, std::vector<KeyToTake> keys)
    : keys_(std::move(keys)) {
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(1);
            // IPC_EXCL makes the call fail where the key is taken, so a pass makes objects only at
            // free keys. The loop has no exit of its own; the destructor's SIGKILL ends it.
            for (;;)
                for (const KeyToTake& k : keys_) makeAt(k, IPC_CREAT | IPC_EXCL | 0666);
        }
        if (pid > 0) children_.push_back(pid);
    }
}

LoopingCreators::~LoopingCreators() {
    // All children are signalled before any is waited for, so none goes on creating while another
    // is reaped.
    for (pid_t pid : children_) kill(pid, SIGKILL);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
}

bool LoopingCreators::allTaken() const {
    // Flags of 0 only look a key up, without creating. A segment smaller than k.size makes shmget
    // fail, and so counts as not taken.
    for (const KeyToTake& k : keys_)
        if (makeAt(k, 0) < 0) return false;
    return true;
}

}  // namespace qztest
