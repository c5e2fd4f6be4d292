// The bounded P on a semaphore another user may hold: a set found held past
// the bound is only tried while the same process keeps it, and is waited
// for again once another has had it; two of root's turns beside a held table
// set both end with the table's turn, though the first replaces the set the
// second waits on.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "squatter.h"

namespace {

constexpr int kSS = 61;

long long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// A process that takes semaphore 0 of semid (with undo), says so on the
// pipe, and keeps it until it is killed, or lets it go after holdMs.
pid_t holdSet(int semid, int holdMs) {
    int s[2];
    if (pipe(s) != 0) return -1;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(s[0]);
        struct sembuf p = {0, -1, SEM_UNDO};
        if (semop(semid, &p, 1) != 0) _exit(1);
        if (write(s[1], "h", 1) != 1) _exit(2);
        if (holdMs < 0) {
            for (;;) pause();
        }
        struct timespec t = {holdMs / 1000, (holdMs % 1000) * 1000000L};
        nanosleep(&t, nullptr);
        _exit(0);
    }
    close(s[1]);
    char c = 0;
    const bool held = read(s[0], &c, 1) == 1;
    close(s[0]);
    if (!held) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(HeldSet, ASetFoundHeldIsOnlyTriedWhileItsHolderKeepsIt) {
    const int semid = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
    ASSERT_GE(semid, 0);
    unsigned short init[2] = {1, 1};
    ASSERT_EQ(0, semctl(semid, 0, SETALL, init));
    const pid_t keeper = holdSet(semid, -1);
    ASSERT_GT(keeper, 0);
    // The first P waits its bound out; the next ones, the same process
    // keeping it, only try.
    const struct {
        const char* what;
        long long atLeastMs, atMostMs;
    } calls[] = {
        {"the first P", 900, 60000},
        {"the second P", 0, 500},
        {"the third P", 0, 500},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        err_num st = 0;
        const long long t0 = nowMs();
        EXPECT_EQ(-1, p_sem(semid, 0, &st));
        const long long took = nowMs() - t0;
        EXPECT_EQ(EAGAIN, st & 0xFFFF);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LE(took, c.atMostMs);
    }
    // The keeper lets go; another process has it for a while, as ordinary
    // use does: the next P waits for it and has it.
    end(keeper);
    const pid_t user = holdSet(semid, 300);
    ASSERT_GT(user, 0);
    err_num st = 0;
    EXPECT_EQ(0, p_sem(semid, 0, &st)) << "a set in ordinary use was given up at once";
    EXPECT_EQ(0, v_sem(semid, 0, &st));
    end(user);
    semctl(semid, 0, IPC_RMID);
}

// A member keeps the table's set; two of root's processes ask for the
// table's turn one after the other, both while the set is held. The first
// replaces the set the second waits on; the second then takes the new one
// in turn.
TEST(HeldSet, TwoOfRootsTurnsBesideAHeldSetBothEnd) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    const int held = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
    ASSERT_GE(held, 0);
    int s[2];
    ASSERT_EQ(0, pipe(s));
    fflush(nullptr);
    const pid_t member = fork();
    if (member == 0) {
        close(s[0]);
        if (!ntltest::becomeMember()) _exit(1);
        struct sembuf p = {0, -1, SEM_UNDO};
        if (semop(held, &p, 1) != 0) _exit(2);
        if (write(s[1], "h", 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(s[1]);
    char c = 0;
    ASSERT_EQ(1, read(s[0], &c, 1));
    close(s[0]);

    // A turn of root's in a process of its own: ntl_control's enable.
    auto turn = [] {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            tl_ctl_flag_type f{};
            f.trace_log_bit = 1;
            err_num st = 0;
            _exit(ntl_control(kSS, nullptr, enable, nullptr, f, -1, &st) == 0 ? 0 : 1);
        }
        return pid;
    };
    const pid_t first = turn();
    ASSERT_TRUE(qztest::eventually([&] { return semctl(held, 0, GETNCNT) == 1; }, 10000));
    const pid_t second = turn();
    ASSERT_TRUE(qztest::eventually([&] { return semctl(held, 0, GETNCNT) == 2; }, 10000));
    for (pid_t pid : {first, second}) {
        const int status = qztest::waitExit(pid, 20000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a turn of root's failed beside the held set: " << status;
        if (status == -1) end(pid);
    }
    end(member);
}

// A member takes semaphore 0 of every set root's record names for the table,
// the moment the record names it. The set a process of root's makes in place
// of the held one is taken by root before anybody can find it and stays
// root's while that process lives: no member has it, and the process's next
// turn is at once its own.
TEST(HeldSet, ASetRootMadeInPlaceOfAHeldOneIsRootsWhileItsProcessLives) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    const int held = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
    ASSERT_GE(held, 0);
    fflush(nullptr);
    const pid_t taker = fork();
    if (taker == 0) {
        if (!ntltest::becomeMember()) _exit(1);
        std::vector<int> taken;
        for (;;) {
            const int id = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
            if (id < 0 || std::find(taken.begin(), taken.end(), id) != taken.end()) continue;
            struct sembuf p = {0, -1, SEM_UNDO};
            struct timespec brief = {0, 1000000};
            if (semtimedop(id, &p, 1, &brief) == 0) taken.push_back(id);
        }
    }
    ASSERT_TRUE(qztest::eventually([&] { return semctl(held, 0, GETVAL) == 0; }, 10000));

    int said[2], go[2];
    ASSERT_EQ(0, pipe(said));
    ASSERT_EQ(0, pipe(go));
    fflush(nullptr);
    const pid_t root = fork();
    if (root == 0) {
        tl_ctl_flag_type f{};
        f.trace_log_bit = 1;
        err_num st = 0;
        if (ntl_control(kSS, nullptr, enable, nullptr, f, -1, &st) != 0) _exit(1);
        if (write(said[1], "d", 1) != 1) _exit(2);
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(3);
        const long long t0 = nowMs();
        if (ntl_control(kSS, nullptr, disable, nullptr, f, -1, &st) != 0) _exit(4);
        _exit(nowMs() - t0 < 500 ? 0 : 5);
    }
    close(said[1]);
    close(go[0]);
    char c = 0;
    if (read(said[0], &c, 1) != 1) {
        end(root);
        end(taker);
        FAIL() << "root's turn beside the held set failed";
    }
    const int fresh = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
    EXPECT_NE(held, fresh);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(0, semctl(fresh, 0, GETVAL)) << "root let its new set go";
    EXPECT_EQ(root, semctl(fresh, 0, GETPID)) << "somebody but root took the new set";
    ASSERT_EQ(1, write(go[1], "g", 1));
    const int status = qztest::waitExit(root, 20000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (status == -1) end(root);
    end(taker);
    close(said[0]);
    close(go[1]);
}
