/*
 * Appends text to the trace file by whole lines and reports the first failure of a spell.
 * writetrace gathers text in partial_ until a newline comes, then gives the finished lines to
 * held_, whose way to the file is put: open, append, close. tracef and the framing lines go
 * through writetrace, while errorf writes to the error stream instead.
 */
#include "om_trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzsafefile.h"

namespace {

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    // The measuring pass uses up the argument list it is given, so it gets a copy and ap stays
    // fresh for the second pass.
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

OmTrace::~OmTrace() {
    // A last line still without its newline is ended here, or it would never reach the file.
    if (!partial_.empty()) writetrace("\n");
    held_.flush();
}

bool OmTrace::put(const std::string& lines) {
    int fd = QZopenNoFollow(path_.c_str(), QZ_SAFE_APPEND, 0640);
    if (fd < 0) return false;
    // The station's group reads the trace; a file made here joins it.
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size == 0) {
        if (struct group* g = getgrnam("qz")) {
            if (fchown(fd, static_cast<uid_t>(-1), g->gr_gid) != 0) { /* the file stays the caller's group */ }
        }
    }
    const bool whole = QZappendLines(fd, lines.data(), lines.size());
    // close may overwrite errno, from which writetrace names the cause of a failed append.
    const int e = errno;
    close(fd);
    errno = e;
    return whole;
}

int OmTrace::writetrace(const std::string& text) {
    if (path_.empty()) return 0;
    partial_ += text;
    const size_t end = partial_.rfind('\n');
    if (end == std::string::npos) return 0;
    // With one\ntwo in partial_, the first line goes out and two waits for its newline.
    const std::string lines = partial_.substr(0, end + 1);
    partial_.erase(0, end + 1);
    // Read before add, which may itself begin the holding; otherwise the first failure of a spell
    // would print no message.
    const bool spell = held_.holding();
    if (held_.add(lines) == QZlineLog::Took::Written) return 0;
    if (!spell && err_) {
        fprintf(err_, "%1$s: error encountered with trace file (%2$s) : %3$s\n", program_.c_str(), path_.c_str(),
                strerror(errno));
        fflush(err_);
    }
    return -1;
}

int OmTrace::tracef(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    return writetrace(text);
}

void OmTrace::errorf(const char* fmt, ...) {
    if (!err_) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(err_, fmt, ap);
    va_end(ap);
    fflush(err_);
}

void OmTrace::starLine() { writetrace("*****************************************************\n"); }

void OmTrace::dashLine() { writetrace("*-*-*-*-*-*-*-*-*-*-*--*-*-*-*-*-*-*-*-*-*-*-*-*-*\n"); }

void OmTrace::dateLine() { writetrace(omDateText() + "\n"); }

std::string omDateText() {
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    char buf[128];
    // The date command's default form: "Thu Dec 31 19:45:10 UTC 2026".
    size_t n = strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Z %Y", &tmv);
    return std::string(buf, n);
}

int rotatefile(const std::string& path, long long limit, const std::string& backup) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    if (static_cast<long long>(st.st_size) >= limit) {
        if (rename(path.c_str(), backup.c_str()) != 0) { /* the file stays; the next reading tries again */ }
    }
    return 0;
}
