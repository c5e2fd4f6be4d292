// How long a writer of root's waits for root's own ring held by another
// process. This file stands in for the C library's open: the writer's looks
// at the holder (its /proc stat) come here, counted, and at a chosen look
// the holder lets go (the lock's word is cleared before the look reads the
// holder's state). A holder at work is waited for well past the bound of a
// writer of the group's ring (that one gives up at kRingWorkWaitNs, some
// looks before the one that frees the lock); one seen still on a look is
// looked at once more before the record is given up; one still on two looks
// is given up.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

std::atomic<uint64_t*> g_pair{nullptr};
char g_holderStat[64];
std::atomic<int> g_looks{0};
std::atomic<int> g_freeAt{0};  // the look that frees the lock, 0: none

using OpenFn = int (*)(const char*, int, ...);

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    static const OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    if (g_pair.load() && strcmp(path, g_holderStat) == 0) {
        const int look = ++g_looks;
        if (look == g_freeAt.load()) __atomic_store_n(g_pair.load(), uint64_t{0}, __ATOMIC_SEQ_CST);
    }
    return real(path, flags, mode);
}

TEST(OwnRingWait, ARunningHolderIsWaitedForAndAStillOneLookedAtTwice) {
    enum class Holder { spinning, asleep };
    const struct {
        const char* what;
        Holder holder;
        int freeAt;
        bool taken;
    } rows[] = {
        {"a holder at work on a CPU, letting go after the group's writer's bound", Holder::spinning, 12, true},
        {"a holder asleep at the first look, gone by the second", Holder::asleep, 1, true},
        {"a holder asleep at both looks", Holder::asleep, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ntltest::ScratchRing scratch;
        ASSERT_TRUE(scratch.make());
        const ntl::Ring& ring = scratch.ring;
        fflush(nullptr);
        const pid_t holder = fork();
        if (holder == 0) {
            if (row.holder == Holder::spinning)
                for (;;) {
                }
            for (;;) pause();
        }
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const std::string stat = qztest::readFile("/proc/" + std::to_string(holder) + "/stat");
                const size_t at = stat.rfind(')');
                return at != std::string::npos && stat.size() > at + 2 &&
                       stat[at + 2] == (row.holder == Holder::spinning ? 'R' : 'S');
            },
            10000));
        snprintf(g_holderStat, sizeof g_holderStat, "/proc/%d/stat", static_cast<int>(holder));
        g_looks = 0;
        g_freeAt = row.freeAt;
        auto* pair = reinterpret_cast<uint64_t*>(&ring.sync->lock);
        __atomic_store_n(pair, static_cast<uint64_t>(holder), __ATOMIC_SEQ_CST);
        g_pair = pair;
        const err_num got = ntl::lockRing(ring, ntl::RingWait::ownWriter);
        g_pair = nullptr;
        if (row.taken) {
            EXPECT_EQ(0, got) << "given up after " << g_looks.load() << " looks";
        } else {
            EXPECT_TRUE(ntl::ringBusy(got)) << got;
            EXPECT_EQ(2, g_looks.load());
        }
        if (got == 0) ntl::unlockRing(ring);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
}
