/*
 * Reads a whole regular file into a string, and writes a string to a new, uniquely named file that
 * is removed again if a step fails after its creation.
 */
#include "file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "qzfdio.h"

bool readWholeFile(const std::string& path, std::string& text, struct stat* st)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then turns it
    // away.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat s;
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        close(fd);
        return false;
    }
    if (st)
        *st = s;
    text.clear();
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    // n is 0 at the end of the file and -1 after a read error.
    return n == 0;
}

bool writeNewFile(const std::string& base, const char* suffix, const std::string& text,
                  mode_t mode, std::string* name)
{
    std::string pattern = base + suffix + "XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, mode & 07777) == 0 && QZwriteFull(fd, text.data(), text.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(pattern.c_str());
        return false;
    }
    *name = pattern;
    return true;
}

