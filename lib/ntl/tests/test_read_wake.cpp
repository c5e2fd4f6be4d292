// A reader's stop signal that comes after its last look at its stop flag and
// before its wait has begun. This file stands in for the C library's semop,
// semtimedop and syscall:
// the library's wait for a record then reaches it past every check, and
// there, once armed, the reader's own thread takes its signal (the handler
// asks for the wake as ntl_reader's does) before the real wait starts. That
// is the window a stop can hit, every time, without any sleep.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ntl_fixture.h"

namespace {

constexpr int kSS = 77;

// The wait to catch: semaphore 1 of a port (the reader's sleep), taken by
// the armed thread.
std::atomic<pthread_t*> g_armed{nullptr};
std::atomic<int> g_caught{0};

void onStop(int) { ntl_read_wake(); }

}  // namespace

// Root's reader sleeps with a bound (semtimedop), anybody else's without
// (semop): both stand in here.
extern "C" int semtimedop(int semid, struct sembuf* ops, size_t n, const struct timespec* timeout) {
    pthread_t* armed = g_armed.load();
    if (armed && pthread_equal(*armed, pthread_self()) && n == 1 && ops[0].sem_num == 1 && ops[0].sem_op < 0 &&
        g_armed.compare_exchange_strong(armed, nullptr)) {
        // The signal arrives here, in the reader's thread, and its handler
        // runs to its end before the wait below begins.
        ++g_caught;
        pthread_kill(pthread_self(), SIGUSR1);
    }
    return static_cast<int>(syscall(SYS_semtimedop, semid, ops, n, timeout));
}

extern "C" int semop(int semid, struct sembuf* ops, size_t n) { return semtimedop(semid, ops, n, nullptr); }

// Root's reader beside root's own ring sleeps on the rings' flags instead.
using SyscallFn = long (*)(long, ...);
extern "C" long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a) v = va_arg(ap, long);
    va_end(ap);
    static const SyscallFn real = reinterpret_cast<SyscallFn>(dlsym(RTLD_NEXT, "syscall"));
    pthread_t* armed = g_armed.load();
    if (number == SYS_futex_waitv && armed && pthread_equal(*armed, pthread_self()) &&
        g_armed.compare_exchange_strong(armed, nullptr)) {
        ++g_caught;
        pthread_kill(pthread_self(), SIGUSR1);
    }
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

TEST(NtlReadWake, ASignalBetweenTheLookAtTheStopFlagAndTheWaitEndsTheRead) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, error_bit), 0);
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int pn = -1;
    err_num st = 0;
    ASSERT_EQ(0, ntl_attach(kSS, af, &pn, &st));
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &sa, &old));

    std::vector<char> buf(8192);
    std::atomic<bool> returned{false};
    err_num readSt = 0;
    pthread_t self{};
    std::thread reader([&] {
        self = pthread_self();
        g_armed = &self;
        int l = static_cast<int>(buf.size()), got = 0;
        tlread_flag_type rf{};
        const int rc = ntl_read(pn, buf.data(), &l, rf, &got, &readSt);
        returned = rc != 0;
    });
    // Should the read still sleep, a record ends it: the test never hangs.
    const bool ended = qztest::eventually([&] { return returned.load(); }, 10000);
    if (!ended) ntltest::writeLogRecord(kSS, "unblock");
    reader.join();
    g_armed = nullptr;
    sigaction(SIGUSR1, &old, nullptr);
    ASSERT_EQ(1, g_caught.load()) << "the read never came to its wait";
    EXPECT_TRUE(ended) << "the read slept on past the stop that came before its wait";
    EXPECT_EQ(TL_SEM_P_NOUNDO, TLERR_NUMBER(readSt));
    EXPECT_EQ(EINTR, int(readSt & 0xFFFF));
}
