// How long root's reader sleeps where root's records may be waiting. This
// file stands in for the C library's syscall, for the reader's thread alone:
// a sleep of its on a ring's lock longer than a short look has no end, and
// its sleep waiting for records has no time limit, so that a reader that
// looks at root's ring only after a long turn, or that is woken only by its
// sleep's end, shows as records or a wake that never arrive, not as late.
#include <dlfcn.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

constexpr int kSS = 78;
// What a sleep on a lock may last and still count as a look.
constexpr long kLookNs = 5L * 1000 * 1000;

thread_local bool t_reader = false;
std::atomic<uint32_t> g_released{0};  // ends the reader's endless sleeps

using SyscallFn = long (*)(long, ...);
SyscallFn realSyscall() {
    static SyscallFn real = reinterpret_cast<SyscallFn>(dlsym(RTLD_NEXT, "syscall"));
    return real;
}

long nsUntil(const struct timespec& until) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (until.tv_sec - now.tv_sec) * 1000000000L + (until.tv_nsec - now.tv_nsec);
}

void release() {
    g_released = 1;
    realSyscall()(SYS_futex, reinterpret_cast<uint32_t*>(&g_released), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

}  // namespace

extern "C" long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a) v = va_arg(ap, long);
    va_end(ap);
    if (t_reader && number == SYS_futex && (a[1] & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET && a[3] &&
        nsUntil(*reinterpret_cast<const struct timespec*>(a[3])) > kLookNs) {
        while (!g_released.load())
            realSyscall()(SYS_futex, reinterpret_cast<uint32_t*>(&g_released), FUTEX_WAIT, 0, nullptr, nullptr, 0);
        errno = ETIMEDOUT;
        return -1;
    }
    if (t_reader && number == SYS_futex_waitv) a[3] = 0;  // no time limit
    return realSyscall()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

namespace {

// Root's reader in a thread of this process: the records it read, until a
// read fails.
struct ReaderThread {
    int port = -1;
    std::atomic<int> roots{0};
    std::atomic<bool> ended{false};
    pid_t tid = 0;
    std::thread thread;
    explicit ReaderThread(int attached) : port(attached) {
        thread = std::thread([this] {
            t_reader = true;
            __atomic_store_n(&tid, static_cast<pid_t>(realSyscall()(SYS_gettid)), __ATOMIC_RELEASE);
            std::vector<char> buf(1 << 16);
            for (;;) {
                int len = static_cast<int>(buf.size()), got = 0;
                tlread_flag_type rf{};
                err_num st = 0;
                if (ntl_read(port, buf.data(), &len, rf, &got, &st) != 0) break;
                if (ntltest::dataOf(std::string(buf.data(), static_cast<size_t>(got))).rfind("root ", 0) == 0) ++roots;
            }
            ended = true;
        });
    }
    // Asleep waiting for records: root's ring flagged as slept on, the
    // thread asleep.
    bool asleep() const {
        const pid_t t = __atomic_load_n(&tid, __ATOMIC_ACQUIRE);
        const ntl::Ring& own = ntl::attachment().ownRing;
        if (t == 0 || !own.sync || __atomic_load_n(&own.sync->readerWaiting, __ATOMIC_ACQUIRE) != 1) return false;
        const std::string stat = qztest::readFile("/proc/self/task/" + std::to_string(t) + "/stat");
        const size_t at = stat.rfind(')');
        return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'S';
    }
    void stop() {
        release();
        for (int k = 0; k < 100 && !ended; ++k) {
            ntl_read_wake();
            qztest::eventually([&] { return ended.load(); }, 100);
        }
        // A record of root's wakes a reader whose wake failed.
        if (!ended) ntltest::runAs(0, 0, {}, [] { return ntltest::writeLogRecord(kSS, "root wake"); });
        thread.join();
    }
};

int attachLog() {
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int attached = -1;
    err_num st = 0;
    return ntl_attach(kSS, af, &attached, &st) == 0 ? attached : -1;
}

}  // namespace

// A member holds the group's ring's lock for good with a record queued
// there: root's reader, waiting for that lock, looks at root's ring between
// short turns and reads every record of root's as it comes.
TEST(RootsReaderSleeps, AMemberHoldingTheGroupsLockKeepsNoneOfRootsRecordsWaiting) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const int port = ntltest::facilityWithPort(true, kSS, error_bit);
    ASSERT_GE(port, 0);
    const int attached = attachLog();
    ASSERT_GE(attached, 0);
    const int groupShm = ntl::attachment().ids.shmid;
    ASSERT_GE(groupShm, 0);

    int said[2];
    ASSERT_EQ(0, pipe(said));
    fflush(nullptr);
    const pid_t member = fork();
    if (member == 0) {
        close(said[0]);
        if (!ntltest::becomeMember()) _exit(1);
        if (ntltest::writeLogRecord(kSS, "member's record") != 0) _exit(2);
        void* seg = shmat(groupShm, nullptr, 0);
        if (seg == reinterpret_cast<void*>(-1)) _exit(3);
        auto* word = reinterpret_cast<uint32_t*>(&reinterpret_cast<ntl::RingSync*>(static_cast<char*>(seg) +
                                                                                   ntl::kRingSyncOffset)->lock);
        uint32_t free = 0;
        if (!__atomic_compare_exchange_n(word, &free, static_cast<uint32_t>(getpid()), false, __ATOMIC_ACQUIRE,
                                         __ATOMIC_RELAXED))
            _exit(4);
        if (write(said[1], "h", 1) != 1) _exit(5);
        for (;;) pause();
    }
    close(said[1]);
    char c = 0;
    ASSERT_EQ(1, read(said[0], &c, 1));
    close(said[0]);

    ReaderThread reader(attached);
    constexpr int kRecords = 20;
    ASSERT_EQ(0, ntltest::runAs(0, 0, {}, [] {
        for (int k = 0; k < kRecords; ++k)
            if (ntltest::writeLogRecord(kSS, "root " + std::to_string(k)) != 0) return 1;
        return 0;
    }));
    EXPECT_TRUE(qztest::eventually([&] { return reader.roots.load() >= kRecords; }, 10000))
        << reader.roots.load() << " of root's " << kRecords << " records read";
    kill(member, SIGKILL);
    waitpid(member, nullptr, 0);
    reader.stop();
}

// Root's reader asleep waiting for records is woken by ntl_read_wake (as
// from its signal handler, for a stop) through root's own ring, on which
// it sleeps.
TEST(RootsReaderSleeps, TheReadersWakeEndsItsSleepOnRootsRing) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, error_bit), 0);
    const int attached = attachLog();
    ASSERT_GE(attached, 0);
    ReaderThread reader(attached);
    ASSERT_TRUE(qztest::eventually([&] { return reader.asleep(); }, 10000));
    ntl_read_wake();
    EXPECT_TRUE(qztest::eventually([&] { return reader.ended.load(); }, 10000)) << "the wake never reached the reader";
    reader.stop();
}
