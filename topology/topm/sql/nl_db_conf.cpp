// Reading dbconf.dat and opening the error log and the trace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qzlookup.h"
#include "qzsafefile.h"
#include "sql_internal.h"
#include "topo_format.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_db_conf";

extern "C" {
DbUserDataRec DbUserData;
}

// Reads one line of any length; keeps at most limit characters of it without
// its newline. 0 at the end of the file.
static int readLine(FILE* f, char* dest, size_t limit) {
    dest[0] = '\0';
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&line, &cap, f);
    if (n < 0) {
        free(line);
        return 0;
    }
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    size_t keep = static_cast<size_t>(n) < limit ? static_cast<size_t>(n) : limit;
    memcpy(dest, line, keep);
    dest[keep] = '\0';
    free(line);
    return 1;
}

extern "C" int readDbConfFile(DbUserDataRec* record) {
    char path[512];
    snprintf(path, sizeof path - 16, "%s", _QZconfDirName());
    _QZConcatPath(path, "dbconf.dat");
    memset(record, 0, sizeof *record);
    // Never through a link: the file steers where the logs are written.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!f) {
        int err = errno ? errno : EINVAL;
        if (fd >= 0) close(fd);
        snprintf(qdl_log_string, sizeof qdl_log_string, "Could not open %s file.\n", path);
        dblogPrint(thglob, DBLOG_ERROR, "%s", qdl_log_string);
        writeDbLog(__LINE__, kTag, qdl_log_string);
        return err;
    }
    char ignored[30];
    char mask[100];
    // A short file leaves the later fields empty: no instance then, and the
    // open fails at the lookup with its own report.
    readLine(f, record->dbtype, 29) && readLine(f, ignored, 29) && readLine(f, ignored, 29) &&
        readLine(f, record->instance, 99) && readLine(f, record->logpath, 99) &&
        readLine(f, record->tracepath, 99) && readLine(f, mask, 99);
    // The password line is read and dropped at once.
    explicit_bzero(ignored, sizeof ignored);
    char* end = nullptr;
    errno = 0;
    long value = strtol(mask, &end, 10);
    record->tracemask = (end == mask || errno || value > INT_MAX || value < INT_MIN) ? 0 : static_cast<int>(value);
    fclose(f);
    return 0;
}

// Opens a log for appending, never through a link. At their installed names
// the error log and the trace are each one file for every user of the
// station that runs a program of the store: the shared log of group qz, mode
// 0660, whoever made it; at another path the runner's log, appended to as it
// is. The process's umask is left alone.
static FILE* openLogFile(const char* path) { return QZappendSharedLog(path); }

FILE* reopenLogFile(const char* path) { return openLogFile(path); }

extern "C" int initDbConfig(void) {
    DbUserDataRec local;
    if (int err = readDbConfFile(&local)) return err;

    if (!local.logpath[0]) snprintf(local.logpath, sizeof local.logpath, "%s", QDL_DEFAULT_DBLOG);
    snprintf(DbUserData.logpath, sizeof DbUserData.logpath, "%s", local.logpath);
    if (fplog) fclose(fplog);
    fplog = openLogFile(DbUserData.logpath);
    if (!fplog)
        fputs(_qz_ipMsg(1, 66, "Could not open dblog file. Please check privileges.\n"), stderr);

    if (!local.tracepath[0]) snprintf(local.tracepath, sizeof local.tracepath, "%s", QDL_DEFAULT_DBTRACE);
    snprintf(DbUserData.tracepath, sizeof DbUserData.tracepath, "%s", local.tracepath);
    if (fptrace) fclose(fptrace);
    fptrace = openLogFile(DbUserData.tracepath);
    if (!fptrace)
        fputs(_qz_ipMsg(1, 67, "Could not open dbtrace file. Please check privileges.\n"), stderr);

    DbUserData.tracemask = local.tracemask;
    size_t i = 0;
    for (; local.dbtype[i] && i < sizeof DbUserData.dbtype - 1; ++i)
        DbUserData.dbtype[i] = static_cast<char>(toupper(static_cast<unsigned char>(local.dbtype[i])));
    DbUserData.dbtype[i] = '\0';
    snprintf(DbUserData.instance, sizeof DbUserData.instance, "%s", local.instance);

    activateDbLogs();
    if (!fptrace) writeDbLog(__LINE__, kTag, "Could not open dbtrace file. Please check privileges.\n");
    dbLogf(__LINE__, kTag,
           "Dbname: qzentrix,Dbtype: %s, UserId: %s, Server name: %s, Logfile name: %s, Tracefile name: %s, "
           "Tracemask: %d",
           DbUserData.dbtype, DbUserData.userid, DbUserData.server, DbUserData.logpath, DbUserData.tracepath,
           DbUserData.tracemask);
    return 0;
}

extern "C" void activateDbLogs(void) {
    if (fplog) usr_dblog = 1;
    if (DbUserData.tracemask > 0 && fplog) sql_dblog = 1;
}
