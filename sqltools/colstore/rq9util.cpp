// The collector's interface: initialise, connect, insert one sample,
// disconnect; the password's decoding; trace channel 1.
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

#include "colstore.h"
#include "tracechannel.h"

using colstore::strcpy_new;
using colstore::strlen_new;

extern "C" {
// Turns each sample into one parameterised INSERT over a single ODBC connection kept in file-level
// handles, so one process has one connection at a time. RQ9Initialize must come first: it
// allocates the environment that RQ9Connect builds on and fills the table that the password's
// decoding reads. RQ9Connect leaves its handle in hdbc, RQ9ExecInsert uses it, and RQ9Disconnect
// resets it to null, which the later calls test for. Progress and errors go through WARN to
// channel 1, whose stream and switches are the exported variables here.
char rq9Password[20];
char BASE64CHAR[66];
unsigned char BASE64_TO_BYTE[256];
FILE* tracelogfp = nullptr;
FILE* dumpFp = nullptr;
int traceStartingAndStopping = 0;
int traceFileAndLine = 0;
char makeLocMem[100];
}

namespace {

const char* kDefaultTrace = "/usr/QZ/log/snmpCol.trace";
// The channel holds pointers to the exported variables, so a program that loaded the library can
// flip a switch there directly.
colstore::Channel channel1 = {nullptr, 0, 0, kDefaultTrace, &tracelogfp, &dumpFp, &traceStartingAndStopping,
                              &traceFileAndLine, makeLocMem};

SQLHENV henv = SQL_NULL_HENV;
SQLHDBC hdbc = SQL_NULL_HDBC;
// Kept because RQ9Disconnect is given no alias but names the database in its trace lines.
std::string lastAlias;
// No column names are given, so the six values go by position: the table's columns must stand in
// the order of the parameters bound in RQ9ExecInsert.
const char* kInsert = "INSERT INTO ZORVANE.SNMPCOLLECTION VALUES (?, ?, ?, ?, ?, ?)";

// A macro, so that the place recorded is the caller's line.
#define WARN(...) rq9::doWarn(__FILE__, __LINE__, __VA_ARGS__)

// Gives local time in whole seconds, so the stored value depends on the process's time zone: 0
// becomes 1970-01-01 02:00:00 two hours east of UTC.
SQL_TIMESTAMP_STRUCT timestampOf(long seconds) {
    time_t when = time_t(seconds);
    struct tm t {};
    localtime_r(&when, &t);
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = SQLSMALLINT(t.tm_year + 1900);
    ts.month = SQLUSMALLINT(t.tm_mon + 1);
    ts.day = SQLUSMALLINT(t.tm_mday);
    ts.hour = SQLUSMALLINT(t.tm_hour);
    ts.minute = SQLUSMALLINT(t.tm_min);
    ts.second = SQLUSMALLINT(t.tm_sec);
    ts.fraction = 0;
    return ts;
}

// The decoded bytes of a base64 text, up to the end, the first "=" or the
// first "\"; characters outside the alphabet count as 0.
std::string decoded(const char* text) {
    std::string out;
    unsigned group[4];
    int n = 0;
    for (const char* p = text ? text : ""; *p && *p != '=' && *p != '\\'; ++p) {
        // The cast keeps bytes above 127 from becoming negative indexes.
        unsigned v = BASE64_TO_BYTE[static_cast<unsigned char>(*p)];
        // Each character carries six bits, and a byte is emitted as soon as its eight are there,
        // so a short last group needs no special case. For "YWI=" the values are 24, 22 and 8:
        // 24<<2 | 22>>4 is 97, "a"; (22&15)<<4 | 8>>2 is 98, "b"; then "=" ends the loop.
        group[n++] = v == 255 ? 0 : v;
        if (n == 2) out += char((group[0] << 2) | (group[1] >> 4));
        if (n == 3) out += char(((group[1] & 0x0f) << 4) | (group[2] >> 2));
        if (n == 4) {
            out += char(((group[2] & 0x03) << 6) | group[3]);
            n = 0;
        }
    }
    return out;
}

}  // namespace

namespace rq9 {

char* makeLocationString(const char* file, int line) { return colstore::makeLocation(channel1, file, line); }
void printTime() { colstore::printTime(channel1); }
void log_trace(const char* location, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    colstore::vlogTrace(channel1, location, fmt, ap);
    va_end(ap);
}
void doWarn(const char* file, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    colstore::vwarn(channel1, file, line, fmt, ap);
    va_end(ap);
}
int open_trace_log(const char* path) { return colstore::openLog(channel1, path); }
void close_trace_log() { colstore::closeLog(channel1); }

}  // namespace rq9

extern "C" {

int RQ9set_trace_log_vars(const char* name, int trace, int verbose, const char* path) {
    // The probe is a copy of channel 1 with its own streams and a start/stop switch of 0, so
    // creating the file leaves the exported stream and switches alone.
    if (path) {
        // The file exists from now on, whether tracing is on or not.
        colstore::Channel probe = channel1;
        FILE* s = nullptr;
        FILE* c = nullptr;
        int off = 0;
        probe.stream = &s;
        probe.copy = &c;
        probe.startStop = &off;
        if (colstore::openLog(probe, path) == 0) colstore::closeLog(probe);
    }
    colstore::settings(channel1, name, trace, verbose, path);
    rq9::log_trace(rq9::makeLocationString(__FILE__, __LINE__), "\n");
    rq9::log_trace(rq9::makeLocationString(__FILE__, __LINE__), "progname = %s\n", channel1.progname);
    rq9::log_trace(rq9::makeLocationString(__FILE__, __LINE__), "RQ9 trace = %s\n", trace ? "ON" : "OFF");
    rq9::log_trace(rq9::makeLocationString(__FILE__, __LINE__), "RQ9 verbose = %s\n", verbose ? "ON" : "OFF");
    rq9::log_trace(rq9::makeLocationString(__FILE__, __LINE__), "RQ9 traceFile = %s\n",
                   channel1.traceFile ? channel1.traceFile : "");
    return 0;
}

int RQ9Initialize(void) {
    WARN("Entering rq9Initialize \n");
    // The 65 characters and the terminator fill the 66 bytes exactly.
    strcpy_new(BASE64CHAR, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        WARN("\n--ERROR while allocating the environment handle.\n");
        WARN("  sqlrc             = %d\n", rc);
        return -1;
    }
    // The driver manager serves a version-3 application only once told so.
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::memset(BASE64_TO_BYTE, 255, sizeof BASE64_TO_BYTE);
    // Stops before index 64, so "=" keeps the 255 that marks characters outside the alphabet.
    for (int i = 0; i < 64; ++i) BASE64_TO_BYTE[static_cast<unsigned char>(BASE64CHAR[i])] = static_cast<unsigned char>(i);
    return 0;
}

void decodePassword(const char* base64) {
    std::memset(rq9Password, 0, sizeof rq9Password);
    std::string plain = decoded(base64);
    // One byte stays free, and the buffer was zeroed first, so the result is always terminated.
    size_t n = std::min(plain.size(), sizeof rq9Password - 1);
    std::memcpy(rq9Password, plain.data(), n);
    for (char& ch : plain) ch = '\0';
}

int RQ9Connect(const char* alias, const char* user, const char* password) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        HandleInfoPrint(SQL_HANDLE_ENV, henv, rc, __LINE__, __FILE__);
        hdbc = SQL_NULL_HDBC;
        return rc;
    }
    // Decoded once just for its length, since decodePassword cuts at 19 and its buffer would not
    // show that anything was lost.
    std::string plain = decoded(password);
    size_t length = plain.size();
    for (char& ch : plain) ch = '\0';
    decodePassword(password);
    lastAlias = alias ? alias : "";
    WARN("\n    Connecting to the database %s ...\n", lastAlias.c_str());
    if (length > sizeof rq9Password - 1) {
        // Cut, it would be another password: the connection is refused.
        std::memset(rq9Password, 0, sizeof rq9Password);
        WARN("\n--SQL ERROR--------------\n");
        WARN("  The password of %s decodes to more than %d characters.\n", lastAlias.c_str(),
             int(sizeof rq9Password - 1));
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
        hdbc = SQL_NULL_HDBC;
        return 2;
    }
    rc = SQLConnect(hdbc, (SQLCHAR*)(alias ? alias : ""), SQL_NTS, (SQLCHAR*)(user ? user : ""), SQL_NTS,
                    (SQLCHAR*)rq9Password, SQL_NTS);
    // Cleared whether or not the connection succeeded, and before any diagnostics are traced.
    std::memset(rq9Password, 0, sizeof rq9Password);
    if (rc != SQL_SUCCESS) {
        int r = HandleInfoPrint(SQL_HANDLE_DBC, hdbc, rc, __LINE__, __FILE__);
        // On 0 the handle is kept and the call goes on as connected; any other value gives the
        // handle up and is returned.
        if (r != 0) {
            SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
            hdbc = SQL_NULL_HDBC;
            return r;
        }
    }
    WARN("    Connected to the database %s.\n", lastAlias.c_str());
    // After SQL_SUCCESS_WITH_INFO this step is skipped and that code returned; RQ9ExecInsert sets
    // autocommit itself before each insert.
    if (rc == SQL_SUCCESS) {
        SQLRETURN a = SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                        SQL_NTS);
        WARN("     Autocommit is enabled.\n");
        return a;
    }
    return rc;
}

// Traces diagnostic records from number 1 until none is delivered. Returns 1 if one of them has
// state 40003, meaning that it is unknown whether the statement completed, otherwise 0.
int HandleError(SQLSMALLINT type, SQLHANDLE handle) {
    int lost = 0;
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[1025];
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        WARN("\n SQLSTATE  = %s\n", reinterpret_cast<char*>(state));
        WARN(" Native Error Code (sqlcode) = %ld\n", long(native));
        if (std::strcmp(reinterpret_cast<char*>(state), "40003") == 0) lost = 1;
    }
    return lost;
}

int RQ9ExecInsert(const char* s1, const char* s2, const char* s3, double value, long time1, long time2) {
    if (hdbc == SQL_NULL_HDBC) {
        WARN("RQ9ExecInsert: Invalid Handle");
        return SQL_INVALID_HANDLE;
    }
    SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_NTS);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return HandleInfoPrint(SQL_HANDLE_DBC, hdbc, rc, __LINE__, __FILE__);
    const char* texts[3] = {s1 ? s1 : "", s2 ? s2 : "", s3 ? s3 : ""};
    for (SQLUSMALLINT i = 0; i < 3; ++i)
        SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                         0, 0, (SQLPOINTER)texts[i],
                         SQLLEN(strlen_new(texts[i])), nullptr);
    // The column is single precision, so 0.1 is stored as about 0.100000001. Parameters are bound
    // by address and read only at execution, so this variable and both timestamps must outlive
    // SQLExecDirect.
    float single = float(value);
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, &single, 0, nullptr);
    SQL_TIMESTAMP_STRUCT t1 = timestampOf(time1), t2 = timestampOf(time2);
    SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &t1, 0, nullptr);
    SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &t2, 0, nullptr);
    rc = SQLExecDirect(stmt, (SQLCHAR*)kInsert, SQL_NTS);
    int lost = 0;
    // Must come before the statement is freed, because its diagnostics go with the handle.
    if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) lost = HandleError(SQL_HANDLE_STMT, stmt);
    SQLRETURN freed = SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (freed != SQL_SUCCESS) {
        int r = HandleInfoPrint(SQL_HANDLE_STMT, stmt, freed, __LINE__, __FILE__);
        if (r == 2) StmtResourcesFree(stmt);
        // A non-zero result from a failed release replaces the insert's own.
        if (r != 0) return r;
    }
    // A refused duplicate gives SQL_ERROR, -1, and the connection stays usable; 40003 is kept for
    // an unknown outcome.
    return lost ? 40003 : rc;
}

int RQ9Disconnect(void) {
    WARN("\n    Disconnecting from the database %s ...\n", lastAlias.c_str());
    // Makes a repeated call, or one after a refused connection, end with 0.
    if (hdbc == SQL_NULL_HDBC) {
        WARN("RQ9Disconnect: Invalid Handle");
        return 0;
    }
    SQLRETURN rc = SQLDisconnect(hdbc);
    if (rc != SQL_SUCCESS) HandleInfoPrint(SQL_HANDLE_DBC, hdbc, rc, __LINE__, __FILE__);
    WARN("    Disconnected from the database %s.\n", lastAlias.c_str());
    rc = SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    if (rc != SQL_SUCCESS) HandleInfoPrint(SQL_HANDLE_DBC, hdbc, rc, __LINE__, __FILE__);
    // Reset even if freeing failed. The environment stays allocated, so RQ9Connect can follow
    // without another RQ9Initialize.
    hdbc = SQL_NULL_HDBC;
    return 0;
}

}  // extern "C"
