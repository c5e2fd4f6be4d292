#include "ulvolog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#include "qzlinestream.h"
#include "qzsafefile.h"

namespace ulvo {

const char* const Dir = "/usr/QZ/databases/ULVO/";
const char* const LogPath = "/usr/QZ/log/zrulvo.log";

namespace {
FILE* Log = nullptr;
FILE* Trace = nullptr;
time_t Started = time(nullptr);

// Appending, never through a link planted in place of the file, and taking
// the name back from what another user put there (said on stderr). Each
// line goes in whole, held while the disk is full.
FILE* openAppend(const char* path) {
    std::string found;
    int fd = QZopenNoFollow(path, QZ_SAFE_APPEND, 0644, static_cast<uid_t>(-1), &found);
    if (fd < 0) return nullptr;  // the caller says it could not
    if (!found.empty()) fprintf(stderr, "%s\n", found.c_str());
    FILE* f = QZlineStream(fd);
    if (!f) close(fd);
    return f;
}
}  // namespace

std::string startTime() {
    char buf[64];
    return ctime_r(&Started, buf) ? buf : "\n";
}

std::string now() {
    time_t t = time(nullptr);
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[256];
    size_t n = strftime(buf, sizeof buf, "%c", &tm);
    return std::string(buf, n);
}

void openLog() {
    Log = openAppend(LogPath);
    if (!Log) {
        Log = stderr;
        fprintf(Log, "Cannot open error log file '%s'; errors will be logged to stderr at %s\n", LogPath,
                startTime().c_str());
    }
}

void openTrace(const char* path, const char* program) {
    Trace = openAppend(path);
    if (!Trace)
        fprintf(log(), "Cannot open trace file '%s' for '%s' at %s\n", path, program, startTime().c_str());
}

void closeOutputs() {
    if (Trace) fclose(Trace);
    Trace = nullptr;
    if (Log && Log != stderr) fclose(Log);
    Log = nullptr;
}

void useLog(FILE* f) { Log = f; }

FILE* log() { return Log ? Log : stderr; }
FILE* trace() { return Trace; }
bool tracing() { return Trace != nullptr; }

void logf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(log(), fmt, ap);
    va_end(ap);
}

void tracef(const char* fmt, ...) {
    if (!Trace) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(Trace, fmt, ap);
    va_end(ap);
}

}  // namespace ulvo
