// One database shared over time and between processes: concurrent writers
// lose nothing, snapshots keep the past, files are the group's, and a
// database removed under its users is reported, not silently written into.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

#include "objdb_fixture.h"
#include "qztest.h"

using namespace objdb;

namespace {

// Runs body in a child process; its result becomes the exit status.
pid_t inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST_F(ObjDb, TwoProcessesWritingAtOnceLoseNothing) {
    QZwFieldId counter = field("QZW Maps Exists", qzwIntField);
    QZwFieldId owner = field("owner", qzwIntField);
    QZwObjectId shared = object("shared");
    const int kRounds = 150;
    IdList one({shared});

    // Each writer counts, makes objects of its own, and races the other for
    // the same names; the parent's open connection is inherited over fork
    // and must not be used by the children.
    auto writer = [&](int me) {
        return [&, me]() -> int {
            for (int k = 0; k < kRounds; ++k) {
                if (QZwDbIncFieldValue(one.get(), counter) != 0) return 10;
                std::string mine = "w" + std::to_string(me) + "-" + std::to_string(k);
                QZwObjectId o = QZwDbCreateObjectBySelectionName(mine.c_str());
                if (o == 0 || QZwDbSetFieldIntegerValue(o, owner, me) != 0) return 11;
                std::string contested = "both-" + std::to_string(k);
                if (QZwDbCreateObjectBySelectionName(contested.c_str()) == 0 && QZwError() != QZW_ERR_NAME_IN_USE)
                    return 12;
            }
            return 0;
        };
    };
    pid_t p1 = inChild(writer(1));
    pid_t p2 = inChild(writer(2));
    ASSERT_EQ(exitCode(p1), 0);
    ASSERT_EQ(exitCode(p2), 0);

    EXPECT_EQ(QZwDbGetFieldIntegerValue(shared, counter), 2 * kRounds);
    for (int me : {1, 2}) {
        QZwFieldValue v = scalarValue(qzwIntField, me);
        QZwFieldBinding b{owner, &v};
        Ids mine(QZwDbListObjectsByFieldValue(&b));
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->count, kRounds) << "writer " << me;
    }
    for (int k = 0; k < kRounds; ++k) {
        std::string contested = "both-" + std::to_string(k);
        EXPECT_NE(QZwDbSelectionNameToObjectId(contested.c_str()), 0u) << contested;
    }
    EXPECT_EQ(allObjects().size(), static_cast<size_t>(1 + 3 * kRounds));
}

// A write that finds another process inside a write transaction waits for
// its end, however long it holds within the time-out, and then is made; its
// waits start short, and must not give up with them.
TEST_F(ObjDb, AWriteWaitsOutAnotherProcesssTransaction) {
    QZwFieldId f = field("held", qzwIntField);
    QZwObjectId o = object("o");
    const std::string file = "/usr/QZ/databases/default/objects.db";
    for (int holdMs : {300, 1500}) {
        int held[2];
        ASSERT_EQ(pipe(held), 0);
        pid_t holder = inChild([&]() -> int {
            close(held[0]);
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 20;
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 21;
            if (write(held[1], "h", 1) != 1) return 22;
            // The other process's transaction, held this long.
            usleep(static_cast<useconds_t>(holdMs) * 1000);
            int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 23;
            sqlite3_close(db);
            return rc;
        });
        close(held[1]);
        char c = 0;
        ASSERT_EQ(read(held[0], &c, 1), 1) << "the holder did not take the write lock";
        close(held[0]);
        EXPECT_EQ(QZwDbSetFieldIntegerValue(o, f, holdMs), 0) << "held " << holdMs << " ms: " << QZwError();
        ASSERT_EQ(exitCode(holder), 0);
        EXPECT_EQ(QZwDbGetFieldIntegerValue(o, f), holdMs);
    }
}

TEST_F(ObjDb, ASnapshotKeepsTheOldValuesWhileTheLiveDatabaseChanges) {
    QZwFieldId status = field("IP Status", qzwIntField);
    QZwObjectId a = object("a");
    ASSERT_EQ(QZwDbSetFieldIntegerValue(a, status, 2), 0);
    const QZwDatabaseVersion v = 1700000000;
    ASSERT_EQ(_QZwDbTakeSnapshot(v), 0) << QZwErrorMsg(QZwError());
    EXPECT_EQ(_QZwDbTakeSnapshot(v), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_SNAPSHOT_EXISTS);

    ASSERT_EQ(QZwDbSetFieldIntegerValue(a, status, 4), 0);
    ASSERT_EQ(QZwDbSetSelectionName(a, "renamed"), 0);
    QZwObjectId b = object("b");

    Value old(_QZwDbGetFieldValue(v, a, status));
    ASSERT_TRUE(old) << QZwErrorMsg(QZwError());
    EXPECT_EQ(old->un.int_val, 2);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(a, status), 4);
    EXPECT_EQ(str(Text(_QZwDbObjectIdToSelectionName(v, a)).get()), "a");
    EXPECT_EQ(_QZwDbSelectionNameToObjectId(v, "renamed"), 0u);
    EXPECT_EQ(_QZwDbDoesObjectExist(v, b), 0);
    EXPECT_EQ(_QZwDbDoesObjectExist(0, b), 1);

    // Another process sees the same snapshot under the same version.
    pid_t p = inChild([&] {
        if (QZwDbInit() != 0) return 1;
        Value seen(_QZwDbGetFieldValue(v, a, status));
        return seen && seen->un.int_val == 2 ? 0 : 2;
    });
    EXPECT_EQ(exitCode(p), 0);

    // A snapshot is read-only.
    QZwFieldValue five = scalarValue(qzwIntField, 5);
    QZwFieldBinding bind{status, &five};
    QZwFieldBindList one{1, &bind};
    EXPECT_EQ(_QZwDbSetFieldValues(v, a, &one), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_READ_ONLY);

    ASSERT_EQ(_QZwDbCloseSnapshot(v), 0);
    {
        Value reopened(_QZwDbGetFieldValue(v, a, status));   // reopens on demand
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->un.int_val, 2);
    }
    ASSERT_EQ(QZwDbDeleteDatabase(v), 0);
    EXPECT_EQ(_QZwDbGetFieldValue(v, a, status), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_SNAPSHOT);
    EXPECT_EQ(QZwDbDeleteDatabase(v), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_SNAPSHOT);
}

TEST_F(ObjDb, FilesBelongToTheGroupWithoutWorldAccess) {
    object("a");   // something written, so the WAL file exists
    const std::string dir = _QZwDbBuildDbPath(nullptr, nullptr);
    ASSERT_EQ(_QZwDbTakeSnapshot(5), 0);
    struct Expect {
        std::string path;
        mode_t mode;
    };
    for (const Expect& e : std::vector<Expect>{{dir, 02770},
                                               {dir + "/objects.db", 0660},
                                               {dir + "/objects.db-wal", 0660},
                                               {dir + "/snapshots", 02770},
                                               {dir + "/snapshots/5.db", 0660}}) {
        struct stat st;
        ASSERT_EQ(stat(e.path.c_str(), &st), 0) << e.path;
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
    }
    // Making it again keeps what is there.
    ASSERT_EQ(QZwDbMakeDbDir(nullptr), 0);
    EXPECT_NE(QZwDbSelectionNameToObjectId("a"), 0u);
}

// A member of the group plants links where root is about to make a database
// afresh: the database file, its log, or the database's directory itself.
// Nothing is made through them and their targets keep their bytes.
TEST_F(ObjDb, LinksAMemberPlantedAreNeverFollowedWhenRootMakesADatabase) {
    const unsigned kGroup = 4242;
    const std::string root = "/usr/QZ/databases";
    ASSERT_EQ(chown(root.c_str(), 0, kGroup), 0);
    ASSERT_EQ(chmod(root.c_str(), 01770), 0);
    ASSERT_EQ(mkdir("/tmp/elsewhere", 0755), 0);
    const std::string live = _QZwDbBuildDbPath(nullptr, "objects.db");
    struct stat st;
    ASSERT_EQ(lstat(live.c_str(), &st), 0);
    struct Case {
        const char* name;
        const char* place;   // the link, relative to the databases directory
        const char* target;
        bool refused;        // SQLite may go on without a log it cannot open
    } cases[] = {
        {"evil", "evil/objects.db", "/tmp/victim", true},
        // Another database: SQLite would take it as this one.
        {"evildb", "evildb/objects.db", live.c_str(), true},
        {"evilwal", "evilwal/objects.db-wal", "/tmp/victim", false},
        {"away", "away", "/tmp/elsewhere", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        qztest::writeFile("/tmp/victim", "precious\n", 0600);
        ASSERT_EQ(qztest::asMemberOf(kGroup, [&] {
                      std::string dir = root + "/" + c.name;
                      if (std::string(c.place) != c.name && mkdir(dir.c_str(), 0770) != 0) return 1;
                      return symlink(c.target, (root + "/" + c.place).c_str()) == 0 ? 0 : 2;
                  }),
                  0);
        int rc = QZwDbMakeDbDir(c.name);
        if (c.refused) {
            EXPECT_NE(rc, 0);
        }
        EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
        EXPECT_NE(lstat("/tmp/elsewhere/objects.db", &st), 0) << "made through the link";
    }
}

namespace {
int shutdowns = 0;
void onShutdown(void* data) { shutdowns += *static_cast<int*>(data); }
}  // namespace

TEST_F(ObjDb, ADatabaseRemovedUnderItsUsersIsReportedOnce) {
    static int one = 1;
    ASSERT_EQ(QZwDbOnShutdown(onShutdown, &one), 0);
    QZwObjectId a = object("a");
    const std::string dir = _QZwDbBuildDbPath(nullptr, nullptr);
    ASSERT_EQ(rename(dir.c_str(), (dir + ".old").c_str()), 0);

    EXPECT_EQ(QZwDbSetFieldIntegerValue(a, sel, 1), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_UNREACHABLE);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("a"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_UNREACHABLE);
    EXPECT_EQ(shutdowns, 1);

    // Once it is back, a new QZwDbInit reaches it.
    ASSERT_EQ(rename((dir + ".old").c_str(), dir.c_str()), 0);
    ASSERT_EQ(QZwDbInit(), 0);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("a"), a);
    EXPECT_EQ(shutdowns, 1);
}
