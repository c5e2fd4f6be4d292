// The report of an exception of libqdl: each of its details as one server
// line in the log, the last one left in the handle's server message.
#include <algorithm>
#include <cstring>

#include "internal.h"

using zrdb::format;

namespace {

// Each line is cut to what the report's buffer held.
constexpr size_t kLineMax = 4095;

void line(zrDbHandle* h, const std::string& text) {
    zrLogNativeError(h, __LINE__, ZR_FILE, 0, 0, text.substr(0, kLineMax));
}

void labelled(zrDbHandle* h, const char* label, const char* text) {
    if (text && *text) line(h, std::string(label) + text);
}

}  // namespace

void QDL_error(zrDbHandle* h, int, const char*, const QDL_ExceptionRecord* e) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "QDL_error");
    if (h->state) ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
    const char* type = e && e->name ? e->name : "";
    ZR_TRACE(h, std::string("Exception: ") + type, ZR_TRACE_ERROR);
    size_t shorter = std::min(std::strlen(type), std::strlen(QDL_EX_ERROR));
    if (!e || std::strncmp(type, QDL_EX_ERROR, shorter) != 0 || shorter == 0) return;
    labelled(h, "Exception Name: ", e->name);
    labelled(h, "          Catalog: ", e->catalog);
    line(h, format("          Key: %ld", long(e->key)));
    labelled(h, "          Default Message: ", e->defaultMessage);
    line(h, format("          Time Stamp: %ld", long(e->timeStamp)));

    if (!std::strcmp(type, QDL_EX_CONNECT_FAIL)) {
        line(h, "   Connect Failed");
        labelled(h, "          Database: ", e->detail);
        line(h, format("          retcode: %ld", e->retcode));
    } else if (!std::strcmp(type, QDL_EX_RDBMS_CALL_FAILED)) {
        line(h, "   RDBMS Call Failed");
        labelled(h, "          OP Name: ", e->detail);
        line(h, format("          retcode: %ld", e->retcode));
    } else if (!std::strcmp(type, QDL_EX_SQL_PARSE_FAILED)) {
        line(h, "   SQL Parse Failed 1");
        labelled(h, "          OP Name: ", e->detail);
        line(h, format("          retcode: %ld", e->retcode));
        labelled(h, "          SQL String: ", e->sqlText);
        labelled(h, "          Offset: ", e->offset);
    } else if (!std::strcmp(type, QDL_EX_ERROR ":QDL::ExQDLError1")) {
        line(h, "   Error 1");
        labelled(h, "          String 1: ", e->detail);
    } else if (!std::strcmp(type, QDL_EX_ERROR ":QDL::ExQDLError2")) {
        line(h, "   Error 2");
        labelled(h, "          String 1: ", e->detail);
        labelled(h, "          String 2: ", e->sqlText);
    } else if (!std::strcmp(type, QDL_EX_CLI_FAIL)) {
        line(h, "   CLI Fail");
        line(h, format("          QDL O Errno: %ld", e->errnoDetail));
    } else if (!std::strcmp(type, QDL_EX_CLI_USAGE)) {
        line(h, "   CLI Usage");
    }
    // Each line above reset the handle's error: the database's words are
    // kept for the tools once the report is written.
    h->databaseMessage = std::string(e->defaultMessage ? e->defaultMessage : "").substr(0, ZR_MESSAGE_MAX);
}
