// The clearing tool's pieces without a database: the configuration file's
// reader and the report of a framework exception.
#include "dbconf.h"
#include "qdlreport.h"
#include "qztest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

const char kPath[] = "/usr/QZ/conf/dbconf.dat";

// Makes the stored form of a password by adding the offset to each byte, which readDbConf takes
// off again. The sum is cut back to one byte, so high codes wrap around.
std::string scrambled(const std::string& plain) {
    std::string s = plain;
    for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) + kDbConfPasswordOffset);
    return s;
}

// The result of mkdir is ignored because the directory may be there already from an earlier case.
void writeConf(const std::string& text) {
    mkdir("/usr/QZ/conf", 0755);
    qztest::writeFile(kPath, text, 0600);
}

// One file text and what readDbConf should make of it. A null server means the field is not
// compared, and state counts only when result is 0; the refused files carry kOtherKind just to
// fill the place.
struct ReadCase {
    const char* what;
    std::string text;
    int result;
    const char* kind;
    const char* password;
    const char* server;
    int mask;
    DbConfState state;
    const char* err;  // on standard error, or null for nothing
};

// The rows sit on both sides of each limit: a server of 98 characters is read and one of 99
// refused, and a kind of 30 is over its limit of 29. The mask is read as a leading number: "12x"
// gives 12, "  -3" gives -3 and an empty seventh line gives 0. Six line ends make six lines, one
// too few.
TEST(DbConf, ReadsTheSevenLinesByPosition) {
    const ReadCase cases[] = {
        {"only kind and server", "QDL\n\n\nzorvane@host\n\n\n\n", 0, "QDL", "", "zorvane@host", 0,
         DbConfState::kCurrent, nullptr},
        {"kind in lower case", "qdl\n\n\nzorvane@host\n\n\n0\n", 0, "qdl", "", "zorvane@host", 0,
         DbConfState::kOtherKind, nullptr},
        {"server QDL", "QDL\n\n\nQDL\n\n\n0\n", 0, "QDL", "", "QDL", 0, DbConfState::kOutOfDate, nullptr},
        {"empty server", "QDL\n\n\n\n\n\n0\n", 0, "QDL", "", "", 0, DbConfState::kOutOfDate, nullptr},
        {"scrambled password", "QDL\nu\n" + scrambled("s3cret pw") + "\nz@h\n\n\n127\n", 0, "QDL", "s3cret pw",
         "z@h", 127, DbConfState::kCurrent, nullptr},
        {"a code that lowers to 0 ends the password",
         "QDL\nu\n" + scrambled("ab") + std::string(1, static_cast<char>(kDbConfPasswordOffset)) + scrambled("cd") +
             "\nz@h\n\n\n12x\n",
         0, "QDL", "ab", "z@h", 12, DbConfState::kCurrent, nullptr},
        {"mask with a sign and blanks", "QDL\n\n\nz@h\n/l\n/t\n  -3\n", 0, "QDL", "", "z@h", -3,
         DbConfState::kCurrent, nullptr},
        {"six lines", "QDL\n\n\nz@h\n\n\n", 2, "", "", "", 0, DbConfState::kOtherKind,
         "dbconf.dat has 6 lines; it needs seven.\n"},
        {"a kind of 30 characters", std::string(30, 'Q') + "\n\n\nz@h\n\n\n0\n", 2, "", "", "", 0,
         DbConfState::kOtherKind, "dbconf.dat: line 1 is longer than 29 characters.\n"},
        {"a server of 99 characters", "QDL\n\n\n" + std::string(99, 's') + "\n\n\n0\n", 2, "", "", "", 0,
         DbConfState::kOtherKind, "dbconf.dat: line 4 is longer than 98 characters.\n"},
        {"a server of 98 characters", "QDL\n\n\n" + std::string(98, 's') + "\n\n\n0\n", 0, "QDL", "",
         nullptr, 0, DbConfState::kCurrent, nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeConf(c.text);
        // A fresh, zeroed record for each case. The refused files expect empty texts and mask 0,
        // so a reader that left half-read values behind would be noticed here.
        DbConfRecord record{};
        // gtest allows one capture of standard error at a time, so each capture must be fetched
        // before the next one starts.
        testing::internal::CaptureStderr();
        int result = readDbConf(&record);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(err, c.err ? c.err : "");
        EXPECT_STREQ(record.kind, c.kind);
        EXPECT_STREQ(record.password, c.password);
        if (c.server) {
            EXPECT_STREQ(record.server, c.server);
        }
        EXPECT_EQ(record.traceMask, c.mask);
        // The state is judged from a record that was read successfully; after a refusal there is
        // nothing to classify.
        if (result == 0) {
            EXPECT_EQ(dbConfState(record), c.state);
        }
    }
}

TEST(DbConf, AMissingFileOrALinkIsNotRead) {
    // Removes what an earlier test may have left. The path must be free both for the missing-file
    // check and for the symlink call below, which fails on an existing name.
    unlink(kPath);
    DbConfRecord record{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(readDbConf(&record), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open /usr/QZ/conf/dbconf.dat file.\n");

    // The link's target holds a valid configuration, so the refusal can only come from the path
    // being a link. The message is the same as for a missing file.
    qztest::writeFile("/usr/QZ/conf/elsewhere", "QDL\n\n\nz@h\n\n\n0\n", 0600);
    ASSERT_EQ(0, symlink("/usr/QZ/conf/elsewhere", kPath));
    testing::internal::CaptureStderr();
    EXPECT_EQ(readDbConf(&record), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open /usr/QZ/conf/dbconf.dat file.\n");
    EXPECT_STREQ(record.kind, "");
}

// Gives the fields distinct values so that each can be recognised in the report. The detail text
// appears under different labels: as Database for a connect failure, as OP Name for a failed call
// or parse.
QDL_ExceptionRecord record(const char* name) {
    QDL_ExceptionRecord r{};
    r.name = name;
    r.catalog = "qdl";
    r.key = 7;
    r.defaultMessage = "no such table: topoinfo";
    r.timeStamp = 1700000000;
    r.detail = "QDL_delete_rows";
    r.retcode = 1;
    r.sqlText = "DELETE FROM topoinfo";
    r.offset = "12";
    r.errnoDetail = 5;
    return r;
}

// The part shared by the reports of the error type and its subtypes, with %N standing for the type
// name. Each entry is followed by an empty line.
const std::string kFields = "WARNING: Exception Name: %N\n\n          Catalog: qdl\n\n          Key: 7\n\n"
                            "          Default Message: no such table: topoinfo\n\n"
                            "          Time Stamp: 1700000000\n\n";

// Works on a copy, so kFields keeps its %N for the next case. If the mark were taken out of
// kFields, find would return npos and replace would throw.
std::string fields(const std::string& name) {
    std::string s = kFields;
    s.replace(s.find("%N"), 2, name);
    return s;
}

// Each expected text leaves out the first warning line, which the loop adds for every type. A type
// outside the error family gets that line and nothing more. A name that is merely the beginning of
// the error type's name still counts as belonging to it and gets the common fields.
TEST(QdlReport, PrintsTheRecordAndTheBlockOfItsSubtype) {
    struct Case {
        const char* what;
        const char* type;
        std::string expected;
    } cases[] = {
        {"connect failure", QDL_EX_CONNECT_FAIL,
         fields(QDL_EX_CONNECT_FAIL) + "   Connect Failed\n          Database: QDL_delete_rows\n          retcode: 1\n"},
        {"call failure", QDL_EX_RDBMS_CALL_FAILED,
         fields(QDL_EX_RDBMS_CALL_FAILED) + "   RDBMS Call Failed\n          OP Name: QDL_delete_rows\n"
                                            "          retcode: 1\n"},
        {"a parse failure prints its own block only", QDL_EX_SQL_PARSE_FAILED,
         fields(QDL_EX_SQL_PARSE_FAILED) + "   SQL Parse Failed 1\n          OP Name: QDL_delete_rows\n"
                                           "          retcode: 1\n          SQL String: DELETE FROM topoinfo\n"
                                           "          Offset: 12\n"},
        {"CLI failure", QDL_EX_CLI_FAIL, fields(QDL_EX_CLI_FAIL) + "   CLI Fail\n          QDL O Errno: 5\n"},
        {"CLI usage", QDL_EX_CLI_USAGE, fields(QDL_EX_CLI_USAGE) + "   CLI Usage\n"},
        {"the error type itself", QDL_EX_ERROR, fields(QDL_EX_ERROR)},
        {"a type not derived from the error type", QDL_EX_OBJ_ADAPTER, ""},
        {"a shorter type equal to the error type's beginning", "Exception:UserException",
         fields("Exception:UserException")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDL_ExceptionRecord r = record(c.type);
        EXPECT_EQ(qdlExceptionReportText(c.type, &r), "WARNING: Exception: " + std::string(c.type) + "\n" + c.expected);
    }
}

TEST(QdlReport, EmptyTextsGiveNoLineButKeyAndTimeStampAlwaysAppear) {
    QDL_ExceptionRecord r = record(QDL_EX_CLI_USAGE);
    // One text is empty and the other null, and both must be left out together with the blank line
    // that would follow them. Key and Time Stamp are numbers and stay.
    r.catalog = "";
    r.defaultMessage = nullptr;
    EXPECT_EQ(qdlExceptionReportText(QDL_EX_CLI_USAGE, &r),
              "WARNING: Exception: " QDL_EX_CLI_USAGE "\nWARNING: Exception Name: " QDL_EX_CLI_USAGE
              "\n\n          Key: 7\n\n          Time Stamp: 1700000000\n\n   CLI Usage\n");
}

TEST(QdlReport, ALongTypeNameIsCutTo510Characters) {
    // A thousand extra characters push the line over the limit however long the error type's own
    // name is.
    std::string type = std::string(QDL_EX_ERROR) + std::string(1000, 'x');
    QDL_ExceptionRecord r = record(type.c_str());
    std::string text = qdlExceptionReportText(type.c_str(), &r);
    std::string first = text.substr(0, text.find('\n'));
    // The limit is for the whole line, not the name: the prefix "WARNING: Exception: " takes 20
    // characters, so 490 of the type name remain. The line end is not counted and must survive the
    // cut, or the next line would run into this one.
    EXPECT_EQ(first.size(), 510u);
    EXPECT_EQ(first, ("WARNING: Exception: " + type).substr(0, 510));
}

}  // namespace
