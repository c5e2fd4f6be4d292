// zrColToSQL and zrGenColToSQL as programs on both engines, with the same
// expectations: what reaches the tables from variable and expression files,
// archive and snapshot mode with their copies, the file lists of the
// command line and of snmpColFiles, the refusals before any transfer, the
// dump program's failures, and the commit of each file's rows.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "transfer_fixture.h"

namespace {

using coltest::ColStoreTest;
using coltest::kArchiveDir;
using coltest::kCollectDir;

// The four lines of a description file: units, type, variable or expression name, and a number
// that comes back in the eighth column of the expected rows.
const std::vector<std::string> kOctetsDesc = {"octets", "COUNTER", ".1.3.6.1.2.1.2.2.1.10", "2"};
// In each sample the first value is stored as stopTicks, the second as startTicks, then come host,
// address and value. 100.7 is there to show that the fraction is cut off, and the empty address to
// show that a sample without one is accepted.
const std::vector<colfile::Sample> kOctets = {{"86400", "100.7", "h1", "10.0.0.1", "0.1"},
                                              {"86460", "160", "h2", "", "42"}};

// Base of the transfer tests, run once per database engine. On top of the store's set-up it writes
// one MIB expression, whose backslashes join four lines into a single entry: name, description and
// a postfix formula, which the expression tests then refer to as errRate.
class Transfer : public ColStoreTest {
protected:
    void SetUp() override {
        ColStoreTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be checked here before going on.
        if (HasFatalFailure() || IsSkipped()) return;
        qztest::writeFile("/usr/QZ/conf/mibExpr.conf",
                          "# MIB expressions\n"
                          "errRate \\\n"
                          "errors per packet \\\n"
                          "inErr outErr + \\\n"
                          "inPkts /\n");
    }

    // The fixture's four file pairs in the collection directory.
    void fixtureFiles() {
        pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
        pair(kCollectDir + "/ipAdEnt", {"address", "IPADDRESS", ".1.3.6.1.2.1.4.20.1.1", "0"},
             {{"90000", "1", "h1", "10.0.0.1", "16909060"}});
        pair(kCollectDir + "/errRate", {"ratio", "EXPRESSION", "errRate", "1"}, {{"3600", "5", "h3", "10.0.0.3", "2.5"}});
        // A name that is not in the MIB, with empty units and a negative value: the transfer must
        // still store its row.
        pair(kCollectDir + "/unknown", {"", "INTEGER", "noSuchVariable.0", "7"}, {{"100", "1", "h4", "", "-3"}});
    }

    std::string transferredLine(const std::string& name) const {
        return "Transfer of data from " + kCollectDir + "/" + name + " to the " + kind() +
               " relational database completed.\n";
    }
};

// Rows in order of their stop time, which is also the time stamp in seconds since 1970 in UTC:
// 86400 is 1970-01-02 00:00:00, and 90000 is an hour later. 0.1 comes back as 0.100000001 because
// the value passes through single precision.
const char* kFixtureRows =
    "<NULL>|<NULL>|1970-01-01 00:01:40|1|100|h4||7|<NULL>|-3.000000000\n"
    "<NULL>|errRate|1970-01-01 01:00:00|5|3600|h3|10.0.0.3|1|<NULL>|2.500000000\n"
    ".1.3.6.1.2.1.2.2.1.10|<NULL>|1970-01-02 00:00:00|100|86400|h1|10.0.0.1|2|<NULL>|0.100000001\n"
    ".1.3.6.1.2.1.2.2.1.10|<NULL>|1970-01-02 00:01:00|160|86460|h2||2|<NULL>|42.000000000\n"
    ".1.3.6.1.2.1.4.20.1.1|<NULL>|1970-01-02 01:00:00|1|90000|h1|10.0.0.1|0|4.3.2.1|16909060.000000000\n";

// One database goes through both modes in turn, so the counts after the archive run include the
// rows of the snapshot before it.
TEST_P(Transfer, SnapshotThenArchiveFromTheCommandLine) {
    fixtureFiles();
    qztest::RunResult r =
        run("zrColToSQL", {"-v", "-f", "ifInOctets", "-f", "ipAdEnt", "-f", "errRate", "-f", "unknown"});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err << log();
    EXPECT_EQ(r.out, "Database initialized.\nDatabase opened.\n" + transferredLine("unknown") +
                         transferredLine("errRate") + transferredLine("ipAdEnt") + transferredLine("ifInOctets") +
                         "Completed.\n")
        << "the files in the reverse of their options";
    // The text starts with the six characters <NULL> of the unknown variable's row; they are
    // replaced by the varID that this row is expected to carry.
    std::string rows = colRows();
    // The unknown variable's rows carry its varID; the expression's none.
    EXPECT_EQ(rows, std::string(kFixtureRows).replace(0, 6, "noSuchVariable.0"));
    EXPECT_EQ(sql("SELECT coalesce(varName, '<NULL>') FROM varInfo WHERE varID = 'noSuchVariable.0';"), "<NULL>\n")
        << "a variable the MIB does not know has no name";
    // Three rows for four files: the expression is described in expInfo and has none here.
    EXPECT_EQ(sql("SELECT varUnits, varType FROM varInfo ORDER BY varID;"),
              "octets|COUNTER\naddress|IPADDRESS\n|INTEGER\n");
    // The postfix formula "inErr outErr + inPkts /" is stored in infix form with brackets. The
    // blank before the line's backslash stays at the end of the description.
    EXPECT_EQ(expRows(), "errRate|((inErr+outErr)/inPkts)|errRate|errors per packet |ratio\n");
    for (const char* name : {"ifInOctets", "ipAdEnt", "errRate", "unknown"})
        EXPECT_EQ(access((kCollectDir + "/" + name).c_str(), F_OK), 0) << name << ": a snapshot leaves it";
    EXPECT_EQ(access(kArchiveDir.c_str(), F_OK), -1) << "the copies went and the empty archive directory with them";

    // Archive mode: the file leaves the collector; its rows come again and
    // its description row is refused as a duplicate, which the transfer survives.
    r = run("zrColToSQL", {"-a", "-f", "ifInOctets"});
    ASSERT_EQ(r.exitCode(), 0) << r.err << log();
    EXPECT_EQ(r.out, "") << "nothing on standard output without -v";
    EXPECT_EQ(access((kCollectDir + "/ifInOctets").c_str(), F_OK), -1);
    EXPECT_EQ(access(kArchiveDir.c_str(), F_OK), -1);
    // Five rows from the snapshot and the two of ifInOctets once more; samples are not checked for
    // duplicates. The description count below stays at 3.
    EXPECT_EQ(count("colData"), 7);
    EXPECT_EQ(count("varInfo"), 3);
}

// Each case writes a new snmpColFiles and runs without -f, so both the mode and the names come
// from that file. The first name stands above the ARCHIVE line and must be left alone in all
// cases; the last one does not exist.
TEST_P(Transfer, FileListFromSnmpColFiles) {
    struct Case {
        const char* label;
        const char* archiveLine;
        int exit;
        bool moved;  // archive mode
        long rows;
    } cases[] = {
        {"archive", "ARCHIVE = YES", 0, true, 3},
        {"yes and no is a snapshot", "ARCHIVE = YES, not NO", 0, false, 3},
        {"lower case with =", "archive = yes", 0, true, 3},
        {"not yes or no", "ARCHIVE = maybe", 1, false, 0},
        {"no ARCHIVE line", "", 0, false, 0},
    };
    for (const Case& c : cases) {
        // The cases share one database, and the row counts are per case.
        sql("DELETE FROM colData; DELETE FROM varInfo;");
        std::string dir = qztest::makeTempDir("files");
        for (const char* n : {"early", "a", "b", "c"})
            pair(dir + "/" + n, {"u", "INTEGER", std::string("v.") + n, "1"}, {{"1", "1", n, "", "1"}});
        std::string text = "# names above the ARCHIVE line are no files\n" + dir + "/early\n";
        if (*c.archiveLine) text += std::string(c.archiveLine) + "\n";
        // The words after the first name check that a name ends at the first blank. The name
        // absent has no file and should cost a warning, not the run.
        text += dir + "/a trailing words are ignored\n" + dir + "/b\n" + dir + "/c\n" + dir + "/absent\n";
        qztest::writeFile("/usr/QZ/conf/snmpColFiles", text);
        qztest::RunResult r = run("zrColToSQL", {"-v"});
        EXPECT_EQ(r.exitCode(), c.exit) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(count("colData"), c.rows) << c.label;
        if (c.exit == 1) {
            EXPECT_NE(r.err.find("ERROR:  Unable to process configuration file /usr/QZ/conf/snmpColFiles.\n"),
                      std::string::npos)
                << c.label << r.err;
            continue;
        }
        EXPECT_EQ(r.out.substr(r.out.size() - 11), "Completed.\n") << c.label;
        // Without an ARCHIVE line no name is read, so there is neither a warning about absent nor
        // a transfer line to look for.
        if (!c.rows) continue;
        EXPECT_NE(r.err.find("Warning: file " + dir + "/absent does not exist or has incorrect permissions.\n"),
                  std::string::npos)
            << c.label;
        EXPECT_EQ(sql("SELECT hostName FROM colData ORDER BY hostName;"), "a\nb\nc\n") << c.label;
        // The blank after each name matches the "to" that follows the path in the transfer line.
        // Names go to the front of the list, so c is transferred first and a last.
        size_t pc = r.out.find(dir + "/c "), pb = r.out.find(dir + "/b "), pa = r.out.find(dir + "/a ");
        EXPECT_TRUE(pc < pb && pb < pa) << c.label << ": in the reverse of the file\n" << r.out;
        for (const char* n : {"a", "b", "c"})
            EXPECT_EQ(access((dir + "/" + n).c_str(), F_OK), c.moved ? -1 : 0) << c.label << " " << n;
        EXPECT_EQ(access((dir + "/early").c_str(), F_OK), 0) << c.label;
    }
}

TEST_P(Transfer, MissingOrUnreadableFilesStopTheRunBeforeAnyTransfer) {
    const std::string tail =
        "ERROR:  One or more files required for the specified data transfer does not exist or cannot be read.  "
        "zrColToSQL terminating.\n";
    // The two unreadable cases use a directory, since mode bits would not stop root from reading a
    // plain file. make receives the path of the bad file and creates just as much of the pair as
    // the case needs.
    struct Case {
        const char* label;
        const char* name;
        void (*make)(const std::string& path);
        std::string err;
    } cases[] = {
        {"data file missing", "gone", [](const std::string&) {}, "ERROR:  " + kCollectDir + "/gone does not exist.\n"},
        {"data file unreadable", "dir", [](const std::string& p) { mkdir(p.c_str(), 0755); },
         "ERROR:  " + kCollectDir + "/dir cannot be read.  Check permissions.\n"},
        {"description missing", "nobang",
         [](const std::string& p) { ASSERT_TRUE(colfile::write(p, {{"1", "1", "h", "", "1"}})); },
         "ERROR:  " + kCollectDir + "/nobang! does not exist.\n"},
        {"description unreadable", "dirbang",
         [](const std::string& p) {
             ASSERT_TRUE(colfile::write(p, {{"1", "1", "h", "", "1"}}));
             mkdir((p + "!").c_str(), 0755);
         },
         "ERROR:  " + kCollectDir + "/dirbang! cannot be read.  Check permissions.\n"},
    };
    // This good pair is on each command line together with the bad name. It must stay in place and
    // leave no rows, which shows that the checks cover all files before the first transfer.
    pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
    for (const Case& c : cases) {
        c.make(kCollectDir + "/" + c.name);
        qztest::RunResult r = run("zrColToSQL", {"-f", "ifInOctets", "-f", c.name});
        EXPECT_EQ(r.exitCode(), 1) << c.label;
        EXPECT_EQ(r.err, c.err + tail) << c.label;
        EXPECT_EQ(count("colData"), 0) << c.label;
        EXPECT_EQ(access((kCollectDir + "/ifInOctets").c_str(), F_OK), 0) << c.label;
    }
    // The same refusal from zrGenColToSQL, which takes paths as given.
    qztest::RunResult r = run("zrGenColToSQL", {"-f", kCollectDir + "/ifInOctets", "-f", kCollectDir + "/nobang"});
    EXPECT_EQ(r.exitCode(), 1);
    // nobang is still there from the third case, without its description. zrGenColToSQL names a
    // missing description only with -v, so standard error holds the closing text alone.
    EXPECT_EQ(r.err, "ERROR:  One or more files required for the specified data transfer does not exist or cannot be "
                     "read.  zrGenColToSQL terminating.\n");
    EXPECT_EQ(count("colData"), 0);
}

// Puts a small script in place of the dump program for each way it can fail: known error texts, no
// output, death by signal, a non-zero status and stray text among the samples. Three of the
// scripts print a valid sample first, so a row may already be inserted when the failure shows, and
// it has to be rolled back.
TEST_P(Transfer, DumpFailuresFailTheTransferAndArchiveModeKeepsTheFile) {
    struct Case {
        const char* label;
        const char* script;
        const char* traced;  // in the trace, after the path's place
    } cases[] = {
        {"execl text", "echo 'Unable to dump SNMP data from x.'",
         "ERROR:  execl failed while attempt to execute \"/usr/QZ/bin/snmpColDump -TtI "},
        {"load text", "echo 'Could not load program snmpColDump'", "ERROR:  Unable to load /usr/QZ/bin/snmpColDump.\n"},
        {"read text", "echo \"snmpColDump: read() of $2! failed\"", "ERROR:  Unable to read " },
        {"pipe text", "echo 'Unable to open a pipe'",
         "ERROR:  Failed to open a pipe between process executing zrColToSQL and that executing snmpColDump on "},
        {"fork text", "echo 'Unable to fork'", "ERROR:  Unable to fork a new process to execute snmpColDump on "},
        {"nothing from a file that is not empty", "exit 0", "printed nothing for "},
        {"killed by a signal", "printf '01/02/70 00:00:00\\th1\\t1\\t1\\t86400\\t\\n'; kill -9 $$",
         "was ended by signal 9 while it dumped "},
        {"non-zero exit", "printf '01/02/70 00:00:00\\th1\\t1\\t1\\t86400\\t\\n'; exit 3", "ended with status 3 while"},
        {"standard error in the output",
         "printf '01/02/70 00:00:00\\th1\\t1\\t1\\t86400\\t\\n'; echo 'warning: disk\\tnearly\\tfull\\tnow' >&2",
         "printed a line that holds no collected data: warning: disk"},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM colData; DELETE FROM varInfo;");
        // Written again for each case, because archive mode moves the files away.
        pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
        fakeDump(c.script);
        // Removed so that the text searched for below can only come from this case's run.
        unlink(tracePath().c_str());
        qztest::RunResult r = run("zrColToSQL", {"-a", "-f", "ifInOctets"});
        EXPECT_EQ(r.exitCode(), 1) << c.label << r.err;
        EXPECT_NE(trace().find(c.traced), std::string::npos) << c.label << "\n" << trace();
        EXPECT_EQ(count("colData"), 0) << c.label;
        EXPECT_EQ(count("varInfo"), 0) << c.label << ": the description row is rolled back too";
        std::string kept = archived();
        // The name goes on with a time stamp that differs from run to run, so just the 11
        // characters up to the dot are compared.
        EXPECT_EQ(kept.substr(0, 11), "ifInOctets.") << c.label << ": archive mode keeps the file\n" << kept;
        EXPECT_EQ(access((kCollectDir + "/ifInOctets").c_str(), F_OK), -1) << c.label;
        EXPECT_NE(log().find("File containing data for which transfer to the relational database failed is archived "
                             "in " + kArchiveDir + "/ifInOctets."),
                  std::string::npos)
            << c.label;
        // Clears the kept file, or the next case would find this one's copy and pass without
        // having kept its own.
        std::string rm = "rm -rf " + kArchiveDir;
        ASSERT_EQ(system(rm.c_str()), 0);
    }
    // In snapshot mode the copies go and the collector's file stays.
    pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
    // The script of the last case is still in place, so this run fails in the same way, now
    // without -a.
    qztest::RunResult r = run("zrColToSQL", {"-f", "ifInOctets"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(archived(), "");
    EXPECT_EQ(access((kCollectDir + "/ifInOctets").c_str(), F_OK), 0);

    // A description of three lines never starts the dump.
    std::string marker = logDir_ + "/dumped";
    // The script leaves a marker file, so its absence proves that the program was not started.
    fakeDump("touch " + marker);
    pair(kCollectDir + "/short", {"u", "INTEGER", "v"}, {{"1", "1", "h", "", "1"}});
    r = run("zrColToSQL", {"-f", "short"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "the dump program ran";
    // The path named is that of the copy in the archive directory, on which the transfer works.
    // Its stamp is not known here, so the text before and after it is looked for separately.
    EXPECT_NE(trace().find("ERROR:  Unable to process file, " + kArchiveDir + "/short."), std::string::npos);
    EXPECT_NE(trace().find("!, containing description of variable or expression.\n"), std::string::npos);
}

// Three files in one run, with the bad one in the middle in either order, so a good file is
// transferred before the failure and another after it.
TEST_P(Transfer, GeneralTransferGoesOnPastAFailedFile) {
    std::string dir = qztest::makeTempDir("gen");
    pair(dir + "/g1", {"u", "INTEGER", "v1", "1"}, {{"86400", "12.9", "h1", "", "1"}});
    // The stand-in prints the first sample, then fails on the short line.
    pair(dir + "/g2", {"u", "INTEGER", "v2", "1"}, {{"86401", "1", "h2", "", "2"}, {"86402", "1", "h2", "", "3"}});
    // The added line has three fields where a sample needs more.
    std::string g2 = qztest::readFile(dir + "/g2") + "not\ta\tsample\n";
    qztest::writeFile(dir + "/g2", g2);
    pair(dir + "/g3", {"u", "EXPRESSION", "errRate", "1"}, {{"86403", "1", "h3", "", "4"}});
    qztest::RunResult r = run("zrGenColToSQL", {"-v", "-f", dir + "/g1", "-f", dir + "/g2", "-f", dir + "/g3"});
    // A failed file does not change the exit status of this tool; the failure shows in the output,
    // the log and the trace.
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err << log();
    EXPECT_NE(r.out.find("Transfer of data from " + dir + "/g2 to the " + kind() +
                         " database failed.\nUtility proceeds.\n"),
              std::string::npos)
        << r.out;
    // No row of h2 appears although its first sample was valid. 12.9 is stored as 12.
    EXPECT_EQ(sql("SELECT coalesce(varID, expName), startTicks, stopTicks, hostName FROM colData ORDER BY stopTicks;"),
              "v1|12|86400|h1\nerrRate|1|86403|h3\n")
        << "none of the failed file's rows anywhere";
    // g2's description row went with the rollback, and g3 is an expression, so v1 is alone here.
    EXPECT_EQ(sql("SELECT varID FROM varInfo;"), "v1\n");
    for (const char* n : {"g1", "g2", "g3"}) EXPECT_EQ(access((dir + "/" + n).c_str(), F_OK), 0) << n;
    EXPECT_EQ(access(kArchiveDir.c_str(), F_OK), -1) << "no copies are made";

    r = run("zrGenColToSQL", {"-x"});
    EXPECT_EQ(r.exitCode(), 1);
    // The first 21 characters are the 20 of the message with its line end and the U of the usage
    // text. getopt's own message is switched off, so nothing comes before them.
    EXPECT_EQ(r.err.substr(0, 21), "Not a valid option.\nU");
}

// Stops zrColToSQL in the middle of a dump and checks that its signal handler removes the copies,
// while the collector's file and the tables stay as they were.
TEST_P(Transfer, InterruptDuringASnapshotLeavesNothing) {
    pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
    std::string marker = logDir_ + "/dumping";
    // Prints one valid sample, then marks that it is running and sleeps for longer than the test
    // waits. The marker is made after the sample, so the signal cannot arrive before the dump has
    // started.
    fakeDump("printf '01/02/70 00:00:00\\th1\\t1\\t1\\t86400\\t\\n'; touch " + marker + "; exec sleep 300");
    // Started without waiting for its end, because the test has to send a signal while it runs.
    pid_t pid = qztest::startProgram({qztest::binPath("zrColToSQL"), "-f", "ifInOctets", "-l", logPath()},
                                     {"TZ=UTC"});
    ASSERT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls for the marker every 20 ms instead of sleeping for a fixed time; the limit of 120
    // seconds matters only if the dump never starts.
    while (access(marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(access(marker.c_str(), F_OK), 0) << "the dump never started";
    EXPECT_NE(archived(), "") << "the copies are there while the dump runs";
    kill(pid, SIGINT);
    int status = qztest::waitExit(pid, 60000);
    // An ordinary exit with status 1 shows that the handler ran; with the default action the
    // process would count as killed by SIGINT.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(archived(), "") << "no temporary copy is left";
    EXPECT_EQ(count("colData"), 0);
    EXPECT_EQ(count("varInfo"), 0);
    EXPECT_EQ(access((kCollectDir + "/ifInOctets").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Transfer, ::testing::Values(coltest::Engine::kSqlite, coltest::Engine::kPostgres),
                         coltest::engineCaseName);

// A commit that the database refuses: PostgreSQL's deferred trigger of the
// test fails the first commits of the run.
class CommitRetry : public Transfer {
protected:
    // Makes the first n commits that insert into colData fail. The trigger is deferred, so the
    // inserts succeed and the error comes at commit. A sequence is not set back by a rollback, so
    // it keeps counting across tries. The first row's exception ends the commit, so a refused
    // commit uses one number however many rows it has: with n = 3, commits take 1, 2 and 3 and
    // fail, and the fourth takes 4 and 5 for its two rows and passes.
    void refuseCommits(int n) {
        sql("CREATE SEQUENCE commit_tries;\n"
            "CREATE FUNCTION refuse_commit() RETURNS trigger AS $$ BEGIN IF nextval('commit_tries') <= " +
            std::to_string(n) +
            " THEN RAISE EXCEPTION 'commit refused by the test'; END IF; RETURN NULL; END $$ LANGUAGE plpgsql;\n"
            "CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT ON colData DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW EXECUTE FUNCTION refuse_commit();");
    }
};

TEST_P(CommitRetry, AFailedCommitRunsTheTransferAgainFromTheKeptCopy) {
    pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
    // Three refusals are the most a run survives, as the fourth try is the last.
    refuseCommits(3);
    qztest::RunResult r = run("zrColToSQL", {"-v", "-a", "-f", "ifInOctets"});
    ASSERT_EQ(r.exitCode(), 0) << r.out << r.err << log();
    EXPECT_EQ(count("colData"), 2) << "the file's rows once";
    // The description row is rolled back and inserted again with each try, so one is left and no
    // duplicate arises.
    EXPECT_EQ(count("varInfo"), 1);
    EXPECT_EQ(archived(), "");
    size_t dumps = 0;
    // Counts the log lines of finished dumps; ++p steps past the match just found, so that it is
    // not found again.
    for (size_t p = 0; (p = log().find("Successfully transferred data from", p)) != std::string::npos; ++p) ++dumps;
    EXPECT_EQ(dumps, 4u) << "each try dumps the archived copy again";

    // Four refusals: the run fails and the archived file stays.
    sql("DELETE FROM colData; DELETE FROM varInfo; DROP TRIGGER refuse_commit ON colData; "
        "DROP FUNCTION refuse_commit(); DROP SEQUENCE commit_tries;");
    pair(kCollectDir + "/ifInOctets", kOctetsDesc, kOctets);
    // The sequence was dropped with the trigger, so counting starts at 1 again and all four tries
    // are refused.
    refuseCommits(4);
    r = run("zrColToSQL", {"-v", "-a", "-f", "ifInOctets"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.out.find("Error in committing " + kCollectDir + "/ifInOctets.  Utility terminates.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count("colData"), 0);
    // The archived copy is now the one place that holds the data, as the file has left the
    // collection directory and no rows were stored.
    EXPECT_EQ(archived().substr(0, 11), "ifInOctets.");
}

// PostgreSQL alone, since the trigger needs its deferred constraint triggers and PL/pgSQL. The
// tests of the base fixture are not run again here; a TEST_P belongs to the fixture it names.
INSTANTIATE_TEST_SUITE_P(Engines, CommitRetry, ::testing::Values(coltest::Engine::kPostgres), coltest::engineCaseName);

}  // namespace
