// zrdbimport as a program with the object database, zrcold and the security
// daemon running; what it wrote is read back with qzobjprint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtools_security.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

std::string golden(const std::string& name) { return qztest::readFile(std::string(DBTOOLS_GOLDEN_DIR) + "/" + name); }

// Entries in env have the form NAME=value, as in the test that changes the delimiter.
qztest::RunResult run(const std::string& tool, std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), qztest::binPath(tool));
    return qztest::runProgram(args, "", env);
}

// This is a printf format: the one %s takes the program path, and a literal percent sign added
// here would have to be doubled.
const char kUsage[] =
    "\nUsage: %s [[-f  [<input file>]]\n\t\t   [-fv [<input file>]]\n\t\t   [-b  [<bulk load input file>]]"
    "\n\t\t   [-bv [<bulk load input file>]]\n\t\t   [-h|-?]]\n\n";

std::string usage() {
    char buf[512];
    // snprintf cuts the text at the size of the buffer. A path long enough for that would show up
    // as a mismatch with the tool's full usage.
    snprintf(buf, sizeof buf, kUsage, qztest::binPath("zrdbimport").c_str());
    return buf;
}

// Fixture in two stages. SetUp only picks the port and starts the security daemon. The database,
// zrcold and the collection wait for a call to fixture(), so that a test can also run the tool
// while they are absent.
class Zrdbimport : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::freeLoopbackPort();
        security_.start("SECURITY_LEVEL_FLAG = OFF\n", "zrcold " + std::to_string(port_) + "/tcp\n");
    }
    void TearDown() override {
        zrCollectionDone();
        // A test may end without having called fixture(), and then pid_ is still -1.
        if (pid_ > 0) qztest::stopProgram(pid_);
        security_.stop();
        QZwDone();
    }
    // Brings up the database, then zrcold, then the collection, in this order. A failed ASSERT
    // returns from this method, as gtest's fatal assertions leave just the function they stand in.
    void fixture() {
        ASSERT_TRUE(qztest::openObjectDatabase());
        // The first heading of an import file must be a name field, and this flag makes it one. A
        // file that starts with ifcount, which lacks the flag, is refused further down.
        ASSERT_NE(0u, QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD | QZW_LOCATE_FIELD));
        // The order of these calls fixes the field ids that the expected messages spell out: 1001
        // for ifcount, 1002 for isRouter, 1004 for IP Status. A field added in between would shift
        // them.
        ASSERT_NE(0u, QZwDbCreateField("ifcount", qzwIntField, 0));
        ASSERT_NE(0u, QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD));
        ASSERT_NE(0u, QZwDbCreateField("Description", qzwStringField, 0));
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
        ASSERT_NE(0u, status);
        ASSERT_TRUE(qztest::nameEnumValues(status, {"Unknown", "Normal", "Critical"}));
        QZwFieldId host = QZwDbFieldNameToFieldId("IP Hostname");
        QZwFieldId router = QZwDbFieldNameToFieldId("isRouter");
        const char* const objs[][2] = {{"r1", "r1.example"}, {"r2", "r2.example"}, {"s1", "s1.example"}};
        for (const auto& o : objs) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName(o[0]);
            ASSERT_NE(0u, id);
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, host, o[1]));
            // The first letter of the selection name decides: r1 and r2 become routers and so
            // match the collection's rule, s1 does not.
            ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, router, o[0][0] == 'r'));
        }
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("Routers", "", "isRouter = true", 0));
    }
    SecurityDaemon security_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Zrdbimport, RowsAreWrittenAndBadOnesReported) {
    fixture();
    // The limit in the expected message is 256 characters, so 300 is clearly beyond it.
    const std::string longValue(300, 'x');
    qztest::writeFile("/tmp/import.csv",
                      "# exported by hand\n"
                      "\n"
                      "IP Hostname,ifcount,isRouter,IP Status,Description\n"
                      "r1.example,4,TRUE,Normal,core router\n"
                      "# a comment is no row\n"
                      "r2.example,2,FALSE\n"
                      "s1.example,1,true,Critical," + longValue + "\n"
                      "nosuch.example,1,TRUE,Normal,x\n"
                      "r2.example,7,FALSE,Bogus,  spaced  \n");
    auto r = run("zrdbimport", {"-f", "/tmp/import.csv"});
    // The good rows went in; the rest is told, and the status says so.
    EXPECT_EQ(1, r.exitCode());
    // Without the verbose option a run prints just these two newlines, even when rows were
    // refused.
    EXPECT_EQ("\n\n", r.out);
    // Errors come in the order of the rows, and a bad row does not stop those after it. The last
    // row finds its object and fails on the value Bogus, so its message gives the field and the
    // object by id and name.
    EXPECT_EQ("\n\tInsufficient number of input values for line 2."
              "\n\tMake sure there is a value presented for each column heading."
              "\nError: Field value '" + longValue + "' exceeds field length of 256 characters. Value will be ignored.\n"
              "\n\tInsufficient number of input values for line 3."
              "\n\tMake sure there is a value presented for each column heading."
              "\n\tObject Not Found: nosuch.example returned 0"
              "\n\tSuggestion:       Check spelling of the given name or make sure the"
              "\n\t                  the name is fully qualified if needed."
              "\n\t                  (for example 'host.example.com' rather than 'host')"
              "\n\tDatabase Update Failed:\n\tFieldID  1004 (IP Status) for Object 2 (r2) when given Bogus",
              r.err);
    // Reading the database back with another tool shows what was really stored, which the import's
    // own messages cannot prove.
    auto p = run("qzobjprint", {});
    EXPECT_EQ(golden("import_rows.out"), p.out);

    // The over-long value as the last field leaves the row one value short;
    // in the middle it keeps its place and the other columns are set.
    qztest::writeFile("/tmp/middle.csv", "IP Hostname,Description,ifcount,isRouter\n"
                                         "s1.example," + longValue + ",9,true\n"
                                         "s1.example," + longValue + ",9,FALSE\n");
    r = run("zrdbimport", {"-fv", "/tmp/middle.csv"});
    EXPECT_EQ(1, r.exitCode());
    // Looks for one message inside the text, since the over-long values are reported in the same
    // stream. The lower-case "true" is refused as a boolean where "FALSE" in the next row is not.
    EXPECT_NE(std::string::npos,
              r.err.find("\n\tInvalid QZwBoolean Failure:\n\tFieldID  1002 (isRouter) for Object 3 (s1) when given true"));
    // The SET line for "true" is expected although the error output reports that value as invalid,
    // so a SET line is no proof that the value was stored. Description has no SET line because its
    // value was ignored.
    EXPECT_EQ("\nProcessing file: /tmp/middle.csv"
              "\nObject 3 (s1) - SET FieldID 1001 (ifcount) to 9"
              "\nObject 3 (s1) - SET FieldID 1002 (isRouter) to true"
              "\nObject 3 (s1) - SET FieldID 1001 (ifcount) to 9"
              "\nObject 3 (s1) - SET FieldID 1002 (isRouter) to FALSE\n\n",
              r.out);
    // A file that goes in whole ends with 0.
    qztest::writeFile("/tmp/clean.csv", "IP Hostname,ifcount\nr1.example,5\n");
    r = run("zrdbimport", {"-f", "/tmp/clean.csv"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.err);
}

TEST_F(Zrdbimport, CollectionsDelimitersAndListFiles) {
    fixture();
    qztest::writeFile("/tmp/kohort.txt", "Collection;Description\nRouters;edge, core\nRouters\n");
    qztest::writeFile("/tmp/second.txt", "IP Hostname;ifcount\ns1.example;12\n");
    // The comment and the blank line in the list are not taken for file names, as no file access
    // error is expected.
    qztest::writeFile("/tmp/list.txt", "# the files\n/tmp/kohort.txt\n\n/tmp/second.txt\n");
    // The option is accepted as a capital letter too, and the delimiter comes from the
    // environment. One short row in the first file is enough to make the whole run end with 1.
    auto r = run("zrdbimport", {"-B", "/tmp/list.txt"}, {"zrdbimportDelimiter=;"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("\n\tInsufficient number of input values for line 2."
              "\n\tMake sure there is a value presented for each column heading.",
              r.err);
    auto p = run("qzobjprint", {});
    EXPECT_EQ(golden("import_kohort.out"), p.out);

    // Here the delimiter is the comma again, as the environment entry was given to the first run
    // alone. The unknown collection comes before a row that would be good, and the tool is
    // expected to exit at it.
    qztest::writeFile("/tmp/nokohort.txt", "Kohort,ifcount\nNoSuch,1\nRouters,5\n");
    r = run("zrdbimport", {"-f", "/tmp/nokohort.txt"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("\n\nKohort [NoSuch] does not exist.  Exiting.\n", r.err);
}

TEST_F(Zrdbimport, BadFilesAndCommandLines) {
    fixture();
    qztest::writeFile("/tmp/notname.csv", "ifcount,isRouter\n1,TRUE\n");
    qztest::writeFile("/tmp/nofield.csv", "Nosuch,isRouter\n1,TRUE\n");
    // The absent file comes first. The expected error names that file alone and says nothing of
    // the heading of notname.csv, so the run ends at the first file it cannot open.
    qztest::writeFile("/tmp/list.txt", "/tmp/absent.csv\n/tmp/notname.csv\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A call for help ends with 1 in this tool, while zrdbformat gives 0 for it. Options in
    // capitals, "-F" and "-FV", work like the small ones. The row with "-x" expects the usage and
    // no word about the field, so the options are checked before the file is read.
    const std::vector<Case> cases = {
        {{"-f", "/tmp/absent.csv"}, 1, "\n\tFile Access Error:\n\tFile '/tmp/absent.csv' does not exist."},
        {{"-b", "/tmp/absent.txt"}, 1, "\n\tFile Access Error:\n\tFile '/tmp/absent.txt' does not exist."},
        {{"-bv", "/tmp/list.txt"}, 1, "\n\tFile Access Error:\n\tFile '/tmp/absent.csv' does not exist."},
        // A file whose heading is refused is not read: status 1.
        {{"-F", "/tmp/notname.csv"},
         1,
         "\n\tInvalid Identifier Failure:\n\tThe first column heading MUST be of type: qzwNameField."},
        {{"-FV", "/tmp/nofield.csv"},
         1,
         "\n\tFieldID Not Found: Nosuch returned 0\n\tSuggestion:  Check spelling of the field or edit files under"
         "\n\t             /usr/QZ/fields to define a new field.  Then run"
         "\n\t             qzw_fields to load the new field in the database."},
        {{"-h"}, 1, usage()},
        {{"-?"}, 1, usage()},
        {{"-x", "/tmp/nofield.csv"}, 1, usage()},
        {{"-f"}, 1, usage()},
        {{"-f", "a", "b"}, 1, usage()},
        {{}, 1, usage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
        auto r = run("zrdbimport", c.args);
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.err, r.err);
    }
}

// A database or daemon that is not running, or a refusal, ends the tool
// with status 1.
TEST_F(Zrdbimport, MissingServicesAndRefusalExitOne) {
    // The file has a heading and no rows, so the result depends on the services and not on the
    // data.
    qztest::writeFile("/tmp/x.csv", "IP Hostname,ifcount\n");
    // Runs before fixture(), when neither the database nor zrcold is up. The message expected is
    // the one about zrcold.
    auto r = run("zrdbimport", {"-f", "/tmp/x.csv"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("\n*ZRCOLD is not started.*\n*Please start ZRCOLD (qzstart zrcold) and then attempt the command again.*\n",
              r.err);
    fixture();
    // The same command on the same file now ends with 0, which ties the first failure to the
    // missing services.
    r = run("zrdbimport", {"-f", "/tmp/x.csv"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    // Everything else still runs, so the security setting is the one thing that differs from the
    // successful run before. Position 0 below means that the error text starts with the refusal.
    security_.start("SECURITY_LEVEL_FLAG = ON\n");
    r = run("zrdbimport", {"-f", "/tmp/x.csv"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"zrdbimport\".\n")) << r.err;
}

}  // namespace
