/*
 * Writes time-stamped trace and warning lines to the log of one Channel. The channel holds
 * pointers to its stream and flags, so a log opened or closed here shows at once in the variables
 * behind it. settings stores the options and opens the log, vlogTrace writes to the open stream,
 * and closeLog ends it. With no stream open, trace output is dropped, while a warning may open the
 * log for itself.
 */
#include "tracechannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include "qzlinestream.h"
#include "qzsafefile.h"

namespace colstore {

size_t strlen_new(const char* s) { return s ? std::strlen(s) : 0; }
int strcmp_new(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
char* strcpy_new(char* d, const char* s) {
    if (!d) return nullptr;
    return std::strcpy(d, s ? s : "");
}
int strcoll_new(const char* a, const char* b) { return std::strcoll(a ? a : "", b ? b : ""); }

char* makeLocation(Channel& c, const char* file, int line) {
    if (*c.fileAndLine)
        std::snprintf(c.location, 100, "%s:%4d", file ? file : "", line);
    else
        c.location[0] = '\0';
    return c.location;
}

void printTime(Channel& c) {
    if (!*c.stream) return;
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &t);
    // Width and precision of 24 keep the stamp one size, so the text after it lines up from row to
    // row.
    std::fprintf(*c.stream, "%-24.24s ", text);
}

void vlogTrace(Channel& c, const char* location, const char* fmt, va_list ap) {
    if (!*c.stream) return;
    printTime(c);
    std::fprintf(*c.stream, "%s: ", location ? location : "");
    std::vfprintf(*c.stream, fmt, ap);
    std::fputc('\n', *c.stream);
    std::fflush(*c.stream);
}

namespace {
void logText(Channel& c, const char* location, const char* text) {
    if (!*c.stream) return;
    printTime(c);
    // The message is already formatted, so it goes in as an argument and a percent sign in it
    // prints as it stands.
    std::fprintf(*c.stream, "%s: %s\n", location ? location : "", text);
    std::fflush(*c.stream);
}
}  // namespace

void vwarn(Channel& c, const char* file, int line, const char* fmt, va_list ap) {
    // At most 10,239 characters; a longer message is cut.
    char message[10240];
    std::vsnprintf(message, sizeof message, fmt, ap);
    bool opened = false;
    // With tracing off, the configured file is opened for this warning and closed again after it.
    if (!c.trace && c.traceFile) opened = openLog(c, c.traceFile) == 0;
    logText(c, makeLocation(c, file, line), message);
    if (opened) closeLog(c);
}

int openLog(Channel& c, const char* path) {
    if (*c.stream) {
        *c.copy = *c.stream;
        return 0;
    }
    FILE* f = nullptr;
    if (path && std::strcmp(path, "-") == 0) {
        f = stdout;
    } else if (path) {
        // Never through a link nor to another user's file: the collector
        // may run as root, and the log directory is one the station's group
        // may make names in.
        std::string found;
        int fd = QZopenNoFollow(path, QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
        if (!found.empty()) std::fprintf(stderr, "%s\n", found.c_str());
        // Each line whole, held while the disk is full.
        if (fd >= 0) {
            f = QZlineStream(fd);
            if (!f) close(fd);
        }
    }
    if (!f) return -1;
    *c.stream = f;
    *c.copy = f;
    if (*c.startStop) {
        printTime(c);
        std::fputs("Tracing Started\n", f);
        std::fflush(f);
    }
    return 0;
}

void closeLog(Channel& c) {
    if (!*c.stream) return;
    if (*c.startStop) {
        printTime(c);
        std::fputs("Tracing Stopped\n", *c.stream);
    }
    // stdout belongs to the whole process, so it is flushed and left open. Both pointers are then
    // cleared, as a closed stream must not be written to.
    if (*c.stream != stdout)
        std::fclose(*c.stream);
    else
        std::fflush(stdout);
    *c.stream = nullptr;
    *c.copy = nullptr;
}

void settings(Channel& c, const char* name, int trace, int verbose, const char* path) {
    // Only the pointers are kept, so name and path must stay valid while the channel uses them. A
    // null path keeps the file set before.
    c.progname = name ? name : "        ";
    c.trace = trace;
    c.verbose = verbose;
    if (path) c.traceFile = path;
    if (*c.stream && *c.stream != stdout) {
        std::fclose(*c.stream);
        *c.stream = nullptr;
        *c.copy = nullptr;
    }
    if (trace && openLog(c, c.traceFile) != 0) {
        std::fprintf(stderr, "%s: open of trace/log file \"%s\" failed, returned: %d\n", c.progname,
                     c.traceFile ? c.traceFile : "", -1);
        std::fflush(stderr);
    }
}

}  // namespace colstore
