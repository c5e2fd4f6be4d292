// Lines of a file that grows (a daemon's log), counted from where the last
// count ended, so that each poll reads only what was appended since.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

class LineCounter {
public:
    explicit LineCounter(const char* path) : path_(path) {}
    long count() {
        int fd = open(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return lines_;
        char buf[1 << 16];
        ssize_t n;
        while ((n = pread(fd, buf, sizeof buf, offset_)) > 0) {
            for (ssize_t i = 0; i < n; ++i) lines_ += buf[i] == '\n';
            offset_ += n;
        }
        close(fd);
        return lines_;
    }

private:
    const char* path_;
    off_t offset_ = 0;
    long lines_ = 0;
};

// The lines counted past `before` once the count has stopped growing for two
// seconds, or once it has reached want.
inline long settledCount(LineCounter& c, long before, long want) {
    auto seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    long last = c.count();
    double since = seconds();
    while (last - before < want && seconds() - since < 2.0) {
        usleep(100000);
        const long n = c.count();
        if (n != last) {
            last = n;
            since = seconds();
        }
    }
    return last - before;
}
