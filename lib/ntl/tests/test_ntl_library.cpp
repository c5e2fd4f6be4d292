// libnettrace on its own: the ring, its overflow and drop counts, the checks
// of a port's geometry, binding, reading and the reader's start.
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <functional>
#include <cstring>
#include <sstream>
#include <thread>

#include "ntl_fixture.h"

namespace {

constexpr int kSS = 76;

ntlwrt_flag_type logFlags() {
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    return f;
}

int writeRecord(int ss, const std::string& data, bool log = true, set_of_32 mask = error_bit) {
    ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = log;
    vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
    return ntl_write(ss, 0, mask, &info, f, bufs);
}

std::string numbered(int seq, size_t size) {
    std::string s = "seq=" + std::to_string(seq) + ";";
    s.resize(size, '.');
    return s;
}

}  // namespace

// The ring keeps the newest whole records; the first record read tells how
// many records and bytes were lost, headers included.
TEST(NtlRing, OverflowKeepsTheNewestRecordsAndReportsWhatWasDropped) {
    struct Case {
        size_t data;
        int records;
    } cases[] = {{100, 40}, {184, 31}, {185, 20}, {300, 16}, {300, 100}, {1000, 25}, {7624, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.data) + " bytes x " + std::to_string(c.records));
        int port = ntltest::facilityWithPort(true, kSS, error_bit);
        ASSERT_GE(port, 0);
        for (int i = 1; i <= c.records; ++i) ASSERT_EQ(0, writeRecord(kSS, numbered(i, c.data)));

        tl_status_type* status = new tl_status_type();
        err_num st = 0;
        tl_ctl_flag_type cf{};
        cf.trace_log_bit = 1;
        ASSERT_EQ(0, ntl_control(kSS, nullptr, get_status, status, cf, -1, &st));
        int reportedDropped = status->tl_port_status[0].msg_dropped;
        int reportedQueued = status->tl_port_status[0].msg_queued;
        delete status;

        auto recs = ntltest::drain(kSS, true);
        ASSERT_FALSE(recs.empty());
        int kept = static_cast<int>(recs.size());
        int dropped = c.records - kept;
        EXPECT_EQ(dropped, reportedDropped);
        EXPECT_EQ(kept, reportedQueued);
        for (int k = 0; k < kept; ++k) {
            EXPECT_EQ(numbered(dropped + 1 + k, c.data), ntltest::dataOf(recs[k])) << k;
            auto h = ntltest::headerOf(recs[k]);
            EXPECT_EQ(k == 0 ? static_cast<uint32_t>(dropped) : 0u, h.dropped_events) << k;
            EXPECT_EQ(k == 0 ? static_cast<uint32_t>(dropped) * (64 + c.data) : 0u, h.dropped_data) << k;
        }
        // The ring is not simply emptied: it holds as many whole records as fit.
        int blocksPer = c.data <= 184 ? 1 : 1 + static_cast<int>((c.data - 184 + 247) / 248);
        EXPECT_GE(kept, std::min(c.records, 31 / blocksPer - 1));
    }
}

// The port's own ring of the asked size, which the group's writers share.
TEST(NtlRing, OperatorSeesTheDropCounts) {
    ASSERT_TRUE(ntltest::addQzGroup());
    int port = ntltest::facilityWithPort(true, kSS, error_bit, 8);
    ASSERT_GE(port, 0);
    ASSERT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {ntltest::kQzGid}, [] {
        for (int i = 1; i <= 40; ++i)
            if (writeRecord(kSS, numbered(i, 100)) != 0) return 1;
        return 0;
    }));
    auto ss = ntltest::tracectl({"-ss", "LOG"});
    EXPECT_NE(std::string::npos, ss.out.find("Messages Dropped:\t9\tMessages Queued:\t31\n")) << ss.out;
}

// Root's ring beside a log port holds bursts of root's records far beyond
// what the port's own ring holds, whatever size the port was asked for
// (tracectl -st asks 8 KB for the station's), and takes no record larger
// than the port takes.
TEST(NtlRing, RootsRingHoldsBurstsOfRootsRecordsOfThePortsSize) {
    for (int sizeKb : {0, 8}) {
        SCOPED_TRACE("port of " + std::to_string(sizeKb) + " KB");
        ASSERT_GE(ntltest::facilityWithPort(true, kSS, error_bit, sizeKb), 0);
        constexpr int kBurst = 400;
        for (int i = 1; i <= kBurst; ++i) ASSERT_EQ(0, writeRecord(kSS, numbered(i, 100)));
        auto recs = ntltest::drain(kSS, true);
        ASSERT_EQ(static_cast<size_t>(kBurst), recs.size());
        for (const std::string& r : recs) EXPECT_EQ(0u, ntltest::headerOf(r).dropped_events);
        EXPECT_EQ(0, writeRecord(kSS, std::string(7624, 'a')));
        EXPECT_EQ(TL_DATA_TOO_LONG, static_cast<int>(TLERR_NUMBER(writeRecord(kSS, std::string(7625, 'a')))));
        ntltest::drain(kSS, true);
        err_num st = 0;
        ASSERT_EQ(0, tl_clean(&st));
    }
}

// A root writer keeps its attachment of root's ring from record to record,
// whatever size the port was asked for (root's ring then holds more than
// the port's largest record): its later records go into the ring it has,
// without finding it again through root's records, which here are moved
// away after the first record.
TEST(NtlRing, RootsWriterKeepsRootsRingAcrossRecords) {
    for (int sizeKb : {0, 8, 128}) {
        SCOPED_TRACE("port of " + std::to_string(sizeKb) + " KB");
        const int port = ntltest::facilityWithPort(true, kSS, error_bit, sizeKb);
        ASSERT_GE(port, 0);
        const std::string record = "/usr/QZ/pids/ipc." NTL_PORT_RECORD + std::to_string(port) + ".own.shm";
        const int written = ntltest::runAs(0, 0, {}, [&] {
            if (writeRecord(kSS, "first") != 0) return 1;
            if (rename(record.c_str(), (record + ".away").c_str()) != 0) return 2;
            int bad = 0;
            for (int k = 0; k < 3; ++k) bad += writeRecord(kSS, "later " + std::to_string(k)) != 0;
            return rename((record + ".away").c_str(), record.c_str()) != 0 ? 3 : bad ? 4 : 0;
        });
        ASSERT_EQ(0, written);
        tl_attach_flag_type af{};
        af.trace_log_bit = 1;
        int attached = -1;
        err_num st = 0;
        ASSERT_EQ(0, ntl_attach(kSS, af, &attached, &st));
        std::vector<char> buf(1 << 16);
        std::string fromRoots;
        for (;;) {
            int len = static_cast<int>(buf.size()), got = 0;
            tlread_flag_type rf{};
            rf.no_wait_bit = 1;
            if (ntl_read(attached, buf.data(), &len, rf, &got, &st) != 0) break;
            fromRoots += ntltest::dataOf(std::string(buf.data(), static_cast<size_t>(got))) +
                         (ntl_read_roots() ? " (root's ring)\n" : " (the port's ring)\n");
        }
        tl_detach_flag_type df{};
        ntl_detach(attached, df, &st);
        EXPECT_EQ("first (root's ring)\nlater 0 (root's ring)\nlater 1 (root's ring)\nlater 2 (root's ring)\n",
                  fromRoots);
        ASSERT_EQ(0, tl_clean(&st));
    }
}

TEST(NtlRing, RecordSizeLimitsAndBufferLists) {
    // A port of the default log port's size asked for: root's records are
    // held to the largest record it takes.
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF, 8), 0);
    EXPECT_EQ(0, writeRecord(kSS, std::string(7624, 'a')));
    EXPECT_EQ(TL_DATA_TOO_LONG, static_cast<int>(TLERR_NUMBER(writeRecord(kSS, std::string(7625, 'a')))));

    std::string piece = "abc";
    std::vector<vector_buf_type> list(201, vector_buf_type{piece.data(), 3});
    ntlwrt_info_type info{};
    list[199] = {nullptr, 0};
    EXPECT_EQ(0, ntl_write(kSS, 0, 0, &info, logFlags(), list.data()));
    list[199] = {piece.data(), 3};
    list[200] = {nullptr, 0};
    EXPECT_EQ(TL_DATA_BIGGER, static_cast<int>(TLERR_NUMBER(ntl_write(kSS, 0, 0, &info, logFlags(), list.data()))));

    // Root's ring holds the largest record and the list's beside it.
    auto recs = ntltest::drain(kSS, true);
    ASSERT_EQ(2u, recs.size());
    EXPECT_EQ(std::string(7624, 'a'), ntltest::dataOf(recs[0]));
    std::string joined;
    for (int i = 0; i < 199; ++i) joined += piece;
    EXPECT_EQ(joined, ntltest::dataOf(recs[1]));
    EXPECT_EQ(597u, ntltest::headerOf(recs[1]).data_len);
    EXPECT_EQ(0u, ntltest::headerOf(recs[1]).dropped_events);
}

TEST(NtlRing, CheckAndWriteFollowTheSubsystemsSwitches) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, warning_bit | error_bit), 0);
    err_num st = 0;
    tl_bind_type bf{};
    ASSERT_EQ(0, ntl_bind(0, 77, bf, &st));  // bound, never enabled
    struct Case {
        int ss;
        set_of_32 mask;
        unsigned check;  // error number of ntl_check
        bool written;
    } cases[] = {
        {kSS, error_bit, 0, true},      {kSS, 0, 0, true},
        {kSS, informative_bit, TL_CLASS_NOT_MATCHED, false},
        {77, error_bit, TL_NOT_ENABLED, false},
        {78, error_bit, TL_NOT_BOUND, false},
        {128, error_bit, TL_BAD_SUBSYS, false},
        {-1, error_bit, TL_BAD_SUBSYS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ss) + "/" + std::to_string(c.mask));
        EXPECT_EQ(c.check, TLERR_NUMBER(ntl_check(c.ss, c.mask, logFlags())));
        int w = writeRecord(c.ss, "x", true, c.mask);
        EXPECT_EQ(c.check == TL_BAD_SUBSYS ? TLERR(TL_BAD_SUBSYS) : 0, w);
        EXPECT_EQ(c.written ? 1u : 0u, ntltest::drain(kSS, true).size());
    }
}

// Whatever the port's segment says about itself, a writer and a reader stay
// inside it: a bad geometry is refused, bad counters and block sizes are
// bounded.
TEST(NtlRing, CorruptedSegmentCannotMakeWritersOrReadersLeaveIt) {
    struct Case {
        const char* what;
        std::function<void(seg_hdr_type*)> corrupt;
        bool refused;
    } cases[] = {
        {"block size", [](seg_hdr_type* h) { h->block_size = 1 << 20; }, true},
        {"block count", [](seg_hdr_type* h) { h->total_block_num = 1 << 20; }, true},
        {"max size", [](seg_hdr_type* h) { h->max_msgsize = 1 << 30; }, true},
        {"negative next_write", [](seg_hdr_type* h) { h->next_write = -7; }, false},
        {"huge next_write", [](seg_hdr_type* h) { h->next_write = INT_MAX; h->next_read = INT_MAX - 3; }, false},
        {"block data size",
         [](seg_hdr_type* h) {
             auto* b = reinterpret_cast<block_hdr_type*>(reinterpret_cast<char*>(h) + h->block_size);
             b->data_size = 1 << 30;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int port = ntltest::facilityWithPort(true, kSS, 0xF);
        ASSERT_GE(port, 0);
        ASSERT_EQ(0, writeRecord(kSS, std::string(600, 'r')));
        seg_hdr_type* h = ntltest::portSegment(port);
        ASSERT_NE(nullptr, h);
        c.corrupt(h);
        int w = writeRecord(kSS, std::string(3000, 'w'));
        if (c.refused) {
            EXPECT_EQ(TL_PORT_STATE, TLERR_NUMBER(w));
        }
        std::vector<char> buf(8192);
        tl_attach_flag_type af{};
        af.trace_log_bit = 1;
        int pn = -1;
        err_num st = 0;
        ASSERT_EQ(0, ntl_attach(kSS, af, &pn, &st));
        for (int i = 0; i < 40; ++i) {
            int len = static_cast<int>(buf.size());
            int n = 0;
            tlread_flag_type rf{};
            rf.no_wait_bit = 1;
            int rc = ntl_read(pn, buf.data(), &len, rf, &n, &st);
            if (rc != 0) {
                if (c.refused) {
                    EXPECT_EQ(TL_PORT_STATE, TLERR_NUMBER(st));
                }
                break;
            }
            EXPECT_LE(n, len);
        }
        shmdt(h);
    }
}

TEST(NtlRing, SmallBufferKeepsTheRecordAndTellsTheSize) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    ASSERT_EQ(0, writeRecord(kSS, std::string(200, 'z')));
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int pn = -1;
    err_num st = 0;
    ASSERT_EQ(0, ntl_attach(kSS, af, &pn, &st));
    char small[100];
    int len = sizeof small, n = 0;
    tlread_flag_type rf{};
    rf.no_wait_bit = 1;
    EXPECT_EQ(-1, ntl_read(pn, small, &len, rf, &n, &st));
    EXPECT_EQ(TL_BUF_TOO_SMALL, TLERR_NUMBER(st));
    EXPECT_EQ(264, len);
    std::vector<char> big(264);
    EXPECT_EQ(0, ntl_read(pn, big.data(), &len, rf, &n, &st));
    EXPECT_EQ(264, n);
    EXPECT_EQ(-1, ntl_read(pn, big.data(), &len, rf, &n, &st));
    EXPECT_EQ(TL_NO_DATA, TLERR_NUMBER(st));
}

// A reader's stop signal that comes after its look at its stop flag and
// before its wait (the handler ran, the wait had not begun) still ends the
// wait: the read returns as an interrupted one, where it slept until the
// next record.
TEST(NtlRing, AWakeAskedBeforeTheWaitEndsTheRead) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int pn = -1;
    err_num st = 0;
    ASSERT_EQ(0, ntl_attach(kSS, af, &pn, &st));
    std::vector<char> buf(8192);
    int len = static_cast<int>(buf.size()), n = 0;
    tlread_flag_type rf{};
    // Attached and empty: a plain look finds nothing.
    rf.no_wait_bit = 1;
    ASSERT_EQ(-1, ntl_read(pn, buf.data(), &len, rf, &n, &st));
    ASSERT_EQ(TL_NO_DATA, TLERR_NUMBER(st));
    rf.no_wait_bit = 0;

    ntl_read_wake();
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        int l = static_cast<int>(buf.size()), got = 0;
        err_num s = 0;
        const int rc = ntl_read(pn, buf.data(), &l, rf, &got, &s);
        st = s;
        returned = rc != 0;
    });
    // Should the read still wait, a record ends it: the test never hangs.
    const bool ended = qztest::eventually([&] { return returned.load(); }, 10000);
    if (!ended) writeRecord(kSS, "unblock");
    reader.join();
    EXPECT_TRUE(ended) << "the read waited past the wake asked before it";
    EXPECT_EQ(TL_SEM_P_NOUNDO, TLERR_NUMBER(st));
    EXPECT_EQ(EINTR, int(st & 0xFFFF));
}

// Reading to standard output must not change the flags of a descriptor that
// other processes share, even when it does not take a record at once.
TEST(NtlRing, ReadingToStandardOutputLeavesItsFlagsAlone) {
    ASSERT_GE(ntltest::facilityWithPort(false, kSS, 0xFFFFFFFFu, 256), 0);
    std::string data;
    for (int i = 0; data.size() < 200000; ++i) data += std::to_string(i) + ",";
    ASSERT_EQ(0, writeRecord(kSS, data, false, procedure_trace_bit));

    int p[2];
    ASSERT_EQ(0, pipe(p));
    fcntl(p[1], F_SETPIPE_SZ, 4096);
    fcntl(p[1], F_SETFL, O_NONBLOCK);
    int savedOut = dup(1);
    dup2(p[1], 1);
    std::atomic<bool> changed{false}, done{false};
    std::string got;
    std::thread drainer([&] {
        char buf[1024];
        while (got.size() < data.size() + 64) {
            if ((fcntl(1, F_GETFL) & O_NONBLOCK) == 0) changed = true;
            struct pollfd pfd = {p[0], POLLIN, 0};
            if (poll(&pfd, 1, 2000) <= 0) {
                if (done) break;
                continue;
            }
            ssize_t r = read(p[0], buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, static_cast<size_t>(r));
            usleep(200);
        }
    });
    tl_attach_flag_type af{};
    int pn = -1;
    err_num st = 0;
    ASSERT_EQ(0, ntl_attach(kSS, af, &pn, &st));
    tlread_flag_type rf{};
    rf.no_wait_bit = 1;
    rf.stdout_bit = 1;
    int len = 0, n = 0;
    int rc = ntl_read(pn, nullptr, &len, rf, &n, &st);
    done = true;
    drainer.join();
    dup2(savedOut, 1);
    close(savedOut);
    EXPECT_EQ(0, rc);
    EXPECT_FALSE(changed);
    EXPECT_NE(0, fcntl(p[1], F_GETFL) & O_NONBLOCK);
    ASSERT_EQ(data.size() + 64, got.size());
    EXPECT_EQ(data, got.substr(64));
    close(p[0]);
    close(p[1]);
}

TEST(NtlPorts, UnbindTouchesOnlyWhatIsBoundToThatPort) {
    err_num st = 0;
    ASSERT_EQ(0, ntl_init(nullptr, &st));
    tl_create_type cf{};
    int a = -1, b = -1;
    ASSERT_EQ(0, ntl_create(cf, 0, &a, &st));
    ASSERT_EQ(0, ntl_create(cf, 0, &b, &st));
    tl_bind_type bf{};
    ASSERT_EQ(0, ntl_bind(a, kSS, bf, &st));
    EXPECT_EQ(-1, ntl_unbind(b, kSS, bf, &st));
    EXPECT_EQ(TL_NOT_BOUND, TLERR_NUMBER(st));
    EXPECT_EQ(-1, ntl_unbind(b, -1, bf, &st));

    tl_status_type* s = new tl_status_type();
    tl_ctl_flag_type ctl{};
    ASSERT_EQ(0, ntl_control(-1, nullptr, get_status, s, ctl, -1, &st));
    ASSERT_EQ(2, s->port_ct);
    EXPECT_EQ(1, s->tl_port_status[0].bind_ct);
    EXPECT_EQ(0, s->tl_port_status[1].bind_ct);
    delete s;
    EXPECT_EQ(0, ntl_unbind(a, kSS, bf, &st));

    // The key files of the ports are gone again.
    glob_t g;
    EXPECT_EQ(GLOB_NOMATCH, glob("/tmp/tlp*", 0, nullptr, &g));
}

TEST(NtlPorts, ErrorReportWritesTheTextWithItsZero) {
    struct Case {
        err_num word;
        std::string text;
    } cases[] = {
        {0x44060016, std::string("Fail to attach to shared memory\n") + '\0'},
        {0x00070000, std::string("No matchinhg message for this error\n") + '\0'},
        {0x00140000, std::string("Reading stopped at port\n") + '\0'},
    };
    for (const auto& c : cases) {
        int p[2];
        ASSERT_EQ(0, pipe(p));
        nerror_report(p[1], c.word);
        close(p[1]);
        char buf[128];
        ssize_t n = read(p[0], buf, sizeof buf);
        close(p[0]);
        EXPECT_EQ(c.text, std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
    }
}

// The fixed log files keep their names but are never opened through a link;
// another user's file by the name is moved aside untouched, and the log
// takes its name back.
TEST(NtlPorts, FixedLogFilesAreNotFollowedOrTakenOver) {
    qztest::writeFile("/tmp/victim", "keep");
    ASSERT_EQ(0, symlink("/tmp/victim", "/tmp/ntl_lib.log"));
    qztest::writeFile("/tmp/ntl_daemon.log", "theirs");
    ASSERT_EQ(0, chown("/tmp/ntl_daemon.log", ntltest::kNobody, ntltest::kNobody));
    qztest::writeFile("/tmp/ntl_reader.log", "ours");
    err_num st = 0;
    ASSERT_EQ(0, ntl_init(nullptr, &st));
    EXPECT_EQ("keep", qztest::readFile("/tmp/victim"));
    EXPECT_EQ("theirs", qztest::readFile("/tmp/ntl_daemon.log.planted-by-" + std::to_string(ntltest::kNobody)));
    struct stat taken {};
    ASSERT_EQ(0, lstat("/tmp/ntl_daemon.log", &taken));
    EXPECT_EQ(0u, taken.st_uid);
    EXPECT_EQ("", qztest::readFile("/tmp/ntl_reader.log"));

    // A hard link to a file of ours elsewhere is not cut either.
    ASSERT_EQ(0, unlink("/tmp/ntl_reader.log"));
    qztest::writeFile("/tmp/precious", "data");
    ASSERT_EQ(0, link("/tmp/precious", "/tmp/ntl_reader.log"));
    ASSERT_EQ(0, ntl_init(nullptr, &st));
    EXPECT_EQ("data", qztest::readFile("/tmp/precious"));
}

TEST(NtlReader, StartChecksTheProgramAndBoundsTheOutputName) {
    qztest::writeFile("/tmp/fake_reader", "#!/bin/sh\necho \"$@\" > /tmp/reader.args\n", 0755);
    tl_reader_type rf{};
    rf.force_write_bit = 1;
    err_num st = 0;
    ASSERT_EQ(0, chdir("/tmp"));
    ASSERT_EQ(0, ntl_start_reader("/tmp/fake_reader", 84, rf, "out/trace", 123, &st));
    EXPECT_TRUE(ntltest::waitForText("/tmp/reader.args", "84 0 1 0 123 /tmp/out/trace\n"));

    // A name that would not fit the 255-byte area is refused, not cut or overrun.
    std::string longName(300, 'n');
    st = 0;
    EXPECT_EQ(-1, ntl_start_reader("/tmp/fake_reader", 84, rf, longName.c_str(), 1, &st));
    EXPECT_EQ(TL_BAD_FILE, TLERR_NUMBER(st));

    qztest::writeFile("/tmp/closed_reader", "#!/bin/sh\n", 0754);
    EXPECT_EQ(-1, ntl_start_reader("/tmp/closed_reader", 84, rf, "x", 1, &st));
    EXPECT_EQ(TL_BAD_READER, TLERR_NUMBER(st));
}

// A process id in the table is signalled only when it is our reader.
TEST(NtlReader, KillDaemonSignalsOnlyOurReader) {
    ASSERT_EQ(0, ntltest::tracectl({"-st"}).exitCode());
    tl_ctl_tbl_type* tbl = nullptr;
    err_num st = 0;
    ASSERT_EQ(0, get_tbl_addr(&tbl, &st));
    ASSERT_TRUE(qztest::eventually([&] { return tbl->log_pid > 0; }, 5000));
    EXPECT_EQ(0, ntl_kill_daemon(1, &st));
    EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 5000));

    // The bystander blocks SIGUSR1 (the mask outlives exec): a signal sent to
    // it stays pending, where /proc shows it as soon as kill(2) returns.
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &old);
    pid_t bystander = qztest::startProgram({"/bin/sleep", "30"});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    auto pending = [bystander] {
        std::istringstream in(qztest::readFile("/proc/" + std::to_string(bystander) + "/status"));
        std::string line, found;
        while (std::getline(in, line))
            if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
                line.find_first_not_of("0\t ", line.find(':') + 1) != std::string::npos)
                found += line + " ";
        return found;
    };
    tbl->log_pid = bystander;
    EXPECT_EQ(0, ntl_kill_daemon(1, &st));
    EXPECT_EQ(0, tbl->log_pid);
    EXPECT_EQ("", pending()) << "the bystander was signalled";
    int status = 0;
    EXPECT_EQ(0, waitpid(bystander, &status, WNOHANG)) << "the bystander ended";
    qztest::stopProgram(bystander, SIGKILL);
    shmdt(tbl);
}

TEST(NtlWrite, EventRecordsClaimOnlyWhatTheyCarry) {
    ASSERT_GE(ntltest::facilityWithPort(true, kSS, 0xF), 0);
    struct Case {
        int type;
        int count;
        uint16_t dlen;
    } cases[] = {{4, 0, 0}, {2, 3, 3}, {8, 5, 20}, {8, 9, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(0, ns_log_event(7, 2, kSS, c.type, "some text", c.count, 1, 2, 3, 4, 5));
        auto recs = ntltest::drain(kSS, true);
        ASSERT_EQ(1u, recs.size());
        nsdiag_event_msg_type m;
        ASSERT_EQ(sizeof m, ntltest::dataOf(recs[0]).size());
        memcpy(&m, ntltest::dataOf(recs[0]).data(), sizeof m);
        EXPECT_EQ(c.dlen, m.rec.log_dlen) << c.type;
        EXPECT_EQ(c.type, m.rec.log_flags);
    }
    EXPECT_EQ(-1, ns_log_event(7, 4, kSS, 4, "x", 0, 0, 0, 0, 0, 0));
}
