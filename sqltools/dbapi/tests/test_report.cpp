// The error table, and the log lines QDL_error writes for the exceptions of
// real libqdl failures: a missing table, a statement that does not parse, a
// database that cannot be reached, a call on a connection that is not one,
// and an exception that is not the interface's own.
#include <sys/stat.h>

#include <regex>
#include <string>

#include "layer_env.h"

namespace {

using layertest::LayerTest;
using layertest::masked;

class Report : public LayerTest {};

// What differs between the engines: their own message and code.
std::string engineMasked(const std::string& text) {
    // PostgreSQL's messages run over several lines: up to the next entry.
    static const std::regex message("(Default Message: )[\\s\\S]*?(?=\\n/\\*|$)");
    static const std::regex code("(retcode: )[^\n]*");
    return std::regex_replace(std::regex_replace(masked(text), message, "$1<text>"), code, "$1<code>");
}

// The log entries written after `mark` characters.
std::string since(const std::string& text, size_t mark) { return text.substr(mark); }

const char kServer51[] = "\n/* <time>   layertest */\nError no 51: Msg SQL Server Error: Please see Server Error Message.";

// One server line as QDL_error writes it: an error 51 entry, then the line.
std::string serverLine(const std::string& line) {
    return kServer51 + std::string("\n/* <time>   layertest */\nError no 0: Sev 0 Msg ") + line;
}

std::string commonLines(const std::string& type, int key) {
    return serverLine("Exception Name: " + type) + serverLine("          Catalog: qdl") +
           serverLine("          Key: " + std::to_string(key)) + serverLine("          Default Message: <text>") +
           serverLine("          Time Stamp: <n>");
}

TEST_P(Report, ErrorTableNumbersAndTexts) {
    open();
    struct Case {
        int number, stored;
        const char* text;
    } const cases[] = {
        {0, 0, "<null>"},
        {2, 2, "Invalid Data Source."},
        {28, 28, "Invalid Parameter String Length. Maximum parameter length exceeded."},
        {30, 30, "<null>"},
        {31, 999, "Invalid Error Number."},
        {40, 999, "Invalid Error Number."},
        {50, 999, "Invalid Error Number."},
        {51, 51, "SQL Server Error: Please see Server Error Message."},
        {56, 56, "SQL error: maximum number of force abort retries exceeded."},
        {78, 78, "QDL create not supported in this Database."},
        {79, 999, "Invalid Error Number."},
        {-1, 999, "Invalid Error Number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        h_.status = 0;
        size_t mark = log().size();
        zrSetError(&h_, c.number);
        EXPECT_EQ(h_.status, -1);
        EXPECT_EQ(h_.errorNumber, c.stored);
        EXPECT_EQ(h_.errorText, c.text);
        EXPECT_EQ(log().size(), mark) << "zrSetError writes nothing";
        zrReportError(&h_, c.number);
        EXPECT_EQ(masked(since(log(), mark)),
                  "\n/* <time>   layertest */\nError no " + std::to_string(c.stored) + ": Msg " + c.text);
        std::string traced = c.stored == 999 ? std::string(c.text) : std::to_string(c.number) + ": " + c.text;
        EXPECT_EQ(h_.state->traceText, traced);
        EXPECT_NE(trace().find("  " + traced + "\n"), std::string::npos);
    }
    size_t mark = log().size();
    zrLogNativeError(&h_, 1, "x", 3, 1205, "deadlock found");
    EXPECT_EQ(masked(since(log(), mark)),
              std::string(kServer51) + "\n/* <time>   layertest */\nError no 1205: Sev 3 Msg deadlock found");
    EXPECT_EQ(h_.errorNumber, 51);
    EXPECT_EQ(h_.serverErrorNumber, 1205);
    EXPECT_EQ(h_.serverSeverity, 3);
    EXPECT_EQ(h_.serverMessage, "deadlock found");
}

// A selection from a table that is not there, and a statement that does
// not parse: the exception's lines, the same on both engines but for the
// engine's own message and code.
TEST_P(Report, ExceptionLinesOfFailedCalls) {
    open();
    ASSERT_EQ(zrDropTrapDb(&h_), 0) << h_.serverMessage;
    size_t mark = log().size();
    zrTrapFilter f;
    EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &f), -1);
    EXPECT_EQ(h_.errorNumber, 51);
    EXPECT_EQ(h_.serverMessage, "          retcode: " + std::string(sqlite() ? "1" : std::to_string(QDL_sqlstate_code("42P01"))));
    EXPECT_EQ(engineMasked(since(log(), mark)),
              commonLines(QDL_EX_RDBMS_CALL_FAILED, 2) + serverLine("   RDBMS Call Failed") +
                  serverLine("          OP Name: QDL_retrieve_rows") + serverLine("          retcode: <code>"));
    EXPECT_NE(trace().find("Exception: " QDL_EX_RDBMS_CALL_FAILED "\n"), std::string::npos);

    mark = log().size();
    try {
        QDL_execute_sql(h_.qdlInstance, h_.qdlConnection, "SELEC objid FROM networkclass");
        ADD_FAILURE() << "the statement ran";
    } catch (const wqx::Exception& e) {
        QDL_error(&h_, __LINE__, "test", &e.record());
    }
    EXPECT_EQ(engineMasked(since(log(), mark)),
              commonLines(QDL_EX_SQL_PARSE_FAILED, 3) + serverLine("   SQL Parse Failed 1") +
                  serverLine("          OP Name: QDL_execute_sql") + serverLine("          retcode: <code>") +
                  serverLine("          SQL String: SELEC objid FROM networkclass") +
                  serverLine("          Offset: 0"));
    zrRollbackDb(&h_);

    // A connection that is not one: the interface's usage exception.
    mark = log().size();
    QDL_Connection kept = h_.qdlConnection;
    h_.qdlConnection = 4242;
    EXPECT_EQ(zrCommitDb(&h_), -1);
    h_.qdlConnection = kept;
    EXPECT_EQ(engineMasked(since(log(), mark)),
              commonLines(QDL_EX_CLI_USAGE, 5) + serverLine("   CLI Usage"));
}

// A database that cannot be reached: the connect failure's lines, with the
// instance's name as its database.
TEST_P(Report, UnreachableDatabase) {
    std::string target = sqlite() ? "sqlite:/nonexistent/dir/gone.db"
                                  : "postgresql:host=" + dir_ + "/nosocket port=5999 dbname=qz connect_timeout=5";
    qztest::writeFile("/usr/QZ/conf/qdl.conf", "topotest sqlite:/unused\ngone " + target + "\n", 0640);
    zrDbSettings s = settings();
    s.instanceName = "gone";
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    size_t mark = log().size();
    EXPECT_EQ(zrOpenDb(&h_), -1);
    EXPECT_EQ(h_.errorNumber, 51);
    EXPECT_EQ(zrIsDbOpen(&h_), 0);
    EXPECT_EQ(h_.vendorName, sqlite() ? "SQLite" : "PostgreSQL") << "the vendor was found before the connect";
    EXPECT_EQ(engineMasked(since(log(), mark)),
              commonLines(QDL_EX_CONNECT_FAIL, 1) + serverLine("   Connect Failed") +
                  serverLine("          Database: gone") + serverLine("          retcode: <code>"));
    // No such instance: error 77 alone.
    h_.instanceName = "nowhere";
    mark = log().size();
    EXPECT_EQ(zrOpenDb(&h_), -1);
    EXPECT_EQ(h_.errorNumber, 77);
    EXPECT_EQ(masked(since(log(), mark)), "\n/* <time>   layertest */\nError no 77: Msg QDL dir_lookup_instance failed.");
}

// An exception that is not one of the interface's own (the instance
// directory is unsafe): error 77 and the two trace lines, nothing more.
class ReportForeign : public LayerTest {};

TEST_P(ReportForeign, OnlyTheTwoTraces) {
    chmod("/usr/QZ/conf/qdl.conf", 0666);
    zrDbSettings s = settings(ZR_TRACE_ERROR);
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    size_t mark = log().size();
    EXPECT_EQ(zrOpenDb(&h_), -1);
    EXPECT_EQ(h_.errorNumber, 77);
    EXPECT_EQ(masked(since(log(), mark)), "\n/* <time>   layertest */\nError no 77: Msg QDL dir_lookup_instance failed.");
    std::string t = masked(trace());
    EXPECT_NE(t.find("  77: QDL dir_lookup_instance failed.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  Exception: " QDL_EX_OBJ_ADAPTER "\n"), std::string::npos) << t;
}

LAYER_INSTANTIATE(Report);
LAYER_INSTANTIATE(ReportForeign);

}  // namespace
