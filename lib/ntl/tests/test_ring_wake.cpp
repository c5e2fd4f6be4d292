// The hand-over of a ring's lock between sleepers: a sleeper woken by a
// release that finds the lock taken again by a writer that never slept and
// its own time up leaves, and the release it took is handed on, so that the
// sleeper after it has the lock as soon as that writer lets go, not at its
// own deadline. This file stands in for the C library's syscall: the
// library's sleeps on the lock's word come here, where the first sleeper's
// wait outlasts its time (as a preempted thread's does) and, once woken, a
// writer takes the lock by its fast path before the sleeper looks; the
// second sleeper waits without an end, so that a wake that never comes shows
// as the test's failure and never as a slow test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

thread_local int t_role = 0;  // 1: the first sleeper, 2: the second
thread_local int t_sleeps = 0;
std::atomic<uint64_t*> g_pair{nullptr};
std::atomic<uint64_t> g_fastWriter{0};
std::atomic<int> g_sleeping[3];

using SyscallFn = long (*)(long, ...);

bool threadAsleep(pid_t tid) {
    const std::string stat = qztest::readFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    const size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'S';
}

}  // namespace

extern "C" long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a) v = va_arg(ap, long);
    va_end(ap);
    static const SyscallFn real = reinterpret_cast<SyscallFn>(dlsym(RTLD_NEXT, "syscall"));
    if (number == SYS_futex && t_role != 0 && (a[1] & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET) {
        const bool first = t_sleeps++ == 0;
        const bool endless = t_role == 2 || first;
        ++g_sleeping[t_role];
        const long rc = real(number, a[0], a[1], a[2], endless ? 0L : a[3], a[4], a[5]);
        const int err = errno;
        if (t_role == 1 && first) {
            // Woken by the release: a writer that never slept takes the lock
            // first, without the waiters' mark.
            uint64_t free_ = 0;
            __atomic_compare_exchange_n(g_pair.load(), &free_, g_fastWriter.load(), false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED);
        }
        errno = err;
        return rc;
    }
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

TEST(RingHandOver, ASleeperLeavingAtItsTimeHandsTheWakeOn) {
    ntltest::ScratchRing scratch;
    ASSERT_TRUE(scratch.make());
    const ntl::Ring& ring = scratch.ring;
    g_pair = reinterpret_cast<uint64_t*>(&ring.sync->lock);
    // The fast writer is this thread under another name: alive, so never
    // taken for gone.
    g_fastWriter = static_cast<uint64_t>(getpid());

    ASSERT_EQ(0, ntl::lockRing(ring, ntl::RingWait::readerTurn));
    std::atomic<pid_t> tidA{0}, tidB{0};
    std::atomic<bool> doneA{false}, doneB{false};
    std::atomic<err_num> gotB{-1};
    std::thread a([&] {
        tidA = static_cast<pid_t>(::syscall(SYS_gettid));
        t_role = 1;
        ntl::lockRing(ring, ntl::RingWait::writer);
        t_role = 0;
        doneA = true;
    });
    ASSERT_TRUE(qztest::eventually([&] { return g_sleeping[1] == 1 && threadAsleep(tidA); }, 10000));
    std::thread b([&] {
        tidB = static_cast<pid_t>(::syscall(SYS_gettid));
        t_role = 2;
        gotB = ntl::lockRing(ring, ntl::RingWait::readerTurn);
        t_role = 0;
        doneB = true;
    });
    ASSERT_TRUE(qztest::eventually([&] { return g_sleeping[2] == 1 && threadAsleep(tidB); }, 10000));

    // The release wakes the first sleeper, which finds the fast writer in
    // and its time up.
    ntl::unlockRing(ring);
    ASSERT_TRUE(qztest::eventually([&] { return doneA.load(); }, 10000));
    ASSERT_EQ(g_fastWriter.load(), __atomic_load_n(g_pair.load(), __ATOMIC_ACQUIRE) & ~uint64_t{ntl::kLockWaiters});
    // The fast writer lets go: the second sleeper has the lock.
    ntl::unlockRing(ring);
    const bool handedOn = qztest::eventually([&] { return doneB.load(); }, 10000);
    EXPECT_TRUE(handedOn) << "the second sleeper was left asleep with nobody to wake it";
    if (!handedOn) {
        __atomic_store_n(g_pair.load(), uint64_t{0}, __ATOMIC_SEQ_CST);
        ::syscall(SYS_futex, &ring.sync->lock, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    }
    a.join();
    b.join();
    EXPECT_EQ(0, gotB.load());
}
