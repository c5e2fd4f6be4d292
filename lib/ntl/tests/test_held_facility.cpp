// What a member of qz can do to root's trace facility from its own place:
// hold the table's semaphores, write the words of the table and the port
// that the group may write, and keep root's reader stopped across a stop
// and a start. Root's start, stop and status finish all the same and say
// what they found, root's reader takes a stop from root alone, and a reader
// acts only on what it attached.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"
#include "squatter.h"

using ntltest::tracectl;

namespace {

const char kLogFile[] = "/usr/QZ/log/tracectl.LOG00";
const std::vector<gid_t> kMember = {ntltest::kQzGid};

qztest::RunResult bounded(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qztest::binPath("tracectl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 20000);
}

// A record of root's, written by a process of its own; true when written.
bool rootLogs(const std::string& text) {
    return ntltest::runAs(0, 0, {}, [&] {
               return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text.c_str()) == 1 ? 0 : 1;
           }) == 0;
}

// The facility's table as root's record names it, attached here; null when
// there is none.
tl_ctl_tbl_type* table() {
    const int id = qztest::recordedIpcId(NTL_TABLE_RECORD);
    void* p = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    return p == reinterpret_cast<void*>(-1) ? nullptr : static_cast<tl_ctl_tbl_type*>(p);
}

// The slot of the log port in root's table, or -1.
int logSlot() {
    tl_ctl_tbl_type* t = table();
    int slot = -1;
    for (int i = 0; t && i < NTL_MAX_PORTS; ++i)
        if (t->port_tbl.tl_port[i].flags.used_bit && t->port_tbl.tl_port[i].flags.tl_bit) slot = i;
    if (t) shmdt(t);
    return slot;
}

// Root's log reader sleeps waiting for records.
bool readerSleeps() {
    const int slot = logSlot();
    return slot >= 0 && ntltest::rootReaderSleeps(slot);
}

// A member of qz that takes semaphore 0 of every set root's record names
// for the table, the moment the record names it, and keeps each.
class SetTaker {
public:
    SetTaker() {
        fflush(nullptr);
        pid_ = fork();
        if (pid_ != 0) return;
        if (setgroups(kMember.size(), kMember.data()) != 0 || setgid(ntltest::kNobody) != 0 ||
            setuid(ntltest::kNobody) != 0)
            _exit(1);
        std::set<int> taken;
        for (;;) {
            const int id = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
            if (id < 0 || taken.count(id)) continue;
            struct sembuf p = {0, -1, SEM_UNDO};
            struct timespec brief = {0, 1000000};
            if (semtimedop(id, &p, 1, &brief) == 0) taken.insert(id);
        }
    }
    ~SetTaker() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SetTaker(const SetTaker&) = delete;
    SetTaker& operator=(const SetTaker&) = delete;

private:
    pid_t pid_ = -1;
};

// Whether semaphore 0 of the set root's record names for the table is taken.
bool tableSetTaken() {
    const int id = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
    return id >= 0 && semctl(id, 0, GETVAL) == 0;
}

bool stopped(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
}

bool running(pid_t pid) {
    for (pid_t p : ntltest::readerPids())
        if (p == pid) return true;
    return false;
}

int linesWith(const std::string& text) {
    const std::string log = qztest::readFile(kLogFile);
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

// A member holds semaphore 0 of the table's set: of the running facility,
// or of each new set as soon as root's record names it. Root's stop and
// start finish within their bound, each saying in one line that it had to
// make a new set, root's reader starts and reads, and the stop ends it.
TEST(TracectlHeldTable, RootsStartAndStopFinishWhateverSetAMemberHolds) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const struct {
        const char* what;
        bool startedFirst;
    } cases[] = {
        {"the running facility's set", true},
        {"each new set as root's record names it", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.startedFirst) {
            ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        }
        SetTaker taker;
        if (c.startedFirst) {
            ASSERT_TRUE(qztest::eventually(tableSetTaken, 10000));
        } else {
            auto st = bounded({"-st"});
            ASSERT_EQ(0, st.exitCode()) << st.out << st.err;
            EXPECT_NE(std::string::npos, st.err.find("held by another process")) << st.err;
            EXPECT_EQ(1u, ntltest::readerPids().size());
            EXPECT_EQ(0, bounded({"-ss"}).exitCode());
        }
        const std::string line = std::string("beside a held set: ") + c.what;
        EXPECT_TRUE(rootLogs(line));
        EXPECT_TRUE(ntltest::waitForText(kLogFile, line));
        auto sp = bounded({"-sp"});
        EXPECT_EQ(0, sp.exitCode()) << sp.out << sp.err;
        EXPECT_NE(std::string::npos, sp.err.find("held by another process")) << sp.err;
        EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000))
            << "root's reader kept running";
        EXPECT_EQ(-1, qztest::recordedIpcId(NTL_TABLE_RECORD));
    }
}

// A member writes the words of the table or the port segment that told a
// reader to stop (the group may write them all) and wakes root's reader as
// a writer would: the reader reads on, and a record of root's written next
// reaches the log. Root's reader gone, the status says so.
TEST(TracectlReaderStop, WordsAMemberWritesNeverStopRootsReader) {
    ASSERT_TRUE(ntltest::addQzGroup());
    // Each word as the member writes it (on) and as it was (off).
    const struct {
        const char* what;
        std::function<void(tl_ctl_tbl_type*, tl_port_type&, seg_hdr_type*, bool)> write;
    } cases[] = {
        {"the table's deleted word",
         [](tl_ctl_tbl_type* t, tl_port_type&, seg_hdr_type*, bool on) { t->flags.delete_bit = on; }},
        {"the port's used word cleared",
         [](tl_ctl_tbl_type*, tl_port_type& p, seg_hdr_type*, bool on) { p.flags.used_bit = !on; }},
        {"the segment's deleted word",
         [](tl_ctl_tbl_type*, tl_port_type&, seg_hdr_type* h, bool on) { h->flags.signal_bit = on; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        ASSERT_TRUE(qztest::eventually(readerSleeps, 10000));
        const int slot = logSlot();
        const int tableId = qztest::recordedIpcId(NTL_TABLE_RECORD);
        // The member writes the word and wakes the reader, or writes it back.
        auto member = [&](bool on) {
            return ntltest::runAs(ntltest::kNobody, ntltest::kNobody, kMember, [&] {
                void* p = shmat(tableId, nullptr, 0);
                if (p == reinterpret_cast<void*>(-1)) return 1;
                auto* t = static_cast<tl_ctl_tbl_type*>(p);
                tl_port_type& port = t->port_tbl.tl_port[slot];
                void* s = shmat(port.port_shmid, nullptr, 0);
                if (s == reinterpret_cast<void*>(-1)) return 2;
                c.write(t, port, static_cast<seg_hdr_type*>(s), on);
                struct sembuf wake = {1, 1, 0};
                const int rc = !on || semop(port.port_semid, &wake, 1) == 0 ? 0 : 3;
                shmdt(s);
                shmdt(p);
                return rc;
            });
        };
        ASSERT_EQ(0, member(true));
        // Asleep again, or gone.
        EXPECT_TRUE(qztest::eventually(
            [&] { return ntltest::readerPids().empty() || ntltest::rootReaderSleeps(slot); }, 10000));
        // Written back, so that root's writers, which take the words as they
        // are, write again.
        EXPECT_EQ(0, member(false));
        const std::string line = std::string("after a member wrote ") + c.what;
        EXPECT_TRUE(rootLogs(line));
        EXPECT_TRUE(ntltest::waitForText(kLogFile, line)) << "root's reader stopped on a member's word";
        EXPECT_EQ(1u, ntltest::readerPids().size());
        EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
    }

    // No reader: the status says the port is in a bad state, so the
    // station's start script starts the facility afresh.
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    EXPECT_EQ(0, tracectl({"-ss"}).exitCode());
    const std::vector<pid_t> readers = ntltest::readerPids();
    ASSERT_EQ(1u, readers.size());
    kill(readers[0], SIGKILL);
    ASSERT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000));
    auto ss = tracectl({"-ss"});
    EXPECT_EQ(1, ss.exitCode());
    EXPECT_NE(std::string::npos, ss.err.find("Port in bad state")) << ss.err;
    EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
}

// Root's reader stopped (as a debugger or a freezer stops it) while root's
// stop and the next start run, and let go at each step: it ends, takes
// nothing of the new facility (its port entry stays the new reader's, every
// record reaches the new reader) and leaves the new reader alone.
TEST(TracectlLateReader, AReaderStoppedAcrossAStopAndAStartActsOnlyOnWhatItAttached) {
    ASSERT_TRUE(ntltest::addQzGroup());
    enum class LetGo { beforeStop, afterStop, afterStart, afterRecords };
    const struct {
        const char* what;
        LetGo when;
    } cases[] = {
        {"let go before the stop", LetGo::beforeStop},
        {"let go after the stop", LetGo::afterStop},
        {"let go after the next start", LetGo::afterStart},
        {"let go among the new start's records", LetGo::afterRecords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        ASSERT_TRUE(qztest::eventually(readerSleeps, 10000));
        const std::vector<pid_t> first = ntltest::readerPids();
        ASSERT_EQ(1u, first.size());
        const pid_t late = first[0];
        ASSERT_EQ(0, kill(late, SIGSTOP));
        ASSERT_TRUE(qztest::eventually([&] { return stopped(late); }, 10000));
        if (c.when == LetGo::beforeStop) kill(late, SIGCONT);
        EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
        if (c.when == LetGo::afterStop) kill(late, SIGCONT);
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        if (c.when == LetGo::afterStart) kill(late, SIGCONT);
        const std::string text = std::string("late reader, ") + c.what;
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(rootLogs(text));
            if (i == 50 && c.when == LetGo::afterRecords) kill(late, SIGCONT);
        }
        EXPECT_TRUE(qztest::eventually([&] { return !running(late); }, 10000)) << "the late reader reads on";
        EXPECT_TRUE(qztest::eventually([&] { return linesWith(text) == 100; }, 10000))
            << linesWith(text) << " of the records reached the new reader";
        const int slot = logSlot();
        ASSERT_GE(slot, 0);
        tl_ctl_tbl_type* t = table();
        ASSERT_NE(nullptr, t);
        EXPECT_TRUE(t->port_tbl.tl_port[slot].flags.attached_bit) << "the late reader let go of the new port";
        shmdt(t);
        EXPECT_EQ(1u, ntltest::readerPids().size());
        EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
        EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000));
    }
}
