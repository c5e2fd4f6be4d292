// Objects another user makes where the facility's used to be found: at the
// keys every local user could compute (the control table naming root's
// other IPC ids, its semaphore set, the generation word, tracectl's own
// segment), by creators that take every key back the moment it is free.
// Root's tracectl finds the facility's objects through its own records
// alone, never takes those for the facility's, and starts, stops and starts
// the facility beside them; a record left naming what is not root's is
// refused; and an id a member writes into root's own table is not root's
// to wake or remove either.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"
#include "squatter.h"

using ntltest::tracectl;

namespace {

union semArg {
    int val;
    struct semid_ds* buf;
};

// Root's other objects, as the paging queue and the manager make theirs.
struct Victims {
    int sem = -1;
    int shm = -1;
    Victims() {
        sem = semget(0x013D8483, 2, IPC_CREAT | IPC_EXCL | 0644);
        shm = shmget(0x51000001, 4096, IPC_CREAT | IPC_EXCL | 0660);
    }
    ~Victims() {
        if (sem >= 0) semctl(sem, 0, IPC_RMID);
        if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
    }
    bool alive() const {
        struct semid_ds sds {};
        semArg a;
        a.buf = &sds;
        struct shmid_ds ds {};
        return semctl(sem, 0, IPC_STAT, a) == 0 && shmctl(shm, IPC_STAT, &ds) == 0;
    }
};

// A control table that names the victims' ids as its own and as a port's.
void forgeTable(void* p, const Victims& v) {
    memset(p, 0, NTL_TBL_SIZE);
    auto* t = static_cast<tl_ctl_tbl_type*>(p);
    t->tbl_semid = v.sem;
    t->tbl_shmid = v.shm;
    t->port_tbl.port_ct = 1;
    tl_port_type& port = t->port_tbl.tl_port[0];
    port.flags.used_bit = 1;
    port.flags.attached_bit = 1;
    port.port_semid = v.sem;
    port.port_shmid = v.shm;
    port.port_size = 4096;
    for (int i = 0; i < NTL_MAX_SUBSYS; ++i) {
        t->log_subsys_tbl[i].flags.bound_bit = 1;
        t->log_subsys_tbl[i].flags.enabled_bit = 1;
    }
}

// The keys the facility's objects were found by before they were recorded.
std::vector<qztest::KeyToTake> oldKeys() {
    const key_t reader = ftok(NTL_READER_PATH, 'A');
    return {
        {qztest::IpcKind::shm, reader, NTL_TBL_SIZE},
        {qztest::IpcKind::sem, reader, 2},
        {qztest::IpcKind::shm, ftok(NTL_READER_PATH, 'G'), NTL_GEN_SIZE},
        {qztest::IpcKind::shm, ftok("/usr/QZ/bin/tracectl", 'A'), 4096},
    };
}

// Whether the recorded object is root's making with the mode (and the group
// when given).
bool rootsRecorded(const char* name, bool shm, unsigned mode, gid_t group = static_cast<gid_t>(-1)) {
    const int id = qztest::recordedIpcId(name);
    ipc_perm p{};
    if (shm) {
        struct shmid_ds ds {};
        if (shmctl(id, IPC_STAT, &ds) != 0) return false;
        p = ds.shm_perm;
    } else {
        struct semid_ds ds {};
        semArg a;
        a.buf = &ds;
        if (semctl(id, 0, IPC_STAT, a) != 0) return false;
        p = ds.sem_perm;
    }
    return p.cuid == 0 && p.uid == 0 && (p.mode & 0777) == mode &&
           (group == static_cast<gid_t>(-1) || p.gid == group);
}

int logLine(const char* text) { return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text); }

// The facility started, used and stopped twice beside whatever holds the
// old keys or the records: each start succeeds with root's recorded objects.
void startUseStopTwice(const Victims& victims) {
    const std::vector<gid_t> member = {ntltest::kQzGid};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first start" : "second start");
        auto st = tracectl({"-st"});
        ASSERT_EQ(0, st.exitCode()) << st.err;
        EXPECT_TRUE(rootsRecorded(NTL_TABLE_RECORD, true, 0660, ntltest::kQzGid));
        EXPECT_TRUE(rootsRecorded(NTL_TABLE_SEM_RECORD, false, 0660, ntltest::kQzGid));
        EXPECT_TRUE(rootsRecorded(NTL_GEN_RECORD, true, 0660, ntltest::kQzGid));
        EXPECT_TRUE(rootsRecorded("tracectl.state", true, 0600));
        EXPECT_EQ(0, tracectl({"-ss"}).exitCode());
        // Records go: a member's process logs through the new table.
        EXPECT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, member,
                                    [] { return logLine("through root's table") == 1 ? 0 : 1; }));
        auto sp = tracectl({"-sp"});
        EXPECT_EQ(0, sp.exitCode()) << sp.err;
        EXPECT_TRUE(victims.alive());
    }
}

}  // namespace

TEST(TracectlForeignKeys, CreatorsLoopingAtTheOldKeysNeverKeepTheFacilityFromStarting) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const struct {
        const char* what;
        std::vector<gid_t> groups;
    } makers[] = {{"nobody", {}}, {"a member of qz", {ntltest::kQzGid}}};
    for (const auto& m : makers) {
        SCOPED_TRACE(m.what);
        Victims victims;
        ASSERT_TRUE(victims.alive());
        qztest::LoopingCreators creators(8, m.groups, oldKeys());
        ASSERT_TRUE(qztest::eventually([&] { return creators.allTaken(); }, 10000));
        // Not the facility: the status says it has not been started, so the
        // station's start script starts it.
        auto ss = tracectl({"-ss"});
        EXPECT_EQ(1, ss.exitCode());
        EXPECT_NE(std::string::npos, ss.err.find("has not yet been started")) << ss.err;
        startUseStopTwice(victims);
    }
}

// Each of root's records of the facility (the table's, its set's, the
// generation word's, a port's as its reader made it or as root deleted it)
// left naming what is not the facility's: an object gone with a reboot,
// nobody's object at that id now, a member's made at the recorded key and
// handed to root with the facility's group and mode (for a semaphore set,
// whose change time moves, its creator alone tells it once ids wrap), or
// another object of root's at a key the facility's was not made at. Root
// takes nothing it names and leaves it alone: the status says the facility
// has not been started, a member's process finds nothing to log to, and
// root's start makes the facility afresh and records it.
TEST(TracectlForeignKeys, AStaleRecordIsRefusedAndReplacedByRootsStart) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const std::vector<gid_t> member = {ntltest::kQzGid};
    const struct {
        const char* what;
        const char* name;
        qztest::IpcKind kind;
        size_t size;
    } records[] = {
        {"the table's record", NTL_TABLE_RECORD, qztest::IpcKind::shm, NTL_TBL_SIZE},
        {"the table's set's record", NTL_TABLE_SEM_RECORD, qztest::IpcKind::sem, 2},
        {"the generation word's record", NTL_GEN_RECORD, qztest::IpcKind::shm, NTL_GEN_SIZE},
        {"a port's record", NTL_PORT_RECORD "0.sem", qztest::IpcKind::sem, 2},
        {"a deleted port's record", NTL_PORT_RECORD "0.deleted.shm", qztest::IpcKind::shm, 2 * NTL_LOG_BLOCK_SIZE},
    };
    enum class Names { gone, nobodys, membersGivenToRoot, rootsOther };
    const struct {
        const char* what;
        Names names;
    } names[] = {
        {"an object that is gone", Names::gone},
        {"nobody's object at that id now", Names::nobodys},
        {"a member's object given to root", Names::membersGivenToRoot},
        {"root's other object, at a key the facility's was not made at", Names::rootsOther},
    };
    for (const auto& r : records) {
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(r.what) + " naming " + n.what);
            const bool shm = r.kind == qztest::IpcKind::shm;
            Victims victims;
            ASSERT_TRUE(victims.alive());
            // An object of the record's kind and size, in the facility's group
            // and mode unless it is open to all; handed to root when asked.
            auto make = [&](bool open, bool toRoot) {
                const int id = shm ? shmget(IPC_PRIVATE, r.size, IPC_CREAT | (open ? 0666 : 0660))
                                   : semget(IPC_PRIVATE, static_cast<int>(r.size), IPC_CREAT | (open ? 0666 : 0660));
                if (id == -1 || open) return id;
                if (shm) {
                    struct shmid_ds ds {};
                    if (shmctl(id, IPC_STAT, &ds) != 0) return -1;
                    ds.shm_perm.gid = ntltest::kQzGid;
                    if (toRoot) ds.shm_perm.uid = 0;
                    return shmctl(id, IPC_SET, &ds) == 0 ? id : -1;
                }
                struct semid_ds ds {};
                semArg a;
                a.buf = &ds;
                if (semctl(id, 0, IPC_STAT, a) != 0) return -1;
                ds.sem_perm.gid = ntltest::kQzGid;
                if (toRoot) ds.sem_perm.uid = 0;
                return semctl(id, 0, IPC_SET, a) == 0 ? id : -1;
            };
            int id = -1;
            if (n.names == Names::nobodys) {
                id = qztest::madeAs({}, [&] {
                    const int made = make(true, false);
                    // A table that names root's other objects as the facility's.
                    if (made == -1 || r.size != NTL_TBL_SIZE || !shm) return made;
                    void* p = shmat(made, nullptr, 0);
                    if (p == reinterpret_cast<void*>(-1)) return -1;
                    forgeTable(p, victims);
                    shmdt(p);
                    return made;
                });
            } else if (n.names == Names::membersGivenToRoot) {
                id = qztest::madeAs(member, [&] { return make(false, true); });
            } else {
                id = make(false, false);
            }
            ASSERT_NE(-1, id);
            key_t key = 0;
            long long ctime = 0;
            ASSERT_TRUE(qztest::ipcIdentity(id, r.kind, &key, &ctime));
            const key_t recordedKey = n.names == Names::rootsOther ? 0x5eed : key;
            qztest::writeIpcRecord(r.name, shm ? 'm' : 's', id, recordedKey, ctime);
            auto remove = [&](int which) {
                return shm ? shmctl(which, IPC_RMID, nullptr) : semctl(which, 0, IPC_RMID);
            };
            auto alive = [&](int which) {
                struct shmid_ds ds {};
                struct semid_ds sds {};
                semArg a;
                a.buf = &sds;
                return shm ? shmctl(which, IPC_STAT, &ds) == 0 : semctl(which, 0, IPC_STAT, a) == 0;
            };
            if (n.names == Names::gone) {
                ASSERT_EQ(0, remove(id));
            }

            if (r.name == std::string(NTL_TABLE_RECORD)) {
                auto ss = tracectl({"-ss"});
                EXPECT_EQ(1, ss.exitCode());
                EXPECT_NE(std::string::npos, ss.err.find("has not yet been started")) << ss.err;
            }
            // Before the facility: a member's process finds nothing to log to.
            EXPECT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, member, [] {
                return logLine("first") == -1 && logLine("second") == -1 ? 0 : 1;
            }));
            startUseStopTwice(victims);
            EXPECT_NE(id, qztest::recordedIpcId(r.name));
            if (n.names != Names::gone) {
                EXPECT_TRUE(alive(id)) << "what the record named went with root's start or stop";
            }
            if (r.name == std::string(NTL_GEN_RECORD)) {
                // A member's process that looked past the stale record takes
                // root's start after its look at its next record.
                shmctl(qztest::recordedIpcId(NTL_GEN_RECORD), IPC_RMID, nullptr);
                qztest::writeIpcRecord(r.name, 'm', id, recordedKey, ctime);
                EXPECT_EQ(0, ntltest::memberLogsAcrossStart(logLine));
                EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
            }
            shmctl(qztest::recordedIpcId(NTL_GEN_RECORD), IPC_RMID, nullptr);
            if (n.names != Names::gone) remove(id);
        }
    }
}

// A member rewrites the ids in root's own table (the group may write it)
// after root's reader took its port's: the ids of root's other objects, or
// of port-shaped objects of the member's own. Root's reader never reads the
// rewrite (woken, it sleeps on its own port again), root's stop wakes and
// removes only the ports its own reader recorded as it made them, and the
// table by its record: a process waiting on the set named in the table
// still waits after the stop, nothing named there is removed, and root's
// reader ends all the same.
TEST(TracectlForeignKeys, IdsAMemberWritesIntoRootsTableAreNeitherWokenNorRemoved) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const std::vector<gid_t> member = {ntltest::kQzGid};
    // A member's objects of a port's kind: the group's mode, a port's size.
    struct MembersPort {
        int shm = -1, sem = -1;
    } members;
    members.shm = qztest::madeAs(member, [] {
        const int id = shmget(IPC_PRIVATE, 8192, IPC_CREAT | 0660);
        struct shmid_ds ds {};
        if (id == -1 || shmctl(id, IPC_STAT, &ds) != 0) return -1;
        ds.shm_perm.gid = ntltest::kQzGid;
        return shmctl(id, IPC_SET, &ds) == 0 ? id : -1;
    });
    members.sem = qztest::madeAs(member, [] {
        const int id = semget(IPC_PRIVATE, 2, IPC_CREAT | 0660);
        struct semid_ds ds {};
        semArg a;
        a.buf = &ds;
        if (id == -1 || semctl(id, 0, IPC_STAT, a) != 0) return -1;
        ds.sem_perm.gid = ntltest::kQzGid;
        return semctl(id, 0, IPC_SET, a) == 0 ? id : -1;
    });
    ASSERT_NE(-1, members.shm);
    ASSERT_NE(-1, members.sem);
    Victims victims;
    ASSERT_TRUE(victims.alive());
    const struct {
        const char* what;
        int shm, sem;
    } cases[] = {
        {"root's other objects", victims.shm, victims.sem},
        {"a member's port-shaped objects", members.shm, members.sem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        int portSem = -1;
        {
            tl_ctl_tbl_type* t = nullptr;
            err_num st = 0;
            ASSERT_EQ(0, get_tbl_addr(&t, &st));
            for (const tl_port_type& port : t->port_tbl.tl_port)
                if (port.flags.used_bit) portSem = port.port_semid;
            shmdt(t);
        }
        ASSERT_NE(-1, portSem);
        int slot = -1;
        for (int i = 0; i < NTL_MAX_PORTS; ++i)
            if (qztest::recordedIpcId((std::string(NTL_PORT_RECORD) + std::to_string(i) + ".sem").c_str()) == portSem)
                slot = i;
        ASSERT_NE(-1, slot) << "the entry's set is not the one root recorded";
        // The log reader sleeps waiting for records: a writer then wakes it.
        ASSERT_TRUE(qztest::eventually([&] { return ntltest::rootReaderSleeps(slot); }, 10000));
        ASSERT_EQ(1u, ntltest::readerPids().size());
        const int tableId = qztest::recordedIpcId(NTL_TABLE_RECORD);
        ASSERT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, member, [&] {
            void* p = shmat(tableId, nullptr, 0);
            if (p == reinterpret_cast<void*>(-1)) return 1;
            auto* t = static_cast<tl_ctl_tbl_type*>(p);
            for (tl_port_type& port : t->port_tbl.tl_port) {
                if (!port.flags.used_bit) continue;
                port.port_semid = c.sem;
                port.port_shmid = c.shm;
                port.uid = 0;
            }
            t->tbl_semid = c.sem;
            t->tbl_shmid = c.shm;
            shmdt(p);
            return 0;
        }));
        // A writer of root's that starts after the rewrite never wakes the
        // reader through the set named there.
        ASSERT_EQ(0, ntltest::runAs(0, 0, {}, [] {
            logLine("a writer that starts after the rewrite");
            return 0;
        }));
        EXPECT_EQ(0, semctl(c.sem, 1, GETVAL));
        // Woken through its own port, the reader sleeps there again.
        struct sembuf wake = {1, 1, 0};
        ASSERT_EQ(0, semop(portSem, &wake, 1));
        EXPECT_TRUE(qztest::eventually([&] { return ntltest::rootReaderSleeps(slot); }, 10000))
            << "root's reader took the rewritten ids";
        EXPECT_EQ(0, semctl(c.sem, 1, GETNCNT));
        // A process of root's waits on the set the table names now.
        fflush(nullptr);
        const pid_t waiter = fork();
        if (waiter == 0) {
            struct sembuf take = {1, -1, 0};
            _exit(semop(c.sem, &take, 1) == 0 ? 0 : 1);
        }
        ASSERT_TRUE(qztest::eventually([&] { return semctl(c.sem, 1, GETNCNT) == 1; }, 10000));

        auto sp = tracectl({"-sp"});
        EXPECT_EQ(0, sp.exitCode()) << sp.err;
        EXPECT_TRUE(victims.alive());
        struct shmid_ds ds {};
        EXPECT_EQ(0, shmctl(members.shm, IPC_STAT, &ds)) << "the member's segment was removed";
        EXPECT_EQ(1, semctl(c.sem, 1, GETNCNT)) << "the set the table named was woken or removed";
        kill(waiter, SIGKILL);
        waitpid(waiter, nullptr, 0);
        EXPECT_EQ(-1, shmctl(tableId, IPC_STAT, &ds)) << "the table stayed";
        EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000))
            << "root's reader kept running";
    }
    // And the facility starts again.
    EXPECT_EQ(0, tracectl({"-st"}).exitCode());
    EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
    shmctl(members.shm, IPC_RMID, nullptr);
    semctl(members.sem, 0, IPC_RMID);
}

// Anybody may open root's records' directory and lock it: a lock another
// user holds there for ever never keeps root's start or stop waiting.
TEST(TracectlForeignKeys, ALockAnotherUserHoldsOnTheRecordsDirectoryDoesNotStopRoot) {
    ASSERT_TRUE(ntltest::addQzGroup());
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        if (setgroups(0, nullptr) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0) _exit(1);
        const int dir = open("/usr/QZ/pids", O_RDONLY | O_DIRECTORY);
        if (dir < 0 || flock(dir, LOCK_EX) != 0) _exit(2);
        if (write(ready[1], "l", 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char b = 0;
    ASSERT_EQ(1, read(ready[0], &b, 1)) << "nobody could not lock the directory";
    close(ready[0]);
    auto st = tracectl({"-st"});
    EXPECT_EQ(0, st.exitCode()) << st.err;
    auto sp = tracectl({"-sp"});
    EXPECT_EQ(0, sp.exitCode()) << sp.err;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}
