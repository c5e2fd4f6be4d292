// The filter editor's trace: lines appended to a file of this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "filtered.h"
#include "qzlinestream.h"
#include "qzsafefile.h"

std::string logFile;
int traceEnabled = 0;
std::string filter_msg;

namespace {

// Each line whole with one write, held while the disk is full.
FILE* traceStream = nullptr;

// The name is predictable (it carries the pid): the file is made anew,
// never through a link, readable by the group alone. A file left by an
// earlier process of the same pid is taken over only when it is a plain file
// of ours.
int openTrace() {
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0 && errno == EEXIST) fd = QZopenNoFollow(logFile.c_str(), QZ_SAFE_TRUNCATE, 0640);
    if (fd >= 0) fchmod(fd, 0640);
    return fd;
}

FILE* openStream() {
    const int fd = openTrace();
    if (fd < 0) return nullptr;
    FILE* f = QZlineStream(fd);
    if (!f) close(fd);
    return f;
}

}  // namespace

void log(const char* line) {
    if (!traceEnabled || logFile.empty() || !line) return;
    if (!traceStream) traceStream = openStream();
    if (!traceStream) return;
    std::string text = line;
    if (text.empty() || text.back() != '\n') text += '\n';
    fputs(text.c_str(), traceStream);
}

void traceLine(const char* format, ...) {
    if (!traceEnabled) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n >= 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        filter_msg.assign(text.data(), static_cast<size_t>(n));
        log(filter_msg.c_str());
    }
    va_end(again);
}
