// Whole transfers on a descriptor.
#include "qzfdio.h"

#include <errno.h>
#include <unistd.h>

bool QZwriteFull(int fd, const void* data, size_t n) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

bool QZpwriteFull(int fd, const void* data, size_t n, off_t at) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = pwrite(fd, bytes + done, n - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        // A file takes less than it was given only where the disk had no
        // room for the rest; one that takes nothing says no more than that.
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

bool QZreadFull(int fd, void* data, size_t n) {
    char* bytes = static_cast<char*>(data);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, bytes + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}
