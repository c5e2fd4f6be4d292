// topoclear as a program against a store of each engine: the tables emptied
// and the class rows put back in one transaction, the option and
// configuration cases, and the refusal while the topology daemon answers.
#include "conv_store.h"
#include "qdl.h"
#include "qztest.h"
#include "require.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

using convtest::Engine;
using convtest::SqlStore;

// Callers pass just the options; the program's path goes in front here. The vector is taken by
// value, so the insertion leaves a caller's own list, such as a row of the case table, unchanged.
qztest::RunResult topoclear(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("topoclear"));
    return qztest::runProgram(args, "", {}, 120000);
}

// Compared as the whole of standard error in the option cases, so a change in the tool's wording
// or tabs has to be made here too.
const char kUsage[] =
    "Usage: topoclear {-C} [-v]\n\t-C\t\tClear the topology Oracle SQL tables.\n\t-v\t\tVerbose mode.\n";

// One row in every data table and a stray class row beside the four.
const char kFill[] =
    "INSERT INTO networkclass (objid) VALUES ('10');\n"
    "INSERT INTO segmentclass (objid) VALUES ('11');\n"
    "INSERT INTO nodeclass (objid) VALUES ('12');\n"
    "INSERT INTO interfaceclass (objid) VALUES ('13');\n"
    "INSERT INTO topoinfo DEFAULT VALUES;\n"
    "INSERT INTO objecttable (objid, classid) VALUES ('12', '3');\n"
    "INSERT INTO memberof (containerobjid, containedobjid) VALUES ('10', '11');\n"
    "INSERT INTO coupledwith (objid1, objid2) VALUES ('12', '13');\n"
    "INSERT INTO classtable (classid, name) VALUES ('9', 'stray');\n";

// The form in which the store prints classRows(): one id|name line per row, ordered by classid.
// The stray row 9 from kFill is missing from it, so one comparison shows both that the old rows
// went and that the four came back.
const char kClassRows[] = "1|network\n2|segment\n3|node\n4|interface\n";

// Each test runs once per engine on a store of its own, already filled with kFill. At that point
// classtable holds five rows: the four regular classes and the stray 9.
class Topoclear : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store_.reset(new SqlStore(GetParam()));
        if (!store_->setUp()) {
            // setUp() can fail for two reasons. A text in skip() is handed to QZTEST_REQUIRE; with
            // no such text the failure is a real one and error() is reported. Either fatal end in
            // SetUp keeps gtest from running the test body.
            QZTEST_REQUIRE(store_->skip().empty(), "PostgreSQL", store_->skip());
            FAIL() << store_->error();
        }
        // The fill has to succeed, because on tables that were empty from the start the later
        // checks for zero rows would pass without proving anything.
        qztest::RunResult fill = store_->sql(kFill);
        ASSERT_EQ(fill.exitCode(), 0) << fill.out << fill.err;
    }

    std::string classRows() const { return store_->sql("SELECT classid, name FROM classtable ORDER BY classid;").out; }
    // atol reads the count up to the line end, so "5\n" gives 5. A failed query with no output
    // also gives 0, so a 0 from here does not prove that a table is empty. The name goes into the
    // SQL as it is and must be a plain table name.
    long rows(const std::string& table) const {
        return atol(store_->sql("SELECT count(*) FROM " + table + ";").out.c_str());
    }
    // A trigger that refuses every delete from the table.
    std::string refuseDelete(const std::string& table) const {
        // SQLite keeps the trigger's body inline, and ABORT undoes just the failing statement
        // while the transaction stays open. The earlier deletions therefore come back only if
        // topoclear itself rolls back.
        if (GetParam() == Engine::kSqlite)
            return "CREATE TRIGGER keep_" + table + " BEFORE DELETE ON " + table +
                   " BEGIN SELECT RAISE(ABORT, 'kept by the test'); END;";
        // PostgreSQL needs the function before the trigger that calls it. The trigger fires per
        // row, so the table must hold at least one row for the delete to be refused; kFill sees to
        // that.
        return "CREATE FUNCTION keep_" + table +
               "() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept by the test'; END $$ LANGUAGE plpgsql;\n"
               "CREATE TRIGGER keep_" + table + " BEFORE DELETE ON " + table +
               " FOR EACH ROW EXECUTE FUNCTION keep_" + table + "();";
    }

    // Created in SetUp, and released with the fixture object after each test, so no rows or
    // triggers pass from one test to the next through it.
    std::unique_ptr<SqlStore> store_;
};

TEST_P(Topoclear, EmptiesEveryTableAndPutsBackExactlyTheFourClassRows) {
    qztest::RunResult quiet = topoclear({"-C"});
    EXPECT_EQ(quiet.exitCode(), 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    // rowCounts() cannot include classtable, which holds four rows at this point; that is why the
    // class rows are checked apart, here and in the failure tests.
    for (const auto& [table, count] : store_->rowCounts()) EXPECT_EQ(count, 0) << table;
    EXPECT_EQ(classRows(), kClassRows);

    // Again on the emptied store, verbose: every step's line in order, and
    // one operand accepted and left unused.
    qztest::RunResult loud = topoclear({"-v", "-C", "unused"});
    EXPECT_EQ(loud.exitCode(), 0) << loud.err;
    EXPECT_EQ(loud.out, "");
    // The whole trace is compared, which fixes the order: eight data tables, then classtable, then
    // the insertion, and a single commit after all of them. A commit between two steps would show
    // up as an extra line.
    EXPECT_EQ(loud.err,
              "TRACE: dir_lookup_instance( QDL, zorvane )\nQDL_connect\nTRACE: Connected to database.\n"
              "TRACE: QDL_delete_rows( networkclass )\nTRACE: QDL_delete_rows( segmentclass )\n"
              "TRACE: QDL_delete_rows( nodeclass )\nTRACE: QDL_delete_rows( interfaceclass )\n"
              "TRACE: QDL_delete_rows( topoinfo )\nTRACE: QDL_delete_rows( objecttable )\n"
              "TRACE: QDL_delete_rows( memberof )\nTRACE: QDL_delete_rows( coupledwith )\n"
              "TRACE: QDL_delete_rows( classtable )\nTRACE: QDL_insert_rows( classtable )\nQDL_commit\n"
              "TRACE: Disconnecting from database\nQDL_release\nTRACE: Done\n");
    // This run began with the four class rows in place, so an unchanged result shows that they are
    // deleted and inserted again without duplicates.
    EXPECT_EQ(classRows(), kClassRows);
}

// A deletion refused half-way rolls back the ones before it.
TEST_P(Topoclear, AFailingDeleteLeavesEveryTableAsItWas) {
    // topoinfo is the fifth table in the deletion order, so four deletions have already succeeded
    // when the trigger stops the run, and there is something to roll back.
    ASSERT_EQ(store_->sql(refuseDelete("topoinfo")).exitCode(), 0);
    auto before = store_->rowCounts();
    qztest::RunResult r = topoclear({"-C", "-v"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(store_->rowCounts(), before);
    EXPECT_EQ(rows("classtable"), 5);
    EXPECT_NE(r.err.find("WARNING: Exception: " QDL_EX_RDBMS_CALL_FAILED "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("   RDBMS Call Failed\n"), std::string::npos) << r.err;
    // The line of the last good deletion is followed directly by the warning. A table's trace line
    // thus appears after its deletion has worked, and none is printed for topoinfo.
    EXPECT_NE(r.err.find("TRACE: QDL_delete_rows( interfaceclass )\nWARNING: Exception: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ERROR: Could not delete rows (topoinfo).\nQDL_rollback\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("QDL_commit"), std::string::npos) << r.err;
}

TEST_P(Topoclear, AFailingInsertOfTheClassRowsRollsBackTheDeletions) {
    // The trigger refuses class 3 alone and is made after the fill, so the row 3 already stored is
    // not affected. The run gets through all nine deletions and fails when it puts the class rows
    // back.
    qztest::RunResult trigger = store_->sql(
        GetParam() == Engine::kSqlite
            ? "CREATE TRIGGER refuse_class BEFORE INSERT ON classtable WHEN NEW.classid = '3' "
              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
            : "CREATE FUNCTION refuse_class() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
              "LANGUAGE plpgsql;\nCREATE TRIGGER refuse_class BEFORE INSERT ON classtable FOR EACH ROW WHEN "
              "(NEW.classid = '3') EXECUTE FUNCTION refuse_class();");
    ASSERT_EQ(trigger.exitCode(), 0) << trigger.err;
    auto before = store_->rowCounts();
    qztest::RunResult r = topoclear({"-C"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.err.find("ERROR: Could not add rows (classtable).\n"), std::string::npos) << r.err;
    EXPECT_EQ(store_->rowCounts(), before);
    // Five rows, the stray one included, show that the deletion from classtable was undone along
    // with the others.
    EXPECT_EQ(rows("classtable"), 5);
}

// The engine's name becomes the last part of each test's name. gtest requires these suffixes to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, Topoclear, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const ::testing::TestParamInfo<Engine>& info) { return convtest::engineName(info.param); });

// The command line and configuration cases stop before any connection: the
// store is an SQLite file that must come out of them untouched.
TEST(TopoclearRefusals, OptionAndConfigurationCasesChangeNothing) {
    SqlStore store(Engine::kSqlite);
    ASSERT_TRUE(store.setUp()) << store.error() << store.skip();
    ASSERT_EQ(store.sql(kFill).exitCode(), 0);
    auto before = store.rowCounts();

    // Each case expects exit code 1, nothing on standard output and exactly err on standard error.
    // In the file texts the first line is the kind and the fourth the server. The "server QDL"
    // case passes -v and still expects no trace line, so this check comes before the first trace.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* dbconf;  // null: the store's own
        std::string err;
    } cases[] = {
        {"no options", {}, nullptr, kUsage},
        {"only -v", {"-v"}, nullptr, kUsage},
        {"an unknown option", {"-C", "-D"}, nullptr, kUsage},
        {"two operands", {"-C", "one", "two"}, nullptr, kUsage},
        {"another kind", {"-C"}, "qdl\n\n\ntopotest\n\n\n0\n", "dbconf.dat is not configured for qdl database.\n"},
        {"no server", {"-C"}, "QDL\n\n\n\n\n\n0\n",
         "dbconf.dat is out of date. Relational database support needs to be re-configured\n"},
        {"server QDL", {"-C", "-v"}, "QDL\n\n\nQDL\n\n\n0\n",
         "dbconf.dat is out of date. Relational database support needs to be re-configured\n"},
        {"a short file", {"-C"}, "QDL\n\n\ntopotest\n", "dbconf.dat has 4 lines; it needs seven.\n"},
        {"an instance qdl.conf does not name", {"-C"}, "QDL\n\n\nzorvane@nowhere\n\n\n0\n",
         "ERROR: Could not lookup QDL database( zorvane@nowhere ).\n"
         "Either the relational database was not configured in QZ or\n"
         " the QDL object was not created or was created with the wrong name.\n"
         "The QDL object should have a name in the form 'zorvane@hostname' (without dots in the hostname)\n"
         "Use the command 'fwlocate -ar QDL' to look for the QDL object.\n"
         "If the object exists and is named correctly then re-configure the relational database support in "
         "QZ.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that a broken file from one case cannot decide the next.
        // Cases about options get a usable file, which leaves the command line as the one cause of
        // refusal.
        qztest::writeFile("/usr/QZ/conf/dbconf.dat", c.dbconf ? c.dbconf : "QDL\n\n\ntopotest\n\n\n0\n", 0640);
        qztest::RunResult r = topoclear(c.args);
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(store.rowCounts(), before);
    }
    unlink("/usr/QZ/conf/dbconf.dat");
    qztest::RunResult r = topoclear({"-C"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, "Could not open /usr/QZ/conf/dbconf.dat file.\n");
}

// The daemon holds the topology it loaded and writes it back: while it
// answers even a bad command line gets the refusal, and the store stays.
TEST(TopoclearRefusals, RefusesWhileTheTopologyDaemonAnswers) {
    SqlStore store(Engine::kSqlite);
    ASSERT_TRUE(store.setUp()) << store.error() << store.skip();
    ASSERT_EQ(store.sql(kFill).exitCode(), 0);
    auto before = store.rowCounts();
    std::string why;
    pid_t daemon = convtest::startTopologyDaemon(&why);
    ASSERT_GT(daemon, 0) << why;
    // The second command line has an unknown option and yet gets the daemon message instead of the
    // usage text, which shows that the daemon is looked for before the options are judged.
    for (std::vector<std::string> args : {std::vector<std::string>{"-C"}, std::vector<std::string>{"-x"}}) {
        qztest::RunResult r = topoclear(args);
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.err, "ERROR: There is an qztopmd executing, run qzstop first\n");
    }
    EXPECT_EQ(store.rowCounts(), before);
    qztest::stopProgram(daemon);
    // The same command succeeds once the daemon is stopped, so the refusal came from the running
    // daemon and not from the store or the configuration.
    qztest::RunResult after = topoclear({"-C"});
    EXPECT_EQ(after.exitCode(), 0) << after.err;
}

}  // namespace
