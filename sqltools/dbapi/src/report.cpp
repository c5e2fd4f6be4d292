// The database log and trace entries, the trace masks and the error table.
#include <cstring>
#include <ctime>

#include "internal.h"
#include "qzcat.h"

QZ_DEFINE_MSG_CATALOG(_reldbapiMsg, "reldbapi.cat", Program)

using zrdb::format;

namespace {

const char* const kErrors[79] = {
    "<null>",
    "<null>",
    "Invalid Data Source.",
    "Invalid Database Type.",
    "Could not open /usr/QZ/conf/dbconf.dat.",
    "User id not defined in /usr/QZ/conf/dbconf.dat.",
    "User passwd not defined in /usr/QZ/conf/dbconf.dat.",
    "Stack overflow, too many levels in transaction.",
    "Invalid Debug option.",
    "Could not allocate memory.",
    "Link list buffer exists.",
    "Missing user id for the specified password.",
    "Could not suppress password display.",
    "Could not reset display.",
    "Could not initialize database.",
    "Database has not been initialized.",
    "Database has not been opened.",
    "Tracing not enabled.",
    "Could not open socket to obtain interface list.",
    "Could not obtain interface list.",
    "Could not resolve host.",
    "Illegal Autocommit Parameter..",
    "Database dynamic object module could not be loaded.",
    "Invalid Trap Source.",
    "Invalid Trap Type.",
    "Invalid fetch API function is used.",
    "Database server connection already exists.",
    "Invalid mask value specified for tracemask or bindmask",
    "Invalid Parameter String Length. Maximum parameter length exceeded.",
    "zrInitDb Failed. Application already initialized.",
    "<null>",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "SQL Server Error: Please see Server Error Message.",
    "SYBASE environment variable is not set, please check database installation.",
    "Sybase directory does not exist, please check database installation.",
    "ORACLE_HOME environment variable is not set, please check database installation.",
    "Oracle directory does not exist, please check database installation.",
    "SQL error: maximum number of force abort retries exceeded.",
    "INFORMIXDIR environment variable is not set, please check database installation.",
    "Informix directory does not exist, please check database installation.",
    "RQ9INSTANCE environment variable is not set, please check database installation.",
    "RQ9AXEL directory does not exist, please check database installation.",
    "II_SYSTEM environment variable is not set, please check database installation.",
    "Ingres directory does not exist, please check database installation.",
    "User ID of RQ9/Axel is out of range.",
    "Password of RQ9/Axel is out of range.",
    "Selected objid does not exist in the database.",
    "Duplicate object id found.",
    "Selected ip status is invalid.",
    "Selected ip flags are invalid.",
    "Selected topology does not exist in the database.",
    "Object id or object name should be specified.",
    "Selected snmp interface type is invalid.",
    "Select ip forwarding code is improper.",
    "Exclusion error: varID and expName cannot be specified simultaneously in the selection criteria.",
    "Attempt to clear all rows in the colData table.",
    "BIND Error: Bind failure occurred.  Check dblog for fault details.",
    "Function not supported in this Database.",
    "QDL dir_lookup_instance failed.",
    "QDL create not supported in this Database.",
};

const char kInvalid[] = "Invalid Error Number.";

const std::string& appId(const zrDbHandle* h) {
    static const std::string none;
    return h->state ? h->state->applicationId : none;
}

// The log entry's head and body in one write, then a flush: programs that
// share the file never interleave inside an entry. The log is ready.
void writeEntry(zrDbHandle* h, const std::string& body) {
    char stamp[32];
    zrTimeStamp(stamp);
    std::string entry = format("\n/* %s   %s */\n", stamp, appId(h).c_str()) + body;
    fwrite(entry.data(), 1, entry.size(), h->logFile);
    fflush(h->logFile);
}

// Reopening before an entry: a removed log is made again; when that fails the
// catalogue's message goes to standard error and the entry is dropped.
bool logReady(zrDbHandle* h) {
    if (!h->logFile) return false;
    if (zrdb::reopenIfRemoved(&h->logFile, h->logPath)) return true;
    fputs(_reldbapiMsg(1, 3, "Could not open dblog file."), stderr);
    return false;
}

}  // namespace

const char* zrErrorMessage(int number) {
    if (number < 0 || number > 78 || !kErrors[number]) return kInvalid;
    return kErrors[number];
}

void zrTimeStamp(char* buffer) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    strftime(buffer, 20, "%Y-%m-%d %H:%M:%S", &t);
}

int zrLog(zrDbHandle* h, const std::string& message) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrLog");
    if (!logReady(h)) return 0;
    writeEntry(h, message);
    return 0;
}

int zrTrace(zrDbHandle* h, int line, const char* file, const std::string& message, int mask) {
    if (!h->traceFile) return 0;
    if (mask < 0 || mask > ZR_TRACE_ALL) {
        fprintf(stderr, _reldbapiMsg(1, 4, "%d is not a valid trace mask value.\n"), mask);
        zrLog(h, format("%d is not a valid trace mask value.", mask));
        return -1;
    }
    int active = h->state ? h->state->activeTraceMask : 0;
    if ((mask & active) != mask) return 0;
    // Only an entry to write looks for a removed file (a load traces every row).
    if (!zrdb::reopenIfRemoved(&h->traceFile, h->tracePath)) {
        if (h->state) h->state->activeTraceMask = 0;
        zrLog(h, "Could not open dbtrace file.");
        return 0;
    }
    std::string indent(size_t(h->state ? h->state->callDepth : 0) * 2, ' ');
    char stamp[32];
    zrTimeStamp(stamp);
    std::string entry = indent + format("Line %d File %s  %s\n", line, file ? file : "", message.c_str()) + indent +
                        format("/* %s   %s */\n", stamp, appId(h).c_str());
    fwrite(entry.data(), 1, entry.size(), h->traceFile);
    fflush(h->traceFile);
    return 0;
}

int zrSetTraceMask(zrDbHandle* h, int mask) {
    int set = mask;
    if (set > ZR_TRACE_ALL) set = ZR_TRACE_ALL;
    if (set < 0) set = 0;
    if (set != mask) {
        fprintf(stderr, "This is not a valid trace mask value. The changed value is %d.\n", set);
        zrLog(h, format("%d is the changed trace mask value.", set));
    }
    if (h->state) h->state->activeTraceMask = int16_t(set);
    return 0;
}

int zrErrorText(zrDbHandle* h, int number, std::string* text) {
    const char* t = zrErrorMessage(number);
    bool valid = t != kInvalid;
    if (text) *text = t;
    if (h->state) h->state->traceText = valid ? format("%d: %s", number, t) : std::string(kInvalid);
    return valid ? 0 : 1;
}

void zrSetError(zrDbHandle* h, int number) {
    std::string text;
    int invalid = zrErrorText(h, number, &text);
    h->errorNumber = invalid ? 999 : number;
    h->errorText = text.substr(0, ZR_MESSAGE_MAX);
    h->databaseMessage.clear();
    h->status = -1;
}

void zrLogError(zrDbHandle* h, int, const char*, int number) {
    zrSetError(h, number);
    if (!logReady(h)) return;
    writeEntry(h, format("Error no %d: Msg %s", h->errorNumber, h->errorText.c_str()));
}

void zrLogNativeError(zrDbHandle* h, int line, const char* file, int severity, int serverError,
                      const std::string& message) {
    zrLogError(h, line, file, 51);
    h->serverErrorNumber = serverError;
    h->serverMessage = message.substr(0, ZR_MESSAGE_MAX);
    h->serverSeverity = severity;
    if (!logReady(h)) return;
    writeEntry(h, format("Error no %d: Sev %d Msg %s", serverError, severity, h->serverMessage.c_str()));
}

void zrReportError(zrDbHandle* h, int number) {
    h->status = -1;
    ZR_LOG_ERROR(h, number);
    if (h->state) ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
}
