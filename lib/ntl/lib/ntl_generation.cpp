// The control table's generation word. A writer that found no table must
// notice one made later by another process (tracectl -st) at its very next
// call, and that without asking the kernel each time (a record's read and a
// shmget on every trace call of a daemon that traces at every step): the
// table's maker moves a word on in a small segment of its own that outlives
// the table, and a writer without a table compares that word with the one it
// saw when it last looked.
//
// The segment is made by root alone (tracectl -st, a daemon of root's), with
// the facility's group and mode, recorded in root's run directory and never
// removed with the facility, so a writer that attached it once sees every
// later table. Every process takes only the segment root's record names (no
// key is known to anybody, so nobody can have taken the word's place
// first). Before root has made the word at all, or while its record names a
// word that is gone (from before a reboot), a process of the facility's
// users looks at the record's place at each call (one lstat, no read): root's
// first start is then seen at the very next record. That costs a system call
// per trace call only until root's first process of the station makes the
// word, which stays from then on.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "ntl_private.h"

namespace {

std::atomic<const volatile uint32_t*> g_generation{nullptr};
std::atomic<bool> g_foreignTold{false};

// Whether the process is one of the facility's users: root or of its
// group. To anybody else every object of the facility is closed, the word's
// segment too, and that is no news.
bool facilityUser() {
    if (geteuid() == 0) return true;
    const gid_t group = ntl::facilityGroup();
    if (group == static_cast<gid_t>(-1)) return false;
    if (getegid() == group) return true;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == group) return true;
    return false;
}

// Once a process: why it cannot have the facility's word.
void tellForeign(const char* what, const char* done = "trace records wait for the once-a-second look") {
    if (!facilityUser() || g_foreignTold.exchange(true)) return;
    char line[320];
    int n = snprintf(line, sizeof line, "trace facility: %s; %s\n", what, done);
    if (n > 0 && write(2, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1) < 0) {
        // Nowhere to say it: the fallback is the same.
    }
}

qzipc::Expect generationObject() { return ntl::facilityObject(qzipc::Kind::shm, NTL_GEN_SIZE); }

// Set while this process found no word of root's: the record's identity as
// it was then (0 when there was none), so that only a new record counts.
std::atomic<bool> g_absent{false};
std::atomic<unsigned long long> g_absentIno{0};
std::atomic<long long> g_absentMtime{0};

long long mtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// The segment's id, made when missing by root; -1 when there is none of the
// facility's.
int generationSegment() {
    const qzipc::Expect want = generationObject();
    // A record left from before a reboot names no word: root makes a new one.
    if (geteuid() == 0) return qzipc::takeOrMake(NTL_GEN_RECORD, want);
    g_absent.store(false, std::memory_order_relaxed);
    struct stat seen {};
    const bool present = qzipc::recordPresent(NTL_GEN_RECORD, &seen);
    const int id = present ? qzipc::findOwned(NTL_GEN_RECORD, want) : -1;
    if (id != -1) return id;
    if (present && errno == EACCES) {
        tellForeign("the generation segment is closed to this process");
    } else if (facilityUser()) {
        // Root has not made it yet: looked for again at every call.
        g_absentIno.store(present ? static_cast<unsigned long long>(seen.st_ino) : 0, std::memory_order_relaxed);
        g_absentMtime.store(present ? mtimeNs(seen) : 0, std::memory_order_relaxed);
        g_absent.store(true, std::memory_order_release);
    }
    return -1;
}

}  // namespace

const volatile uint32_t* ntl::tableGeneration() {
    const volatile uint32_t* g = g_generation.load(std::memory_order_acquire);
    if (g) return g;
    int id = generationSegment();
    if (id == -1) return nullptr;
    g_absent.store(false, std::memory_order_relaxed);
    void* p = shmat(id, nullptr, SHM_RDONLY);
    if (p == reinterpret_cast<void*>(-1)) return nullptr;
    const volatile uint32_t* mine = static_cast<const volatile uint32_t*>(p);
    const volatile uint32_t* expected = nullptr;
    // Two threads attaching at once keep the first attachment.
    if (!g_generation.compare_exchange_strong(expected, mine)) {
        shmdt(p);
        return expected;
    }
    return mine;
}

void ntl::bumpTableGeneration() {
    int id = generationSegment();
    if (id == -1) return;
    void* p = shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) return;
    __atomic_add_fetch(static_cast<uint32_t*>(p), 1u, __ATOMIC_RELEASE);
    shmdt(p);
}

bool ntl::generationAppeared() {
    if (g_generation.load(std::memory_order_acquire)) return true;
    if (!g_absent.load(std::memory_order_acquire)) return false;
    struct stat st {};
    if (!qzipc::recordPresent(NTL_GEN_RECORD, &st)) return false;
    return static_cast<unsigned long long>(st.st_ino) != g_absentIno.load(std::memory_order_relaxed) ||
           mtimeNs(st) != g_absentMtime.load(std::memory_order_relaxed);
}
