// The relational-database client layer of the SQL tools (libzrdbapi): one
// handle per process, the one-time initialisation from the tools' options
// and dbconf.dat, the database log and trace, the connection with its
// transaction levels, the trap-log table and the IP-topology selections.
//
// Two levels of plain calls take the handle first. The API level (zrOpenDb,
// zrInsertTrapDb, zrPreSelNetDb, ...) returns 0 or -1 (fetches 0, 100 at the
// end of the rows, or -1); the SQL level (the same names ending in SQL)
// returns 0 or 1 (fetches 0, 100 or 1). A failure leaves errorNumber and
// errorText in the handle; error 51 means the server reported one, its text
// in serverMessage.
//
// The layer reaches the store only through libqdl. Values never enter SQL
// text: every criterion goes to libqdl as a bound value behind a "?" mark;
// the trace and log lines show them as quoted literals only.
//
// Restart points. In the automatic commit mode an operation that fails as a
// serialization failure (SQLite busy or busy snapshot, PostgreSQL 40001 or
// 40P01) at the outermost transaction level is rolled back and run again, at
// most db_retry_max times (db_retry_cnt counts them); then it fails with
// error 56. At an inner level the failure goes to the outer operation.
//
// Files. dblog and dbtrace are each one log that every user of the station
// appends to: group qz, mode 0660 (the group stands for everyone), whoever
// made it, never opened through a link, also when a removed file is made
// again; the process's umask is never changed. The
// password of dbconf.dat and of the options is read and length-tested only:
// it reaches no file.
//
// One thread per process uses the layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "qdl.h"

// ---------------------------------------------------------------- limits

enum : int {
    ZR_APPID_MAX = 30,
    ZR_KIND_MAX = 30,
    ZR_USER_MAX = 30,
    ZR_PASSWORD_MAX = 30,
    ZR_INSTANCE_MAX = 100,
    ZR_PATH_MAX = 100,
    ZR_MESSAGE_MAX = 512,
    ZR_TRACETEXT_MAX = 511,
    ZR_OBJID_MAX = 36,
    ZR_NAME_MAX = 255,
    ZR_MTIME_MAX = 13,
    ZR_ADDRESS_MAX = 15,
    ZR_PHYSADDR_MAX = 37,
    ZR_DATETIME_MAX = 26,
    ZR_TRAPHOST_MAX = 256,
    ZR_TRAPSOURCE_MAX = 2,
    ZR_TRAPDESCR_MAX = 256,
    ZR_TRAPTIME_MAX = 26,
    ZR_LEVELS_MAX = 64,
    ZR_DEPTH_MAX = 10,
};

// Trace mask bits.
enum : int {
    ZR_TRACE_INSERT = 1,
    ZR_TRACE_SELECT = 2,
    ZR_TRACE_UPDATE = 4,
    ZR_TRACE_DELETE = 8,
    ZR_TRACE_MISC = 16,
    ZR_TRACE_ENTRY = 32,
    ZR_TRACE_ERROR = 64,
    ZR_TRACE_ALL = 127,
};

// Selection kinds: which selection the row buffer holds.
enum : int {
    ZR_SEL_NONE = 0,
    ZR_SEL_TRAP = 1,
    ZR_SEL_VARINFO = 2,  // the collection tools' kinds
    ZR_SEL_EXPINFO = 3,
    ZR_SEL_COLDATA = 4,
    ZR_SEL_NET = 5,
    ZR_SEL_SEG = 6,
    ZR_SEL_NODE = 7,
    ZR_SEL_IF = 8,
    ZR_SEL_NET_SEG = 9,
    ZR_SEL_NET_NODE = 10,
    ZR_SEL_SEG_NODE = 11,
    ZR_SEL_NET_IF = 12,
    ZR_SEL_SEG_IF = 13,
    ZR_SEL_NODE_IF = 14,
};

// The default files and the trap-source letters.
#define ZR_DEFAULT_DBLOG "/usr/QZ/log/dblog"
#define ZR_DEFAULT_DBTRACE "/usr/QZ/log/dbtrace"
#define ZR_TRAP_SOURCES "ANMTdDSOELtCIaVsrnPG?u"
// dbconf.dat keeps the password with every character's code raised by this.
#define ZR_PASSWORD_OFFSET 7

// ---------------------------------------------------------------- records

// One row of the row buffer; the selections allocate the derived records.
struct zrRowRecord {
    virtual ~zrRowRecord() = default;
};

// A restart point: what an open transaction level holds.
struct zrRestartPoint {
    int attempts = 0;  // times the operation at this level was run again
};

// The handle's private state: only the layer writes it.
struct zrDbState {
    int32_t callDepth = 0;        // 0..10, indents the trace
    int16_t activeTraceMask = 0;  // 0..127
    std::string traceText;        // "%d: %s" of the last error
    std::vector<zrRowRecord*> rows;  // the row buffer, in retrieval order
    size_t cursor = 0;               // next row to fetch (rows.size(): none left)
    std::string applicationId;
    int32_t connected = 0;
    int32_t selectionKind = ZR_SEL_NONE;
    int32_t initialised = 0;
    int32_t commitMode = 1;  // 1 automatic, 0 the caller commits
    std::vector<zrRestartPoint*> levels;  // transaction levels, innermost last
    int32_t levelIndex = -1;             // index of the innermost level, -1: none
    bool restartPending = false;          // an inner level met a serialization failure
};

struct zrDbHandle {
    int32_t status = 0;
    int32_t serverErrorNumber = 0;
    std::string serverMessage;  // at most 512 characters
    // The database's own words for the error of the last failed call (its
    // engine's message, which the server message, the report's last line,
    // does not carry); empty when the failure came with none.
    std::string databaseMessage;
    int32_t serverSeverity = 0;
    int32_t errorNumber = 0;
    std::string errorText;  // at most 512 characters
    int32_t rowCount = 0;
    std::string databaseKind;  // kind keyword, after zrOpenDb the vendor name
    std::string instanceName;
    std::string logPath;
    std::string tracePath;
    int32_t traceMask = -1;  // as given or read, before the clamp
    zrDbState* state = nullptr;
    FILE* logFile = nullptr;
    FILE* traceFile = nullptr;
    QDL_Instance qdlInstance = 0;
    QDL_Connection qdlConnection = 0;
    std::string vendorName;
    int32_t sqlCode = 0;  // the collection tools' status word; the layer writes only 0
};

struct zrDbSettings {
    std::string databaseKind;  // -Z, line 1
    std::string userId;        // -U, line 2
    std::string password;      // -P, line 3
    std::string instanceName;  // -S, line 4
    std::string logFile;       // -l, line 5
    std::string traceFile;     // -t, line 6
    int32_t traceMask = -1;    // -m, line 7; -1: not given
};

// Trap log.
struct zrTrapRow {
    int32_t epochtime = 0;
    int32_t trapCategory = 0;
    std::string hostName;     // at most 256
    std::string trapSource;   // at most 2
    std::string description;  // at most 256
};

struct zrTrapFetchRow : zrRowRecord {
    int32_t epochtime = 0;
    int32_t trapCategory = 0;
    std::string createTime;  // "%a %b %d %H:%M:%S %Y", local time
    std::string hostName;
    std::string trapSource;
    std::string description;
};

struct zrTrapFilter {
    std::string fromTime;  // DDMMYYYYhhmm..., at most 26; empty: not given
    std::string toTime;
    int32_t trapCategory = -1;  // -1: any
    std::string hostName;
    std::string trapSource;
};

// IP topology. Texts empty and integers -1 are no criterion.
struct zrNetFilter {
    std::string objid;
    std::string ip_network_name;
    std::string mtime_from;
    std::string mtime_to;
    int32_t ip_status = -1;
    int32_t flags = -1;
    std::string ip_address;
    std::string ip_subnet_mask;
};

struct zrNetRow : zrRowRecord {
    std::string objid;
    std::string ip_network_name;
    std::string ctime, mtime, stime;
    int32_t ip_status = 0;
    int32_t flags = 0;
    std::string ip_address;
    std::string ip_subnet_mask;
    int32_t topm_interface_ct = 0;
    int32_t topm_segment_ct = 0;
    std::string topm_default_segid;
};

struct zrTopoCounts {
    int32_t gwcnt = 0;
    int32_t topm_network_ct = 0;
    int32_t topm_segment_ct = 0;
    int32_t topm_node_ct = 0;
    int32_t topm_interface_ct = 0;
};

struct zrSegFilter {
    std::string objid;
    std::string selection_name;
    std::string mtime_from;
    std::string mtime_to;
    int32_t ip_status = -1;
    int32_t flags = -1;
};

struct zrSegRow : zrRowRecord {
    std::string objid;
    std::string selection_name;
    std::string ctime, mtime, stime;
    int32_t ip_status = 0;
    int32_t flags = 0;
    int32_t topm_interface_ct = 0;
};

struct zrNodeFilter {
    std::string objid;
    std::string ip_hostname;
    std::string mtime_from;
    std::string mtime_to;
    int32_t ip_status = -1;
    int32_t flags = -1;
    int32_t ipforwarding = -1;
    std::string snmpaddr;
};

struct zrNodeRow : zrRowRecord {
    std::string objid;
    std::string ip_hostname;
    std::string ctime, mtime, stime;
    int32_t ip_status = 0;
    int32_t flags = 0;
    std::string snmp_sysdescr;
    std::string snmp_syslocation;
    std::string snmp_syscontact;
    int32_t topm_interface_ct = 0;
    std::string snmp_sysobjid;
    int32_t ipforwarding = 0;
    std::string snmpaddr;
};

struct zrIfFilter {
    std::string objid;
    std::string mtime_from;
    std::string mtime_to;
    int32_t ip_status = -1;
    int32_t flags = -1;
    std::string ip_address;
    std::string ip_subnet_mask;
    int32_t snmp_iftype = -1;
    std::string snmp_ifphysaddr;
};

struct zrIfRow : zrRowRecord {
    std::string objid;
    std::string snmp_ifdescr;
    std::string ifAlias;  // never filled by the layer
    std::string ctime, mtime, stime;
    int32_t ip_status = 0;
    int32_t ifStateBits = 0;  // never filled by the layer
    int32_t flags = 0;
    std::string ip_address;
    std::string ip_subnet_mask;
    int32_t ifnumber = 0;
    int32_t snmp_iftype = 0;
    std::string snmp_ifphysaddr;
};

// ---------------------------------------------------------------- process-wide

// Set by the first successful zrInitDb.
extern int initflag;
// Forced restarts of the current transaction, and their limit.
extern int db_retry_cnt;
extern int db_retry_max;
// The collection tools' statement trace text.
extern std::string trace_str;

// ---------------------------------------------------------------- context

int zrInitDb(zrDbHandle* h, zrDbSettings* settings, const char* applicationId);
int zrSetCommit(zrDbHandle* h, int mode);
int zrIsDbOpen(zrDbHandle* h);
int zrCancelSelect(zrDbHandle* h);
// The buffer owns the row from here on.
int updateLinkList(zrDbHandle* h, zrRowRecord* row);
int zrParseTime(zrDbHandle* h, const char* text, time_t* result);
int zrParseTimeString(zrDbHandle* h, const char* text, time_t* result);  // the same
int zrIsNumeric(const char* text);
int zrCheckStrLen(zrDbHandle* h, const std::string& text, size_t maximum);
int zrCheckTrapCategory(zrDbHandle* h, int category);
int zrCheckTrapSource(zrDbHandle* h, const std::string& source);
int zrReadDbConf(zrDbHandle* h, zrDbSettings* settings);

// ---------------------------------------------------------------- log, trace, errors

int zrLog(zrDbHandle* h, const std::string& message);
int zrTrace(zrDbHandle* h, int line, const char* file, const std::string& message, int mask);
int zrSetTraceMask(zrDbHandle* h, int mask);
void zrTimeStamp(char* buffer);  // at least 20 bytes
int zrErrorText(zrDbHandle* h, int number, std::string* text);
void zrSetError(zrDbHandle* h, int number);
void zrLogError(zrDbHandle* h, int line, const char* file, int number);
void zrLogNativeError(zrDbHandle* h, int line, const char* file, int severity, int serverError,
                      const std::string& message);
void zrReportError(zrDbHandle* h, int number);
void QDL_error(zrDbHandle* h, int line, const char* file, const QDL_ExceptionRecord* exception);
// The table text of an error number ("Invalid Error Number." outside it).
const char* zrErrorMessage(int number);
// The catalogue "reldbapi.cat" (set 1: the four standard-error messages).
const char* _reldbapiMsg(int setn, int n, const char* s);

// ---------------------------------------------------------------- connection

int zrOpenDb(zrDbHandle* h);
int zrCloseDb(zrDbHandle* h);
int zrCommitDb(zrDbHandle* h);
int zrRollbackDb(zrDbHandle* h);
int zrRQ9BindDb(zrDbHandle* h, int mask);
int zrOpenDbSQL(zrDbHandle* h);
int zrCloseDbSQL(zrDbHandle* h);
int zrCommitDbSQL(zrDbHandle* h);
int db_commit(zrDbHandle* h);
int zrRollbackDbSQL(zrDbHandle* h);
int zrRQ9BindDbSQL(zrDbHandle* h, int mask);
void zrNewSelectCtx(zrDbHandle* h, int line, const char* file);
void zrFreeSelectCtx(zrDbHandle* h);
void zrFreeResultRows(QDL_Sequence* rows);
void zrFreeRetrievedRows(QDL_Sequence* rows);  // the same

// Whether an exception is a serialization failure that a restart may cure.
bool zrIsSerializationFailure(const QDL_ExceptionRecord* exception);

// Runs one SQL-level data operation: in the automatic mode at the outermost
// level a serialization failure rolls back and runs `body` again (error 56
// after db_retry_max restarts). body returns 0 or 1 as the SQL level does.
// For the collection tools' operations too.
int zrRestartable(zrDbHandle* h, const char* name, const std::function<int()>& body);

// ---------------------------------------------------------------- trap log

int zrInsertTrapDb(zrDbHandle* h, const zrTrapRow* row);
int zrPrepareSelectTrapDb(zrDbHandle* h, zrTrapFilter* filter);
int zrFetchTrapDb(zrDbHandle* h, zrTrapFetchRow* row, void* unused = nullptr);
int zrCreateTrapDb(zrDbHandle* h);
int zrClearTrapDb(zrDbHandle* h);
int zrDropTrapDb(zrDbHandle* h);
int zrDeleteTrapDb(zrDbHandle* h, zrTrapFilter* filter);
int zrInsertTrapDbSQL(zrDbHandle* h, const zrTrapRow* row);
int zrPrepareSelectTrapDbSQL(zrDbHandle* h, zrTrapFilter* filter);
int zrFetchTrapDbSQL(zrDbHandle* h, zrTrapFetchRow* row, void* unused = nullptr);
int zrCreateTrapDbSQL(zrDbHandle* h);
int zrClearTrapDbSQL(zrDbHandle* h);
int zrDropTrapDbSQL(zrDbHandle* h);
int zrDeleteTrapDbSQL(zrDbHandle* h, zrTrapFilter* filter);

// ---------------------------------------------------------------- IP topology

int zrGetNetId(zrDbHandle* h, const char* name, std::string* objid);
int zrGetSegId(zrDbHandle* h, const char* name, std::string* objid);
int zrGetNodeId(zrDbHandle* h, const char* name, std::string* objid);
int zrGetTopoInfoDb(zrDbHandle* h, zrTopoCounts* counts);
int zrPreSelNetDb(zrDbHandle* h, zrNetFilter* filter);
int zrFetchNetDb(zrDbHandle* h, zrNetRow* row);
int zrPreSelSegDb(zrDbHandle* h, zrSegFilter* filter);
int zrPreSelNodeDb(zrDbHandle* h, zrNodeFilter* filter);
int zrPreSelNetSegDb(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelNetNodeDb(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelSegNodeDb(zrDbHandle* h, zrSegFilter* parent);
int zrFetchSegDb(zrDbHandle* h, zrSegRow* row);
int zrFetchNodeDb(zrDbHandle* h, zrNodeRow* row);
int zrPreSelIfDb(zrDbHandle* h, zrIfFilter* filter);
int zrPreSelNetIfDb(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelSegIfDb(zrDbHandle* h, zrSegFilter* parent);
int zrPreSelNodeIfDb(zrDbHandle* h, zrNodeFilter* parent);
int zrFetchIfDb(zrDbHandle* h, zrIfRow* row);

int zrGetNetIdSQL(zrDbHandle* h, const char* name, std::string* objid);
int zrGetSegIdSQL(zrDbHandle* h, const char* name, std::string* objid);
int zrGetNodeIdSQL(zrDbHandle* h, const char* name, std::string* objid);
int zrGetTopoInfoDbSQL(zrDbHandle* h, zrTopoCounts* counts);
int zrPreSelNetDbSQL(zrDbHandle* h, zrNetFilter* filter);
int zrFetchNetDbSQL(zrDbHandle* h, zrNetRow* row);
int zrPreSelSegDbSQL(zrDbHandle* h, zrSegFilter* filter);
int zrPreSelNodeDbSQL(zrDbHandle* h, zrNodeFilter* filter);
int zrPreSelNetSegDbSQL(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelNetNodeDbSQL(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelSegNodeDbSQL(zrDbHandle* h, zrSegFilter* parent);
int zrFetchSegDbSQL(zrDbHandle* h, zrSegRow* row);
int zrFetchNodeDbSQL(zrDbHandle* h, zrNodeRow* row);
int zrPreSelIfDbSQL(zrDbHandle* h, zrIfFilter* filter);
int zrPreSelNetIfDbSQL(zrDbHandle* h, zrNetFilter* parent);
int zrPreSelSegIfDbSQL(zrDbHandle* h, zrSegFilter* parent);
int zrPreSelNodeIfDbSQL(zrDbHandle* h, zrNodeFilter* parent);
int zrFetchIfDbSQL(zrDbHandle* h, zrIfRow* row);

// The date literal of a calendar time for the handle's vendor.
void zrFormatDateSQL(zrDbHandle* h, std::string* buffer, time_t when);
