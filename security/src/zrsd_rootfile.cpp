// Reading the daemon's settings that grant something to others (which peers
// may distribute, which programs may run as which users): a file anybody
// but root could have written, or a link to one, would hand that decision
// to them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzfdio.h"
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
    const bool whole = QZreadFull(fd, &text[0], text.size());
    close(fd);
    if (!whole) {
        text.clear();
        return 3;
    }
    return 0;
}

bool zrsd_rootsDirectory(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int zrsd_rewriteRootFile(const char* path, const std::string& text) {
    // Whatever else stands in the file's place (a link, another's file) goes:
    // the new file is root's.
    struct stat old;
    if (lstat(path, &old) == 0 && (!S_ISREG(old.st_mode) || old.st_uid != 0)) unlink(path);
    return zrs_rewriteFile(path, text, 0600);
}
