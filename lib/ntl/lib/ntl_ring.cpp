// The lock of a port's ring, the records filled outside it and the reader's
// wake-up. The lock is a word beside the segment header's counters: taking
// and releasing it costs no system call unless another process holds it, and
// a holder that dies is noticed by the next taker, as the kernel's undo did
// for the semaphore. A writer holds it only to take its record's blocks (the
// counters, the block headers, the accounting) and fills them after
// releasing it, so that writers in several processes copy their records at
// the same time. The reader sleeps on port semaphore 1 as before, but says
// so first, so that writers raise the semaphore only when somebody waits.
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "ntl_private.h"

namespace ntl {

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

RingSync* syncOf(void* seg) { return reinterpret_cast<RingSync*>(static_cast<char*>(seg) + kRingSyncOffset); }

constexpr uint32_t kFirstBit = 1u, kCorruptBit = 4u;
constexpr uint32_t kSpareShift = 3, kSpareMask = (1u << 29) - 1;

inline uint64_t wordOf(const block_hdr_type* b) {
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(b), __ATOMIC_ACQUIRE);
}
inline int32_t sizeOf(uint64_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
inline uint32_t flagWordOf(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
inline bool marksFiller(uint64_t w) {
    uint32_t f = flagWordOf(w);
    return (f & kCorruptBit) && (f & kFirstBit) && sizeOf(w) < 0;
}

// What /proc says of a thread: whether it exists and is no zombie, and the
// low bits of its start time. False when it is gone.
bool threadStat(uint32_t tid, uint32_t* start) {
    char path[48];
    snprintf(path, sizeof path, "/proc/%u/stat", tid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Without /proc nobody can be told gone: keep waiting for them.
        static const bool haveProc = access("/proc/self/stat", R_OK) == 0;
        if (errno == ENOENT && haveProc) return false;
        *start = *start;
        return true;
    }
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* p = strrchr(buf, ')');
    if (!p || p[1] != ' ') return false;
    if (p[2] == 'Z' || p[2] == 'X') return false;
    // The state is field 3, the start time field 22.
    p += 2;
    for (int field = 3; field < 22 && p; ++field) {
        p = strchr(p, ' ');
        if (p) ++p;
    }
    *start = p ? static_cast<uint32_t>(strtoull(p, nullptr, 10)) & kSpareMask : 0;
    return true;
}

thread_local uint32_t t_tid = 0;
thread_local uint32_t t_start = 0;

uint32_t ownTid() {
    if (t_tid == 0) {
        t_tid = static_cast<uint32_t>(syscall(SYS_gettid));
        if (!threadStat(t_tid, &t_start)) t_start = 0;
    }
    return t_tid;
}

}  // namespace

int blocksFor(const Ring& ring, long total) {
    const long firstRoom = ring.blockSize - NTL_BLOCK_HDR_SIZE - NTL_MSG_HDR_SIZE;
    const long fullRoom = ring.blockSize - NTL_BLOCK_HDR_SIZE;
    if (total <= firstRoom) return 1;
    return static_cast<int>(1 + (total - firstRoom + fullRoom - 1) / fullRoom);
}

void forgetThreadIdentity() { t_tid = 0; }

Filling markFilling(block_hdr_type* first) {
    uint64_t w = wordOf(first);
    uint32_t tid = ownTid();
    uint32_t flags = flagWordOf(w);
    Filling f;
    f.done = (static_cast<uint64_t>(flags & ~kCorruptBit) << 32) | static_cast<uint32_t>(w);
    uint32_t markedFlags = (flags & ((1u << kSpareShift) - 1)) | kCorruptBit | (t_start << kSpareShift);
    f.marked = (static_cast<uint64_t>(markedFlags) << 32) | static_cast<uint32_t>(-static_cast<int32_t>(tid));
    __atomic_store_n(reinterpret_cast<uint64_t*>(first), f.marked, __ATOMIC_RELEASE);
    return f;
}

bool beingFilled(const block_hdr_type* b) { return marksFiller(wordOf(b)); }

void finishFilling(block_hdr_type* first, const Filling& f) {
    uint64_t expected = f.marked;
    // Fails only when the record was given up for a writer that was gone.
    __atomic_compare_exchange_n(reinterpret_cast<uint64_t*>(first), &expected, f.done, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

void awaitFilled(block_hdr_type* b) {
    const uint64_t w = wordOf(b);
    if (!marksFiller(w)) return;
    const uint32_t tid = static_cast<uint32_t>(-sizeOf(w));
    const uint32_t start = flagWordOf(w) >> kSpareShift;
    for (long i = 0;; ++i) {
        if (wordOf(b) != w) return;
        if (i < 2000) {
            cpuRelax();
            continue;
        }
        // A writer that takes this long was preempted, stopped or killed;
        // a thread of that id started at another time is another thread.
        uint32_t now = 0;
        if (i % 64 == 0 && (!threadStat(tid, &now) || now != start)) {
            uint64_t expected = w;
            uint64_t damaged = static_cast<uint64_t>(flagWordOf(w) & ((1u << kSpareShift) - 1)) << 32;
            __atomic_compare_exchange_n(reinterpret_cast<uint64_t*>(b), &expected, damaged, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE);
            return;
        }
        if (i < 20000) {
            sched_yield();
        } else {
            struct timespec pause = {0, 50000};
            nanosleep(&pause, nullptr);
        }
    }
}

bool initRingSync(void* seg) {
    RingSync* s = syncOf(seg);
    memset(s, 0, sizeof *s);
    __atomic_store_n(reinterpret_cast<uint32_t*>(static_cast<char*>(seg) + kRingLockOffset), 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&s->magic, kRingSyncMagic, __ATOMIC_RELEASE);
    return true;
}

bool openRing(void* seg, int shmid, const tl_port_type& port, Ring* ring) {
    if (!validateRing(seg, shmid, port, ring)) return false;
    RingSync* s = syncOf(seg);
    if (__atomic_load_n(&s->magic, __ATOMIC_ACQUIRE) != kRingSyncMagic) return false;
    ring->sync = s;
    ring->lock = reinterpret_cast<uint32_t*>(static_cast<char*>(seg) + kRingLockOffset);
    return true;
}

bool ringIntact(const Ring& ring) {
    const seg_hdr_type* h = ring.hdr;
    return h->block_size == ring.blockSize && h->total_block_num == ring.blocks && h->max_msgsize == ring.maxMsg &&
           h->total_data_size == ring.blockSize * ring.blocks;
}

namespace {

constexpr uint32_t kSleepers = 0x80000000u;
constexpr uint32_t kHolder = 0x7FFFFFFFu;

inline bool claim(uint32_t* w, uint32_t from, uint32_t to) {
    return __atomic_compare_exchange_n(w, &from, to, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

}  // namespace

err_num lockRing(const Ring& ring) {
    uint32_t* w = ring.lock;
    const uint32_t me = ownTid();
    if (claim(w, 0, me)) return 0;
    // The holders keep it for a few dozen instructions: waiting in the
    // kernel for it costs more than watching it for a while. Watchers look
    // ever less often, as every look takes the line of the counters from the
    // holder; a writer then mostly writes several records in a row, its
    // blocks and the counters staying in its cache.
    for (int spins = 0, backoff = 1; spins < 100000; spins += backoff) {
        if (__atomic_load_n(w, __ATOMIC_RELAXED) == 0 && claim(w, 0, me)) return 0;
        for (int k = 0; k < backoff; ++k) cpuRelax();
        if (backoff < 4096) backoff *= 2;
    }
    for (;;) {
        uint32_t v = __atomic_load_n(w, __ATOMIC_RELAXED);
        // Taken after sleeping, the lock says that others may still sleep.
        if (v == 0) {
            if (claim(w, 0, me | kSleepers)) return 0;
            continue;
        }
        if (!(v & kSleepers)) {
            if (!__atomic_compare_exchange_n(w, &v, v | kSleepers, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                continue;
            v |= kSleepers;
        }
        struct timespec bound = {0, 20 * 1000 * 1000};
        long rc = syscall(SYS_futex, w, FUTEX_WAIT, v, &bound, nullptr, 0);
        if (rc == 0 || errno != ETIMEDOUT) continue;
        // Held all that time: by a holder that is gone the record it was
        // writing stays marked corrupt, and the ring is taken over as it is.
        uint32_t start = 0;
        if (!threadStat(v & kHolder, &start) && claim(w, v, me | kSleepers)) return 0;
    }
}

void unlockRing(const Ring& ring) {
    if (__atomic_exchange_n(ring.lock, 0u, __ATOMIC_RELEASE) & kSleepers)
        syscall(SYS_futex, ring.lock, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

err_num wakeReader(const Ring& ring, int semid) {
    // Pairs with the fence in waitForRecord: either the reader sees the new
    // next_write before it sleeps, or we see its flag here.
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_load_n(&ring.sync->readerWaiting, __ATOMIC_RELAXED) == 0) return 0;
    if (__atomic_exchange_n(&ring.sync->readerWaiting, 0u, __ATOMIC_ACQ_REL) == 0) return 0;
    err_num st = 0;
    return set_semval(semid, 1, &st) == 0 ? 0 : st;
}

err_num waitForRecord(const Ring& ring, int semid) {
    seg_hdr_type* h = ring.hdr;
    __atomic_store_n(&ring.sync->readerWaiting, 1u, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_load_n(&h->next_read, __ATOMIC_RELAXED) != __atomic_load_n(&h->next_write, __ATOMIC_RELAXED)) {
        __atomic_store_n(&ring.sync->readerWaiting, 0u, __ATOMIC_RELAXED);
        return 0;
    }
    err_num st = 0;
    int rc = p_sem_noundo(semid, 1, &st);
    __atomic_store_n(&ring.sync->readerWaiting, 0u, __ATOMIC_RELAXED);
    return rc == 0 ? 0 : st;
}

}  // namespace ntl
