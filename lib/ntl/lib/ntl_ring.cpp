// The lock of a port's ring and the reader's wake-up. The lock is a word in
// the port segment that names the thread holding it: taking and releasing it
// costs no system call unless another process holds it, and a taker that
// waited its wait out and finds that thread gone takes the ring over, as the
// kernel's undo did for the semaphore. Every user of the facility can write
// the word, so it holds nothing a process would follow: no address, nothing
// the kernel walks for us; a forged word costs a bounded wait at most. Takers
// sleep on it with the kernel's futex, which wakes them when the holder lets
// go. The reader says first that it sleeps, so that writers wake it only
// when somebody waits; a reader of the group's sleeps on port semaphore 1 as
// before, root's reader on a flag in root's own ring beside one in the
// group's, so that no member can take root's writers' wake. Every user of
// the facility can take the lock, so nobody waits for it without an end: a
// writer gives its record up after a bound and counts it dropped, the reader
// waits in turns and looks for a stop between them.
#include <errno.h>
#include <limits.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/sem.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "ntl_private.h"
#include "qzproc.h"

namespace ntl {

namespace {

// Tries before sleeping on the lock: a few records' time of pauses (1-2
// microseconds, or some tens where a pause is long).
constexpr int kLockSpins = 64;

inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    __asm__ __volatile__("" ::: "memory");
#endif
}

// The monotonic time ns after t.
struct timespec after(const struct timespec& t, long ns) {
    struct timespec r = t;
    r.tv_sec += (r.tv_nsec + ns) / 1000000000L;
    r.tv_nsec = (r.tv_nsec + ns) % 1000000000L;
    return r;
}

bool reached(const struct timespec& until) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec);
}

// This thread's id and start time, as the lock's word names its holder:
// asked of the kernel once per thread, and again in a forked child, whose
// thread is another. The start time tells a holder from a later thread that
// took its id after it ended.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t t_self = 0;
void forgetTid() { t_self = 0; }
[[maybe_unused]] const int g_tidForkHook = pthread_atfork(nullptr, nullptr, forgetTid);
inline uint64_t selfWord() {
    uint64_t w = t_self;
    if (__builtin_expect(w == 0, 0)) {
        const unsigned tid = static_cast<unsigned>(syscall(SYS_gettid)) & kLockHolder;
        // Without a start time the word names the thread alone.
        QZprocStat st;
        if (!QZreadProcStat(static_cast<pid_t>(tid), &st)) st.start = 0;
        w = t_self = (static_cast<uint64_t>(static_cast<uint32_t>(st.start)) << 32) | tid;
    }
    return w;
}

// The lock's word and the holder's start time beside it, one 64-bit word
// (the segment puts the pair on an 8-byte boundary): taken, marked and let
// go in single steps, so that a holder is never named without its start.
inline uint64_t* pairOf(RingSync* s) { return reinterpret_cast<uint64_t*>(&s->lock); }
inline uint64_t loadPair(RingSync* s) { return __atomic_load_n(pairOf(s), __ATOMIC_RELAXED); }
inline uint32_t lowOf(uint64_t pair) { return static_cast<uint32_t>(pair); }
// The holder as the pair names it, the waiters' mark left out.
inline uint64_t holderOf(uint64_t pair) { return pair & ~static_cast<uint64_t>(kLockWaiters); }

// Futex calls on the segment's word, shared between processes (no private
// flag). The sleep ends at an absolute monotonic time.
// True when the sleep was ended by a wake (not by its time, nor by a word
// that had changed already).
bool futexSleep(uint32_t* word, uint32_t seen, const struct timespec& until) {
    return syscall(SYS_futex, word, FUTEX_WAIT_BITSET, seen, &until, nullptr, FUTEX_BITSET_MATCH_ANY) == 0;
}
void futexWakeOne(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// The lock taken when free (whatever the start half holds).
inline bool tryTake(RingSync* s, uint64_t self) {
    uint64_t v = loadPair(s);
    return lowOf(v) == 0 && __atomic_compare_exchange_n(pairOf(s), &v, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

// Sleeps on the lock until it is ours or the time has come. Whoever takes
// the lock after a sleep marks it as slept on: others may sleep on it too,
// and its release must wake one. Every turn looks at the clock, so a word
// that somebody changes all the time never keeps us here. A sleeper that
// leaves at its time after a wake may have taken the wake of a release
// meant for the next sleeper: it hands it on.
bool takeUntil(RingSync* s, uint64_t self, const struct timespec& until) {
    bool woken = false;
    for (;;) {
        uint64_t v = loadPair(s);
        if (lowOf(v) == 0 && __atomic_compare_exchange_n(pairOf(s), &v, self | kLockWaiters, false, __ATOMIC_ACQUIRE,
                                                         __ATOMIC_RELAXED))
            return true;
        if (reached(until)) {
            if (woken) futexWakeOne(&s->lock);
            return false;
        }
        if (lowOf(v) == 0) continue;
        if (!(lowOf(v) & kLockWaiters)) {
            if (!__atomic_compare_exchange_n(pairOf(s), &v, v | kLockWaiters, false, __ATOMIC_RELAXED,
                                             __ATOMIC_RELAXED))
                continue;
            v |= kLockWaiters;
        }
        woken = futexSleep(&s->lock, lowOf(v), until);
    }
}

// The holder's thread id in the lock's word.
unsigned lockWord(const RingSync* s) { return __atomic_load_n(&s->lock, __ATOMIC_RELAXED) & kLockHolder; }

// Whether the thread a held pair names runs or waits for a CPU (or for a
// page of the ring): a writer preempted in the middle of its record, not one
// stopped or asleep. In the group's ring the word is anybody's to write, so
// there this only lengthens a wait up to its bound.
bool atWork(uint64_t pair) {
    const unsigned tid = lowOf(pair) & kLockHolder;
    if (tid == 0) return true;  // let go just now
    QZprocStat st;
    if (!QZreadProcStat(static_cast<pid_t>(tid), &st)) return false;
    return st.state == 'R' || st.state == 'D';
}
bool holderAtWork(RingSync* s) { return atWork(loadPair(s)); }

// Whether the thread a held pair names is gone: no thread has its id, it
// ended and only waits to be reaped, or its id is another thread's now (its
// start time is not the holder's). A held word that names nobody is one
// that nobody will let go. Where /proc hides a thread of another user's,
// the kernel still says whether one has the id: such a holder is alive.
// What one look at /proc says of the holder a held pair names.
enum class Holder { gone, atWork, still };
Holder lookAt(uint64_t pair) {
    const unsigned tid = lowOf(pair) & kLockHolder;
    if (tid == 0) return Holder::gone;
    QZprocStat st;
    if (QZreadProcStat(static_cast<pid_t>(tid), &st)) {
        if (st.state == 'Z' || st.state == 'X') return Holder::gone;
        const uint32_t stamp = static_cast<uint32_t>(pair >> 32);
        if (stamp != 0 && stamp != static_cast<uint32_t>(st.start)) return Holder::gone;
        return st.state == 'R' || st.state == 'D' ? Holder::atWork : Holder::still;
    }
    return kill(static_cast<pid_t>(tid), 0) != 0 && errno == ESRCH ? Holder::gone : Holder::still;
}

// The lock taken from a holder that is gone, as it left the ring (its record
// half written keeps its corrupt mark, which the reader skips; the counters
// are recomputed by the next write), or taken when it is free. *seen, when
// given, gets what the look said of a holder that is not gone.
bool takeFromTheGone(RingSync* s, uint64_t self, Holder* seen = nullptr) {
    uint64_t v = loadPair(s);
    if (lowOf(v) == 0) return takeUntil(s, self, {0, 0});
    const Holder h = lookAt(v);
    if (seen) *seen = h;
    if (h != Holder::gone) return false;
    return __atomic_compare_exchange_n(pairOf(s), &v, self | (lowOf(v) & kLockWaiters), false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

// Writers that give up at once (a wait was waited out) look for a holder
// gone at most once a writer's wait in each process (or a tick of the
// coarse clock, which is cheaper to read on this path of every record).
bool goneHolderDue() {
    static long long next = 0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    if (ns < __atomic_load_n(&next, __ATOMIC_RELAXED)) return false;
    __atomic_store_n(&next, ns + kRingWaitNs, __ATOMIC_RELAXED);
    return true;
}

// For a holder that has just taken the lock: one look at the marks on the
// way in (a writer that gave a record up counted it before it marked it).
void takeLostIntoCounts(const Ring& ring) {
    RingSync* s = ring.sync;
    if (__atomic_load_n(&s->marks, __ATOMIC_ACQUIRE) &&
        (__atomic_exchange_n(&s->marks, 0u, __ATOMIC_ACQ_REL) & kLostToCount)) {
        // What writers gave up while the lock was held goes into the counts
        // the reader hands on with its next record.
        seg_hdr_type* h = ring.hdr;
        const uint32_t n = __atomic_exchange_n(&s->lostRecords, 0u, __ATOMIC_ACQ_REL);
        const uint32_t b = __atomic_exchange_n(&s->lostBytes, 0u, __ATOMIC_ACQ_REL);
        h->dropped_events = static_cast<int>(static_cast<uint32_t>(h->dropped_events) + n);
        h->dropped_data = static_cast<int>(static_cast<uint32_t>(h->dropped_data) + b);
    }
}

// Root's writer on root's own ring, the lock refused after the first
// spins: it waits for as long as the holder makes progress or is at work,
// takes the ring over from a holder gone, and gives up only on a holder
// seen stopped or asleep on two looks a writer's wait apart with the lock
// in the same hands and the ring unchanged. A mark that a writer gave up
// (kOverheld) makes the next ones give up at the first such look.
// The holder this process last gave up on as still, and until when that
// look stands (a writer's wait): the records of a process that meets it
// again meanwhile are given up at the cost of a look at the coarse clock.
uint64_t g_stillHolder = 0;
long long g_stillUntil = 0;

long long coarseNs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void sawStill(uint64_t holder) {
    __atomic_store_n(&g_stillHolder, holder, __ATOMIC_RELAXED);
    __atomic_store_n(&g_stillUntil, coarseNs() + kRingWaitNs, __ATOMIC_RELAXED);
}

bool waitOwn(const Ring& ring, uint64_t self, bool overheld) {
    RingSync* s = ring.sync;
    uint64_t seen = holderOf(loadPair(s));
    if (overheld) {
        if (seen == __atomic_load_n(&g_stillHolder, __ATOMIC_RELAXED) &&
            coarseNs() < __atomic_load_n(&g_stillUntil, __ATOMIC_RELAXED))
            return false;
        Holder h = Holder::atWork;
        if (takeFromTheGone(s, self, &h)) return true;
        const uint64_t v = loadPair(s);
        if (holderOf(v) == seen && h == Holder::still) {
            sawStill(seen);
            return false;
        }
        seen = holderOf(v);
    }
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const struct timespec deadline = after(start, kOwnWaitNs);
    int seenNext = __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED);
    bool stillOnce = false;
    // The looks at the holder come after sleeps that grow from a writer's
    // wait to kReadTurnNs: a holder preempted on a loaded machine is waited
    // for without the waiters' looks taking the CPU it waits for.
    long sliceNs = 4 * kRingWaitNs;
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        struct timespec slice = after(now, sliceNs);
        if (slice.tv_sec > deadline.tv_sec || (slice.tv_sec == deadline.tv_sec && slice.tv_nsec > deadline.tv_nsec))
            slice = deadline;
        if (takeUntil(s, self, slice)) return true;
        if (reached(deadline)) return false;
        const uint64_t v = loadPair(s);
        const int next = __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED);
        if (holderOf(v) != seen || next != seenNext) {
            // It went from hand to hand: in use, not kept.
            seen = holderOf(v);
            seenNext = next;
            stillOnce = false;
            if (sliceNs < kReadTurnNs) sliceNs *= 2;
            continue;
        }
        Holder h = Holder::atWork;
        if (takeFromTheGone(s, self, &h)) return true;
        if (h != Holder::still) {
            stillOnce = false;
            if (sliceNs < kReadTurnNs) sliceNs *= 2;
        } else if (stillOnce) {
            sawStill(seen);
            return false;
        } else {
            stillOnce = true;
        }
    }
}

RingSync* syncOf(void* seg) { return reinterpret_cast<RingSync*>(static_cast<char*>(seg) + kRingSyncOffset); }

}  // namespace

bool initRingSync(void* seg) {
    RingSync* s = syncOf(seg);
    memset(s, 0, sizeof *s);
    __atomic_store_n(&s->magic, kRingSyncMagic, __ATOMIC_RELEASE);
    return true;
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
    return h->block_size == ring.blockSize && h->total_block_num == ring.blocks && h->max_msgsize == ring.ringMax &&
           h->total_data_size == ring.blockSize * ring.blocks;
}

err_num lockRing(const Ring& ring, RingWait wait) {
    // A record is held for a fraction of a microsecond, far less than a sleep
    // on the lock's futex and the holder's wake-up cost: with several writers
    // at once, sleeping at the first refusal made every hand-over two system
    // calls. So ask again for a while before sleeping.
    // Any user of the facility can hold the group's lock for ever (a writer
    // stopped inside its record, or one that never lets go): no wait for it
    // is without an end. A writer that found it held past its wait and gave
    // up has marked it; until somebody has had it again, writers ask once
    // and do not wait (but look now and then whether the holder is gone).
    RingSync* s = ring.sync;
    const uint64_t self = selfWord();
    const bool writer = wait == RingWait::writer;
    const bool own = wait == RingWait::ownWriter;
    const bool overheld = (writer || own) && (__atomic_load_n(&s->marks, __ATOMIC_RELAXED) & kOverheld);
    bool got = tryTake(s, self);
    const bool waits = !got && !overheld;
    if (!got && !waits && writer) got = goneHolderDue() && takeFromTheGone(s, self);
    unsigned holder = waits ? lockWord(s) : 0;
    bool handedOn = false;
    for (int spin = 0; waits && !got && spin < kLockSpins; ++spin) {
        for (int k = 0; k < 16; ++k) cpuPause();
        got = tryTake(s, self);
        handedOn = handedOn || lockWord(s) != holder;
    }
    if (own && !got) {
        got = waitOwn(ring, self, overheld);
    } else if (waits && !got) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        holder = lockWord(s);
        const int next = __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED);
        // A lock that went from hand to hand while we asked is in use, not
        // kept: it is waited for as long as one changing hands is.
        struct timespec until = after(start, wait == RingWait::readerGlance ? kReadGlanceNs
                                             : !writer                       ? kReadTurnNs
                                             : handedOn                      ? kRingWorkWaitNs
                                                                             : kRingWaitNs);
        got = takeUntil(s, self, until) || takeFromTheGone(s, self);
        // The lock went from hand to hand meanwhile (it is not fair: a
        // sleeper may lose it to writers that ask at the right moment), or a
        // writer preempted inside its record is still at work: wait on, up
        // to kRingWorkWaitNs in all, in one more sleep, so that waiters do
        // not take the CPU the holder waits for.
        if (!got && writer && !handedOn &&
            (lockWord(s) != holder || __atomic_load_n(&ring.hdr->next_write, __ATOMIC_RELAXED) != next ||
             holderAtWork(s))) {
            until = after(start, kRingWorkWaitNs);
            got = takeUntil(s, self, until) || takeFromTheGone(s, self);
        }
    }
    if (!got) {
        if ((writer || own) && !(__atomic_load_n(&s->marks, __ATOMIC_RELAXED) & kOverheld))
            __atomic_fetch_or(&s->marks, kOverheld, __ATOMIC_RELAXED);
        return sysErr(TL_SEM_P, ETIMEDOUT);
    }
    takeLostIntoCounts(ring);
    return 0;
}

bool ringBusy(err_num w) {
    return (static_cast<unsigned>(w) & TLERR_TYPE_MASK) == TLERR_SYSTEM && TLERR_NUMBER(w) == TL_SEM_P &&
           (w & 0xFFFF) == ETIMEDOUT;
}

void countLost(const Ring& ring, long bytes) {
    // The bytes first: a holder that moves the record's count moves them with it.
    __atomic_fetch_add(&ring.sync->lostBytes, static_cast<uint32_t>(bytes), __ATOMIC_RELEASE);
    __atomic_fetch_add(&ring.sync->lostRecords, 1u, __ATOMIC_RELEASE);
    __atomic_fetch_or(&ring.sync->marks, kLostToCount, __ATOMIC_RELEASE);
}

int lostNotCounted(const void* seg) {
    const RingSync* s = syncOf(const_cast<void*>(seg));
    if (__atomic_load_n(&s->magic, __ATOMIC_ACQUIRE) != kRingSyncMagic) return 0;
    return static_cast<int>(__atomic_load_n(&s->lostRecords, __ATOMIC_RELAXED));
}

void unlockRing(const Ring& ring) {
    // Whoever holds the word now, it is let go; a sleeper on it is woken.
    if (lowOf(__atomic_exchange_n(pairOf(ring.sync), uint64_t{0}, __ATOMIC_RELEASE)) & kLockWaiters)
        futexWakeOne(&ring.sync->lock);
}

namespace {

// Futex calls on a flag of a segment's, shared between processes.
void wakeAllOn(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace

err_num wakeReader(const Ring& ring, int semid, bool own) {
    // Pairs with the fence in waitForRecord: either the reader sees the new
    // next_write before it sleeps, or we see its flag here.
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (__atomic_load_n(&ring.sync->readerWaiting, __ATOMIC_RELAXED) == 0) return 0;
    if (__atomic_exchange_n(&ring.sync->readerWaiting, 0u, __ATOMIC_ACQ_REL) == 0) return 0;
    // Root's reader sleeps on the flags themselves; every sleeper on a flag
    // is woken, so that nobody who sleeps there beside the reader takes its
    // wake. The group's readers of every build sleep on the semaphore.
    wakeAllOn(&ring.sync->readerWaiting);
    if (own) return 0;
    err_num st = 0;
    return set_semval(semid, 1, &st) == 0 ? 0 : st;
}

void wakeOwnReader(void* seg) {
    RingSync* s = syncOf(seg);
    __atomic_store_n(&s->readerWaiting, 0u, __ATOMIC_SEQ_CST);
    wakeAllOn(&s->readerWaiting);
}

err_num waitForRecord(const Ring& ring, int semid, const Ring* own) {
    seg_hdr_type* h = ring.hdr;
    __atomic_store_n(&ring.sync->readerWaiting, 1u, __ATOMIC_RELAXED);
    if (own) __atomic_store_n(&own->sync->readerWaiting, 1u, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    auto done = [&](err_num w) {
        __atomic_store_n(&ring.sync->readerWaiting, 0u, __ATOMIC_RELAXED);
        if (own) __atomic_store_n(&own->sync->readerWaiting, 0u, __ATOMIC_RELAXED);
        return w;
    };
    if (__atomic_load_n(&h->next_read, __ATOMIC_RELAXED) != __atomic_load_n(&h->next_write, __ATOMIC_RELAXED) ||
        (own && __atomic_load_n(&own->hdr->next_read, __ATOMIC_RELAXED) !=
                    __atomic_load_n(&own->hdr->next_write, __ATOMIC_RELAXED)))
        return done(0);
    if (!own) {
        err_num st = 0;
        return done(p_sem_noundo(semid, 1, &st) == 0 ? 0 : st);
    }
    // Root's reader sleeps on the flag of root's own ring, which only root's
    // processes can reach and clear, beside the group's flag: the group's
    // semaphore, which any member can take, is no wake of root's. A group's
    // writer of an older build raises only the semaphore: its records wait
    // for the end of the sleep, kOwnPollMs. A member that keeps the group's
    // flag moved (the kernel then refuses the sleep at once) costs the group
    // that much too, never root's records nor a busy loop.
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until = after(until, kOwnPollMs * 1000000L);
    struct futex_waitv both[2] = {};
    both[0].val = 1;
    both[0].uaddr = reinterpret_cast<uintptr_t>(&own->sync->readerWaiting);
    both[0].flags = FUTEX_32;
    both[1].val = 1;
    both[1].uaddr = reinterpret_cast<uintptr_t>(&ring.sync->readerWaiting);
    both[1].flags = FUTEX_32;
    long rc = syscall(SYS_futex_waitv, both, 2u, 0u, &until, CLOCK_MONOTONIC);
    if (rc < 0 && errno == EAGAIN && __atomic_load_n(&own->sync->readerWaiting, __ATOMIC_ACQUIRE) == 1 &&
        __atomic_load_n(&h->next_read, __ATOMIC_ACQUIRE) == __atomic_load_n(&h->next_write, __ATOMIC_ACQUIRE)) {
        // The group's flag was moved under us with no record behind it (a
        // writer clears it only after its record): root's flag alone, for
        // one sleep.
        rc = syscall(SYS_futex_waitv, both, 1u, 0u, &until, CLOCK_MONOTONIC);
    }
    if (rc >= 0 || errno == EAGAIN || errno == ETIMEDOUT) return done(0);
    return done(sysErr(TL_SEM_P_NOUNDO, errno));
}

}  // namespace ntl
