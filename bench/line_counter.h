// Lines of a file that grows (a daemon's log), counted from where the last
// count ended, so that each poll reads only what was appended since.
#pragma once

#include <fcntl.h>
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
