// The lock of a port's ring and the reader's wake-up. The lock is a robust,
// process-shared mutex in the port segment: taking and releasing it costs no
// system call unless another process holds it, and a holder that dies is
// noticed by the next taker, as the kernel's undo did for the semaphore. The
// reader sleeps on port semaphore 1 as before, but says so first, so that
// writers raise the semaphore only when somebody waits.
#include <errno.h>
#include <string.h>

#include "ntl_private.h"

namespace ntl {

namespace {

// Tries before sleeping on the lock: about 1-2 microseconds of pauses, a few
// records' time.
constexpr int kLockSpins = 64;

inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    __asm__ __volatile__("" ::: "memory");
#endif
}

RingSync* syncOf(void* seg) { return reinterpret_cast<RingSync*>(static_cast<char*>(seg) + kRingSyncOffset); }

}  // namespace

bool initRingSync(void* seg) {
    RingSync* s = syncOf(seg);
    memset(s, 0, sizeof *s);
    pthread_mutexattr_t a;
    if (pthread_mutexattr_init(&a) != 0) return false;
    bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 && pthread_mutex_init(&s->lock, &a) == 0;
    pthread_mutexattr_destroy(&a);
    if (ok) __atomic_store_n(&s->magic, kRingSyncMagic, __ATOMIC_RELEASE);
    return ok;
}

bool openRing(void* seg, int shmid, const tl_port_type& port, Ring* ring) {
    if (!validateRing(seg, shmid, port, ring)) return false;
    RingSync* s = syncOf(seg);
    if (__atomic_load_n(&s->magic, __ATOMIC_ACQUIRE) != kRingSyncMagic) return false;
    ring->sync = s;
    return true;
}

bool ringIntact(const Ring& ring) {
    const seg_hdr_type* h = ring.hdr;
    return h->block_size == ring.blockSize && h->total_block_num == ring.blocks && h->max_msgsize == ring.maxMsg &&
           h->total_data_size == ring.blockSize * ring.blocks;
}

err_num lockRing(const Ring& ring) {
    // A record is held for a fraction of a microsecond, far less than a sleep
    // on the lock's futex and the holder's wake-up cost: with several writers
    // at once, sleeping at the first refusal made every hand-over two system
    // calls. So ask again for a while before sleeping; a holder that is not
    // running (preempted, or dead) is waited for by the kernel as before.
    int rc = pthread_mutex_trylock(&ring.sync->lock);
    for (int spin = 0; rc == EBUSY && spin < kLockSpins; ++spin) {
        for (int k = 0; k < 16; ++k) cpuPause();
        rc = pthread_mutex_trylock(&ring.sync->lock);
    }
    if (rc == EBUSY) rc = pthread_mutex_lock(&ring.sync->lock);
    if (rc == EOWNERDEAD) {
        // The holder died inside a record: its first block still carries the
        // corrupt bit, which the reader skips; the counters are recomputed by
        // the next write.
        rc = pthread_mutex_consistent(&ring.sync->lock);
    }
    return rc == 0 ? 0 : sysErr(TL_SEM_P, rc);
}

void unlockRing(const Ring& ring) { pthread_mutex_unlock(&ring.sync->lock); }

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
