// The control table's generation word. A writer that found no table must
// notice one made later by another process (tracectl -st) at its very next
// call, and that without asking the kernel each time (ftok's stat and a
// shmget on every trace call of a daemon that traces at every step): the
// table's maker moves a word on in a small segment of its own that outlives
// the table, and a writer without a table compares that word with the one it
// saw when it last looked.
//
// The segment is made by root alone (tracectl -st, a daemon of root's), with
// the facility's group and mode, and never removed with the facility, so a
// writer that attached it once sees every later table. Every process checks
// what it finds at the key: a segment another user made first (whoever can
// create one can take the key before the station starts) is not the
// facility's. Root removes it and makes its own; anyone else leaves it alone
// and looks for the table once a second, as without a word, saying so once.
// Before root has made the word at all, a process of the facility's users
// asks the kernel about the word's key at each call (one shmget, no stat):
// root's first start is then seen at the very next record. That costs a
// system call per trace call only until root's first process of the station
// makes the word, which stays from then on.
#include <sys/ipc.h>
#include <sys/shm.h>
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

// Once a process: what it found at the key instead of the facility's word.
void tellForeign(const char* what, const char* done = "trace records wait for the once-a-second look") {
    if (!facilityUser() || g_foreignTold.exchange(true)) return;
    char line[320];
    int n = snprintf(line, sizeof line, "trace facility: %s; %s\n", what, done);
    if (n > 0 && write(2, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1) < 0) {
        // Nowhere to say it: the fallback is the same.
    }
}

qzipc::Expect generationObject() { return ntl::facilityObject(qzipc::Kind::shm, NTL_GEN_SIZE); }

// Why the segment at the key is not the facility's, for the line told.
void whyForeign(int id, char* why, size_t size) {
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) {
        snprintf(why, size, "the generation segment at its key is not readable by this process (made by another user)");
        return;
    }
    snprintf(why, size, "the generation segment at its key is uid %u's, group %u, mode %03o, not the facility's",
             static_cast<unsigned>(ds.shm_perm.cuid), static_cast<unsigned>(ds.shm_perm.gid),
             static_cast<unsigned>(ds.shm_perm.mode & 0777));
}

// The key of the word, kept from the look that found no segment there: the
// next calls ask the kernel about that key alone (no stat of the key file).
std::atomic<key_t> g_absentKey{-1};

// The segment's id, made when missing by root; -1 when there is none of the
// facility's.
int generationSegment() {
    key_t key = ftok(NTL_READER_PATH, NTL_GEN_PROJ);
    if (key == -1) return -1;
    const qzipc::Expect want = generationObject();
    if (geteuid() == 0) {
        // Root takes the key back for the facility from anyone else.
        int foreign = 0;
        const int id = qzipc::takeOrMake(key, want, nullptr, &foreign);
        if (foreign > 0) tellForeign("the generation segment at its key was another user's", "removed, and the facility's made");
        return id;
    }
    g_absentKey.store(-1, std::memory_order_relaxed);
    const int id = shmget(key, 0, 0);
    if (id == -1) {
        if (errno == EACCES) {
            tellForeign("the generation segment at its key is another user's, closed to this process");
        } else if (errno == ENOENT && facilityUser()) {
            // Root has not made it yet: looked for again at every call.
            g_absentKey.store(key, std::memory_order_release);
        }
        return -1;
    }
    if (qzipc::isExpected(id, want)) return id;
    char why[160];
    whyForeign(id, why, sizeof why);
    tellForeign(why);
    return -1;
}

}  // namespace

const volatile uint32_t* ntl::tableGeneration() {
    const volatile uint32_t* g = g_generation.load(std::memory_order_acquire);
    if (g) return g;
    int id = generationSegment();
    if (id == -1) return nullptr;
    g_absentKey.store(-1, std::memory_order_relaxed);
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
    const key_t key = g_absentKey.load(std::memory_order_acquire);
    return key != -1 && shmget(key, 0, 0) != -1;
}
