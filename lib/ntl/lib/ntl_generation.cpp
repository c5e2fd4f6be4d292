// The control table's generation word. A writer that found no table must
// notice one made later by another process (tracectl -st) at its very next
// call, and that without asking the kernel each time (ftok's stat and a
// shmget on every trace call of a daemon that traces at every step): the
// table's maker moves a word on in a small segment of its own that outlives
// the table, and a writer without a table compares that word with the one it
// saw when it last looked.
//
// The segment is made by the first process that needs it, with the
// facility's group and mode; it is never removed with the facility, so a
// writer that attached it once sees every later table.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cerrno>

#include "ntl_private.h"

namespace {

std::atomic<const volatile uint32_t*> g_generation{nullptr};

// The segment's id, made when missing; -1 when it cannot be had.
int generationSegment() {
    key_t key = ftok(NTL_READER_PATH, NTL_GEN_PROJ);
    if (key == -1) return -1;
    int id = shmget(key, NTL_GEN_SIZE, NTL_IPC_MODE);
    if (id != -1 || errno != ENOENT) return id;
    id = shmget(key, NTL_GEN_SIZE, IPC_CREAT | IPC_EXCL | NTL_IPC_MODE);
    if (id != -1) {
        ntl::restrictIpcObject(id, true);
        return id;
    }
    // Another process made it in between.
    return errno == EEXIST ? shmget(key, NTL_GEN_SIZE, NTL_IPC_MODE) : -1;
}

}  // namespace

const volatile uint32_t* ntl::tableGeneration() {
    const volatile uint32_t* g = g_generation.load(std::memory_order_acquire);
    if (g) return g;
    int id = generationSegment();
    if (id == -1) return nullptr;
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
