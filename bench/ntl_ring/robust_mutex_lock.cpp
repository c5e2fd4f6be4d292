// The ring's lock as it was before it became a word of the library's own:
// glibc's robust, process-shared mutex over the same bytes (it fits in the
// room the segment keeps for the lock), with the same bounded wait. Only
// the benchmark's anchor, a copy of libnettrace built with this lock, has it.
#define lockRing lockRingByWord
#define unlockRing unlockRingByWord
#define openRing openRingByWord
#include "ntl_ring.cpp"
#undef lockRing
#undef unlockRing
#undef openRing

namespace ntl {

namespace {

static_assert(sizeof(pthread_mutex_t) <= 2 * sizeof(uint32_t) + sizeof(RingSync::spareOfLock), "the mutex fits");

pthread_mutex_t* mutexOf(const Ring& ring) { return reinterpret_cast<pthread_mutex_t*>(&ring.sync->lock); }

}  // namespace

bool openRing(void* seg, int shmid, const tl_port_type& port, Ring* ring) {
    if (!openRingByWord(seg, shmid, port, ring)) return false;
    // The segment is made by the library measured beside this one: the
    // mutex is made at this copy's first open, in the benchmark's process
    // before any round of this copy (its writer processes inherit the open).
    static bool made = false;
    if (!made) {
        made = true;
        pthread_mutexattr_t a;
        if (pthread_mutexattr_init(&a) != 0) return false;
        bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutex_init(mutexOf(*ring), &a) == 0;
        pthread_mutexattr_destroy(&a);
        if (!ok) return false;
    }
    return true;
}

err_num lockRing(const Ring& ring, RingWait wait) {
    RingSync* s = ring.sync;
    pthread_mutex_t* m = mutexOf(ring);
    // Root's writers on their own ring wait as every writer did then.
    const bool writer = wait != RingWait::readerTurn;
    int rc = pthread_mutex_trylock(m);
    const bool waits = rc == EBUSY && !(writer && (__atomic_load_n(&s->marks, __ATOMIC_RELAXED) & kOverheld));
    unsigned holder = waits ? lockWord(s) : 0;
    bool handedOn = false;
    for (int spin = 0; waits && rc == EBUSY && spin < kLockSpins; ++spin) {
        for (int k = 0; k < 16; ++k) cpuPause();
        rc = pthread_mutex_trylock(m);
        handedOn = handedOn || lockWord(s) != holder;
    }
    if (waits && rc == EBUSY) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        holder = lockWord(s);
        const int next = __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED);
        struct timespec until = after(start, !writer ? kReadTurnNs : handedOn ? kRingWorkWaitNs : kRingWaitNs);
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
        if (rc == ETIMEDOUT && writer && !handedOn &&
            (lockWord(s) != holder || __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED) != next ||
             holderAtWork(s))) {
            until = after(start, kRingWorkWaitNs);
            rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
        }
    }
    if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(m);
    if (rc == EBUSY || rc == ETIMEDOUT) {
        if (writer && !(__atomic_load_n(&s->marks, __ATOMIC_RELAXED) & kOverheld))
            __atomic_fetch_or(&s->marks, kOverheld, __ATOMIC_RELAXED);
        return sysErr(TL_SEM_P, ETIMEDOUT);
    }
    if (rc != 0) return sysErr(TL_SEM_P, rc);
    takeLostIntoCounts(ring);
    return 0;
}

void unlockRing(const Ring& ring) { pthread_mutex_unlock(mutexOf(ring)); }

}  // namespace ntl
