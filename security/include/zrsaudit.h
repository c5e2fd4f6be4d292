// The audit bookkeeping, the client audit call and the debug log of the
// security library.
#pragma once

#include <stddef.h>

// ---- audit trail: categories, files, bookkeeping ----------------------------------------------
// Record types of the audit trail (their categories in brackets):
// log-on, log-off, shift-in (LOGIN); authorization decision (FACCESS);
// SNMP set (AGENTSET); configuration change (CONFIG).
enum {
    ZRS_AUDIT_LOGON = 11,
    ZRS_AUDIT_LOGOFF = 12,
    ZRS_AUDIT_SHIFTIN = 13,
    ZRS_AUDIT_FACCESS = 21,
    ZRS_AUDIT_AGENTSET = 31,
    ZRS_AUDIT_CONFIG = 41,
};
enum {
    ZRS_AUDIT_RECORD_MAX = 2048,     // one record of the audit file
    ZRS_AUDIT_REQUEST_MAX = 10240,   // one audit request (2314), the daemon's buffer
    ZRS_AUDIT_INFO_MAX = 999,        // the bookkeeping file
    ZRS_IDENTITY_MAX = 8 + 1 + 255,  // login name, "@", host name
};

// Audit files live in a directory of the security service that only root
// may write, so that nobody can plant a link where the daemon appends.
#define ZRS_AUDIT_DIR "/usr/QZ/security/audit"
#define ZRS_AUDIT_DEFAULT_LOGNAME "/usr/QZ/security/audit/security_audit_log"
#define ZRS_AUDIT_DEFAULT_ALTDIR "/usr/QZ/security/audit/old"
// The bookkeeping of the current audit file and its archives.
#define ZRS_AUDIT_INFO "/usr/QZ/security/audit.info"
// The group that may read the audit files and their bookkeeping.
#define ZRS_SECURITY_GROUP "qz"

class ZRSContext;

// 1 when path is a regular file (not a link) of exactly size bytes; else
// logs the discrepancy and gives 2.
int vfy_file(const char* path, int size);

// Reads the bookkeeping into the settings: the first entry that verifies
// becomes the current audit file with its size, the later ones that verify
// the archives (oldest first), the file count the number that verified.
// 0 read; 1 no bookkeeping file; 55 inconsistent, not a regular file or a
// link (current file, count and size then take the defaults; nothing of it
// is added to the archives). With no settings: 33.
int zrs_readAuditInfoX(ZRSContext* settings);

// Writes the bookkeeping from the settings (the current file, then the
// archives that verify; the oldest archives are left out when the file
// would exceed 999 bytes). The old file is removed first; the new one is
// written beside it and renamed into place, mode 0640, group "qz". The
// archives written are taken out of the settings' list.
// 0 written (or nothing to write); 33 no settings; 56 no audit file in
// use; 51 the file cannot be made; 53 it cannot be written.
int zrs_saveAuditInfoX(ZRSContext* settings);

// The caller's identity as the daemon checks it: the login name of the
// real user id, "@", the official name of this host. 0, or 33 when a part
// cannot be had or the result does not fit the buffer.
int setup_kelvoid(char* buffer, size_t size);

// Sends one audit record of type ZRS_AUDIT_AGENTSET or ZRS_AUDIT_CONFIG with
// the non-null texts of the array to the security daemon (request 2314).
// 0 sent and answered; 23 security is off (nothing is sent); 50 the
// category is not audited; 54 another type; 33 the identity cannot be had
// or the request would exceed 10240 bytes (or 999 texts, or a text of
// 10000 bytes or more); 3 out of memory; the transport's status on a
// failed send or receive; the status of the security-level request when
// the daemon cannot be asked.
int zrs_Audit(int type, int count, const char* const* texts);

// ---- the debug log -------------------------------------------------------------------------------
#define ZRS_SEC_DEBUG_LOG "/usr/QZ/log/zrsecd.alog"

// Appends to the debug log; every write opens and closes the file. A
// failed open writes nothing and leaves the error number in errVal.
class SecLog {
public:
    SecLog() : errVal(0) {}
    void puts(const char* text);
    SecLog& operator<<(const char* text);
    SecLog& operator<<(int value);
    SecLog& operator<<(const void* pointer);

    int errVal;
};
extern SecLog secLog;

// Debug switches of the daemon: lines of the library's work, and of the
// creation and destruction of its objects.
extern int SecDebug;
extern int SecMemDebug;

// The header of a debug line: "%20s[%4.4d] " of the base name of the source
// file and the line, the local time as "%m/%d/%y %H:%M:%S" (17 blanks when
// it cannot be had), " | ". The text lives in LogHeader, which the next call
// overwrites.
extern char LogHeader[100];
const char* getLogHeader(const char* file, int line);
#define ZRS_LOG_HEADER getLogHeader(__FILE__, __LINE__)

// Appends one formatted text to the debug log.
void secDebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One debug line (header, prefix, formatted text) when its switch is on:
// ZRS_DEBUG_WORK follows SecDebug, ZRS_DEBUG_MEMORY SecMemDebug. A missing
// prefix is none.
enum { ZRS_DEBUG_WORK = 1, ZRS_DEBUG_MEMORY = 2 };
void zrs_debugLine(int kind, const char* file, int line, const char* prefix, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
#define ZRS_DEBUG(prefix, ...) zrs_debugLine(ZRS_DEBUG_WORK, __FILE__, __LINE__, prefix, __VA_ARGS__)
#define ZRS_MEMDEBUG(prefix, ...) zrs_debugLine(ZRS_DEBUG_MEMORY, __FILE__, __LINE__, prefix, __VA_ARGS__)

// Indentation prefixes are blanks, at most ZRS_PREFIX_MAX of them; the
// buffers that hold them have ZRS_PREFIX_MAX + 1 bytes.
enum { ZRS_PREFIX_MAX = 39 };
#define ZRS_DEFAULT_PREFIX "    "
// Five blanks more, in place / into newPrefix; nothing when the result
// would be longer than ZRS_PREFIX_MAX.
void growPrefix(char* prefix);
void growPrefix(char* newPrefix, const char* prefix);

// The settings, field by field, under a header line (a missing prefix or one
// longer than ZRS_PREFIX_MAX becomes four blanks).
void zrs_dumpSettings(ZRSContext* settings, const char* prefix);

// The daemon's parts of the data dump: the logged-on users' profiles and the
// connection table, each written with the prefix given. The daemon sets
// them at start; a part that is not set is left empty.
typedef void (*ZRSDumpSection)(const char* prefix);
void zrs_setDumpSections(ZRSDumpSection users, ZRSDumpSection connections);
// Writes the daemon's data (users, connections, settings, login record) to
// the debug log.
void dumpSecurityDataAreas();

// Asks the security daemon to dump its data (request 2332 with kind 1, 2333
// otherwise; never answered). A process that holds its security settings
// already sends nothing and gets the security level. Else 0 once sent; 3
// no connection record or a parameter that cannot be set; 4 no connection;
// 6 the send failed. The connection is closed after the request.
int zrs_debugMessage(int kind);
