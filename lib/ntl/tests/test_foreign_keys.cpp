// Objects another user makes at the facility's keys while tracing is
// stopped: the control table naming root's other IPC ids, the table's
// semaphore set, tracectl's own segment. Root's tracectl never takes them
// for the facility's, never acts on an id read from them, and starts,
// stops and starts the facility over them; and an id a member writes into
// root's own table is not root's to remove either.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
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

enum class Object { table, tableSemaphores, tracectlSegment };

// Whether the object at key is root's making with the mode (and the group
// when given).
bool rootsAt(key_t key, bool shm, unsigned mode, gid_t group = static_cast<gid_t>(-1)) {
    ipc_perm p{};
    if (shm) {
        struct shmid_ds ds {};
        if (shmctl(shmget(key, 0, 0), IPC_STAT, &ds) != 0) return false;
        p = ds.shm_perm;
    } else {
        struct semid_ds ds {};
        semArg a;
        a.buf = &ds;
        if (semctl(semget(key, 0, 0), 0, IPC_STAT, a) != 0) return false;
        p = ds.sem_perm;
    }
    return p.cuid == 0 && p.uid == 0 && (p.mode & 0777) == mode &&
           (group == static_cast<gid_t>(-1) || p.gid == group);
}

int logLine(const char* text) { return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text); }

}  // namespace

TEST(TracectlForeignKeys, ObjectsAnotherUserMadeAtTheKeysAreNeverTheFacilitys) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const std::vector<gid_t> member = {ntltest::kQzGid};
    const key_t tableKey = ftok(NTL_READER_PATH, NTL_KEY_PROJ);
    const key_t stateKey = ftok("/usr/QZ/bin/tracectl", 'A');
    ASSERT_NE(-1, tableKey);
    ASSERT_NE(-1, stateKey);
    // Each with the group and mode the station's own has.
    const struct {
        const char* what;
        Object object;
        gid_t group;
        mode_t mode;
    } objects[] = {
        {"the table", Object::table, ntltest::kQzGid, 0660},
        {"the table's semaphores", Object::tableSemaphores, ntltest::kQzGid, 0660},
        {"tracectl's segment", Object::tracectlSegment, 0, 0600},
    };
    std::vector<std::pair<decltype(objects[0]), qztest::Squatter>> rows;
    for (const auto& o : objects)
        for (const qztest::Squatter& s : qztest::squatters(ntltest::kQzGid)) rows.push_back({o, s});
    for (const auto& [o, s] : rows) {
        SCOPED_TRACE(std::string(o.what) + ", " + s.what);
        Victims victims;
        ASSERT_TRUE(victims.alive());
        const bool shm = o.object != Object::tableSemaphores;
        ASSERT_TRUE(qztest::squat(s, shm ? qztest::IpcKind::shm : qztest::IpcKind::sem, o.group, o.mode, [&] {
            switch (o.object) {
                case Object::table: {
                    const int id = shmget(tableKey, NTL_TBL_SIZE, IPC_CREAT | IPC_EXCL | 0666);
                    void* p = id == -1 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
                    if (p == reinterpret_cast<void*>(-1)) return -1;
                    forgeTable(p, victims);
                    shmdt(p);
                    return id;
                }
                case Object::tableSemaphores:
                    return semget(tableKey, 2, IPC_CREAT | IPC_EXCL | 0666);
                case Object::tracectlSegment:
                    return shmget(stateKey, 4096, IPC_CREAT | IPC_EXCL | 0666);
            }
            return -1;
        }));

        // Not the facility: the status says it has not been started, so the
        // station's start script starts it.
        if (o.object == Object::table) {
            auto ss = tracectl({"-ss"});
            EXPECT_EQ(1, ss.exitCode());
            EXPECT_NE(std::string::npos, ss.err.find("has not yet been started")) << ss.err;
        }

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first start" : "second start");
            auto st = tracectl({"-st"});
            ASSERT_EQ(0, st.exitCode()) << st.err;
            EXPECT_TRUE(rootsAt(tableKey, true, 0660, ntltest::kQzGid));
            EXPECT_TRUE(rootsAt(tableKey, false, 0660, ntltest::kQzGid));
            EXPECT_TRUE(rootsAt(stateKey, true, 0600));
            EXPECT_EQ(0, tracectl({"-ss"}).exitCode());
            // Records go: a member's process logs through the new table.
            EXPECT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, member,
                                        [] { return logLine("through root's table") == 1 ? 0 : 1; }));
            auto sp = tracectl({"-sp"});
            EXPECT_EQ(0, sp.exitCode()) << sp.err;
            EXPECT_TRUE(victims.alive());
        }
    }
}

// A member rewrites the ids in root's own table (the group may write it):
// root's stop removes the table and its ports by what the key and the ports
// are, and the ids of root's other objects written there stay untouched.
TEST(TracectlForeignKeys, IdsAMemberWritesIntoRootsTableAreNotRemoved) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const std::vector<gid_t> member = {ntltest::kQzGid};
    Victims victims;
    ASSERT_TRUE(victims.alive());
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    const key_t tableKey = ftok(NTL_READER_PATH, NTL_KEY_PROJ);
    // What a member writes into root's table: the ports' semaphore ids, or
    // every id, naming root's other objects.
    auto rewrite = [&](bool all) {
        return ntltest::runAs(ntltest::kNobody, ntltest::kNobody, member, [&] {
            const int id = shmget(tableKey, 0, 0);
            void* p = id == -1 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
            if (p == reinterpret_cast<void*>(-1)) return 1;
            auto* t = static_cast<tl_ctl_tbl_type*>(p);
            for (tl_port_type& port : t->port_tbl.tl_port) {
                if (!port.flags.used_bit) continue;
                port.port_semid = victims.sem;
                if (all) {
                    port.port_shmid = victims.shm;
                    port.uid = 0;
                }
            }
            if (all) {
                t->tbl_semid = victims.sem;
                t->tbl_shmid = victims.shm;
            }
            shmdt(p);
            return 0;
        });
    };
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
    // The log reader sleeps on its port's semaphore 1: a writer then wakes it.
    ASSERT_TRUE(qztest::eventually([&] { return semctl(portSem, 1, GETNCNT) == 1; }, 10000));
    // A writer of root's that starts after the rewrite never wakes the
    // reader through the set named there.
    ASSERT_EQ(0, rewrite(false));
    ASSERT_EQ(0, ntltest::runAs(0, 0, {}, [] {
        logLine("a writer that starts after the rewrite");
        return 0;
    }));
    EXPECT_EQ(0, semctl(victims.sem, 0, GETVAL));
    EXPECT_EQ(0, semctl(victims.sem, 1, GETVAL));

    // Then every id in the table named as root's other objects.
    ASSERT_EQ(0, rewrite(true));
    EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
    EXPECT_TRUE(victims.alive());
    EXPECT_EQ(-1, shmget(tableKey, 0, 0));
    EXPECT_EQ(-1, semget(tableKey, 0, 0));
    // And the facility starts again.
    EXPECT_EQ(0, tracectl({"-st"}).exitCode());
    EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
}
