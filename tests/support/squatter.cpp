#include "squatter.h"

#include <grp.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qztest {

namespace {

constexpr uid_t kNobody = 65534;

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
        if (setgroups(s.groups.size(), s.groups.data()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(1);
        const int id = make();
        if (id < 0) _exit(2);
        _exit(!s.givesAway || giveAway(id, kind, group, mode) ? 0 : 3);
    }
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qztest
