/*
 * Vets and reads the setting through one descriptor; every failure ends in the fallback.
 */
#include "unmanage_community.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string unmanageCommunitySetting(const char* path) {
    const std::string fallback = "mokva";
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fallback;
    struct stat st;
    std::string text;
    // Checked on the open descriptor, so replacing the path meanwhile cannot switch files.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & 022) == 0) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    // An empty first line, as in "\nabc", also gives the fallback.
    return text.empty() ? fallback : text;
}
