// Lines of a file that grows (a daemon's log), counted from where the last
// count ended, so that each poll reads only what was appended since. A file
// its daemon rotates (renamed away at its size, a new one made in its place)
// is followed: the renamed one is read to its end through the descriptor
// kept open on it, then the new one from its start.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

class LineCounter {
public:
    explicit LineCounter(const char* path) : path_(path) {}
    ~LineCounter() {
        if (fd_ >= 0) close(fd_);
    }
    LineCounter(const LineCounter&) = delete;
    LineCounter& operator=(const LineCounter&) = delete;
    LineCounter(LineCounter&& o) noexcept : path_(o.path_), fd_(o.fd_), offset_(o.offset_), lines_(o.lines_) {
        o.fd_ = -1;
    }
    long count() {
        if (fd_ < 0) fd_ = open(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) return lines_;
        readRest();
        struct stat now {}, held {};
        if (stat(path_, &now) == 0 && fstat(fd_, &held) == 0 && (now.st_ino != held.st_ino || now.st_dev != held.st_dev)) {
            readRest();
            close(fd_);
            fd_ = open(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            offset_ = 0;
            if (fd_ >= 0) readRest();
        }
        return lines_;
    }

private:
    void readRest() {
        char buf[1 << 16];
        ssize_t n;
        while ((n = pread(fd_, buf, sizeof buf, offset_)) > 0) {
            for (ssize_t i = 0; i < n; ++i) lines_ += buf[i] == '\n';
            offset_ += n;
        }
    }
    const char* path_;
    int fd_ = -1;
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
