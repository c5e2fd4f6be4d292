// The five collection tools as programs on both engines with the same
// goldens: the summaries by variable, expression and host, the query, the
// deletion and the clearing, their option rules and their edge cases.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "transfer_fixture.h"

namespace {

using coltest::ColStoreTest;

// Goldens are whole files compared byte for byte, so one changed blank in a tool's output fails
// the test on both engines.
std::string golden(const std::string& name) {
    return qztest::readFile(std::string(COLTOOLS_GOLDEN_DIR) + "/" + name); }

// Written out in full here, so a change to the wording the tools print makes the refused deletion
// below fail. The leading blank and the final newline count, as standard error is compared as a
// whole.
const char* kDbFailure =
    " Database Server is not present or not enough disk space for log files, temp files and rollback segment or "
    "table does not exists in the database.\n";

// One character longer than the 35-column host field of the host summary.
const std::string kLongHost = "abcdefghijabcdefghijabcdefghijabcdeX";  // 36 characters

class Tools : public ColStoreTest {
protected:
    // A row of colData as the transfer stores it.
    std::string value(const std::string& var, const std::string& exp, int stop, const std::string& host,
                      const std::string& instance, const std::string& stringValue, const std::string& v) {
        // Makes an SQL literal, doubling each quote: it's becomes 'it''s'. A backslash goes
        // through unchanged, which the deletion test relies on for the instance a\b.
        auto text = [](const std::string& s) {
            std::string out = "'";
            for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
            return out + "'";
        };
        // An empty name or string value is stored as NULL, that is, as missing. A test that needs
        // a name that is present but empty has to write its INSERT by hand.
        auto lit = [&](const std::string& s) { return s.empty() ? std::string("NULL") : text(s); };
        // Host and instance go through text, so an empty one stays an empty string. The address
        // ends in stop modulo 7, so rows of one host differ in it: stops 1050 and 1150 end in 0
        // and 2, yet the host summary must still count them as one group.
        return "INSERT INTO colData VALUES (" + lit(var) + ", " + lit(exp) + ", '1970-01-01 00:00:00', " +
               std::to_string(stop - 1) + ", " + std::to_string(stop) + ", " + text(host) + ", '10.0.0." +
               std::to_string(stop % 7) + "', " + text(instance) + ", " + lit(stringValue) + ", " + v + ");\n";
    }
    // Nine colData rows, six with a variable and three with an expression, each told apart by its
    // stop value. Tests below rely on these totals, so a row added here changes their counts as
    // well as the goldens.
    void seed() {
        std::string s =
            "INSERT INTO varInfo VALUES ('v1', 'ifInOctets', 'octets', 'COUNTER');\n"
            "INSERT INTO varInfo VALUES ('v2', NULL, 'u', 'INTEGER');\n"
            "INSERT INTO expInfo VALUES ('lab1', '(a+b)', 'e1', 'desc one', 'ratio');\n"
            "INSERT INTO expInfo VALUES ('lab2', '(a*b)', 'e2', '', 'r');\n";
        s += value("v1", "", 100, "h1", "1", "", "0.5");
        // Same variable, host and instance as the row at 100, but another value and string: the
        // pair that the summaries have to merge.
        s += value("v1", "", 200, "h1", "1", "text", "1.5");
        s += value("v2", "", 300, "h2", "2", "", "2");
        s += value("v1", "", 400, "h1", "2", "", "3");
        s += value("", "e1", 500, "h2", "1", "", "4");
        s += value("", "e2", 600, "h1", "1", "", "5");
        s += value("v1", "", 700, kLongHost, "1", "", "6");
        // Also 36 characters, sharing the first 34 with kLongHost and differing from the 35th on,
        // so the two stay different hosts even when cut to 35 characters.
        s += value("v1", "", 800, kLongHost.substr(0, 34) + "*Z", "1", "", "7");
        s += value("", "e1", 900, "h2", "1", "", "8");
        sql(s);
    }
    // Runs a tool with the fixture's log and trace files placed before the test's own arguments.
    // TZ=UTC keeps local times the same on every machine, which the -F and -T window needs.
    qztest::RunResult tool(const std::string& name, std::vector<std::string> args) {
        std::vector<std::string> argv{qztest::binPath(name), "-l", logPath(), "-t", tracePath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", {"TZ=UTC"}, 120000);
    }
};

TEST_P(Tools, SummariesByVariableExpressionAndHost) {
    seed();
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* golden;
    } cases[] = {
        {"zrDataSumCol", {"-V"}, "datasum_V.txt"},
        {"zrDataSumCol", {"-E", "extra"}, "datasum_E.txt"},
        {"zrHostSumCol", {}, "hostsum.txt"},
    };
    for (const Case& c : cases) {
        qztest::RunResult r = tool(c.tool, c.args);
        EXPECT_EQ(r.exitCode(), 0) << c.golden << r.err;
        EXPECT_EQ(r.out, golden(c.golden)) << c.golden;
        // Standard error holds the final line and nothing else, even without -v; the summary
        // itself goes to standard output.
        EXPECT_EQ(r.err, std::string(c.tool) + " completed successfully\n") << c.golden;
    }
    // Verbose: the total counts rows, not entries.
    qztest::RunResult r = tool("zrDataSumCol", {"-V", "-v"});
    // Six seed rows carry a variable, but those at 100 and 200 print the same values and share one
    // entry with a count of 2, so a count of entries would fall short of 6.
    EXPECT_NE(r.out.find("\n6 varInfo record(s) found\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Connected to " + kind() + " Server\n"), std::string::npos);

    // -O appends; the final line still goes to standard error.
    std::string out = logDir_ + "/summary.txt";
    // The file exists beforehand with a line of its own, so a tool that truncated it would be
    // caught by the comparison below.
    qztest::writeFile(out, "kept\n");
    r = tool("zrHostSumCol", {"-O", out});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(qztest::readFile(out), "kept\n" + golden("hostsum.txt"));
}

TEST_P(Tools, EmptyTablesWriteNothing) {
    std::string out = logDir_ + "/empty.txt";
    // With -O given, the notice still has to reach standard output while the output file stays
    // empty.
    qztest::RunResult r = tool("zrHostSumCol", {"-O", out});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.out, "\nNo records found\n") << "straight to standard output";
    EXPECT_EQ(qztest::readFile(out), "");
    // The notice of zrDataSumCol is a verbose line, so this run needs -v to see it. The heading
    // must be missing because it is written only along with a first group.
    r = tool("zrDataSumCol", {"-E", "-v"});
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_NE(r.out.find("\nNo expInfo records found\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Expression Summary"), std::string::npos);
    // Only variables: the expression table says it has none.
    sql(value("v1", "", 1, "h", "1", "", "1"));
    // The notice has to follow the ruler of the expression table directly, so the table's heading
    // is printed even though no row comes after it.
    r = tool("zrHostSumCol", {});
    EXPECT_NE(r.out.find("======\nNo records found for MIB Expressions\n\n\n"), std::string::npos) << r.out;
}

// A host's groups are printed latest first value first, not in the order
// of their names, in each table as the database groups them by name; a
// row whose name is empty (not missing) belongs to no group of that table.
TEST_P(Tools, HostSummaryOrdersAHostsGroupsByTheirFirstValues) {
    // h3's variables' first values run against their names' order, and its
    // expressions' too; its rows with an empty variable name count only
    // for their expression, and h4's, both names empty, for nothing.
    std::string s = value("v2", "", 1000, "h3", "1", "", "1");
    s += value("v1", "", 1100, "h3", "1", "", "2");
    // This group's first value, 1050, is older than the 1100 of instance 1, but its last, 1150, is
    // newer. Ordering by last values would swap the two groups, so the expected order proves that
    // the first ones decide.
    s += value("v1", "", 1050, "h3", "2", "", "3");
    s += value("v1", "", 1150, "h3", "2", "", "4");
    s += value("", "e2", 1200, "h3", "1", "", "5");
    s += value("", "e1", 1300, "h3", "1", "", "6");
    // Written by hand because value() would turn the empty name into NULL. It raises the count of
    // e1 on h3 to 2 and must add no line to the variable table.
    s += "INSERT INTO colData VALUES ('', 'e1', '1970-01-01 00:00:00', 1399, 1400, 'h3', '10.0.0.1', '1', NULL, 7);\n";
    s += "INSERT INTO colData VALUES ('', '', '1970-01-01 00:00:00', 1499, 1500, 'h4', '10.0.0.2', '1', NULL, 8);\n";
    // The newest variable row, so h5 comes before h3 although its name sorts after it. Its empty
    // expression name must keep h5 out of the expression table.
    s += "INSERT INTO colData VALUES ('v9', '', '1970-01-01 00:00:00', 1599, 1600, 'h5', '10.0.0.3', '1', NULL, 9);\n";
    sql(s);
    // Builds one expected line with the column widths of the ruler: 35, 25, 15 and 6. With its
    // newline and blanks that is 85 characters for values that fit, well inside the buffer.
    auto row = [](const char* host, const char* name, const char* instance, int count) {
        char line[128];
        std::snprintf(line, sizeof line, "\n%-35s %-25s %15s %6d", host, name, instance, count);
        return std::string(line);
    };
    // A host is named only on the first line of its groups; the lines after it carry blanks in
    // that column, hence the empty names passed to row. In the expression table e1 leads because
    // its first value, 1300, is newer than the 1200 of e2.
    const std::string want =
        "\nVariable Summary:\n"
        "\n              Host                           VarID               Instance      Count"
        "\n=================================== ========================= =============== ======" +
        row("h5", "v9", "1", 1) + row("h3", "v1", "1", 1) + row("", "v1", "2", 2) + row("", "v2", "1", 1) +
        "\n"
        "\nExpression Summary:\n"
        "\n              Host                           ExpName             Instance      Count"
        "\n=================================== ========================= =============== ======" +
        row("h3", "e1", "1", 2) + row("", "e2", "1", 1) + "\n\n";
    qztest::RunResult r = tool("zrHostSumCol", {});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out, want);
}

TEST_P(Tools, QueryAndDeletionSelectExactlyTheirRows) {
    seed();
    struct Case {
        std::vector<std::string> args;
        const char* golden;
    } queries[] = {
        {{"-V", "v1", "-H", "h1", "-I", "1"}, "query_v1_h1.txt"},
        {{"-E", "e1", "-H", "ORDER"}, "query_e1_order.txt"},
        {{"-V", "v1", "-F", "010119700005", "-T", "010119700008"}, "query_v1_window.txt"},
    };
    for (const Case& c : queries) {
        qztest::RunResult r = tool("zrQColData", c.args);
        EXPECT_EQ(r.exitCode(), 0) << c.golden << r.err;
        EXPECT_EQ(r.out, golden(c.golden)) << c.golden;
    }
    // Values holding a quote, a backslash and a comment mark.
    sql(value("it's", "", 1000, "o'brien", "a\\b", "", "1") + value("it's", "", 1001, "o'brien -- x", "a\\b", "", "2") +
        value("it's", "", 1002, "o'brien", "c", "", "3"));
    // The row at 1001 differs from the one at 1000 only in its host, and the row at 1002 only in
    // its instance, so both conditions have to hold, with the quote and the backslash taken
    // literally.
    qztest::RunResult r = tool("zrQColData", {"-V", "it's", "-H", "o'brien", "-I", "a\\b"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("StopTicks:        1000"), std::string::npos);
    EXPECT_EQ(r.out.find("StopTicks:        1001"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("StopTicks:        1002"), std::string::npos);
    // The number of deleted rows is a verbose line, hence -v. Had the two dashes in the host begun
    // a comment, the conditions would not have picked out this one row.
    r = tool("zrDColData", {"-V", "it's", "-H", "o'brien -- x", "-v"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("1 record(s) deleted\n"), std::string::npos) << r.out;
    EXPECT_EQ(sql("SELECT stopTicks FROM colData WHERE varID = 'it''s' ORDER BY stopTicks;"), "1000\n1002\n");

    // ORDER in a deletion is a host's name.
    sql(value("v1", "", 2000, "ORDER", "1", "", "1"));
    r = tool("zrDColData", {"-V", "v1", "-H", "ORDER", "-v"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("1 record(s) deleted\n"), std::string::npos);
    // The five are the seed's rows at 100, 200, 400, 700 and 800; only the row just added for the
    // host ORDER may have gone.
    EXPECT_EQ(sql("SELECT count(*) FROM colData WHERE varID = 'v1';"), "5\n");

    // A deletion with no condition, and one with both names, are refused.
    r = tool("zrDColData", {"-V", ""});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(qztest::readFile(logPath()).find("Attempt to clear all rows in the colData table."), std::string::npos);
    EXPECT_EQ(r.err, std::string(kDbFailure) + "zrDColData failed. See logfile " + logPath() +
                         " for details.\n");
    // Nine seeded rows, three added and one deleted, then one added and one deleted, leave 11; the
    // refused deletion took none.
    EXPECT_EQ(sql("SELECT count(*) FROM colData;"), "11\n");
}

TEST_P(Tools, ClearTheTables) {
    seed();
    // Giving -C twice is no error, as it only sets the same flag again.
    qztest::RunResult r = tool("zrColTable", {"-C", "-C", "-v"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    // The whole of standard output is compared, so no line about closing an output file may
    // appear: this tool's text for it is empty.
    EXPECT_EQ(r.out, "Connected to " + kind() +
                         " server.\nTables associated with the snmpCollect application were cleared.\n"
                         "Disconnecting from database server.\n");
    EXPECT_EQ(r.err, "zrColTable completed successfully.\n");
    EXPECT_EQ(sql("SELECT count(*) FROM varInfo; SELECT count(*) FROM expInfo; SELECT count(*) FROM colData;"),
              "0\n0\n0\n");

    // An "RQ9/Axel" store is cleared by the super-user only; an ordinary
    // user is turned away once connected, the connection's lines written.
    seed();
    // zrColTable checks the type configured here, ignoring case, and not the engine it is
    // connected to. The rule can therefore be tested on both engines.
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "RQ9/Axel\n\n\ntopotest\n\n\n0\n", 0644);
    std::string log = logPath();
    if (sqlite()) {
        // The ordinary user may open the store: it is turned away by the
        // check, not by the file's mode.
        ASSERT_EQ(0, chmod(store_->file().c_str(), 0666));
        // SQLite creates its journal beside the database file, so the directory has to be writable
        // for the ordinary user as well as the file.
        const std::string dir = store_->file().substr(0, store_->file().rfind('/'));
        ASSERT_EQ(0, chmod(dir.c_str(), 01777));
    }
    // The checks run inside the callback and come back as a number: 1 for the exit status or error
    // text, 2 for standard output, 3 for a missing connection line in the log, 4 for a missing
    // refusal after it.
    int rc = qztest::asMemberOf(0, [&] {
        qztest::RunResult u = qztest::runProgram(
            {qztest::binPath("zrColTable"), "-C", "-v", "-l", "/tmp/nobody.log", "-t", "/tmp/nobody.trace"}, "",
            {"TZ=UTC"});
        if (u.exitCode() != 1 || u.err != "Root authority is required to run zrColTable for rq9/axel.\n") return 1;
        if (u.out.rfind("Connected to ", 0) != 0) return 2;
        const std::string written = qztest::readFile("/tmp/nobody.log");
        const size_t connected = written.find("Connected to database.");
        if (connected == std::string::npos) return 3;
        // Searching from the connection's position also proves the order: a refusal logged before
        // the connection would not be found.
        return written.find("Root authority is required", connected) == std::string::npos ? 4 : 0;
    });
    EXPECT_EQ(rc, 0);
    // All nine seeded rows must still be there, so the refusal came before anything was cleared.
    EXPECT_EQ(count("colData"), 9);
    // The same configuration is still in force, so this run succeeds only when the tests
    // themselves run as user 0.
    r = tool("zrColTable", {"-C"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(count("colData"), 0);
}

// Each row ends in exit status 1 with nothing on standard output, -h included. The row with -O
// followed by -x shows that a value starting with a dash is refused, and the one with a and b that
// two extra operands are too many, while the single one in the summary test passes.
TEST_P(Tools, OptionRules) {
    const std::string dataUsage = "\nUsage: zrDataSumCol {-V|-E} [-O outputfile] [-l logfile][-t tracefile] ";
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* first;  // what standard error begins with
        bool usage;         // the usage follows
    } cases[] = {
        {"zrDataSumCol", {"-V", "-E"}, "-V and -E flags can't be specified togather\n", true},
        {"zrDataSumCol", {"-E", "-V"}, "-V and -E flags can't be specified togather\n", true},
        {"zrDataSumCol", {}, "\nSpecify one of the following options : -V or -E.\n", true},
        {"zrDataSumCol", {"-V", "-m", "12x"}, "12x is not a valid value of the mask.\n", false},
        {"zrDataSumCol", {"-V", "-O"}, "\nA flag requires a parameter: O", true},
        {"zrDataSumCol", {"-V", "-O", "-x"}, "", true},
        {"zrDataSumCol", {"-V", "a", "b"}, "", true},
        {"zrDataSumCol", {"-q"}, "Not a Valid option.\n", true},
        {"zrQColData", {"-V", "v", "-F", "01-01"}, "01-01 is not a valid value of the fromdate.\n", false},
        {"zrQColData", {"-V", "v", "-T", "x"}, "x is not a valid value of the todate.\n", false},
        {"zrQColData", {"-V", "v", "-d", "1"}, "Not a Valid option.\n", true},
        {"zrQColData", {"-F", "1"}, "\nSpecify one of the following options : -V or -E \n", true},
        {"zrDColData", {"-V", "v", "-O", "file"}, "Not a Valid option.\n", true},
        {"zrDColData", {"-V", "v", "-Z", "QDL"}, "Not a Valid option.\n", true},
        {"zrColTable", {}, "\nERROR: Specify one of the following options : -C, -c or -D\n", true},
        {"zrColTable", {"-c"}, "Not a Valid option.\n", true},
        {"zrColTable", {"-D"}, "Not a Valid option.\n", true},
        {"zrHostSumCol", {"-h"}, "", true},
    };
    for (const Case& c : cases) {
        // Started without the log and trace options that tool() adds, so the tool sees exactly the
        // arguments of the row.
        qztest::RunResult r = qztest::runProgram([&] {
            std::vector<std::string> a{qztest::binPath(c.tool)};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }());
        // Names the tool, its first argument and the expected text, so that a failing row can be
        // found among the others.
        std::string label = std::string(c.tool) + " " + (c.args.empty() ? "" : c.args[0]) + " " + c.first;
        EXPECT_EQ(r.exitCode(), 1) << label;
        EXPECT_EQ(r.err.substr(0, std::strlen(c.first)), c.first) << label << "\n" << r.err;
        std::string usage = "\nUsage: " + std::string(c.tool) + " ";
        // The usage has to start right where the expected message ends, or must not start there
        // when usage is false. For rows with an empty message this is the only check of the error
        // text.
        EXPECT_EQ(r.err.find(usage, std::strlen(c.first)) == std::strlen(c.first), c.usage) << label << "\n" << r.err;
        EXPECT_EQ(r.out, "") << label;
    }
    qztest::RunResult r = qztest::runProgram({qztest::binPath("zrDataSumCol"), "-h"});
    // Only the start and the end of the help are compared, so the option lines between them can
    // change without failing here.
    EXPECT_EQ(r.err.substr(0, dataUsage.size()), dataUsage);
    const std::string help = "\t-v\t\tVerbose mode\n\t-h\t\tHelp\n";
    EXPECT_EQ(r.err.substr(r.err.size() - help.size()), help);
}

// Every test above runs once per engine against the same expected texts, so a difference between
// the engines shows up as a failure of one of them.
INSTANTIATE_TEST_SUITE_P(Engines, Tools, ::testing::Values(coltest::Engine::kSqlite, coltest::Engine::kPostgres),
                         coltest::engineCaseName);

}  // namespace
