#include "topo_log.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "qzsafefile.h"
#include "qzwevent.h"
#include "topo_handle.h"

int dblog_log_flag = 0;
int dblog_trap_flag = 0;

namespace {

struct Level {
    const char* name;
    int eventId;
};

const Level levels[5] = {
    {"NONE", 0},
    {"FATAL ERROR", 0x03820002},
    {"ERROR", 0x03820001},
    {"WARNING", 0x03020000},
    {"DEBUG", 0x03820001},
};

FILE* logfile = nullptr;
char dbTmpBuf[8192];
char dbErrorBuf[8192];
char timeBuf[30];

gid_t qzGroup(bool* found) {
    struct group gr;
    struct group* res = nullptr;
    char buf[4096];
    *found = getgrnam_r("qz", &gr, buf, sizeof buf, &res) == 0 && res != nullptr;
    return *found ? res->gr_gid : 0;
}

// The trace file may sit in a directory others can write to, and the daemon
// that writes it runs as root: a planted link must not redirect the lines.
// The file is for the station's group to read, nobody else.
FILE* openTraceFile() {
    int fd = QZopenNoFollow(QZ_TOPM_TRACE_FILE, QZ_SAFE_APPEND, 0640);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size == 0) {
        bool found = false;
        gid_t gid = qzGroup(&found);
        if (found && st.st_gid != gid && fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
            // Not in the group: the file stays the owner's alone.
        }
        fchmod(fd, 0640);
    }
    FILE* f = fdopen(fd, "a");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

int dblogEventId(int level) {
    return level >= 1 && level <= 4 ? levels[level].eventId : 0;
}

void dblogPrint(topoHandle_struct* th, int level, const char* format, ...) {
    if (th == nullptr) th = db_th;
    if (level < 1 || level > 4 || dblog_log_flag == 0) return;
    if (logfile == nullptr) {
        logfile = openTraceFile();
        if (logfile == nullptr) {
            fprintf(stderr, "Unable to open trace file %s\n", QZ_TOPM_TRACE_FILE);
            dblog_log_flag = 0;
            return;
        }
    }
    va_list ap;
    va_start(ap, format);
    vsnprintf(dbTmpBuf, sizeof dbTmpBuf, format, ap);
    va_end(ap);
    // "%s: %s" of level name and message, cut to the buffer.
    size_t used = 0;
    for (const char* part : {levels[level].name, ": ", static_cast<const char*>(dbTmpBuf)}) {
        size_t n = strnlen(part, sizeof dbErrorBuf - 1 - used);
        memcpy(dbErrorBuf + used, part, n);
        used += n;
    }
    dbErrorBuf[used] = '\0';

    time_t now = time(nullptr);
    struct tm tmv;
    if (localtime_r(&now, &tmv) == nullptr || strftime(timeBuf, sizeof timeBuf, "%T", &tmv) == 0)
        timeBuf[0] = '\0';
    fprintf(logfile, "%s : ", timeBuf);
    fputs(dbErrorBuf, logfile);
    fputc('\n', logfile);
    fflush(logfile);

    if (dblog_log_flag != 0 && th != nullptr && th->ei != nullptr && dblog_trap_flag != 0)
        send_event(th->ei, levels[level].eventId, nullptr, dbErrorBuf, nullptr, th->dbname);
}

void topmOutOfMemory(topoHandle_struct* th) {
    dblogPrint(th, DBLOG_FATAL, "Out of memory -- exiting.\n");
    exit(1);
}

int dblogUseStream(FILE* stream) {
    logfile = stream;
    dblog_log_flag = 1;
    return 0;
}

int dblogStop() {
    logfile = nullptr;
    dblog_log_flag = 0;
    return 0;
}

FILE* dblogStream() {
    return logfile;
}
