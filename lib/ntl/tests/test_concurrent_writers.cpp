// Writers in several processes, a reader, signal handlers that write, and an
// operator who stops and restarts the facility under running writers: every
// record arrives whole or is counted as dropped, and nobody hangs or crashes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

constexpr int kSS = 84;

int logWrite(const std::string& data) {
    ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
    return ntl_write(kSS, 0, error_bit, &info, f, bufs);
}

// Record k of writer w: its name, its number and a body whose length and
// bytes follow from both, so that a torn or mixed record shows.
std::string recordOf(int w, int k) {
    char head[32];
    snprintf(head, sizeof head, "W%02d %08d ", w, k);
    std::string body(static_cast<size_t>((k * 37 + w * 11) % 700), static_cast<char>('a' + (k + w) % 26));
    return head + body;
}

struct Tally {
    long received = 0;
    long dropped = 0;
    long bad = 0;
    long disordered = 0;
    long backInTime = 0;  // records stamped earlier than the one read before
};

// Microseconds of a record's time stamp.
long long stampOf(const tl_msg_hdr_type& h) {
    return static_cast<long long>(h.time.tv_sec) * 1000000 + h.time.tv_usec;
}

// A reader process: blocks in ntl_read until the "END" record and checks
// every record. The tally comes back through a pipe.
pid_t startReader(int writers, int* resultFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int port = -1;
    err_num st = 0;
    // Attached before the writers start, so nothing is written unseen.
    if (ntl_attach(kSS, af, &port, &st) != 0) return -1;
    pid_t pid = fork();
    if (pid != 0) {
        close(fds[1]);
        *resultFd = fds[0];
        return pid;
    }
    close(fds[0]);
    Tally t;
    std::vector<long> last(static_cast<size_t>(writers), -1);
    std::vector<char> buf(1 << 16);
    long long lastStamp = 0;
    for (;;) {
        int len = static_cast<int>(buf.size());
        int n = 0;
        tlread_flag_type rf{};
        if (ntl_read(port, buf.data(), &len, rf, &n, &st) != 0) _exit(3);
        std::string rec(buf.data(), static_cast<size_t>(n));
        tl_msg_hdr_type h = ntltest::headerOf(rec);
        t.dropped += h.dropped_events;
        // The writers of all processes together: the ring keeps them in the
        // order they were stamped.
        if (stampOf(h) < lastStamp) ++t.backInTime;
        lastStamp = stampOf(h);
        std::string data = ntltest::dataOf(rec);
        if (data == "END") break;
        ++t.received;
        int w = -1, k = -1;
        if (h.data_len != data.size() || sscanf(data.c_str(), "W%2d %8d ", &w, &k) != 2 || w < 0 ||
            w >= writers || data != recordOf(w, k)) {
            ++t.bad;
            continue;
        }
        if (k <= last[static_cast<size_t>(w)]) ++t.disordered;
        last[static_cast<size_t>(w)] = k;
    }
    ssize_t wr = write(fds[1], &t, sizeof t);
    _exit(wr == static_cast<ssize_t>(sizeof t) ? 0 : 4);
}

pid_t startWriter(int w, int records) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (int k = 0; k < records; ++k)
        if (logWrite(recordOf(w, k)) != 0) _exit(2);
    _exit(0);
}

bool exitedZero(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Many writer processes against one blocking reader, on a ring large enough
// to keep up and on one so small that it overflows all the time.
TEST(NtlConcurrency, WriterProcessesLoseNothingBeyondTheCountedDrops) {
    struct Case {
        const char* what;
        int ringKb;
        int writers;
        int records;
    } cases[] = {
        {"large ring", 512, 4, 4000},
        {"small ring", 8, 6, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF, c.ringKb), 0);
        int resultFd = -1;
        pid_t reader = startReader(c.writers, &resultFd);
        ASSERT_GT(reader, 0);
        std::vector<pid_t> writers;
        for (int w = 0; w < c.writers; ++w) writers.push_back(startWriter(w, c.records));
        for (pid_t pid : writers) EXPECT_TRUE(exitedZero(pid));
        ASSERT_EQ(0, logWrite("END"));
        Tally t;
        ASSERT_EQ(static_cast<ssize_t>(sizeof t), read(resultFd, &t, sizeof t));
        close(resultFd);
        EXPECT_TRUE(exitedZero(reader));
        EXPECT_EQ(0, t.bad);
        EXPECT_EQ(0, t.disordered);
        EXPECT_EQ(0, t.backInTime);
        EXPECT_EQ(static_cast<long>(c.writers) * c.records, t.received + t.dropped)
            << "received " << t.received << ", dropped " << t.dropped;
    }
}

namespace {

volatile sig_atomic_t g_handlerRecords = 0;

// Nothing here allocates: the handler may interrupt malloc.
void writeFromHandler(int) {
    static const char kText[] = "H from the handler";
    int saved = errno;
    ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    vector_buf_type bufs[2] = {{kText, static_cast<int>(sizeof kText - 1)}, {nullptr, 0}};
    if (ntl_write(kSS, 0, error_bit, &info, f, bufs) == 0) g_handlerRecords = g_handlerRecords + 1;
    errno = saved;
}

}  // namespace

// A signal handler that writes a record may interrupt a write of the same
// thread: neither may hang, and both records arrive whole.
TEST(NtlConcurrency, RecordsOfSignalHandlersThatInterruptAWriteArrive) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF, 512), 0);
    struct sigaction sa {};
    sa.sa_handler = writeFromHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ASSERT_EQ(0, sigaction(SIGALRM, &sa, nullptr));
    struct itimerval every{{0, 200}, {0, 200}};
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &every, nullptr));
    const int kMain = 20000;
    std::vector<std::string> got;
    long dropped = 0;
    // The reading side is no writer: the handler must not run while this
    // process holds the ring to read it.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    auto drainNow = [&] {
        sigprocmask(SIG_BLOCK, &alarm, nullptr);
        for (const std::string& rec : ntltest::drain(kSS, true)) {
            dropped += ntltest::headerOf(rec).dropped_events;
            got.push_back(ntltest::dataOf(rec));
        }
    };
    for (int k = 0; k < kMain; ++k) {
        sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
        ASSERT_EQ(0, logWrite(recordOf(0, k)));
        if (k % 500 == 499) drainNow();
    }
    struct itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
    signal(SIGALRM, SIG_IGN);
    drainNow();

    long mainSeen = 0, handlerSeen = 0, bad = 0;
    for (const std::string& d : got) {
        int w = -1, k = -1;
        if (d == "H from the handler")
            ++handlerSeen;
        else if (sscanf(d.c_str(), "W%2d %8d ", &w, &k) == 2 && d == recordOf(w, k))
            ++mainSeen;
        else
            ++bad;
    }
    EXPECT_EQ(0, bad);
    EXPECT_GT(g_handlerRecords, 0);
    EXPECT_EQ(kMain + static_cast<long>(g_handlerRecords), mainSeen + handlerSeen + dropped);
}

// A writer keeps its attachments across calls; a port deleted and made again,
// and the whole facility removed and made again, are followed without a
// stale segment being written or kept attached.
TEST(NtlConcurrency, WriterFollowsPortsAndFacilityMadeAgain) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    ASSERT_EQ(0, logWrite("first"));
    EXPECT_EQ(std::vector<std::string>{"first"}, [] {
        std::vector<std::string> d;
        for (auto& r : ntltest::drain(kSS, true)) d.push_back(ntltest::dataOf(r));
        return d;
    }());

    // The port goes away: the subsystem is no longer bound, nothing is written.
    err_num st = 0;
    tl_delete_flag_type del{};
    del.trace_log_bit = 1;
    ASSERT_EQ(0, ntl_delete(-1, kSS, del, &st));
    EXPECT_EQ(0, logWrite("into nothing"));

    // A new port (in the same slot, with a new segment) receives the next one.
    tl_create_type cf{};
    cf.trace_log_bit = 1;
    int port = -1;
    ASSERT_EQ(0, ntl_create(cf, 0, &port, &st));
    tl_bind_type bf{};
    ASSERT_EQ(0, ntl_bind(port, kSS, bf, &st));
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    set_of_32 all = 0xF;
    ASSERT_EQ(0, ntl_control(kSS, nullptr, enable, nullptr, ctl, -1, &st));
    ASSERT_EQ(0, ntl_control(kSS, nullptr, set_class, &all, ctl, -1, &st));
    ASSERT_EQ(0, logWrite("second"));
    auto recs = ntltest::drain(kSS, true);
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ("second", ntltest::dataOf(recs[0]));
    // The deleted segments are no longer attached anywhere: table, root's
    // own settings, port, root's own ring of the port and the table's
    // generation word only.
    EXPECT_EQ(5, ntltest::ipcsCounts().shm);

    // The whole facility is made anew under the writer.
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    ASSERT_EQ(0, logWrite("third"));
    recs = ntltest::drain(kSS, true);
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ("third", ntltest::dataOf(recs[0]));
    EXPECT_EQ(5, ntltest::ipcsCounts().shm);
}

namespace {

// Writes trace and log records of QZEXTERNAL until /tmp/stop exists (or a
// bound is reached); after /tmp/phase2 appears the records say so.
pid_t startLoopingWriter(int w) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    bool phase2 = false;
    for (long k = 0; k < 50000000L; ++k) {
        if (k % 64 == 0) {
            if (access("/tmp/stop", F_OK) == 0) _exit(0);
            phase2 = access("/tmp/phase2", F_OK) == 0;
        }
        std::string text = (phase2 ? "phase2 writer " : "phase1 writer ") + std::to_string(w);
        ntlwrt_info_type info{};
        ntlwrt_flag_type f{};
        vector_buf_type bufs[2] = {{text.data(), static_cast<int>(text.size())}, {nullptr, 0}};
        ntl_write(kSS, 0, procedure_trace_bit, &info, f, bufs);
        f.trace_log_bit = 1;
        ntl_write(kSS, 0, error_bit, &info, f, bufs);
    }
    _exit(0);
}

}  // namespace

TEST(NtlConcurrency, OperatorStopsAndRestartsTracingUnderRunningWriters) {
    ASSERT_TRUE(ntltest::addQzGroup());
    using ntltest::tracectl;
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    ASSERT_EQ(0, tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/tr"}).exitCode());
    std::vector<pid_t> writers;
    for (int w = 0; w < 3; ++w) writers.push_back(startLoopingWriter(w));
    EXPECT_TRUE(ntltest::waitForText("/tmp/tr.TRC0", "phase1 writer"));

    auto tf = tracectl({"-tf", "-e", "QZEXTERNAL"});
    EXPECT_EQ(0, tf.exitCode()) << tf.err;
    auto sp = tracectl({"-sp"});
    EXPECT_EQ(0, sp.exitCode()) << sp.err;
    auto st = tracectl({"-st"});
    EXPECT_EQ(0, st.exitCode()) << st.err;
    auto tn = tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/tr2"});
    EXPECT_EQ(0, tn.exitCode()) << tn.err;
    qztest::writeFile("/tmp/phase2", "");
    EXPECT_TRUE(ntltest::waitForText("/tmp/tr2.TRC0", "phase2 writer"));

    qztest::writeFile("/tmp/stop", "");
    for (pid_t pid : writers) EXPECT_TRUE(exitedZero(pid));
    auto last = tracectl({"-sp"});
    EXPECT_EQ(0, last.exitCode()) << last.err;
}

// A process that dies while it holds a port's ring (killed in the middle of a
// record) does not stop the other writers and the reader, as the kernel's
// undo of the semaphore did not.
TEST(NtlConcurrency, AHolderThatDiesDoesNotStopTheOthers) {
    int port = ntltest::facilityWithPort(true, kSS, 0xF);
    ASSERT_GE(port, 0);
    ASSERT_EQ(0, logWrite("before"));
    pid_t holder = fork();
    if (holder == 0) {
        tl_ctl_tbl_type* tbl = nullptr;
        err_num st = 0;
        if (get_tbl_addr(&tbl, &st) != 0) _exit(1);
        void* seg = shmat(tbl->port_tbl.tl_port[port].port_shmid, nullptr, 0);
        if (seg == reinterpret_cast<void*>(-1)) _exit(2);
        auto* sync = reinterpret_cast<ntl::RingSync*>(static_cast<char*>(seg) + ntl::kRingSyncOffset);
        // Taken as every writer takes it: the word from free to our thread.
        uint32_t free_ = 0;
        if (!__atomic_compare_exchange_n(&sync->lock, &free_, static_cast<uint32_t>(getpid()), false, __ATOMIC_ACQUIRE,
                                         __ATOMIC_RELAXED))
            _exit(3);
        _exit(0);   // still holding it
    }
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    pid_t writer = startWriter(0, 3);
    EXPECT_TRUE(exitedZero(writer));
    ASSERT_EQ(0, logWrite("after"));
    std::vector<std::string> got;
    for (const std::string& rec : ntltest::drain(kSS, true)) got.push_back(ntltest::dataOf(rec));
    EXPECT_EQ((std::vector<std::string>{"before", recordOf(0, 0), recordOf(0, 1), recordOf(0, 2), "after"}), got);
}

namespace {

block_hdr_type* blockAt(seg_hdr_type* h, int counter) {
    int i = static_cast<int>(static_cast<unsigned>(counter) % static_cast<unsigned>(h->total_block_num));
    return reinterpret_cast<block_hdr_type*>(reinterpret_cast<char*>(h) + h->block_size * (1 + i));
}

// Checks every record read: whole, of a known writer, each writer's in the
// order written. Returns the records lost as the first one read reports.
long checkRecords(const std::vector<std::string>& recs, int writers, long* received, long* bad) {
    std::vector<long> last(static_cast<size_t>(writers), -1);
    long dropped = 0;
    for (const std::string& rec : recs) {
        tl_msg_hdr_type h = ntltest::headerOf(rec);
        dropped += h.dropped_events;
        std::string data = ntltest::dataOf(rec);
        int w = -1, k = -1;
        if (h.data_len != data.size() || sscanf(data.c_str(), "W%2d %8d ", &w, &k) != 2 || w < 0 || w >= writers ||
            data != recordOf(w, k) || k <= last[static_cast<size_t>(w)]) {
            ++*bad;
            continue;
        }
        last[static_cast<size_t>(w)] = k;
        ++*received;
    }
    return dropped;
}

}  // namespace

// Writers in several processes at once and no reader: on a ring that holds
// them all every record is there, whole, and the ring's counters say so; on
// one that overflows, every record is there or counted as dropped, and
// nothing is left marked as being written.
TEST(NtlConcurrency, WritersWithoutAReaderLeaveTheRingAsItsCountersSay) {
    struct Case {
        const char* what;
        int ringKb;
        int writers;
        int records;
        bool fits;
    } cases[] = {
        // Records of writer w and number k are at most 52 bytes (one block)
        // with k below 8, so these fit: 2047 blocks.
        {"all kept", 512, 4, 400, true},
        {"all kept, eight writers", 512, 8, 200, true},
        {"overflowing", 8, 5, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int port = ntltest::facilityWithPort(true, kSS, 0xF, c.ringKb);
        ASSERT_GE(port, 0);
        std::vector<pid_t> writers;
        for (int w = 0; w < c.writers; ++w) {
            pid_t pid = fork();
            if (pid == 0) {
                for (int k = 0; k < c.records; ++k) {
                    std::string rec = c.fits ? recordOf(w, k).substr(0, 13 + static_cast<size_t>(k % 40))
                                             : recordOf(w, k);
                    if (logWrite(rec) != 0) _exit(2);
                }
                _exit(0);
            }
            writers.push_back(pid);
        }
        for (pid_t pid : writers) EXPECT_TRUE(exitedZero(pid));

        seg_hdr_type* h = ntltest::portSegment(port, true);
        ASSERT_NE(nullptr, h);
        const long total = static_cast<long>(c.writers) * c.records;
        for (int b = h->next_read; b != h->next_write; ++b)
            EXPECT_FALSE(blockAt(h, b)->flags.corrupt_bit) << "block " << b;
        if (c.fits) {
            EXPECT_EQ(total, h->msg_queued);
            EXPECT_EQ(total, h->block_queued);
            EXPECT_EQ(total, h->next_write - h->next_read);
            EXPECT_EQ(0, h->dropped_events);
            EXPECT_EQ(0, h->dropped_data);
        } else {
            EXPECT_EQ(h->total_block_num, h->block_queued);
            EXPECT_GT(h->dropped_events, 0);
        }
        const int queued = h->msg_queued;
        shmdt(h);

        auto recs = ntltest::drain(kSS, true);
        EXPECT_EQ(static_cast<size_t>(queued), recs.size());
        long received = 0, bad = 0;
        if (c.fits) {
            // Each kept record is the writer's own, cut as written.
            std::vector<long> next(static_cast<size_t>(c.writers), 0);
            for (const std::string& rec : recs) {
                std::string data = ntltest::dataOf(rec);
                int w = -1, k = -1;
                if (sscanf(data.c_str(), "W%2d %8d ", &w, &k) != 2 || w < 0 || w >= c.writers ||
                    k != next[static_cast<size_t>(w)] ||
                    data != recordOf(w, k).substr(0, 13 + static_cast<size_t>(k % 40))) {
                    ++bad;
                    continue;
                }
                ++next[static_cast<size_t>(w)];
                ++received;
            }
            EXPECT_EQ(total, received);
        } else {
            long dropped = checkRecords(recs, c.writers, &received, &bad);
            EXPECT_EQ(total, received + dropped) << "received " << received << ", dropped " << dropped;
        }
        EXPECT_EQ(0, bad);
    }
}

namespace {

// Record k of the writer made in attempt a: many blocks long, so that the
// writer spends most of its time inside the ring and is caught there.
std::string longRecordOf(int a, int k) {
    return "K" + std::to_string(a) + " " + std::to_string(k) + " " +
           std::string(3000, static_cast<char>('a' + (a + k) % 26));
}

// The ring's lock word: the holder's thread id (and a flag while others
// sleep on it).
unsigned lockWord(const ntl::RingSync* sync) { return __atomic_load_n(&sync->lock, __ATOMIC_ACQUIRE); }
constexpr unsigned kOwnerTid = ntl::kLockHolder;

}  // namespace

// Writers killed while they are inside the ring, half-way through a record
// of many blocks, on a ring that wraps many times over: the next writer
// takes the ring over, and the reader gets only whole records, each writer's
// in its order, all in time order, and never the half-written ones.
TEST(NtlConcurrency, WritersKilledInTheMiddleOfARecordLeaveOnlyWholeRecords) {
    int port = ntltest::facilityWithPort(true, kSS, 0xF, 64);
    ASSERT_GE(port, 0);
    seg_hdr_type* h = ntltest::portSegment(port, true);
    ASSERT_NE(nullptr, h);
    const auto* sync = reinterpret_cast<const ntl::RingSync*>(reinterpret_cast<const char*>(h) + ntl::kRingSyncOffset);

    constexpr int kKills = 5;
    int killedInside = 0;
    bool halfRecordLeft = false;
    // A kill lands inside the ring's hold only now and then, and on a loaded
    // machine more seldom still: as many writers as it takes, within a bound.
    for (int a = 0; a < 3000 && (killedInside < kKills || !halfRecordLeft); ++a) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int k = 0;; ++k)
                if (logWrite(longRecordOf(a, k)) != 0) _exit(2);
        }
        // Caught holding the ring, it is killed at once: most likely in the
        // middle of its record, the first block still marked as being written.
        bool caught =
            qztest::eventually([&] { return (lockWord(sync) & kOwnerTid) == static_cast<unsigned>(pid); }, 30000);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(caught) << "writer " << a << " never took the ring";
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer " << a << " ended by itself: " << status;
        // Still named as the holder once reaped: it died holding the ring.
        if ((lockWord(sync) & kOwnerTid) != static_cast<unsigned>(pid)) continue;
        ++killedInside;
        // The ring starts clean, so the first mark seen is one such writer's.
        for (int b = 0; b < h->total_block_num; ++b)
            if (blockAt(h, b)->flags.corrupt_bit) halfRecordLeft = true;
    }
    EXPECT_GE(killedInside, kKills) << "writers were seldom killed holding the ring";
    EXPECT_TRUE(halfRecordLeft) << "no writer killed left a record marked as being written";
    shmdt(h);

    // A writer after them takes the ring over.
    ASSERT_EQ(0, logWrite("after"));
    auto recs = ntltest::drain(kSS, true);
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ("after", ntltest::dataOf(recs.back()));
    recs.pop_back();
    EXPECT_FALSE(recs.empty());
    std::map<int, int> last;
    long long lastStamp = 0;
    long bad = 0, disordered = 0, backInTime = 0;
    for (const std::string& rec : recs) {
        std::string data = ntltest::dataOf(rec);
        tl_msg_hdr_type mh = ntltest::headerOf(rec);
        if (stampOf(mh) < lastStamp) ++backInTime;
        lastStamp = stampOf(mh);
        int a = -1, k = -1;
        if (mh.data_len != data.size() || sscanf(data.c_str(), "K%d %d ", &a, &k) != 2 || data != longRecordOf(a, k)) {
            ++bad;
            continue;
        }
        auto it = last.find(a);
        if (it != last.end() && k <= it->second) ++disordered;
        last[a] = k;
    }
    EXPECT_EQ(0, bad);
    EXPECT_EQ(0, disordered);
    EXPECT_EQ(0, backInTime);
}
