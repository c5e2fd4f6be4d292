// Root's reader is woken for root's records by a wake no member can take. A
// member of the facility's group sleeps on the port's wake semaphore with
// many threads, and so takes nearly every wake raised there, while root
// writes a record every 2 ms. This file stands in for the C library's
// semtimedop: a sleep of the reader's thread on that semaphore has no end,
// so that a reader woken only there shows as records that never arrive, not
// as records that arrive late.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

constexpr int kSS = 77;
thread_local bool t_reader = false;

}  // namespace

extern "C" int semtimedop(int semid, struct sembuf* ops, size_t n, const struct timespec* timeout) {
    return static_cast<int>(syscall(SYS_semtimedop, semid, ops, n, t_reader ? nullptr : timeout));
}

TEST(OwnRingWake, AMemberTakingTheGroupsWakeDelaysNoneOfRootsRecords) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const int pn = ntltest::facilityWithPort(true, kSS, error_bit);
    ASSERT_GE(pn, 0);
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int attached = -1;
    err_num st = 0;
    ASSERT_EQ(0, ntl_attach(kSS, af, &attached, &st));
    const int semid = ntl::attachment().ids.semid;
    ASSERT_GE(semid, 0);

    // The member: sixteen threads asleep on the reader's semaphore, each
    // back in the queue as soon as it took a wake.
    constexpr int kTakers = 16;
    int said[2];
    ASSERT_EQ(0, pipe(said));
    fflush(nullptr);
    const pid_t member = fork();
    if (member == 0) {
        close(said[0]);
        if (!ntltest::becomeMember()) _exit(1);
        std::vector<std::thread> takers;
        for (int k = 0; k < kTakers; ++k)
            takers.emplace_back([&] {
                for (;;) {
                    struct sembuf b = {1, -1, 0};
                    semop(semid, &b, 1);
                }
            });
        if (write(said[1], "r", 1) != 1) _exit(3);
        takers[0].join();
        _exit(0);
    }
    close(said[1]);
    char c = 0;
    ASSERT_EQ(1, read(said[0], &c, 1));
    close(said[0]);
    ASSERT_TRUE(qztest::eventually([&] { return semctl(semid, 1, GETNCNT) >= kTakers; }, 10000));

    constexpr int kRecords = 40;
    std::atomic<int> read_{0};
    std::atomic<int> dropped{0};
    std::thread reader([&] {
        t_reader = true;
        std::vector<char> buf(1 << 16);
        for (;;) {
            int len = static_cast<int>(buf.size()), got = 0;
            tlread_flag_type rf{};
            err_num rs = 0;
            if (ntl_read(attached, buf.data(), &len, rf, &got, &rs) != 0) break;
            const tl_msg_hdr_type h = ntltest::headerOf(std::string(buf.data(), static_cast<size_t>(got)));
            dropped += static_cast<int>(h.dropped_events);
            ++read_;
        }
    });
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        int written = 0;
        for (int k = 0; k < kRecords; ++k) {
            if (ntltest::writeLogRecord(kSS, "paced record " + std::to_string(k)) == 0) ++written;
            struct timespec pace {0, 2 * 1000 * 1000};
            nanosleep(&pace, nullptr);
        }
        _exit(written);
    }
    const int status = qztest::waitExit(writer, 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kRecords) << status;
    const bool all = qztest::eventually([&] { return read_.load() >= kRecords; }, 10000);
    EXPECT_TRUE(all) << read_.load() << " of " << kRecords << " of root's records read";
    EXPECT_EQ(0, dropped.load());
    kill(member, SIGKILL);
    waitpid(member, nullptr, 0);
    ntl_read_wake();
    reader.join();
}

// The reader takes root's ring first whenever it holds a record: a member's
// records queued before root's, older by their times and more of them, all
// come after root's, so that however fast members write, the reader's time
// goes to root's ring first.
TEST(RootsRingFirst, TheReaderTakesEveryRecordOfRootsBeforeTheGroups) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, error_bit), 0);
    constexpr int kMembers = 6, kRoots = 4;
    ASSERT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {ntltest::kQzGid}, [] {
        for (int k = 0; k < kMembers; ++k)
            if (ntltest::writeLogRecord(kSS, "member " + std::to_string(k)) != 0) return 1;
        return 0;
    }));
    ASSERT_EQ(0, ntltest::runAs(0, 0, {}, [] {
        for (int k = 0; k < kRoots; ++k)
            if (ntltest::writeLogRecord(kSS, "root " + std::to_string(k)) != 0) return 1;
        return 0;
    }));
    std::string order;
    for (const std::string& rec : ntltest::drain(kSS, true)) order += ntltest::dataOf(rec).substr(0, 1);
    EXPECT_EQ(std::string(kRoots, 'r') + std::string(kMembers, 'm'), order);
}
