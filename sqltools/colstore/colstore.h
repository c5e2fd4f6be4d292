// libcolstore: the plug-in through which an SNMP collector writes each
// collected sample straight into the table ZORVANE.SNMPCOLLECTION, one
// autocommitted INSERT per sample, over the SQL call-level interface
// (unixODBC's driver manager and a driver of the data source's).
//
// Expected calls: RQ9set_trace_log_vars (optional), RQ9Initialize once,
// RQ9Connect, RQ9ExecInsert per sample, RQ9Disconnect.
//
// The password reaches RQ9Connect in base64, which is an encoding and no
// protection: whoever reads the collector's settings reads the password.
// It never reaches a trace line. One that decodes to more than 19
// characters is refused.
//
// Two trace channels write to "/usr/QZ/log/snmpCol.trace" unless told
// otherwise: channel 1 (rq9util's routines, set by RQ9set_trace_log_vars)
// and channel 2 (the helper routines of utilcli, RQ9set_trace_log_vars2).
// A message is cut at 10,239 characters. Calls must not overlap.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <ctime>

extern "C" {

int RQ9Initialize(void);
int RQ9Connect(const char* alias, const char* user, const char* password);
int RQ9ExecInsert(const char* s1, const char* s2, const char* s3, double value, long time1, long time2);
int RQ9Disconnect(void);
int RQ9set_trace_log_vars(const char* name, int trace, int verbose, const char* path);
void decodePassword(const char* base64);
int HandleError(SQLSMALLINT type, SQLHANDLE handle);

// The decoded password (at most 19 characters) and the base64 tables.
extern char rq9Password[20];
extern char BASE64CHAR[66];
extern unsigned char BASE64_TO_BYTE[256];

// Channel 1's switches and stream, read at every use.
extern FILE* tracelogfp;
extern FILE* dumpFp;
extern int traceStartingAndStopping;
extern int traceFileAndLine;
extern char makeLocMem[100];

// utilcli: the helper routines over caller-owned handles (channel 2).
int HandleInfoPrint(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc, int line, const char* file);
void HandleLocationPrint(SQLRETURN rc, int line, const char* file);
void HandleDiagnosticsPrint(SQLSMALLINT type, SQLHANDLE handle);
int StmtResourcesFree(SQLHANDLE statement);
int StmtResultPrint(SQLHANDLE statement);
int CLIAppInit(const char* alias, const char* user, const char* password, SQLHANDLE* env, SQLHANDLE* conn,
               SQLPOINTER autocommit);
int CLIAppTerm(SQLHANDLE* env, SQLHANDLE* conn, const char* alias);
int CLIAppCleanUp(SQLHANDLE* env, SQLHANDLE* conn, int flag);
int CmdLineArgsCheck1(int argc, char** argv, char* alias, char* user, char* password);
int CmdLineArgsCheck2(int argc, char** argv, char* alias, char* user, char* password, char* remoteNode);
int RQ9set_trace_log_vars2(const char* name, int trace, int verbose, const char* path);

// Channel 2's routines under their plain names.
void doWarn(const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void log_trace(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printTime(void);
int open_trace_log(const char* path);
void close_trace_log(void);
char* makeLocationString(const char* file, int line);

extern FILE* tracelogfp2;
extern FILE* dumpFp2;
extern int traceStartingAndStopping2;
extern int traceFileAndLine2;
extern char makeLocMem2[100];
}

// Channel 1's routines, apart from channel 2's by their C++ names.
namespace rq9 {
void doWarn(const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void log_trace(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printTime();
int open_trace_log(const char* path);
void close_trace_log();
char* makeLocationString(const char* file, int line);
}  // namespace rq9
