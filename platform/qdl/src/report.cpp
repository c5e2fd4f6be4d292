/*
 * Turns an exception record into report lines, handing each to the caller's line function with a
 * kind that tells which part of the report it belongs to. The type line comes first in every case.
 * The common fields, and then at most one block chosen by the record's name, follow only when
 * there is a record and the type passes a prefix test. Empty texts are left out, while numbers are
 * printed even when zero.
 */
#include "qdl_report.h"

#include <algorithm>
#include <cstring>

namespace {

bool present(const char* s) { return s && *s; }

}  // namespace

void qdlReportException(const char* type, const QDL_ExceptionRecord* ex,
                        const std::function<void(QdlReportLine, const std::string&)>& line) {
    line(QdlReportLine::kType, std::string("Exception: ") + (type ? type : ""));
    if (!type || !ex) return;
    static const char kError[] = QDL_EX_ERROR;
    // Comparing only the shorter length lets either string be a prefix of the other; an empty type
    // therefore passes too.
    size_t shorter = std::min(strlen(type), strlen(kError));
    if (strncmp(type, kError, shorter) != 0) return;

    // text and number capture kind by reference, so setting it to kBlock further down changes the
    // kind of their later lines.
    QdlReportLine kind = QdlReportLine::kField;
    auto text = [&](const char* label, const char* value) {
        if (present(value)) line(kind, std::string(label) + value);
    };
    auto number = [&](const char* label, long value) { line(kind, std::string(label) + std::to_string(value)); };
    if (present(ex->name)) line(QdlReportLine::kName, std::string("Exception Name: ") + ex->name);
    text("          Catalog: ", ex->catalog);
    number("          Key: ", ex->key);
    text("          Default Message: ", ex->defaultMessage);
    number("          Time Stamp: ", static_cast<long>(ex->timeStamp));

    kind = QdlReportLine::kBlock;
    // The record's own name picks the block, exactly: a parse failure is
    // derived from a call failure but prints its own block only.
    const char* name = ex->name ? ex->name : "";
    if (!strcmp(name, QDL_EX_CONNECT_FAIL)) {
        line(kind, "   Connect Failed");
        text("          Database: ", ex->detail);
        number("          retcode: ", ex->retcode);
    } else if (!strcmp(name, QDL_EX_RDBMS_CALL_FAILED)) {
        line(kind, "   RDBMS Call Failed");
        text("          OP Name: ", ex->detail);
        number("          retcode: ", ex->retcode);
    } else if (!strcmp(name, QDL_EX_SQL_PARSE_FAILED)) {
        line(kind, "   SQL Parse Failed 1");
        text("          OP Name: ", ex->detail);
        number("          retcode: ", ex->retcode);
        text("          SQL String: ", ex->sqlText);
        text("          Offset: ", ex->offset);
    } else if (!strcmp(name, QDL_EX_CLI_FAIL)) {
        line(kind, "   CLI Fail");
        number("          QDL O Errno: ", ex->errnoDetail);
    } else if (!strcmp(name, QDL_EX_CLI_USAGE)) {
        line(kind, "   CLI Usage");
    }
}
