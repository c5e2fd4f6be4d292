// Opening the relational store: configuration, instance lookup, connection,
// class ids; the logs it keeps; closing; unsupported slots.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qztest.h"
#include "qzwdb.h"
#include "sql_fixture.h"

using sqltest::Engine;
using sqltest::Store;

namespace {

// Opens and closes the relational store on SQLite under good, damaged and missing configuration,
// and checks the logs it keeps. SetUp gives every test its own Store; the test then edits the
// configuration files, the tables or the log files, opens the store and compares the handle, the
// class id globals, the status pair topo_errstat and topo_errno, or the log text. The status and
// the class ids are globals that outlive one open, so tests that open repeatedly reset what they
// are about to read. A call to mark comes before a step whose log records are examined on their
// own.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<Store>(Engine::SQLite);
        ASSERT_EQ(store->error(), "");
        // Cleared after the store is built, so a status read later comes from the test's own calls
        // and not from the setup.
        topo_errstat = 0;
        topo_errno = 0;
    }
    std::unique_ptr<Store> store;
};

TEST_F(Frame, SeededClassTableGivesTheFourClassIds) {
    TopoHandle th = store->open();
    ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
    EXPECT_STREQ(qdl_networkClassID, "1");
    EXPECT_STREQ(qdl_segmentClassID, "2");
    EXPECT_STREQ(qdl_nodeClassID, "3");
    EXPECT_STREQ(qdl_ifClassID, "4");
    EXPECT_STREQ(th->dbname, "topo");
    EXPECT_EQ(th->swtch, &sql_switch);
    EXPECT_NE(th->qdlConnection, 0u);
}

// Rows of classtable and what the open makes of them.
struct ClassCase {
    const char* label;
    // Spliced unescaped after VALUES, so a quote inside an id is doubled as SQL wants it: '1''x'
    // stores 1'x.
    const char* rows;  // VALUES list
    bool opens;
    const char* net;   // expected network class id when it opens
};

TEST_F(Frame, ClassTableCases) {
    // The outcome follows the number of usable rows, not the number of different kinds. "a kind
    // twice" has no interface row and still opens, because four rows are accepted; an unknown name
    // or a quote in an id leaves three, and the open fails. A name also matches by its leading
    // part, which is why 'net' and even the empty name count as network.
    const ClassCase cases[] = {
        {"three of four names", "('1','network'),('2','segment'),('3','node')", false, ""},
        {"a kind twice", "('1','network'),('2','segment'),('3','node'),('5','node')", true, "1"},
        {"leading part of network", "('7','net'),('2','segment'),('3','node'),('4','interface')", true, "7"},
        {"empty name is a network", "('8',''),('2','segment'),('3','node'),('4','interface')", true, "8"},
        {"unknown names passed over", "('1','router'),('2','segment'),('3','node'),('4','interface')", false, ""},
        {"long class id cut to 16",
         "('ABCDEFGHIJKLMNOPQRST','network'),('2','segment'),('3','node'),('4','interface')", true,
         "ABCDEFGHIJKLMNOP"},
        {"quote in a class id passed over", "('1''x','network'),('2','segment'),('3','node'),('4','interface')",
         false, ""},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The delete goes with the insert, so no row of the previous case, or of the seeded table,
        // is counted in this one.
        ASSERT_TRUE(store->exec(std::string("DELETE FROM classtable; INSERT INTO classtable VALUES ") + c.rows + ";"));
        // The id buffer is global and would still hold the last case's value; emptied, it can
        // match only if this open wrote it.
        strcpy(qdl_networkClassID, "");
        topo_errstat = 0;
        store->mark();
        TopoHandle th = store->open();
        EXPECT_EQ(th != nullptr, c.opens);
        if (th) {
            EXPECT_STREQ(qdl_networkClassID, c.net);
            store->close();
        } else {
            // Bad class rows have their own status, 25 with a zero topo_errno; the lookup and
            // connection failures in OpenFailures use 22 with a non-zero one.
            EXPECT_EQ(topo_errstat, 25);
            EXPECT_EQ(topo_errno, 0);
            EXPECT_NE(store->dblog().find("Couldn't read class IDs from SQL oracle.classtable."), std::string::npos);
        }
    }
}

TEST_F(Frame, NullNameOpensTheDefaultDatabase) {
    // Removed so that the result does not depend on the environment the tests are started in.
    unsetenv("TOPM_DATABASE");
    TopoHandle th = openTopologyDatabase(TOPO_DB_QDL, nullptr, nullptr);
    ASSERT_NE(th, nullptr);
    EXPECT_STREQ(th->dbname, _QZwDbGetDefDbName());
    // This handle did not come from store->open(), so the test closes it itself.
    closeTopologyHandle(th);
}

TEST_F(Frame, LongClassIdLeavesOneNotice) {
    ASSERT_TRUE(store->exec("UPDATE classtable SET classid = 'ABCDEFGHIJKLMNOPQRST' WHERE name = 'network';"));
    store->mark();
    ASSERT_NE(store->open(), nullptr);
    EXPECT_STREQ(qdl_networkClassID, "ABCDEFGHIJKLMNOP");
    // The notice carries the whole 20 letters while the buffer keeps the first 16, so the trace is
    // where the lost part can be seen.
    EXPECT_EQ(sqltest::countOf(store->trace(), "><VALUE TRUNCATED: ABCDEFGHIJKLMNOPQRST"), 1);
}

// Failures of the open and the status each leaves.
TEST_F(Frame, OpenFailures) {
    // An unknown instance: the six messages, status 22 with 1.
    store->writeDbconf({"sqlite", "", "", "nosuch", "", "", "1"});
    store->mark();
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    EXPECT_EQ(topo_errno, 1);
    std::string log = store->dblog();
    EXPECT_NE(log.find("Could not locate qdl instance: nosuch"), std::string::npos);
    EXPECT_NE(log.find("If the object exists and is named correctly"), std::string::npos);
    // A failed lookup leaves no exception report; a failed connection does, further down, and that
    // is how the log tells them apart.
    EXPECT_EQ(log.find("Exception: "), std::string::npos);

    // qdl.conf that cannot be read raises OBJ_ADAPTER: no exception report,
    // the same six messages and status.
    store->writeDbconf({"sqlite", "", "", "topo", "", "", "1"});
    ASSERT_EQ(chmod("/usr/QZ/conf/qdl.conf", 0646), 0);  // writable by others: refused
    // The previous step left the same 22 here, so without the reset the check below would prove
    // nothing.
    topo_errstat = 0;
    store->mark();
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    EXPECT_EQ(topo_errno, 1);
    log = store->dblog();
    EXPECT_EQ(log.find("Exception: "), std::string::npos);
    EXPECT_NE(log.find("Could not locate qdl instance: topo"), std::string::npos);
    // Put back so that the next open gets past the lookup and reaches the connection.
    ASSERT_EQ(chmod("/usr/QZ/conf/qdl.conf", 0640), 0);

    // A connection that cannot be made: status 22 with 2 and the report.
    store->writeQdlConf("topo sqlite:/nonexistent/dir/topo.db\n");
    topo_errstat = 0;
    store->mark();
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    EXPECT_EQ(topo_errno, 2);
    log = store->dblog();
    EXPECT_NE(log.find("Exception: Exception:UserException"), std::string::npos);
    EXPECT_NE(log.find("   Connect Failed"), std::string::npos);
    EXPECT_NE(log.find("Could not connect to database:topo"), std::string::npos);

    // No dbconf.dat: the store cannot connect, and says why (a caller that
    // prints the status must not read "no error").
    unlink("/usr/QZ/conf/dbconf.dat");
    // A value no step here expects, so the 22 read afterwards must have been written by this open.
    topo_errstat = 77;
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    // Here topo_errno is a system error number. ENOENT is 2 on Linux, the same as for the failed
    // connection above, so 22 with 2 alone does not tell the two apart.
    EXPECT_EQ(topo_errno, ENOENT);
    // Nor through a link.
    ASSERT_EQ(symlink("/nonexistent-target", "/usr/QZ/conf/dbconf.dat"), 0);
    topo_errstat = 0;
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    // ELOOP shows that the link itself is refused; following it to its missing target would have
    // given ENOENT.
    EXPECT_EQ(topo_errno, ELOOP);
    unlink("/usr/QZ/conf/dbconf.dat");
}

TEST_F(Frame, DamagedDatabaseFileFailsCleanly) {
    qztest::writeFile(store->sqlitePath(), std::string(8192, 'x'), 0640);
    // The write-ahead log and its index go too, since SQLite could otherwise recover pages from
    // them over the damaged file.
    unlink((store->sqlitePath() + "-wal").c_str());
    unlink((store->sqlitePath() + "-shm").c_str());
    store->mark();
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_NE(store->dblog().find("Exception: "), std::string::npos);
}

TEST_F(Frame, ShortDbconfFailsAtTheLookup) {
    // Only the engine and the user are given, so there is no instance name to look up; the status
    // is that of an unknown name.
    store->writeDbconf({"sqlite", "user"});
    EXPECT_EQ(store->open(), nullptr);
    EXPECT_EQ(topo_errstat, 22);
    EXPECT_EQ(topo_errno, 1);
}

// ---- logs ------------------------------------------------------------------------

TEST_F(Frame, RecordsNameLineTagAndUpperCaseKind) {
    store->writeDbconf({"sqlite", "dbuser", "secret", "topo", "", "", "5"});
    ASSERT_NE(store->open(), nullptr);
    std::string log = qztest::readFile("/usr/QZ/log/dblog");
    // The user id is logged empty here although the configuration names dbuser.
    EXPECT_NE(log.find("File sql/nl_db_conf Msg Dbname: qzentrix,Dbtype: SQLITE, UserId: , Server name: , "
                       "Logfile name: /usr/QZ/log/dblog, Tracefile name: /usr/QZ/log/dbtrace, Tracemask: 5"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("File sql/nl_qdl_glob Msg Connecting to database.\n/* IP SQLITE Time is "), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
    std::string trace = qztest::readFile("/usr/QZ/log/dbtrace");
    // The trace header has two spaces after SQLITE where the error log has one; both literals
    // depend on it.
    EXPECT_NE(trace.find("File sql/nl_qdl_glob Starting Transaction.\n/* IP SQLITE  Time is "), std::string::npos);
    store->close();
    // Closed: nothing more is written.
    size_t before = qztest::readFile("/usr/QZ/log/dblog").size();
    writeDbLog(1, "test", "after close");
    writeDbTrace(1, "test", "after close");
    EXPECT_EQ(qztest::readFile("/usr/QZ/log/dblog").size(), before);
    EXPECT_EQ(qztest::readFile("/usr/QZ/log/dbtrace").find("after close"), std::string::npos);
}

TEST_F(Frame, TraceMaskSwitchesTheTrace) {
    struct Case {
        const char* mask;
        bool traced;
    };
    // A mask that is not a number, such as x, counts as 0 and leaves the trace off.
    for (const Case& c : {Case{"0", false}, Case{"1", true}, Case{"127", true}, Case{"x", false}}) {
        SCOPED_TRACE(c.mask);
        // A trace left by the previous case would satisfy the search below even when this mask
        // writes nothing.
        unlink("/usr/QZ/log/dbtrace");
        store->writeDbconf({"sqlite", "", "", "topo", "", "", c.mask});
        ASSERT_NE(store->open(), nullptr);
        // The switch is 1 or 0 and not the mask itself: 127 gives 1 as well.
        EXPECT_EQ(sql_dblog, c.traced ? 1 : 0);
        EXPECT_EQ(qztest::readFile("/usr/QZ/log/dbtrace").find("Starting Transaction.") != std::string::npos,
                  c.traced);
        store->close();
    }
}

TEST_F(Frame, OwnPathsAndLastLineWithoutNewline) {
    // Lines two and three, user and password, are empty, and the mask 3 ends the file without a
    // newline and must still be read.
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "sqlite\n\n\ntopo\n/tmp/my.log\n/tmp/my.trace\n3", 0640);
    ASSERT_NE(store->open(), nullptr);
    EXPECT_EQ(DbUserData.tracemask, 3);
    EXPECT_NE(qztest::readFile("/tmp/my.log").find("Connecting to database."), std::string::npos);
    EXPECT_NE(qztest::readFile("/tmp/my.trace").find("Starting Transaction."), std::string::npos);
}

// The logs are made 0660 for the group qz (every user of the station
// appends to them) whatever the process's umask, which the store leaves
// alone; a log that is a link is not written through.
TEST_F(Frame, LogsAreMadeForTheGroupWithoutTouchingTheUmask) {
    // Mode and group are given when a file is made, so existing logs would hide a mistake.
    unlink("/usr/QZ/log/dblog");
    unlink("/usr/QZ/log/dbtrace");
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    // With a umask of 0 nothing is masked off, so the 0660 found below has to come from the store
    // itself.
    mode_t old = umask(0);
    ASSERT_NE(store->open(), nullptr);
    // One call does two jobs: it restores the old umask and returns the one in force, which must
    // still be 0 after the open.
    EXPECT_EQ(umask(old), 0u);
    struct stat st;
    ASSERT_EQ(stat("/usr/QZ/log/dblog", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, 4242u);
    ASSERT_EQ(stat("/usr/QZ/log/dbtrace", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, 4242u);
    store->close();

    qztest::writeFile("/tmp/victim", "", 0600);
    unlink("/usr/QZ/log/dblog");
    ASSERT_EQ(symlink("/tmp/victim", "/usr/QZ/log/dblog"), 0);
    // A log that cannot be used does not fail the open; the store works on without it.
    ASSERT_NE(store->open(), nullptr);
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "");
    EXPECT_EQ(usr_dblog, 0);  // no error log: its records are dropped
    EXPECT_EQ(sql_dblog, 0);  // and the trace stays off with it
}

TEST_F(Frame, RemovedLogIsMadeAgainByTheNextRecord) {
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    ASSERT_NE(store->open(), nullptr);
    // The store is still open, so a record written to a file held from before would go to the
    // deleted one; the next record has to make the file anew.
    ASSERT_EQ(unlink("/usr/QZ/log/dblog"), 0);
    ASSERT_EQ(unlink("/usr/QZ/log/dbtrace"), 0);
    writeDbLog(42, "test/tag", "first again");
    writeDbTrace(43, "test/tag", "traced again");
    std::string log = qztest::readFile("/usr/QZ/log/dblog");
    // A search from position 0 that returns 0 means "starts with", so the record is the first
    // thing in the new file. Error records have Msg before the text, trace records do not.
    EXPECT_EQ(log.rfind("\nLine 42 File test/tag Msg first again\n/* IP SQLITE Time is ", 0), 0u) << log;
    EXPECT_EQ(qztest::readFile("/usr/QZ/log/dbtrace").rfind("\nLine 43 File test/tag traced again\n", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat("/usr/QZ/log/dblog", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, 4242u);
}

TEST_F(Frame, UnsupportedSlotEndsTheProcess) {
    TopoHandle th = store->open();
    ASSERT_NE(th, nullptr);
    // Run in a child because the call ends the process. A slot that returned would reach the
    // return 0, so status 1 shows that it did not.
    int status = qztest::inChild([&] {
        th->swtch->getObjByName(th, "x", TOPO_NODE);
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(qztest::readFile("/usr/QZ/log/dblog").find("An unsupported TopM operation was attempted."),
              std::string::npos);
}

TEST_F(Frame, InstallerIsIdempotentAndKeepsRows) {
    ASSERT_TRUE(store->exec("INSERT INTO objecttable VALUES ('5','1');"));
    // The tables already exist from the fixture, so this is a second run: it must succeed, seed no
    // class row twice and keep the object row added above.
    EXPECT_EQ(store->makeTables(), 0);
    EXPECT_EQ(store->one("SELECT count(*) FROM classtable;"), "4");
    EXPECT_EQ(store->one("SELECT count(*) FROM objecttable;"), "1");
    // topoinfo holds one row at most.
    ASSERT_TRUE(store->exec("INSERT INTO topoinfo (objid) VALUES ('1');"));
    // The sqlite3 program is run directly so that the refusal of a second row shows in its exit
    // code.
    qztest::RunResult r = qztest::runProgram(
        {"/usr/bin/sqlite3", store->sqlitePath(), "INSERT INTO topoinfo (objid) VALUES ('2');"});
    EXPECT_NE(r.exitCode(), 0);
}

}  // namespace
