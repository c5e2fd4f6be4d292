// The user's processes as the logout sees them: their command names, the
// list of processes that the daemon asks the client to end, and the killer.
//
// The process table is read from /proc directly; nothing passes a process id
// or a name through a command interpreter. The name recorded when a process
// connects and the name compared before it is killed come from the same
// place (zrs_getprocmd), so they are compared for equality.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "zrsec.h"
#include "qzproc.h"

namespace {

// The file's first line without its line end; false when it cannot be read.
bool readProcLine(int pid, const char* what, std::string& line) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", pid, what);
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char buf[512];
    const bool ok = fgets(buf, sizeof buf, f) != nullptr;
    fclose(f);
    if (!ok) return false;
    buf[strcspn(buf, "\n")] = '\0';
    line = buf;
    return true;
}

// Real and effective user of the process from its status file.
bool processUsers(int pid, uid_t& real, uid_t& effective) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = fopen(path, "re");
    if (!f) return false;
    char line[512];
    bool found = false;
    while (fgets(line, sizeof line, f)) {
        unsigned long r = 0, e = 0;
        if (sscanf(line, "Uid: %lu %lu", &r, &e) == 2) {
            real = static_cast<uid_t>(r);
            effective = static_cast<uid_t>(e);
            found = true;
            break;
        }
    }
    fclose(f);
    return found;
}

bool userId(const char* name, uid_t& uid) {
    if (!name || !*name) return false;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwnam_r(name, &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    uid = found->pw_uid;
    return true;
}

// A handle on exactly the process that has the id now, so that a process
// which ends and whose id is taken by another between the check and the
// signal is not hit. -1 when the system has no such handles (then the id is
// used as it is) or the process does not exist.
int pinProcess(int pid, bool& unsupported) {
    const int fd = QZpidfdOpen(pid);
    unsupported = fd < 0 && errno == ENOSYS;
    return fd;
}

int signalPinned(int pidfd, int pid) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0));
#endif
    (void)pidfd;
    return kill(pid, SIGTERM);
}

// 0 when the process qualifies, else why not (for the trace).
int checkUserPid(const char* username, int procid, const char* procmd) {
    if (!procmd || !*procmd) return 1;
    uid_t owner = 0;
    if (!userId(username, owner)) return 2;
    std::string name;
    if (!readProcLine(procid, "comm", name)) return 3;
    if (name != procmd) return 4;
    uid_t real = 0, effective = 0;
    if (!processUsers(procid, real, effective)) return 3;
    if (real != owner || effective != owner) return 5;
    return 0;
}

}  // namespace

char* zrs_getprocmd(char* proc_name, int procid) {
    if (!proc_name) return nullptr;
    snprintf(proc_name, 256, "%s", ZRS_NO_PROGRAM_NAME);
    std::string name;
    if (procid > 0 && readProcLine(procid, "comm", name) && !name.empty())
        snprintf(proc_name, 256, "%s", name.c_str());
    secTraceMsg(1, 0, "get_procmd() the proc cmd is: %s\n", proc_name);
    return nullptr;
}

int zrs_ZRproccesskiller(char* username, int procid, char* procmd) {
    const char* user = username ? username : "";
    const char* cmd = procmd ? procmd : "";
    secTraceMsg(1, 0, "zrs_kill_ZR_proc() recvd for user:%s, procid:%d, procmd:%s\n", user, procid, cmd);
    if (procid <= 0) {
        secTraceMsg(1, 0, "zrs_kill_ZR_proc():  rejected for user:%s, procid:%d, procmd:%s SEC_PID 0 or less\n",
                    user, procid, cmd);
        return 70;
    }
    if (access("/proc/self/status", R_OK) != 0) {
        secLogMsg(4, 1, 0, "unable to read the process table: %s\n", strerror(errno));
        return 70;
    }
    bool unsupported = false;
    const int pidfd = pinProcess(procid, unsupported);
    int why = pidfd < 0 && !unsupported ? 3 : checkUserPid(username, procid, procmd);
    if (why == 0) {
        const int rc = signalPinned(pidfd, procid);
        if (pidfd >= 0) close(pidfd);
        secTraceMsg(1, 0, "zrs_kill_ZR_proc(): SIGTERM issued for user:%s, procid:%d, procmd:%s\n", user,
                    procid, cmd);
        return rc;
    }
    if (pidfd >= 0) close(pidfd);
    secTraceMsg(1, 0,
                "zrs_kill_ZR_proc():  rejected for user:%s, procid:%d, procmd:%s checkuserpid() result= %d\n",
                user, procid, cmd, why);
    return 70;
}

int zrs_addProcEntry(char* buf, int bufSize, int& used, int pid, const char* name) {
    if (!buf || !name || used < 0 || bufSize < used) return 0;
    char id[16];
    const int idLength = snprintf(id, sizeof id, "%d", pid);
    const size_t nameLength = strnlen(name, 256);
    if (nameLength > 255) return 0;
    const size_t need = static_cast<size_t>(idLength) + 1 + nameLength + 1;
    if (need > static_cast<size_t>(bufSize - used)) return 0;
    memcpy(buf + used, id, static_cast<size_t>(idLength) + 1);
    memcpy(buf + used + idLength + 1, name, nameLength + 1);
    used += static_cast<int>(need);
    return 1;
}

int zrs_parseProcList(const char* buf, int length, int count, std::vector<ZRSProcEntry>& out) {
    out.clear();
    if (count < 0 || length < 0 || (length > 0 && !buf)) return 33;
    const char* p = buf;
    const char* end = buf + length;
    auto field = [&](std::string& text) {
        const void* nul = p < end ? memchr(p, '\0', static_cast<size_t>(end - p)) : nullptr;
        if (!nul) return false;
        text.assign(p, static_cast<const char*>(nul));
        p = static_cast<const char*>(nul) + 1;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        std::string id, name;
        if (!field(id) || !field(name) || id.empty() || id.size() > 10) return 33;
        char* stop = nullptr;
        errno = 0;
        const long pid = strtol(id.c_str(), &stop, 10);
        if (errno || *stop || pid < -2147483647L || pid > 2147483647L) return 33;
        out.push_back(ZRSProcEntry{static_cast<int>(pid), name});
    }
    return 0;
}
