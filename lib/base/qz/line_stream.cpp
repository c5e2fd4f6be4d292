#include "qzlinestream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "qzlinelog.h"

namespace {

struct LineStream {
    explicit LineStream(int f)
        : fd(f), held([this](const std::string& lines) { return QZappendLines(fd, lines.data(), lines.size()); }) {}
    // The lines printed so far go to the log; a line's beginning waits.
    void take(const char* data, size_t n) {
        partial.append(data, n);
        const size_t end = partial.rfind('\n');
        if (end == std::string::npos) return;
        held.add(partial.substr(0, end + 1));
        partial.erase(0, end + 1);
    }
    void finish() {
        if (!partial.empty()) take("\n", 1);
        held.flush();
    }
    int fd;
    std::string partial;
    QZlineLog held;
};

std::mutex& openLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// The streams open, for their last try at the program's exit. Never
// destroyed: the exit's handler runs after static objects may be gone.
std::set<LineStream*>& openStreams() {
    static auto* s = new std::set<LineStream*>;
    return *s;
}

void atExit() {
    std::lock_guard<std::mutex> hold(openLock());
    for (LineStream* s : openStreams()) s->finish();
}

ssize_t writeLines(void* cookie, const char* data, size_t n) {
    static_cast<LineStream*>(cookie)->take(data, n);
    // Taken whole: what could not be written is held or counted as lost.
    return ssize_t(n);
}

int closeLines(void* cookie) {
    auto* s = static_cast<LineStream*>(cookie);
    {
        std::lock_guard<std::mutex> hold(openLock());
        openStreams().erase(s);
    }
    s->finish();
    const int rc = close(s->fd);
    delete s;
    return rc;
}

}  // namespace

FILE* QZlineStream(int fd) {
    auto* s = new LineStream(fd);
    cookie_io_functions_t io{};
    io.write = writeLines;
    io.close = closeLines;
    FILE* f = fopencookie(s, "w", io);
    if (!f) {
        const int e = errno;
        delete s;
        errno = e;
        return nullptr;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    static bool registered = false;
    std::lock_guard<std::mutex> hold(openLock());
    if (!registered) registered = std::atexit(atExit) == 0;
    openStreams().insert(s);
    return f;
}
