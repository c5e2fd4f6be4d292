// The check is made on the directory as it is held open: the descriptor and
// the resolved name agreeing means the held directory lies inside the
// registration directory, whatever is renamed or linked on the way later;
// the file itself is looked at and removed relative to that descriptor,
// without following a link.
#include "RegFileGuard.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../loading/RegDirectory.h"

namespace regwork {

namespace {

// The directory holding the file, opened when it lies inside the
// registration directory (or is it); -1 otherwise. `base` gets the name.
int openHoldingDirectory(const char* path, std::string* base) {
    if (path == nullptr || *path == '\0' || regfiles::hasDotDotStep(path))
        return -1;
    const char* slash = strrchr(path, '/');
    *base = slash != nullptr ? slash + 1 : path;
    if (base->empty())
        return -1;
    return regfiles::openRegistrationDirectory(regfiles::directoryOf(path));
}

// Nothing at the name (true, *exists false), a plain file (true), anything
// else (false): a link above all.
bool plainOrNothing(int dirFd, const std::string& base, bool* exists) {
    struct stat st;
    *exists = false;
    if (fstatat(dirFd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    *exists = true;
    return S_ISREG(st.st_mode);
}

}  // namespace

bool regFileWithinDirectory(const char* path) {
    std::string base;
    int dirFd = openHoldingDirectory(path, &base);
    if (dirFd < 0)
        return false;
    bool exists = false;
    bool plain = plainOrNothing(dirFd, base, &exists);
    if (plain && exists) {
        // Opened as the writer will find it: a link put there now is refused.
        int fd = openat(dirFd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        plain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (fd >= 0)
            close(fd);
    }
    close(dirFd);
    return plain;
}

int removeRegFile(const char* path) {
    std::string base;
    int dirFd = openHoldingDirectory(path, &base);
    if (dirFd < 0)
        return -1;
    bool exists = false;
    int result = -1;
    if (plainOrNothing(dirFd, base, &exists))
        result = !exists || unlinkat(dirFd, base.c_str(), 0) == 0 || errno == ENOENT ? 0 : -1;
    close(dirFd);
    return result;
}

}  // namespace regwork
