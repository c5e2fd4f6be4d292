// Reading the daemon's settings that grant something to others (which peers
// may distribute, which programs may run as which users): a file anybody
// but root could have written, or a link to one, would hand that decision
// to them.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zrsdaemon.h"

int zrsd_readRootFile(const char* path, unsigned forbiddenMode, size_t maxSize, std::string& text) {
    text.clear();
    if (!path) return 1;
    // Non-blocking, so that a FIFO planted in its place cannot hold the daemon.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & forbiddenMode) != 0 ||
        st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize) {
        close(fd);
        return 2;
    }
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != text.size()) {
        text.clear();
        return 3;
    }
    return 0;
}
