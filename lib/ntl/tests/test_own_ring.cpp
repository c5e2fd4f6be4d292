// Root's processes write their records into a ring of root's own beside the
// group's ring of the port, which root's reader reads too. A member of the
// facility's group, at every name and id that ring has and with every word
// of the group's ring it may write, neither slows nor silences nor steers
// root's log; a holder of root's own ring is given up only when it makes no
// progress; a record given up is reported as not written; and the reader's
// search through a ring the member has marked damaged ends.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"
#include "qztl.h"
#include "squatter.h"

using ntltest::tracectl;

namespace {

const char kLogFile[] = "/usr/QZ/log/tracectl.LOG00";

// The log port of root's started facility: its slot, the group's segment
// and set, and root's own ring.
struct LogPort {
    int slot = -1, shmid = -1, semid = -1, own = -1;
};

::testing::AssertionResult startRootsLog(LogPort* p) {
    unlink(kLogFile);
    if (tracectl({"-st"}).exitCode() != 0) return ::testing::AssertionFailure() << "tracectl -st failed";
    tl_ctl_tbl_type* t = nullptr;
    err_num st = 0;
    if (get_tbl_addr(&t, &st) != 0) return ::testing::AssertionFailure() << "no table";
    for (int i = 0; i < NTL_MAX_PORTS; ++i) {
        const tl_port_type& e = t->port_tbl.tl_port[i];
        if (e.flags.used_bit && e.flags.tl_bit) {
            p->slot = i;
            p->shmid = e.port_shmid;
            p->semid = e.port_semid;
        }
    }
    shmdt(t);
    if (p->slot < 0) return ::testing::AssertionFailure() << "no log port";
    p->own = ntl::ownRingOf(p->slot);
    if (p->own < 0) return ::testing::AssertionFailure() << "root's log port has no ring of root's own";
    if (!qztest::eventually([&] { return ntl_reader_runs(p->slot) == 1; }, 10000))
        return ::testing::AssertionFailure() << "no reader";
    return ::testing::AssertionSuccess();
}

// QZuLogS of root's in a process of its own: what it returned, or -2 when
// it did not return in a time no line may take.
int rootLogs(const std::string& text) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text.c_str()) + 10);
    int status = qztest::waitExit(pid, 20000);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -2;
}

bool logHas(const std::string& text, int timeoutMs = 10000) { return ntltest::waitForText(kLogFile, text, timeoutMs); }

void stopEndsTheReader() {
    auto sp = tracectl({"-sp"});
    EXPECT_EQ(0, sp.exitCode()) << sp.err;
    EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000))
        << "root's reader kept running";
}

// A member's process: fn's result, from a child with the member's ids.
int asMember(const std::function<int()>& fn) {
    return ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {ntltest::kQzGid}, fn);
}

// A member's process that runs fn until it is killed; it says so on the
// pipe once it has begun.
struct Meddler {
    pid_t pid = -1;
    explicit Meddler(const std::function<void(int said)>& fn) {
        int s[2];
        if (pipe(s) != 0) return;
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(s[0]);
            const gid_t member[] = {ntltest::kQzGid};
            if (setgroups(1, member) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0) _exit(1);
            fn(s[1]);
            _exit(0);
        }
        close(s[1]);
        char c = 0;
        if (read(s[0], &c, 1) != 1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        close(s[0]);
    }
    ~Meddler() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

ntl::RingSync* syncOf(void* seg) {
    return reinterpret_cast<ntl::RingSync*>(static_cast<char*>(seg) + ntl::kRingSyncOffset);
}
uint64_t* pairOf(void* seg) { return reinterpret_cast<uint64_t*>(&syncOf(seg)->lock); }

// The start time of a process, in clock ticks since boot, as /proc says.
unsigned long long startOf(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    const char* p = stat.c_str() + at + 2;
    for (int field = 0; field < 19 && p; ++field) {
        p = strchr(p, ' ');
        if (p) ++p;
    }
    return p ? strtoull(p, nullptr, 10) : 0;
}

long long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

}  // namespace

// Every name and id root's own ring has, every word of the group's ring and
// of the table that root's writers once read, in a member's hands.
TEST(OwnRing, AMemberNeitherReachesRootsRingNorSlowsSilencesOrCountsRootsRecords) {
    ASSERT_TRUE(ntltest::addQzGroup());
    enum class Act { once, meddle };
    const struct {
        const char* what;
        Act act;
        std::function<int(const LogPort&)> once;            // 0 when refused as it must be
        std::function<void(const LogPort&, int)> meddle;    // until killed
    } rows[] = {
        {"attaches root's ring to write", Act::once,
         [](const LogPort& p) { return shmat(p.own, nullptr, 0) == reinterpret_cast<void*>(-1) && errno == EACCES ? 0 : 1; },
         nullptr},
        {"attaches root's ring to read", Act::once,
         [](const LogPort& p) {
             return shmat(p.own, nullptr, SHM_RDONLY) == reinterpret_cast<void*>(-1) && errno == EACCES ? 0 : 1;
         },
         nullptr},
        {"removes root's ring", Act::once,
         [](const LogPort& p) { return shmctl(p.own, IPC_RMID, nullptr) != 0 && errno == EPERM ? 0 : 1; }, nullptr},
        {"opens root's ring to the group", Act::once,
         [](const LogPort& p) {
             struct shmid_ds ds {};
             if (shmctl(p.own, IPC_STAT, &ds) == 0) return 1;  // not even its description
             ds.shm_perm.mode = 0666;
             return shmctl(p.own, IPC_SET, &ds) != 0 && errno == EPERM ? 0 : 1;
         },
         nullptr},
        {"puts a record of its own where root's writers look", Act::once,
         [](const LogPort& p) {
             const std::string name = std::string(qzipc::kRecordDir) + "/ipc." NTL_PORT_RECORD +
                                      std::to_string(p.slot) + ".own.shm";
             const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
             if (fd >= 0) {
                 close(fd);
                 return 1;
             }
             return unlink(name.c_str()) != 0 ? 0 : 1;
         },
         nullptr},
        {"names two running threads of its own in turn as the group's lock holder, the give-up mark cleared",
         Act::meddle, nullptr,
         [](const LogPort& p, int said) {
             void* seg = shmat(p.shmid, nullptr, 0);
             if (seg == reinterpret_cast<void*>(-1)) _exit(2);
             std::atomic<unsigned> tids[2] = {{0}, {0}};
             auto spin = [&](int k) {
                 tids[k] = static_cast<unsigned>(syscall(SYS_gettid));
                 for (;;) {
                 }
             };
             std::thread a(spin, 0), b(spin, 1);
             while (!tids[0] || !tids[1]) {
             }
             if (write(said, "r", 1) != 1) _exit(3);
             for (unsigned k = 0;; ++k) {
                 __atomic_store_n(&syncOf(seg)->lock, tids[k & 1].load(), __ATOMIC_RELAXED);
                 __atomic_store_n(&syncOf(seg)->marks, 0u, __ATOMIC_RELAXED);
             }
         }},
        {"keeps the give-up mark set and the given-up counts at zero", Act::meddle, nullptr,
         [](const LogPort& p, int said) {
             void* seg = shmat(p.shmid, nullptr, 0);
             if (seg == reinterpret_cast<void*>(-1)) _exit(2);
             __atomic_store_n(&syncOf(seg)->lock, static_cast<unsigned>(getpid()), __ATOMIC_RELAXED);
             if (write(said, "r", 1) != 1) _exit(3);
             for (;;) {
                 __atomic_store_n(&syncOf(seg)->marks, ntl::kOverheld, __ATOMIC_RELAXED);
                 __atomic_store_n(&syncOf(seg)->lostRecords, 0u, __ATOMIC_RELAXED);
             }
         }},
        {"clears the bound and enabled bits and the classes of root's subsystem in the table", Act::meddle, nullptr,
         [](const LogPort&, int said) {
             void* t = shmat(qztest::recordedIpcId(NTL_TABLE_RECORD), nullptr, 0);
             if (t == reinterpret_cast<void*>(-1)) _exit(2);
             tl_subsys_entry_type& e = static_cast<tl_ctl_tbl_type*>(t)->log_subsys_tbl[NTL_QZEXTERNAL];
             if (write(said, "r", 1) != 1) _exit(3);
             for (;;) {
                 e.flags.bound_bit = 0;
                 e.flags.enabled_bit = 0;
                 e.class_ = 0;
             }
         }},
        {"points root's subsystem at another slot and marks the table removed", Act::meddle, nullptr,
         [](const LogPort& p, int said) {
             void* t = shmat(qztest::recordedIpcId(NTL_TABLE_RECORD), nullptr, 0);
             if (t == reinterpret_cast<void*>(-1)) _exit(2);
             auto* tbl = static_cast<tl_ctl_tbl_type*>(t);
             if (write(said, "r", 1) != 1) _exit(3);
             for (;;) {
                 tbl->log_subsys_tbl[NTL_QZEXTERNAL].portnum = (p.slot + 1) % NTL_MAX_PORTS;
                 tbl->flags.delete_bit = 1;
             }
         }},
        {"writes the drop counts", Act::meddle, nullptr,
         [](const LogPort& p, int said) {
             void* seg = shmat(p.shmid, nullptr, 0);
             if (seg == reinterpret_cast<void*>(-1)) _exit(2);
             if (write(said, "r", 1) != 1) _exit(3);
             for (;;) {
                 __atomic_store_n(&syncOf(seg)->lostRecords, 947168365u, __ATOMIC_RELAXED);
                 __atomic_store_n(&syncOf(seg)->marks, ntl::kLostToCount, __ATOMIC_RELAXED);
                 __atomic_store_n(&static_cast<seg_hdr_type*>(seg)->dropped_events, 947168365, __ATOMIC_RELAXED);
             }
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogPort p;
        ASSERT_TRUE(startRootsLog(&p));
        std::unique_ptr<Meddler> meddler;
        if (row.act == Act::once) {
            EXPECT_EQ(0, asMember([&] { return row.once(p); })) << "the member was not refused";
        } else {
            meddler = std::make_unique<Meddler>([&](int said) { row.meddle(p, said); });
            ASSERT_GT(meddler->pid, 0);
        }
        // Root's lines are written, read and in the log, and no count of the
        // member's is in root's log.
        const long long t0 = nowMs();
        for (int k = 0; k < 10; ++k) EXPECT_EQ(1, rootLogs("root's line " + std::to_string(k) + "."));
        const long long took = nowMs() - t0;
        for (int k = 0; k < 10; ++k) EXPECT_TRUE(logHas("root's line " + std::to_string(k) + "."));
        const std::string text = qztest::readFile(kLogFile);
        EXPECT_EQ(std::string::npos, text.find("dropped")) << text;
        EXPECT_EQ(std::string::npos, text.find("947168365")) << text;
        meddler.reset();
        stopEndsTheReader();
        RecordProperty(std::string("ms for ten lines: ") + row.what, std::to_string(took));
    }
}

// A reboot takes the facility's objects and leaves root's records: they
// name nothing, and a member's segment made since is never written by root.
TEST(OwnRing, AfterARebootRootsRecordsNameNothingAMemberMade) {
    ASSERT_TRUE(ntltest::addQzGroup());
    LogPort p;
    ASSERT_TRUE(startRootsLog(&p));
    for (pid_t r : ntltest::readerPids()) {
        kill(r, SIGKILL);
    }
    ASSERT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000));
    // Every object of the namespace goes, as at a reboot; root's records
    // stay.
    struct shm_info shmInfo {};
    const int shmTop = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&shmInfo));
    for (int i = 0; i <= shmTop; ++i) {
        struct shmid_ds ds {};
        const int id = shmctl(i, SHM_STAT, &ds);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
    struct seminfo semInfo {};
    const int semTop = semctl(0, 0, SEM_INFO, &semInfo);
    for (int i = 0; i <= semTop; ++i) {
        struct semid_ds ds {};
        const int id = semctl(i, 0, SEM_STAT, &ds);
        if (id >= 0) semctl(id, 0, IPC_RMID);
    }
    ASSERT_EQ(0, ntltest::ipcsCounts().shm);
    ASSERT_EQ(0, ntltest::ipcsCounts().sem);
    ASSERT_NE(-1, access((std::string(qzipc::kRecordDir) + "/ipc." NTL_PORT_RECORD + std::to_string(p.slot) + ".own.shm").c_str(), F_OK))
        << "root's record of its own ring went too";
    // The member makes segments of the sizes root's were, open to all.
    ASSERT_EQ(0, asMember([&] {
        for (int k = 0; k < 8; ++k)
            if (shmget(IPC_PRIVATE, NTL_LOG_PORT_DEFAULT, IPC_CREAT | 0666) < 0) return 1;
        return 0;
    }));
    // Root's line finds no facility and writes nowhere.
    EXPECT_NE(1, rootLogs("before the start"));
    struct shm_info info {};
    const int top = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&info));
    for (int i = 0; i <= top; ++i) {
        struct shmid_ds ds {};
        const int id = shmctl(i, SHM_STAT, &ds);
        if (id < 0 || ds.shm_perm.uid != ntltest::kNobody) continue;
        void* seg = shmat(id, nullptr, SHM_RDONLY);
        ASSERT_NE(reinterpret_cast<void*>(-1), seg);
        const std::string bytes(static_cast<const char*>(seg), ds.shm_segsz);
        EXPECT_EQ(std::string::npos, bytes.find("before the start")) << "root wrote into a member's segment";
        EXPECT_EQ(std::string(ds.shm_segsz, '\0'), bytes);
        shmdt(seg);
    }
    // Root's next start makes its objects anew and logs into them.
    LogPort again;
    ASSERT_TRUE(startRootsLog(&again));
    EXPECT_EQ(1, rootLogs("after the start"));
    EXPECT_TRUE(logHas("after the start"));
    stopEndsTheReader();
}

// A member marks the group's ring damaged in every way it can, sets the write
// counter far ahead and keeps setting the read counter back: the reader's
// search ends within one pass, it lets the lock go, root's lines are read
// and the reader ends at root's stop.
TEST(DamagedRing, AMembersMarksNeverKeepRootsReaderSearching) {
    ASSERT_TRUE(ntltest::addQzGroup());
    using Mark = std::function<void(seg_hdr_type*, block_hdr_type*, int blocks)>;
    auto blockAt = [](seg_hdr_type* h, int i) {
        return reinterpret_cast<block_hdr_type*>(reinterpret_cast<char*>(h) + h->block_size * (1 + i));
    };
    const struct {
        const char* what;
        Mark mark;
        int nextRead, nextWrite;
    } rows[] = {
        {"every block a record marked damaged",
         [](seg_hdr_type*, block_hdr_type* b, int) {
             b->flags.first_block_bit = 1;
             b->flags.corrupt_bit = 1;
         },
         0, 1 << 30},
        {"every block the middle of a record",
         [](seg_hdr_type*, block_hdr_type* b, int) {
             b->flags.first_block_bit = 0;
             b->flags.last_block_bit = 0;
             b->flags.corrupt_bit = 0;
         },
         0, 1 << 30},
        {"every record's header wrong",
         [](seg_hdr_type*, block_hdr_type* b, int) {
             b->flags.first_block_bit = 1;
             b->flags.corrupt_bit = 0;
             b->data_size = NTL_MSG_HDR_SIZE;
             reinterpret_cast<tl_msg_hdr_type*>(reinterpret_cast<char*>(b) + NTL_BLOCK_HDR_SIZE)->hdr_len = 3;
         },
         0, 1 << 30},
        {"one whole header, then blocks of no data that never end",
         [](seg_hdr_type* h, block_hdr_type* b, int) {
             b->flags.corrupt_bit = 0;
             b->flags.last_block_bit = 0;
             b->data_size = 0;
             b->flags.first_block_bit = 0;
             if (b == reinterpret_cast<block_hdr_type*>(reinterpret_cast<char*>(h) + h->block_size)) {
                 b->flags.first_block_bit = 1;
                 b->data_size = NTL_MSG_HDR_SIZE;
                 auto* mh = reinterpret_cast<tl_msg_hdr_type*>(reinterpret_cast<char*>(b) + NTL_BLOCK_HDR_SIZE);
                 mh->hdr_len = NTL_MSG_HDR_SIZE;
                 mh->data_len = static_cast<uint32_t>(h->max_msgsize);
             }
         },
         0, 1 << 30},
        {"the read counter far behind, below zero",
         [](seg_hdr_type*, block_hdr_type* b, int) {
             b->flags.first_block_bit = 0;
             b->flags.corrupt_bit = 1;
         },
         INT_MIN + 1, INT_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogPort p;
        ASSERT_TRUE(startRootsLog(&p));
        Meddler member([&](int said) {
            void* seg = shmat(p.shmid, nullptr, 0);
            if (seg == reinterpret_cast<void*>(-1)) _exit(2);
            auto* h = static_cast<seg_hdr_type*>(seg);
            const int blocks = h->total_block_num;
            bool told = false;
            for (;;) {
                for (int i = 0; i < blocks; ++i) row.mark(h, blockAt(h, i), blocks);
                __atomic_store_n(&h->next_write, row.nextWrite, __ATOMIC_RELAXED);
                __atomic_store_n(&h->next_read, row.nextRead, __ATOMIC_RELAXED);
                // And the reader woken to it.
                struct sembuf post = {1, 1, 0};
                semop(p.semid, &post, 1);
                if (!told && write(said, "r", 1) == 1) told = true;
            }
        });
        ASSERT_GT(member.pid, 0);
        EXPECT_EQ(1, rootLogs("beside the marks"));
        EXPECT_TRUE(logHas("beside the marks", 20000)) << "root's reader never came to root's ring";
        stopEndsTheReader();
    }
}

// ntl_write says 0 only of a record written or not wanted, and QZuLog 1 only
// of one written: a record given up to a holder that keeps the lock is
// neither.
TEST(GivenUp, ARecordGivenUpIsReportedAsNotWritten) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const struct {
        const char* what;
        bool rootsRing;  // the holder keeps root's own ring, else the group's
        bool rootWrites;
    } rows[] = {
        {"a member's line while a stopped member keeps the group's ring", false, false},
        {"root's line while a stopped process of root's keeps root's ring", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogPort p;
        ASSERT_TRUE(startRootsLog(&p));
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        fflush(nullptr);
        const pid_t holder = fork();
        if (holder == 0) {
            if (!row.rootsRing) {
                const gid_t member[] = {ntltest::kQzGid};
                if (setgroups(1, member) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0)
                    _exit(1);
            }
            void* seg = shmat(row.rootsRing ? p.own : p.shmid, nullptr, 0);
            if (seg == reinterpret_cast<void*>(-1)) _exit(2);
            const uint64_t self = static_cast<uint64_t>(syscall(SYS_gettid));
            uint64_t free_ = 0;
            while (!__atomic_compare_exchange_n(pairOf(seg), &free_, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
                free_ = 0;
            if (write(ready[1], "l", 1) != 1) _exit(3);
            raise(SIGSTOP);
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(1, read(ready[0], &c, 1));
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(holder, waitpid(holder, &status, WUNTRACED));
        ASSERT_TRUE(WIFSTOPPED(status));

        auto line = [&](const char* text) {
            ntlwrt_info_type info{};
            ntlwrt_flag_type f{};
            f.trace_log_bit = 1;
            const std::string data(text);
            vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
            const int w = ntl_write(NTL_QZEXTERNAL, 0, error_bit, &info, f, bufs);
            const int logged = QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text);
            return (TLERR_NUMBER(w) == TL_SEM_P && (w & 0xFFFF) == ETIMEDOUT ? 1 : 0) + (logged == 0 ? 2 : 0);
        };
        const int told = row.rootWrites ? [&] {
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) _exit(line("given up"));
            int st = 0;
            waitpid(pid, &st, 0);
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }()
                                        : asMember([&] { return line("given up"); });
        EXPECT_EQ(3, told) << "1: ntl_write said the record was not written; 2: QZuLog did";
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        stopEndsTheReader();
    }
    // A record nobody wants is no error: 0 from ntl_write, -1 from QZuLog.
    LogPort p;
    ASSERT_TRUE(startRootsLog(&p));
    ntlwrt_info_type info{};
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    const std::string data("unwanted");
    vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
    EXPECT_EQ(0, ntl_write(NTL_QZEXTERNAL, 0, netmsg_bit, &info, f, bufs));
    EXPECT_EQ(-1, QZuLogS(NTL_QZEXTERNAL, netmsg_bit, "", 0, 0, "%s", "unwanted"));
    stopEndsTheReader();
}

// Who the lock's word names, in root's own ring: a thread that has ended
// (reaped, or a zombie), or whose id another process took since (its start
// time is not the holder's), is gone and the ring taken over; one that is
// alive and asleep or stopped makes no progress and the record is given up.
TEST(OwnRingHolder, AGoneHolderIsTakenOverAndAStillOneGivenUp) {
    ASSERT_TRUE(ntltest::addQzGroup());
    enum class Named { reapedChild, zombie, idTakenSince, asleep, stopped };
    const struct {
        const char* what;
        Named named;
        bool kept;
    } rows[] = {
        {"a thread that ended and was reaped", Named::reapedChild, true},
        {"a thread that ended and waits to be reaped", Named::zombie, true},
        {"a thread whose id a new process has taken", Named::idTakenSince, true},
        {"a live thread asleep", Named::asleep, false},
        {"a live thread stopped", Named::stopped, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogPort p;
        ASSERT_TRUE(startRootsLog(&p));
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        fflush(nullptr);
        const pid_t other = fork();
        if (other == 0) {
            close(ready[0]);
            if (row.named == Named::reapedChild || row.named == Named::zombie) _exit(0);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            if (row.named == Named::stopped) raise(SIGSTOP);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        const unsigned long long start = startOf(other);
        if (row.named == Named::reapedChild || row.named == Named::zombie) {
            siginfo_t info{};
            ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | (row.named == Named::zombie ? WNOWAIT : 0)));
        } else {
            ASSERT_EQ(1, read(ready[0], &c, 1));
        }
        close(ready[0]);
        if (row.named == Named::stopped) {
            int st = 0;
            ASSERT_EQ(other, waitpid(other, &st, WUNTRACED));
        } else if (row.named == Named::asleep) {
            ASSERT_TRUE(qztest::eventually(
                [&] { return qztest::readFile("/proc/" + std::to_string(other) + "/stat").find(") S ") != std::string::npos; },
                10000));
        }
        // The holder as root's writers would have named it.
        const uint64_t stamp = row.named == Named::idTakenSince ? start + 12345 : start;
        void* seg = shmat(p.own, nullptr, 0);
        ASSERT_NE(reinterpret_cast<void*>(-1), seg);
        __atomic_store_n(pairOf(seg), (static_cast<uint64_t>(static_cast<uint32_t>(stamp)) << 32) | static_cast<uint32_t>(other),
                         __ATOMIC_SEQ_CST);
        const int logged = rootLogs("named holder");
        if (row.kept) {
            EXPECT_EQ(1, logged);
            EXPECT_TRUE(logHas("named holder"));
        } else {
            EXPECT_EQ(0, logged) << "a record given up was reported written";
            __atomic_store_n(pairOf(seg), uint64_t{0}, __ATOMIC_SEQ_CST);
            EXPECT_EQ(1, rootLogs("after the still holder"));
            EXPECT_TRUE(logHas("after the still holder"));
            EXPECT_NE(std::string::npos, qztest::readFile(kLogFile).find("*** 1 records"));
        }
        shmdt(seg);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        stopEndsTheReader();
    }
}

// A forked child names itself, not its parent's thread, in the lock's word.
TEST(OwnRingHolder, AForkedChildTakesTheLockUnderItsOwnId) {
    ASSERT_TRUE(ntltest::addQzGroup());
    LogPort p;
    ASSERT_TRUE(startRootsLog(&p));
    // The parent's thread has taken the lock once (and knows its id).
    ASSERT_EQ(1, QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", "the parent"));
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        void* seg = shmat(p.own, nullptr, 0);
        ntl::Ring ring;
        if (seg == reinterpret_cast<void*>(-1) || !ntl::openOwnRing(seg, p.own, &ring)) _exit(2);
        if (ntl::lockRing(ring, ntl::RingWait::ownWriter) != 0) _exit(3);
        const unsigned named = __atomic_load_n(&ring.sync->lock, __ATOMIC_ACQUIRE) & ntl::kLockHolder;
        ntl::unlockRing(ring);
        _exit(named == static_cast<unsigned>(syscall(SYS_gettid)) ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    stopEndsTheReader();
}
