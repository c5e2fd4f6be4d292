// sqltrapquery, sqltrapdelete and sqltraptable on each engine over one trap
// log loaded by sqltrapload: each criterion, hosts that hold SQL's quoting
// characters, the output file, the exit statuses 0, 1 and 255, the option
// errors, and the database log and trace by mask.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "planted.h"
#include "sqltools_fixture.h"

namespace {

using sqltest::runTool;
using sqltest::trapLogLine;

// 2026-01-01 00:00 UTC and on, an hour apart.
const long kT0 = 1767225600;
// At run time this is o'hara\--;x: a quote that would close an SQL literal, then a backslash, a
// comment start and a semicolon. If a tool put the host into its statement as it stands, the quote
// would end the string early and the rest would be read as SQL.
const std::string kQuoted = "o'hara\\--;x";

// Every test starts from the same five rows, counted in SetUp, which is what lets the tests
// compare outputs and row counts exactly.
class TrapTools : public sqltest::StoreTest {
protected:
    void SetUp() override {
        sqltest::StoreTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so this one
        // has to stop by itself or it would load into a store that was not set up.
        if (HasFatalFailure() || IsSkipped()) return;
        // The rows differ in what the criteria select on: categories 1, 3, 1, 2, 1, sources N, A,
        // M, T, N, five different hosts, and times from 00:00 to 04:00. kLines holds the same rows
        // in the same order, so a change here needs the matching change there and in the indexes
        // of kCriteria.
        qztest::writeFile("/usr/QZ/log/trapd.log", trapLogLine(kT0, 1, "router1", "N", "Node router1 up") + "\n" +
                                                       trapLogLine(kT0 + 3600, 3, "10.0.0.7", "A", "Agent trap") +
                                                       "\n" +
                                                       trapLogLine(kT0 + 7200, 1, "router2", "M", "Segment added") +
                                                       "\n" + trapLogLine(kT0 + 10800, 2, kQuoted, "T", "quoted") +
                                                       "\n" + trapLogLine(kT0 + 14400, 1, "o'hara", "N", "plain") +
                                                       "\n");
        qztest::RunResult load = runTool("sqltrapload", {});
        ASSERT_EQ(load.exitCode(), 0) << load.err;
        // Catches a load that ends with 0 but loses or doubles a line, before the tests fail on it
        // in less obvious ways.
        ASSERT_EQ(trapCount(), 5);
    }
};

// The query's line of each loaded row.
const char* const kLines[] = {
    "1767225600   1   Thu Jan 01 00:00:00 2026   N   router1                     Node router1 up\n",
    "1767229200   3   Thu Jan 01 01:00:00 2026   A   10.0.0.7                    Agent trap\n",
    "1767232800   1   Thu Jan 01 02:00:00 2026   M   router2                     Segment added\n",
    "1767236400   2   Thu Jan 01 03:00:00 2026   T   o'hara\\--;x                 quoted\n",
    "1767240000   1   Thu Jan 01 04:00:00 2026   N   o'hara                      plain\n",
};

struct CriteriaCase {
    const char* name;
    std::vector<std::string> args;
    // Kept in ascending order, because the query test joins these lines into one string and
    // compares the whole output.
    std::vector<int> rows;  // indexes into kLines
};

// The time bounds lie on the half hour, between two rows: -F 010120260130 is 01:30 and keeps the
// rows of 02:00, 03:00 and 04:00, while the window 00:30 to 02:30 keeps 01:00 and 02:00. No case
// puts a bound exactly on a row's time. The host o'hara must find row 4 alone although the host of
// row 3 begins with the same letters, so a prefix match would fail.
const std::vector<CriteriaCase> kCriteria = {
    {"None", {}, {0, 1, 2, 3, 4}},
    {"Category", {"-G", "1"}, {0, 2, 4}},
    {"CategoryAndSource", {"-G", "1", "-D", "N"}, {0, 4}},
    {"Host", {"-H", "router2"}, {2}},
    {"HostWithQuotesBackslashCommentAndSemicolon", {"-H", kQuoted}, {3}},
    {"HostWithAQuoteOnly", {"-H", "o'hara"}, {4}},
    {"From", {"-F", "010120260130"}, {2, 3, 4}},
    {"To", {"-T", "010120260130"}, {0, 1}},
    {"Window", {"-F", "010120260030", "-T", "010120260230"}, {1, 2}},
    {"NoMatch", {"-H", "nobody"}, {}},
};

// With -v the progress messages, the records and the total share standard output, so one
// comparison covers their texts, their order and the absence of anything else. NoMatch expects
// status 0 and a total of 0: finding nothing is not an error.
TEST_P(TrapTools, QueryPrintsTheRowsOfEachCriterion) {
    for (const CriteriaCase& c : kCriteria) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("-v");
        qztest::RunResult q = runTool("sqltrapquery", args);
        ASSERT_EQ(q.exitCode(), 0) << q.err;
        std::string want = "Connecting to Database Server.\nPrinting trapd data on the screen.\n"
                           "Preparing SELECT Query for reading trapd data from SQL database.\n"
                           "Reading trapd data from SQL database.\n";
        for (int i : c.rows) want += kLines[i];
        want += "\nTotal number of records fetched from the database = " + std::to_string(c.rows.size()) +
                ".\nSqltrapquery utility complete.\n";
        EXPECT_EQ(q.out, want);
    }
}

// Proves both halves of a delete: the chosen rows are gone and the others are unchanged. The
// delete takes the same arguments as the query test, so the two tools must agree on what each
// criterion means.
TEST_P(TrapTools, DeleteRemovesExactlyTheRowsOfEachCriterion) {
    // Each case on the full table again: the rows left are the others.
    for (const CriteriaCase& c : kCriteria) {
        // Without criteria the delete empties the table; that run is made once, after the loop.
        if (c.args.empty()) continue;
        SCOPED_TRACE(c.name);
        qztest::RunResult del = runTool("sqltrapdelete", c.args);
        ASSERT_EQ(del.exitCode(), 0) << del.err;
        std::string left;
        for (int i = 0; i < 5; ++i)
            if (std::find(c.rows.begin(), c.rows.end(), i) == c.rows.end()) left += kLines[i];
        // Run without -v, so the output is the records alone, with no messages or total to allow
        // for.
        qztest::RunResult q = runTool("sqltrapquery", {});
        EXPECT_EQ(q.out, left);
        // Clears what the delete left before loading the same log again, so that the next case
        // starts from the five rows and not from a mixture. Both steps are asserted, since a
        // failure here would spoil every later case.
        ASSERT_EQ(runTool("sqltraptable", {"-C"}).exitCode(), 0);
        ASSERT_EQ(runTool("sqltrapload", {}).exitCode(), 0);
    }
    // The last pass of the loop has reloaded the table, so this delete has all five rows to
    // remove.
    qztest::RunResult all = runTool("sqltrapdelete", {"-v"});
    EXPECT_EQ(all.exitCode(), 0) << all.err;
    EXPECT_EQ(all.out, "Connecting to Database Server.\n Deleting specified trapd log records from SQL database.\n"
                       "Sqltrapdelete utility complete.\n");
    EXPECT_EQ(trapCount(), 0);
}

TEST_P(TrapTools, TheOutputFileIsMadeNewAndAnExistingOneIsRefusedUntouched) {
    // Category 3 matches only row 1, so the file must hold exactly that line.
    qztest::RunResult q = runTool("sqltrapquery", {"-G", "3", "-O", "/tmp/out.txt", "-v"});
    ASSERT_EQ(q.exitCode(), 0) << q.err;
    EXPECT_EQ(qztest::readFile("/tmp/out.txt"), kLines[1]);  // no total line in the file
    // The record's time must be missing from standard output: with -O the records go to the file
    // instead of the screen, not to both.
    EXPECT_EQ(q.out.find("1767229200"), std::string::npos);
    EXPECT_NE(q.out.find("Opening output log file.\n"), std::string::npos);

    // This run has no criterion and would write five rows. The file still holding its one line
    // afterwards shows that it was neither truncated nor appended to.
    qztest::RunResult again = runTool("sqltrapquery", {"-O", "/tmp/out.txt"});
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_EQ(again.err, "File exists. Change filename or remove /tmp/out.txt file.\n");
    EXPECT_EQ(qztest::readFile("/tmp/out.txt"), kLines[1]);

    // The link's target does not exist. An open that followed the link would create
    // /tmp/elsewhere, while O_CREAT with O_EXCL fails on the link itself, so the target must still
    // be absent at the end.
    ASSERT_EQ(0, symlink("/tmp/elsewhere", "/tmp/link.txt"));
    qztest::RunResult link = runTool("sqltrapquery", {"-O", "/tmp/link.txt"});
    EXPECT_EQ(link.exitCode(), 1);
    EXPECT_EQ(access("/tmp/elsewhere", F_OK), -1);
}

TEST_P(TrapTools, TableClearEmptiesTheTable) {
    qztest::RunResult clear = runTool("sqltraptable", {"-C", "-v"});
    EXPECT_EQ(clear.exitCode(), 0) << clear.err;
    EXPECT_EQ(clear.out, "Connecting to Database Server.\nClearing table trapdlog.\nSqltraptable utility complete.\n");
    EXPECT_EQ(trapCount(), 0);
}

// On the RQ9/Axel kind the clear is for the superuser whose database login,
// line 2 of dbconf.dat, is root; another login is refused before any table
// operation.
TEST_P(TrapTools, TableClearOnTheRq9KindChecksTheConfiguredLogin) {
    // The tool's own check depends on who runs it, and the next test needs root as well, to change
    // the file's owner.
    ASSERT_EQ(getuid(), 0u) << "the isolated test runs as root";
    struct Case {
        const char* login;
        int status;
        const char* err;
        long rowsLeft;
    } cases[] = {
        {"qz", 1, "ERROR: Database Login Id must be 'root' to create/clear/drop tables.\n", 5},
        {"root", 0, "", 0},
    };
    // The order matters: the refused login comes first and must leave all five rows, then root
    // clears them. The other way round, the refusal would find an empty table and prove nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        qztest::writeFile("/usr/QZ/conf/dbconf.dat",
                          std::string("RQ9/Axel\n") + c.login + "\nsecret\ntopotest\n\n\n0\n", 0640);
        // Without -v, standard error can be compared in full, so a successful clear must also be
        // silent there.
        qztest::RunResult r = runTool("sqltraptable", {"-C"});
        EXPECT_EQ(r.exitCode(), c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(trapCount(), c.rowsLeft);
    }
}

// dbconf.dat is root's and group qz's alone: a runner outside the group is
// told the file could not be opened, and then which group may read it; a
// member reads it.
TEST_P(TrapTools, ARunnerOutsideTheGroupIsToldWhichGroupReadsTheConfiguration) {
    const std::string conf = "/usr/QZ/conf/dbconf.dat";
    ASSERT_EQ(0, chown(conf.c_str(), 0, qztest::kPlantingGroup));
    ASSERT_EQ(0, chmod(conf.c_str(), 0640));
    // The group id may have no entry in the group database; getgrgid then returns null and the
    // expected message carries the number instead of a name.
    const struct group* g = getgrgid(qztest::kPlantingGroup);
    const std::string group = g ? g->gr_name : std::to_string(qztest::kPlantingGroup);
    const struct Case {
        const char* who;
        // The setpriv option that decides the supplementary groups. It is the only difference
        // between the two runs, so the outcome depends on group membership alone.
        std::string groups;
        std::string err;
    } cases[] = {
        {"outside the group", "--clear-groups",
         "Could not open " + conf + " file.\nOnly root and the members of group " + group + " may read " + conf +
             ": run the tool as one of them.\n"},
        {"a member", "--groups=" + std::to_string(qztest::kPlantingGroup), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Both runs drop to user and group 65534, so neither the owner bits nor the primary group
        // gives access to the 0640 file; only a supplementary group can.
        const qztest::RunResult r = qztest::runProgram(
            {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", c.groups, qztest::binPath("sqltrapquery"), "-H",
             "nobody"},
            "", {"TZ=UTC"}, 60000);
        // For the member, the test asks only that no error names the configuration file. The exit
        // status is not compared, so this case says nothing about the steps after the file is
        // read.
        if (c.err.empty()) {
            EXPECT_EQ(std::string::npos, r.err.find(conf)) << r.err;
        } else {
            EXPECT_NE(0, r.exitCode()) << r.err;
            // Compares the beginning only, so further messages may follow the two expected lines.
            EXPECT_EQ(c.err, r.err.substr(0, c.err.size())) << r.err;
        }
    }
}

// Only the final operation failed: the tools close and end with 255.
TEST_P(TrapTools, AFailedFinalOperationOnAMissingTableEndsWith255) {
    ASSERT_EQ(sql("DROP TABLE trapdlog;").exitCode(), 0);
    // The first element names the tool and the rest are its arguments; they are split again at the
    // call.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"sqltrapdelete", "-H", "router1"}, std::vector<std::string>{"sqltraptable", "-C"}}) {
        SCOPED_TRACE(argv[0]);
        qztest::RunResult r = runTool(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
        EXPECT_EQ(r.exitCode(), 255) << r.err;
        // Searches for the opening words of kLongServerText instead of comparing everything,
        // because the report also carries the database's own words, which differ between engines.
        EXPECT_NE(r.err.find(" Database Server is not present or not enough disk space"), std::string::npos)
            << r.err;
    }
    // The same missing table gives 1 from the query and the load, so 255 stands for a failed last
    // operation and not for a missing table as such.
    qztest::RunResult q = runTool("sqltrapquery", {});
    EXPECT_EQ(q.exitCode(), 1) << q.err;
    qztest::RunResult load = runTool("sqltrapload", {});
    EXPECT_EQ(load.exitCode(), 1) << load.err;
}

// These values pass option parsing and are refused afterwards. -G 9 is all digits, so it gets past
// the number test that stops -G x in the option cases below, and the message comes from the later
// check.
TEST_P(TrapTools, CriteriaTheLayerRefusesFailTheRun) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"sqltrapquery", {"-G", "9"}, " Invalid Trap Type.\n"},
        {"sqltrapquery", {"-D", "x"}, " Invalid Trap Source.\n"},
        {"sqltrapquery", {"-D", "NNN"}, " Invalid Parameter String Length. Maximum parameter length exceeded.\n"},
        {"sqltrapquery", {"-H", std::string(257, 'h')},
         " Invalid Parameter String Length. Maximum parameter length exceeded.\n"},
        {"sqltrapdelete", {"-G", "9"}, " Invalid Trap Type.\n"},
    };
    for (const Case& c : cases) {
        // Cuts the argument to eight characters, so that the host of 257 letters does not flood a
        // failure message.
        SCOPED_TRACE(std::string(c.tool) + " " + c.args[0] + " " + c.args[1].substr(0, 8));
        qztest::RunResult r = runTool(c.tool, c.args);
        // One refused value ends differently by tool: 255 from the delete and 1 from the query.
        EXPECT_EQ(r.exitCode(), std::string(c.tool) == "sqltrapdelete" ? 255 : 1);
        EXPECT_EQ(r.err, c.err);
    }
    // Guards against a delete that drops a refused criterion and then removes every row.
    EXPECT_EQ(trapCount(), 5);
}

// The start trace is a miscellaneous entry, the calls' own lines entry and
// exit entries: what reaches dbtrace follows the mask.
TEST_P(TrapTools, TraceLinesFollowTheMask) {
    // The mask is a sum of bits: 16 is the miscellaneous trace and 32 the entry trace, so 48 turns
    // on both. The values 0, 16 and 48 add one kind at a time.
    struct Case {
        const char* mask;
        bool start, entries;
    } cases[] = {{"0", false, false}, {"16", true, false}, {"48", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Removes the lines of the previous mask, which would otherwise be found again. The result
        // is ignored because the file may not exist yet.
        unlink("/usr/QZ/log/dbtrace");
        qztest::RunResult q = runTool("sqltrapquery", {"-m", c.mask, "-H", "router1"});
        ASSERT_EQ(q.exitCode(), 0) << q.err;
        std::string trace = sqltest::maskTimes(qztest::readFile("/usr/QZ/log/dbtrace"));
        EXPECT_EQ(trace.find("Line 0 File   Executing sqltrapquery utility.\n/* TIME   SQLTRAPQUERY */\n") !=
                      std::string::npos,
                  c.start)
            << trace;
        EXPECT_EQ(trace.find("Entering zrPrepareSelectTrapDb") != std::string::npos, c.entries) << trace;
    }
    // The total is in the database log although none of these runs had -v. It is 1 because router1
    // matches a single row.
    std::string dblog = sqltest::maskTimes(qztest::readFile("/usr/QZ/log/dblog"));
    EXPECT_NE(dblog.find("\n/* TIME   SQLTRAPQUERY */\nTotal number of records fetched from the database = 1."),
              std::string::npos)
        << dblog;
}

// Runs each TrapTools test once per engine, with the same expected texts for both.
INSTANTIATE_TEST_SUITE_P(Engines, TrapTools, ::testing::Values(sqltest::Engine::kSqlite, sqltest::Engine::kPostgres),
                         sqltest::engineCaseName);

// The option handling of the trap tools needs no store: it ends before the
// configuration is read.
struct OptionCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    std::string out, errStart;  // errStart: what standard error begins with
};

// The usage constants hold only the beginning of each text, with the program path already filled
// in; the test compares no further than that.
const char kQueryUsage1[] =
    "Usage: /usr/QZ/bin/sqltrapquery [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-F fromdatetime]   [-T "
    "todatetime][-G trapcategory][-H hostname][-D trapsource][-O outputfile]\n\t-v\t\tVerbose mode.\n";
const char kTableUsage1[] =
    "Usage: /usr/QZ/bin/sqltraptable {-C}[-v][-h][-l logfile][-t tracefile]   [-m tracemask]\n"
    "\t-C\t\tClear the trapd SQL tables.\n\t-v\t\tVerbose mode.\n";
const char kDeleteUsage1[] = "Usage: /usr/QZ/bin/sqltrapdelete [-v][-h][-l logfile][-t tracefile][-m tracemask]   "
                             "[-Z dbtype] [-U DB userid [-P DB password]][-S server][-F fromdatetime]";

// GoogleTest finds this function through the type's namespace and prints the case name in
// failures, where it would otherwise dump the structure's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class TrapOptions : public ::testing::TestWithParam<OptionCase> {};

// Standard output is compared in full and standard error only up to the length of errStart.
// Shorter output simply compares unequal, since substr from 0 does not throw.
TEST_P(TrapOptions, AreRefusedWithTheirTextsAndStatus1) {
    const OptionCase& c = GetParam();
    qztest::RunResult r = runTool(c.tool, c.args);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
}

// LogPathTooLongForItsField is the exact limit: "/tmp/" and 95 letters make 100 characters, and a
// field of 100 with its terminator holds 99. Help also ends with 1, like the errors. The names
// become test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapOptions,
    ::testing::Values(
        OptionCase{"Help", "sqltrapquery", {"-h"}, "", kQueryUsage1},
        OptionCase{"FromWithALetter", "sqltrapquery", {"-F", "0101x"}, "", "0101x is not a valid value of the fromtime.\n"},
        OptionCase{"ToWithALetter", "sqltrapdelete", {"-T", "12a"}, "", "12a is not a valid value of the totime.\n"},
        OptionCase{"CategoryWithALetter", "sqltrapquery", {"-G", "x"}, "",
                   "x is not a valid value of the trap category.\n"},
        OptionCase{"MaskWithALetter", "sqltrapload", {"-m", "12x"}, "", "12x is not a valid value of the mask.\n"},
        OptionCase{"ArgumentWithADash", "sqltrapquery", {"-H", "-x"}, "", kQueryUsage1},
        OptionCase{"MissingArgument", "sqltrapquery", {"-l"}, "", std::string("A flag requires a parameter: l\n") + kQueryUsage1},
        OptionCase{"NotAccepted", "sqltrapquery", {"-x"}, "", std::string("Not a Valid option.\n") + kQueryUsage1},
        OptionCase{"TwoOperands", "sqltrapquery", {"one", "two"}, "", kQueryUsage1},
        OptionCase{"LogPathTooLongForItsField", "sqltrapquery", {"-l", "/tmp/" + std::string(95, 'l')}, "", kQueryUsage1},
        OptionCase{"DeleteRefusesTheSettingsOptions", "sqltrapdelete", {"-Z", "QDL"}, "",
                   std::string("Not a Valid option.\n") + kDeleteUsage1},
        OptionCase{"TableWithoutClear", "sqltraptable", {}, "",
                   std::string("Select one of the options from -C, -c or -D.\n") + kTableUsage1},
        OptionCase{"TableRefusesCreate", "sqltraptable", {"-c"}, "", std::string("Not a Valid option.\n") + kTableUsage1},
        OptionCase{"TableRefusesDrop", "sqltraptable", {"-D"}, "", std::string("Not a Valid option.\n") + kTableUsage1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
