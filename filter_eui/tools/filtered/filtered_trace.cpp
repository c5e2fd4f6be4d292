// The filter editor's trace: lines appended to a file of this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "filtered.h"
#include "qzsafefile.h"

std::string logFile;
int traceEnabled = 0;
std::string filter_msg;

namespace {

int traceFd = -1;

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

}  // namespace

void log(const char* line) {
    if (!traceEnabled || logFile.empty() || !line) return;
    if (traceFd < 0) traceFd = openTrace();
    if (traceFd < 0) return;
    std::string text = line;
    if (text.empty() || text.back() != '\n') text += '\n';
    ssize_t ignored = write(traceFd, text.data(), text.size());
    (void)ignored;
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
