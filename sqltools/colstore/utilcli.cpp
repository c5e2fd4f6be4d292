// General call-level-interface helpers over caller-owned handles: return
// codes and diagnostics printed, statement resources freed, a result set
// printed, connecting and disconnecting, command-line checks; trace
// channel 2.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "colstore.h"
#include "tracechannel.h"

extern "C" {
FILE* tracelogfp2 = nullptr;
FILE* dumpFp2 = nullptr;
int traceStartingAndStopping2 = 0;
int traceFileAndLine2 = 0;
char makeLocMem2[100];
}

namespace {

// The channel points at the exported variables above instead of holding its own stream and flags.
// A caller that sets traceStartingAndStopping2 or traceFileAndLine2 therefore changes the next
// message, and tracelogfp2 shows the stream now in use. The initialisers follow the field order of
// Channel, so a field added there must be added here in the same place.
colstore::Channel channel2 = {nullptr, 0, 0, "/usr/QZ/log/snmpCol.trace", &tracelogfp2, &dumpFp2,
                              &traceStartingAndStopping2, &traceFileAndLine2, makeLocMem2};

// A macro, so that __FILE__ and __LINE__ name the place of the warning and not doWarn itself.
#define WARN(...) doWarn(__FILE__, __LINE__, __VA_ARGS__)

// The statement check of StmtResultPrint: 0 to go on, else the code to end with.
int checked(SQLHSTMT stmt, SQLRETURN rc, int line) {
    if (rc == SQL_SUCCESS) return 0;
    // SQL_SUCCESS_WITH_INFO also comes back as 0 here, so a mere warning lets the caller go on.
    // Only an SQL error, code 2, frees the statement's resources; an invalid handle, code 1,
    // leaves nothing that could be freed.
    int r = HandleInfoPrint(SQL_HANDLE_STMT, stmt, rc, line, __FILE__);
    if (r == 2) StmtResourcesFree(stmt);
    return r;
}

}  // namespace

extern "C" {

char* makeLocationString(const char* file, int line) { return colstore::makeLocation(channel2, file, line); }
void printTime(void) { colstore::printTime(channel2); }
void log_trace(const char* location, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    colstore::vlogTrace(channel2, location, fmt, ap);
    va_end(ap);
}
void doWarn(const char* file, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    colstore::vwarn(channel2, file, line, fmt, ap);
    va_end(ap);
}
int open_trace_log(const char* path) { return colstore::openLog(channel2, path); }
void close_trace_log(void) { colstore::closeLog(channel2); }

int RQ9set_trace_log_vars2(const char* name, int trace, int verbose, const char* path) {
    // The settings must come first, since they open the stream that the next line writes to. When
    // tracing is off and no stream is open, that line is dropped, and the result is 0 either way.
    colstore::settings(channel2, name, trace, verbose, path);
    log_trace(makeLocationString(__FILE__, __LINE__), "RQ9 tracing successfully started \n");
    return 0;
}

void HandleLocationPrint(SQLRETURN rc, int line, const char* file) {
    WARN("  sqlrc             = %d\n", rc);
    WARN("  line              = %d\n", line);
    WARN("  file              = %s\n", file ? file : "");
}

void HandleDiagnosticsPrint(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[1025];
    SQLSMALLINT length = 0;
    // Diagnostic records are numbered from 1, and the loop ends when the driver has no further
    // record. A message longer than the buffer is cut and reported as SQL_SUCCESS_WITH_INFO, so it
    // is still printed.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        WARN("\n  SQLSTATE          = %s\n", reinterpret_cast<char*>(state));
        WARN("  Native Error Code = %ld\n", long(native));
        WARN("%s\n", reinterpret_cast<char*>(message));
    }
    WARN("-------------------------\n");
}

// Turns a return code into 0 for going on, 1 for an invalid handle, 2 for an SQL error and 3 for
// anything else. The line and file are those of the caller and are only printed. SQL_NO_DATA_FOUND
// gives 0, so a caller that must notice the end of the rows has to test rc itself.
int HandleInfoPrint(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc, int line, const char* file) {
    switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
    case SQL_STILL_EXECUTING:
    case SQL_NEED_DATA:
    case SQL_NO_DATA_FOUND:
        return 0;
    case SQL_INVALID_HANDLE:
        // Diagnostics are not asked for here, because there is no valid handle to read them from.
        WARN("\n-SQL INVALID HANDLE-----\n");
        HandleLocationPrint(rc, line, file);
        return 1;
    case SQL_ERROR:
        WARN("\n--SQL ERROR--------------\n");
        HandleLocationPrint(rc, line, file);
        HandleDiagnosticsPrint(type, handle);
        return 2;
    default:
        WARN("\n--default----------------\n");
        HandleLocationPrint(rc, line, file);
        return 3;
    }
}

int StmtResourcesFree(SQLHANDLE statement) {
    // Drops the column bindings, the parameter bindings and the open cursor, in that order. The
    // handle itself stays allocated and can be used again. The first failure ends the loop, so
    // later options are then not applied.
    for (SQLUSMALLINT option : {SQLUSMALLINT(SQL_UNBIND), SQLUSMALLINT(SQL_RESET_PARAMS), SQLUSMALLINT(SQL_CLOSE)}) {
        SQLRETURN rc = SQLFreeStmt(statement, option);
        if (HandleInfoPrint(SQL_HANDLE_STMT, statement, rc, __LINE__, __FILE__) != 0) return 1;
    }
    return 0;
}

int StmtResultPrint(SQLHANDLE statement) {
    SQLSMALLINT ncols = 0;
    if (int r = checked(statement, SQLNumResultCols(statement, &ncols), __LINE__)) return r;
    if (ncols > 255) ncols = 255;
    struct Col {
        char name[32];
        SQLLEN display = 0;
        int width = 0;
        std::vector<char> data;
        SQLLEN indicator = 0;
    };
    // The vector gets its full size at once, because the driver is later given addresses inside
    // its elements; growing it after the binding would move them.
    std::vector<Col> cols(size_t(ncols < 0 ? 0 : ncols));
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        Col& c = cols[size_t(i)];
        SQLSMALLINT nameLength = 0, kind = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // A column name of 32 bytes or more is cut to 31 characters with SQL_SUCCESS_WITH_INFO,
        // which checked lets pass.
        if (int r = checked(statement,
                            SQLDescribeCol(statement, SQLUSMALLINT(i + 1), (SQLCHAR*)c.name, sizeof c.name, &nameLength,
                                           &kind, &size, &digits, &nullable),
                            __LINE__))
            return r;
        if (int r = checked(statement,
                            SQLColAttribute(statement, SQLUSMALLINT(i + 1), SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr,
                                            &c.display),
                            __LINE__))
            return r;
        // A negative size means the driver knows no limit, so it is treated like a very large one
        // and capped.
        if (c.display < 0 || c.display > 65536) c.display = 65536;
        int nameWidth = int(std::strlen(c.name));
        // The wider of heading and data, plus one blank between columns. A column "ID" with
        // display size 11 gets width 12, and "DESCRIPTION" with size 4 gets 12 as well.
        c.width = (nameWidth > int(c.display) ? nameWidth : int(c.display)) + 1;
    }
    WARN("\n");
    for (const Col& c : cols) WARN("%-*.*s", c.width, c.width, c.name);
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        Col& c = cols[size_t(i)];
        // One byte more than the display size, for the terminating zero that SQL_C_CHAR data
        // carries. The buffer must not be resized once it is bound.
        c.data.assign(size_t(c.display) + 1, '\0');
        if (int r = checked(statement,
                            SQLBindCol(statement, SQLUSMALLINT(i + 1), SQL_C_CHAR, c.data.data(), SQLLEN(c.data.size()),
                                       &c.indicator),
                            __LINE__))
            return r;
    }
    WARN("\n");
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA_FOUND) WARN("\nData not found.\n");
    while (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        for (const Col& c : cols) {
            // A null value leaves the bound buffer untouched, so without this test the text of an
            // earlier row would be printed.
            if (c.indicator == SQL_NULL_DATA)
                WARN("%-*.*s", c.width, c.width, "NULL");
            else
                WARN("%-*.*s", c.width, c.width, c.data.data());
        }
        WARN("\n");
        rc = SQLFetch(statement);
    }
    return 0;
}

int CLIAppInit(const char* alias, const char* user, const char* password, SQLHANDLE* env, SQLHANDLE* conn,
               SQLPOINTER autocommit) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        WARN("\n--ERROR while allocating the environment handle.\n");
        HandleLocationPrint(rc, __LINE__, __FILE__);
        return 1;
    }
    // The ODBC version has to be set on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    rc = SQLAllocHandle(SQL_HANDLE_DBC, *env, conn);
    // A failed allocation leaves its diagnostics on the parent, so the environment handle is
    // passed and not the new connection.
    HandleInfoPrint(SQL_HANDLE_ENV, *env, rc, __LINE__, __FILE__);
    rc = SQLSetConnectAttr(*conn, SQL_ATTR_AUTOCOMMIT, autocommit, SQL_NTS);
    HandleInfoPrint(SQL_HANDLE_DBC, *conn, rc, __LINE__, __FILE__);
    WARN("\nConnecting to %s ...\n", alias ? alias : "");
    rc = SQLConnect(*conn, (SQLCHAR*)(alias ? alias : ""), SQL_NTS, (SQLCHAR*)(user ? user : ""), SQL_NTS,
                    (SQLCHAR*)(password ? password : ""), SQL_NTS);
    HandleInfoPrint(SQL_HANDLE_DBC, *conn, rc, __LINE__, __FILE__);
    WARN("Connected to %s.\n", alias ? alias : "");
    return 0;
}

int CLIAppTerm(SQLHANDLE* env, SQLHANDLE* conn, const char* alias) {
    WARN("\nDisconnecting from %s ...\n", alias ? alias : "");
    // The order is fixed by the interface: a connection must be disconnected before it is freed,
    // and freed before its environment.
    SQLRETURN rc = SQLDisconnect(*conn);
    HandleInfoPrint(SQL_HANDLE_DBC, *conn, rc, __LINE__, __FILE__);
    WARN("Disconnected from %s.\n", alias ? alias : "");
    rc = SQLFreeHandle(SQL_HANDLE_DBC, *conn);
    HandleInfoPrint(SQL_HANDLE_DBC, *conn, rc, __LINE__, __FILE__);
    rc = SQLFreeHandle(SQL_HANDLE_ENV, *env);
    HandleInfoPrint(SQL_HANDLE_ENV, *env, rc, __LINE__, __FILE__);
    return 0;
}

int CLIAppCleanUp(SQLHANDLE*, SQLHANDLE*, int) {
    WARN("Empty method\n");
    return 0;
}

int CmdLineArgsCheck1(int argc, char** argv, char* alias, char* user, char* password) {
    // argc counts the program name, so 4 means alias, user and password. A count of 3 would be a
    // user without a password and gets the usage text. With no arguments the alias is "sample",
    // and an empty user and password are filled in.
    switch (argc) {
    case 1:
        colstore::strcpy_new(alias, "sample");
        colstore::strcpy_new(user, "");
        colstore::strcpy_new(password, "");
        return 0;
    case 2:
        colstore::strcpy_new(alias, argv[1]);
        colstore::strcpy_new(user, "");
        colstore::strcpy_new(password, "");
        return 0;
    case 4:
        colstore::strcpy_new(alias, argv[1]);
        colstore::strcpy_new(user, argv[2]);
        colstore::strcpy_new(password, argv[3]);
        return 0;
    default:
        WARN("\nUSAGE: %s [dbAlias [userid  passwd]]]\n", argv[0]);
        return 1;
    }
}

int CmdLineArgsCheck2(int argc, char** argv, char* alias, char* user, char* password, char* remoteNode) {
    if (argc == 5) {
        colstore::strcpy_new(alias, argv[1]);
        colstore::strcpy_new(user, argv[2]);
        colstore::strcpy_new(password, argv[3]);
        colstore::strcpy_new(remoteNode, argv[4]);
        return 0;
    }
    // These are the counts CmdLineArgsCheck1 accepts, so the usage text printed on a wrong count
    // is the one below, which names the node. The node is emptied first, as that function does not
    // know of it.
    if (argc == 1 || argc == 2 || argc == 4) {
        colstore::strcpy_new(remoteNode, "");
        return CmdLineArgsCheck1(argc, argv, alias, user, password);
    }
    WARN("\nUSAGE: %s [dbAlias [userid passwd [remoteNodeName]]]\n", argv[0]);
    return 1;
}

}  // extern "C"
