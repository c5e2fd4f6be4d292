// Root's own record of each of its trace readers (ntl_reader_run.h).
#include "ntl_reader_run.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ntl.h"
#include "qzproc.h"
#include "qzsafefile.h"
#include "qzwholefile.h"

namespace {

constexpr char kDir[] = "/usr/QZ/pids";
constexpr char kMagic[8] = {'n', 't', 'l', 'r', 'u', 'n', '1', '\n'};
// The record's bytes: the fixed part, then the words the reader writes.
constexpr size_t kSize = 128;
constexpr size_t kOffPid = 8, kOffSlot = 12, kOffStart = 16, kOffBoot = 24, kBootLen = 40, kOffBusy = 64,
                 kOffRecords = 72;

std::string recordName(int slot) { return "ntl_reader.port" + std::to_string(slot); }

long long nowNs() {
    struct timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The directory of root's run files, when it is root's and nobody else may
// write it; -1 otherwise.
int recordDir(bool make) {
    const int fd = QZopenDirNoFollow(kDir, make, 0755);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) != 0) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// This boot's identity; empty when the kernel does not tell it.
std::string bootId() {
    char text[kBootLen] = {};
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return "";
    std::string id(text, static_cast<size_t>(n));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

int pidfdSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
    (void)pidfd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

// What a record holds.
struct Fields {
    pid_t pid = 0;
    int slot = -1;
    unsigned long long start = 0;
    std::string boot;
    long long busySince = 0;
};

// Root's record of slot, when it is root's file that only root may write
// and whole.
bool readRecord(int slot, Fields* f) {
    const int dir = recordDir(false);
    if (dir < 0) return false;
    const std::string name = recordName(slot);
    std::string refused;
    const int fd = QZopenOwnForReadingAt(dir, name.c_str(), name.c_str(), 0, S_IWGRP | S_IWOTH, "root's", &refused);
    close(dir);
    if (fd < 0) return false;
    struct stat st {};
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kSize))
        map = mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    const char* m = static_cast<const char*>(map);
    bool whole = memcmp(m, kMagic, sizeof kMagic) == 0;
    int32_t pid = 0, recSlot = 0;
    uint64_t start = 0;
    memcpy(&pid, m + kOffPid, 4);
    memcpy(&recSlot, m + kOffSlot, 4);
    memcpy(&start, m + kOffStart, 8);
    const char* boot = m + kOffBoot;
    f->boot.assign(boot, strnlen(boot, kBootLen));
    f->busySince = __atomic_load_n(reinterpret_cast<const int64_t*>(m + kOffBusy), __ATOMIC_ACQUIRE);
    munmap(map, kSize);
    f->pid = pid;
    f->slot = recSlot;
    f->start = start;
    return whole && pid > 0 && recSlot == slot;
}

// The process a record names, while it is that one: root's, the installed
// reader and started when the record says. *pidfd gets a descriptor of it
// (-1 where the kernel has none to give). State::gone when it is not.
ntlrun::State verify(const Fields& f, int* pidfd) {
    *pidfd = -1;
    if (f.boot.empty() || f.boot != bootId()) return ntlrun::State::gone;
    // Taken first: the checks below then describe the process it holds, or
    // one that came after it at the id, which the last check tells.
    const int pfd = QZpidfdOpen(f.pid);
    if (pfd < 0 && errno != ENOSYS) return ntlrun::State::gone;
    auto gone = [&] {
        if (pfd >= 0) close(pfd);
        return ntlrun::State::gone;
    };
    char path[64];
    snprintf(path, sizeof path, "/proc/%d", static_cast<int>(f.pid));
    struct stat st {};
    if (stat(path, &st) != 0 || st.st_uid != 0) return gone();
    char exe[PATH_MAX], want[PATH_MAX];
    snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(f.pid));
    const ssize_t n = readlink(path, exe, sizeof exe - 1);
    if (n <= 0 || !realpath(NTL_READER_PATH, want)) return gone();
    exe[n] = '\0';
    // A reader that runs on while its program is installed anew is still
    // root's reader.
    const std::string running(exe), installed(want);
    if (running != installed && running != installed + " (deleted)") return gone();
    QZprocStat ps;
    if (!QZreadProcStat(f.pid, &ps) || ps.start != f.start || ps.state == 'Z' || ps.state == 'X') return gone();
    if (pfd >= 0 && pidfdSignal(pfd, 0) != 0) return gone();
    *pidfd = pfd;
    if (ps.state == 'T' || ps.state == 't') return ntlrun::State::stopped;
    if (f.busySince != 0 && nowNs() - f.busySince > static_cast<long long>(ntlrun::kStuckMs) * 1000000LL)
        return ntlrun::State::stuck;
    return ntlrun::State::reads;
}

// The record of slot away, while it still names pid.
void removeRecord(int slot, pid_t pid) {
    Fields f;
    if (!readRecord(slot, &f) || f.pid != pid) return;
    const int dir = recordDir(false);
    if (dir < 0) return;
    unlinkat(dir, recordName(slot).c_str(), 0);
    close(dir);
}

// ---- the reader's own record ---------------------------------------------------------

char* g_map = nullptr;
int g_slot = -1;
dev_t g_dev = 0;
ino_t g_ino = 0;

}  // namespace

bool ntlrun::publish(int slot) {
    if (geteuid() != 0) {
        errno = EPERM;
        return false;
    }
    char text[kSize] = {};
    memcpy(text, kMagic, sizeof kMagic);
    const int32_t pid = getpid(), recSlot = slot;
    QZprocStat self;
    const std::string boot = bootId();
    if (!QZreadProcStat(getpid(), &self) || boot.empty() || boot.size() >= kBootLen) {
        errno = ENOENT;
        return false;
    }
    const uint64_t start = self.start;
    memcpy(text + kOffPid, &pid, 4);
    memcpy(text + kOffSlot, &recSlot, 4);
    memcpy(text + kOffStart, &start, 8);
    memcpy(text + kOffBoot, boot.data(), boot.size());
    const int dir = recordDir(true);
    if (dir < 0) return false;
    const std::string name = recordName(slot);
    // Unsynced: a record outliving a crash of the machine names another boot.
    QZwholeMode how(0644);
    how.sync = false;
    QZwholeFile whole;
    struct stat st {};
    void* map = MAP_FAILED;
    if (whole.begin(dir, name, how) && write(whole.fd(), text, kSize) == static_cast<ssize_t>(kSize) &&
        fstat(whole.fd(), &st) == 0)
        map = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, whole.fd(), 0);
    if (map != MAP_FAILED && whole.commit()) {
        close(dir);
        g_map = static_cast<char*>(map);
        g_slot = slot;
        g_dev = st.st_dev;
        g_ino = st.st_ino;
        return true;
    }
    const int err = errno;
    if (map != MAP_FAILED) munmap(map, kSize);
    whole.abandon();
    close(dir);
    errno = err;
    return false;
}

void ntlrun::busy() {
    if (g_map) __atomic_store_n(reinterpret_cast<int64_t*>(g_map + kOffBusy), nowNs(), __ATOMIC_RELEASE);
}

void ntlrun::idle() {
    if (!g_map) return;
    __atomic_store_n(reinterpret_cast<int64_t*>(g_map + kOffBusy), 0, __ATOMIC_RELEASE);
    __atomic_fetch_add(reinterpret_cast<uint64_t*>(g_map + kOffRecords), 1, __ATOMIC_RELAXED);
}

void ntlrun::withdraw() {
    if (!g_map) return;
    munmap(g_map, kSize);
    g_map = nullptr;
    const int dir = recordDir(false);
    if (dir < 0) return;
    const std::string name = recordName(g_slot);
    struct stat st {};
    // Another reader of the slot's may have put its own record there since.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == g_dev && st.st_ino == g_ino)
        unlinkat(dir, name.c_str(), 0);
    close(dir);
}

ntlrun::State ntlrun::look(int slot, pid_t* pid) {
    Fields f;
    if (!readRecord(slot, &f)) return State::none;
    if (pid) *pid = f.pid;
    int pfd = -1;
    const State s = verify(f, &pfd);
    if (pfd >= 0) close(pfd);
    return s;
}

bool ntlrun::endReaders(int graceMs, int* killed, std::vector<pid_t>* left) {
    struct Held {
        int slot;
        Fields f;
        int pfd;
        bool ended;
    };
    std::vector<Held> held;
    for (int slot = 0; slot < NTL_MAX_PORTS; ++slot) {
        Fields f;
        if (!readRecord(slot, &f)) continue;
        int pfd = -1;
        if (verify(f, &pfd) == State::gone) {
            removeRecord(slot, f.pid);
            continue;
        }
        held.push_back({slot, f, pfd, false});
    }
    // Whether each reader has ended, waiting up to ms for the rest.
    auto waitEnded = [&](int ms) {
        const long long until = nowNs() + static_cast<long long>(ms) * 1000000LL;
        for (;;) {
            std::vector<struct pollfd> fds;
            bool left = false;
            for (Held& h : held) {
                if (h.ended) continue;
                if (h.pfd < 0) {
                    int none = -1;
                    h.ended = verify(h.f, &none) == State::gone;
                } else {
                    fds.push_back({h.pfd, POLLIN, 0});
                }
                left = left || !h.ended;
            }
            if (!left) return;
            const long long rest = until - nowNs();
            if (rest <= 0) return;
            const int step = fds.size() == held.size() ? static_cast<int>(rest / 1000000LL) + 1 : 10;
            const int rc = poll(fds.data(), fds.size(), step);
            if (rc < 0 && errno != EINTR) return;
            for (const struct pollfd& p : fds)
                if (p.revents)
                    for (Held& h : held)
                        if (h.pfd == p.fd) h.ended = true;
        }
    };
    waitEnded(graceMs);
    int ended = 0;
    for (Held& h : held) {
        if (h.ended) continue;
        // Still the recorded reader: the pidfd holds that very process, or,
        // without one, the checks are made anew just before the signal.
        int none = -1;
        const bool sent = h.pfd >= 0 ? pidfdSignal(h.pfd, SIGKILL) == 0
                                      : verify(h.f, &none) != State::gone && kill(h.f.pid, SIGKILL) == 0;
        if (sent) ++ended;
    }
    if (killed) *killed = ended;
    if (ended > 0) waitEnded(5000);
    bool all = true;
    for (Held& h : held) {
        if (h.ended) {
            removeRecord(h.slot, h.f.pid);
        } else {
            if (left) left->push_back(h.f.pid);
            all = false;
        }
        if (h.pfd >= 0) close(h.pfd);
    }
    return all;
}
