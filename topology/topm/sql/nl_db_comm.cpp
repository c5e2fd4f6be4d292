// Writing records to the error log and the trace.
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "sql_internal.h"
#include "topo_format.h"

// Formats records and appends them to two streams, the error log and the trace, each behind its
// own switch that must be 1. The printf-style helpers build their text in the shared
// qdl_log_string and pass it to the writers, which reopen a removed file, write and flush.
// Shortened values are reported along the same trace path. Streams, switches and text buffer are
// globals used without a lock, so each formatted record overwrites the text of the one before.
static const char kTag[] = "sql/nl_db_comm";

FILE* reopenLogFile(const char* path);

extern "C" {
FILE* fplog = nullptr;
FILE* fptrace = nullptr;
int usr_dblog = 0;
int sql_dblog = 0;
char qdl_log_string[QDL_LOG_STRING_SIZE];
}

// The text sits in a static buffer that the next call overwrites. Only the clock is zero-padded: 7
// March 2024 at 09:05:02 gives "2024-3-7 09:05:02".
extern "C" const char* dbLogTimeStamp(void) {
    static char buffer[64];
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    snprintf(buffer, sizeof buffer, "%4d-%d-%d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

// A file removed while the store runs is made again by the next record.
static bool vanished(const char* path) {
    struct stat st;
    return lstat(path, &st) != 0 && errno == ENOENT;
}

extern "C" void writeDbLog(int line, const char* tag, const char* message) {
    if (usr_dblog != 1) return;
    if (vanished(DbUserData.logpath)) {
        if (fplog) fclose(fplog);
        fplog = reopenLogFile(DbUserData.logpath);
        if (!fplog) fputs(_qz_ipMsg(1, 65, "Could not open dblog file."), stderr);
    }
    if (!fplog) return;
    fprintf(fplog, "\nLine %d File %s Msg %s\n/* IP %s Time is %s */", line, tag, message, DbUserData.dbtype,
            dbLogTimeStamp());
    fflush(fplog);
}

extern "C" void writeDbTrace(int line, const char* tag, const char* message) {
    if (sql_dblog != 1) return;
    if (vanished(DbUserData.tracepath)) {
        if (fptrace) fclose(fptrace);
        fptrace = reopenLogFile(DbUserData.tracepath);
        if (!fptrace) writeDbLog(__LINE__, kTag, "Could not open dbtrace file.");
    }
    if (!fptrace) return;
    fprintf(fptrace, "\nLine %d File %s %s\n/* IP %s  Time is %s */", line, tag, message, DbUserData.dbtype,
            dbLogTimeStamp());
    fflush(fptrace);
}

extern "C" void closeDbLogs(void) {
    if (fplog) fclose(fplog);
    if (fptrace) fclose(fptrace);
    fplog = nullptr;
    fptrace = nullptr;
    // With the switches at 0 a later record returns before it looks at the path, so it cannot
    // reopen a closed log.
    usr_dblog = 0;
    sql_dblog = 0;
}

void dbLogf(int line, const char* tag, const char* format, ...) {
    if (usr_dblog != 1) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(qdl_log_string, sizeof qdl_log_string, format, ap);
    va_end(ap);
    writeDbLog(line, tag, qdl_log_string);
}

void dbTracef(int line, const char* tag, const char* format, ...) {
    if (sql_dblog != 1) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(qdl_log_string, sizeof qdl_log_string, format, ap);
    va_end(ap);
    writeDbTrace(line, tag, qdl_log_string);
}

void traceTruncated(int line, const char* tag, const char* whole) {
    dbTracef(line, tag, "><VALUE TRUNCATED: %s", whole ? whole : "");
}

void cutCopy(char* dest, const char* source, size_t limit, int line, const char* tag) {
    if (!source) {
        dest[0] = '\0';
        return;
    }
    // Looking one byte past the limit tells a full text from a cut one. With limit 16, a source of
    // 16 characters is copied whole; one of 20 gives n = 17, so 16 are kept and the whole text is
    // traced. dest needs room for limit + 1 bytes.
    size_t n = strnlen(source, limit + 1);
    if (n > limit) {
        memcpy(dest, source, limit);
        dest[limit] = '\0';
        traceTruncated(line, tag, source);
        return;
    }
    memcpy(dest, source, n);
    dest[n] = '\0';
}
