// A member of the facility's group attaches the group's ring of root's log
// port, as every member's writer must, takes the ring's lock and keeps it,
// dies holding it, or writes the lock's bytes as it likes. Root's log lines
// go into root's own ring beside it and are kept whatever the member does,
// root's writer and reader never write outside the rings, and root's reader
// ends at root's stop.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"
#include "qztl.h"

using ntltest::tracectl;

namespace {

const char kLogFile[] = "/usr/QZ/log/tracectl.LOG00";

unsigned lockWord(const ntl::RingSync* s) {
    return __atomic_load_n(reinterpret_cast<const unsigned*>(&s->lock), __ATOMIC_ACQUIRE);
}
void setLockWord(ntl::RingSync* s, unsigned v) {
    __atomic_store_n(reinterpret_cast<unsigned*>(&s->lock), v, __ATOMIC_SEQ_CST);
}

// The ring's lock as a member's writer takes it: the word from free to its
// thread's id, asleep on the word while another holds it.
void takeLock(ntl::RingSync* s) {
    auto* word = reinterpret_cast<unsigned*>(&s->lock);
    const unsigned self = static_cast<unsigned>(syscall(SYS_gettid));
    constexpr unsigned kWaiters = ntl::kLockWaiters;
    unsigned v = 0;
    if (__atomic_compare_exchange_n(word, &v, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
    for (;;) {
        if (v != 0 && ((v & kWaiters) || __atomic_compare_exchange_n(word, &v, v | kWaiters, false, __ATOMIC_RELAXED,
                                                                     __ATOMIC_RELAXED)))
            syscall(SYS_futex, word, FUTEX_WAIT, v | kWaiters, nullptr, nullptr, 0);
        v = 0;
        if (__atomic_compare_exchange_n(word, &v, self | kWaiters, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
    }
}
void releaseLock(ntl::RingSync* s) {
    auto* word = reinterpret_cast<unsigned*>(&s->lock);
    if (__atomic_exchange_n(word, 0u, __ATOMIC_RELEASE) & ntl::kLockWaiters)
        syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

long long nowNs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The log port of root's started facility: its slot, segment and set.
bool logPort(int* slot, int* shmid, int* semid) {
    tl_ctl_tbl_type* t = nullptr;
    err_num st = 0;
    if (get_tbl_addr(&t, &st) != 0) return false;
    *slot = -1;
    for (int i = 0; i < NTL_MAX_PORTS; ++i) {
        const tl_port_type& p = t->port_tbl.tl_port[i];
        if (p.flags.used_bit && p.flags.tl_bit) {
            *slot = i;
            *shmid = p.port_shmid;
            *semid = p.port_semid;
        }
    }
    shmdt(t);
    return *slot >= 0;
}

// The port's drop count as the status gives it.
int droppedOf(int slot) {
    static tl_status_type s;
    tl_ctl_flag_type f{};
    f.trace_log_bit = 1;
    err_num st = 0;
    if (ntl_control(-1, nullptr, get_status, &s, f, -1, &st) != 0) return -1;
    for (int i = 0; i < s.port_ct; ++i)
        if (s.tl_port_status[i].port_num == slot) return s.tl_port_status[i].msg_dropped;
    return -1;
}

// One log line of root's, in a process of its own: whether it returned (in
// a time no line may take; today's unbounded wait never returns) and
// QZuLogS said it was taken.
::testing::AssertionResult rootLogs(const std::string& text) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text.c_str()) == 1 ? 0 : 1);
    int status = qztest::waitExit(pid, 10000);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return ::testing::AssertionFailure() << "root's log line \"" << text << "\" did not return";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "root's log line \"" << text << "\" failed: " << status;
    return ::testing::AssertionSuccess();
}

// The records the reader's file says were dropped, in all.
long droppedInLog() {
    static const std::regex re("\\*\\*\\* (\\d+) records \\(\\d+ bytes\\) dropped \\*\\*\\*");
    const std::string text = qztest::readFile(kLogFile);
    long n = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) n += std::stol((*it)[1]);
    return n;
}

enum class Hold {
    forever,
    foreverAtWork,
    namingTheReader,
    namingALiveThread,
    namingADeadThread,
    lettingGoNearTheBound,
    dying,
    keepingThenDying
};

// The member's process: attaches the segment, then for each order byte read
// from `orders` takes the lock, says 'l' on `said`, and acts as the row asks.
// Letting go near the bound, it waits for root's writer to wait on the lock
// (or to give up at once), keeps the lock, asleep, for the order's share of
// the writer's bound and says 'w' (the writer waited), 'g' (it gave up without
// waiting) or 'n' (neither came).
int holder(int shmid, int semid, pid_t reader, Hold hold, int orders, int said) {
    void* seg = shmat(shmid, nullptr, 0);
    if (seg == reinterpret_cast<void*>(-1)) return 2;
    auto* h = static_cast<seg_hdr_type*>(seg);
    auto* sync = reinterpret_cast<ntl::RingSync*>(static_cast<char*>(seg) + ntl::kRingSyncOffset);
    unsigned char order = 0;
    while (read(orders, &order, 1) == 1) {
        if (hold == Hold::namingTheReader) {
            // The lock's word names root's reader as its holder.
            setLockWord(sync, static_cast<unsigned>(reader));
        } else if (hold == Hold::namingALiveThread) {
            // It names the test's own thread, root's and alive.
            setLockWord(sync, static_cast<unsigned>(getppid()));
        } else if (hold == Hold::namingADeadThread) {
            // It names a thread that has ended and been reaped.
            const pid_t gone = fork();
            if (gone == 0) _exit(0);
            if (gone < 0 || waitpid(gone, nullptr, 0) != gone) return 3;
            setLockWord(sync, static_cast<unsigned>(gone));
        } else {
            takeLock(sync);
        }
        if (hold != Hold::lettingGoNearTheBound) {
            // Stopped half-way through a record: one block of it is in.
            h->next_write += 1;
        }
        if (hold != Hold::lettingGoNearTheBound && hold != Hold::dying && hold != Hold::keepingThenDying) {
            // And the reader woken (the group may raise its semaphore) to
            // take the record, and so the lock.
            struct sembuf post = {1, 1, 0};
            if (semop(semid, &post, 1) != 0) return 6;
        }
        const uint32_t lost = __atomic_load_n(&sync->lostRecords, __ATOMIC_ACQUIRE);
        if (write(said, "l", 1) != 1) return 4;
        if (hold == Hold::dying) _exit(0);
        if (hold == Hold::forever || hold == Hold::namingTheReader || hold == Hold::namingALiveThread ||
            hold == Hold::namingADeadThread || hold == Hold::keepingThenDying) {
            for (;;) pause();
        }
        if (hold == Hold::foreverAtWork) {
            // On a CPU all the time, as a writer preempted inside its record
            // seems to be.
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        char what = 'n';
        const long long giveUpAt = nowNs() + 10000000000LL;
        while (nowNs() < giveUpAt) {
            if (lockWord(sync) & ntl::kLockWaiters) {
                what = 'w';
                break;
            }
            if (__atomic_load_n(&sync->lostRecords, __ATOMIC_ACQUIRE) != lost) {
                what = 'g';
                break;
            }
        }
        // Orders 0..20: from half the bound to one and a half, asleep (a
        // holder on a CPU is waited for longer).
        const long long until = nowNs() + ntl::kRingWaitNs / 2 + ntl::kRingWaitNs * order / 20;
        if (what == 'w') {
            struct timespec t = {static_cast<time_t>(until / 1000000000LL), static_cast<long>(until % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
            }
        }
        releaseLock(sync);
        if (write(said, &what, 1) != 1) return 5;
    }
    return 0;
}

struct Holder {
    pid_t pid = -1;
    int orders = -1, said = -1;
    Holder(int shmid, int semid, pid_t reader, Hold hold) {
        int o[2], s[2];
        if (pipe(o) != 0 || pipe(s) != 0) return;
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(o[1]);
            close(s[0]);
            const gid_t member[] = {ntltest::kQzGid};
            if (setgroups(1, member) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0) _exit(1);
            _exit(holder(shmid, semid, reader, hold, o[0], s[1]));
        }
        close(o[0]);
        close(s[1]);
        orders = o[1];
        said = s[0];
    }
    // Orders a hold and waits until the lock is taken.
    bool take(unsigned char order = 0) {
        char c = 0;
        return write(orders, &order, 1) == 1 && read(said, &c, 1) == 1 && c == 'l';
    }
    char outcome() {
        char c = 0;
        return read(said, &c, 1) == 1 ? c : '?';
    }
    ~Holder() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(orders);
        close(said);
    }
};

// Root starts the facility on an empty log file; its log reader sleeps,
// waiting for records.
::testing::AssertionResult startRootsLog(int* slot, int* shmid, int* semid, pid_t* reader) {
    unlink(kLogFile);
    if (tracectl({"-st"}).exitCode() != 0) return ::testing::AssertionFailure() << "tracectl -st failed";
    if (!logPort(slot, shmid, semid)) return ::testing::AssertionFailure() << "no log port";
    if (!qztest::eventually([&] { return ntltest::rootReaderSleeps(*slot); }, 10000))
        return ::testing::AssertionFailure() << "the reader does not wait for records";
    const std::vector<pid_t> readers = ntltest::readerPids();
    if (readers.size() != 1) return ::testing::AssertionFailure() << readers.size() << " readers";
    *reader = readers[0];
    return ::testing::AssertionSuccess();
}

// Root's stop ends root's reader.
void stopEndsTheReader() {
    auto sp = tracectl({"-sp"});
    EXPECT_EQ(0, sp.exitCode()) << sp.err;
    EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000))
        << "root's reader kept running";
}

}  // namespace

TEST(HeldRingLock, NoHoldOfAMemberKeepsRootsLogLineOrReaderWaiting) {
    ASSERT_TRUE(ntltest::addQzGroup());
    // Root's lines go into root's own ring of the port: whatever the member
    // does with the group's lock, each is kept and read, none is dropped.
    const struct {
        const char* what;
        Hold hold;
    } rows[] = {
        {"a member keeps the lock for ever", Hold::forever},
        {"a member keeps the lock for ever, running", Hold::foreverAtWork},
        {"a member names root's reader as the lock's holder", Hold::namingTheReader},
        {"a member names a live thread of root's as the lock's holder", Hold::namingALiveThread},
        {"a member names a thread that ended as the lock's holder", Hold::namingADeadThread},
        {"a member dies holding the lock", Hold::dying},
        {"a member keeps the lock past a writer's wait, then dies", Hold::keepingThenDying},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int slot = -1, shmid = -1, semid = -1;
        pid_t reader = -1;
        ASSERT_TRUE(startRootsLog(&slot, &shmid, &semid, &reader));
        Holder member(shmid, semid, reader, row.hold);
        ASSERT_GT(member.pid, 0);
        ASSERT_TRUE(member.take());
        if (row.hold == Hold::forever) {
            // The group's segment's deleted word (the group may write it)
            // set and left for many of the reader's turns: root's reader
            // takes its stops from root's records, so it reads on.
            void* seg = shmat(shmid, nullptr, 0);
            ASSERT_NE(reinterpret_cast<void*>(-1), seg);
            auto* h = static_cast<seg_hdr_type*>(seg);
            h->flags.signal_bit = 1;
            EXPECT_FALSE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 1500))
                << "root's reader took a stop from a word of the held segment";
            h->flags.signal_bit = 0;
            shmdt(seg);
        }
        EXPECT_TRUE(rootLogs("held line one"));
        EXPECT_TRUE(rootLogs("held line two"));
        EXPECT_TRUE(ntltest::waitForText(kLogFile, "held line one"));
        EXPECT_TRUE(ntltest::waitForText(kLogFile, "held line two"));
        EXPECT_EQ(0, droppedOf(slot));
        EXPECT_EQ(0, droppedInLog());
        stopEndsTheReader();
        // It ended at the stop, never of the lock's refusal.
        EXPECT_EQ(std::string::npos, qztest::readFile(NTL_READER_LOG).find("read:"))
            << qztest::readFile(NTL_READER_LOG);
    }
}

namespace {

// Where a robust mutex of glibc's, which the ring's lock once was, keeps the
// links of its holder's list of held locks (which the holder's process and
// the kernel follow): 24 bytes into the lock, which starts 8 bytes into the
// ring's shared words. Any member may write there.
constexpr size_t kOldLinksOffset = ntl::kRingSyncOffset + 8 + 24;

// A member that, until it is killed, rewrites those bytes with garbage
// pointers, and says 'r' on `said` once it has begun.
pid_t startRewriter(int shmid, int said) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    const gid_t member[] = {ntltest::kQzGid};
    if (setgroups(1, member) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0) _exit(1);
    void* seg = shmat(shmid, nullptr, 0);
    if (seg == reinterpret_cast<void*>(-1)) _exit(2);
    auto* links = reinterpret_cast<volatile uint64_t*>(static_cast<char*>(seg) + kOldLinksOffset);
    links[0] = 0x4141414141414141ULL;
    links[1] = 0x4242424242424242ULL;
    if (write(said, "r", 1) != 1) _exit(3);
    for (;;) {
        links[0] = 0x4141414141414141ULL;
        links[1] = 0x4242424242424242ULL;
    }
}

}  // namespace

// A member rewrites, while root writes many log lines, the bytes where a
// lock could keep pointers of its holder's: root's writer and reader go on,
// and every line is kept or counted dropped.
TEST(HeldRingLock, AMemberRewritingTheLockAreaNeverMakesRootWriteElsewhere) {
    ASSERT_TRUE(ntltest::addQzGroup());
    int slot = -1, shmid = -1, semid = -1;
    pid_t reader = -1;
    ASSERT_TRUE(startRootsLog(&slot, &shmid, &semid, &reader));
    int s[2];
    ASSERT_EQ(0, pipe(s));
    const pid_t rewriter = startRewriter(shmid, s[1]);
    close(s[1]);
    char c = 0;
    const bool began = read(s[0], &c, 1) == 1 && c == 'r';
    close(s[0]);
    ASSERT_TRUE(began);

    constexpr int kLines = 3000;
    fflush(nullptr);
    pid_t writer = fork();
    if (writer == 0) {
        for (int k = 0; k < kLines; ++k)
            if (QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "rewritten %d.", k) != 1) _exit(1);
        _exit(0);
    }
    int status = qztest::waitExit(writer, 60000);
    if (status == -1) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    kill(rewriter, SIGKILL);
    waitpid(rewriter, nullptr, 0);
    ASSERT_NE(-1, status) << "root's writer hung";
    ASSERT_FALSE(WIFSIGNALED(status)) << "root's writer died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(qztest::processAlive(reader)) << "root's reader died";

    // A line after the rewrites carries the drops before it.
    EXPECT_TRUE(rootLogs("after the rewrites"));
    ASSERT_TRUE(ntltest::waitForText(kLogFile, "after the rewrites"));
    const std::string text = qztest::readFile(kLogFile);
    std::vector<int> seen(kLines, 0);
    long kept = 0, twice = 0;
    for (size_t at = text.find("rewritten "); at != std::string::npos; at = text.find("rewritten ", at + 1)) {
        const int k = atoi(text.c_str() + at + 10);
        if (k < 0 || k >= kLines) continue;
        if (seen[static_cast<size_t>(k)]++) ++twice;
        else ++kept;
    }
    EXPECT_EQ(0, twice);
    EXPECT_EQ(kLines, kept + droppedInLog());
    stopEndsTheReader();
    EXPECT_EQ(std::string::npos, qztest::readFile(NTL_READER_LOG).find("read:")) << qztest::readFile(NTL_READER_LOG);
}
