/*
 * Splits a registration path into directory and file name, and gives out a descriptor only for a
 * directory inside the registration tree. openHoldingDirectory refuses bad names before anything
 * is opened; callers then pass its descriptor and base name to plainFileOrNothing. A descriptor
 * returned here is the caller's to close.
 */
#include "RegDirectory.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appmgr/PathManager.h"

namespace regfiles {

std::string directoryOf(const char* path) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    // For "/a.reg" the part before the slash is empty, so the root is named outright.
    if (slash == path)
        return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

bool hasDotDotStep(const char* path) {
    // Only a whole step counts: "x/../y" is caught, "a..b" is not.
    for (const char* at = strstr(path, ".."); at != nullptr; at = strstr(at + 2, ".."))
        if ((at == path || at[-1] == '/') && (at[2] == '\0' || at[2] == '/'))
            return true;
    return false;
}

int openRegistrationDirectory(const std::string& dir) {
    const char* top = pathmgr != nullptr ? pathmgr->directory(registrationPath) : nullptr;
    char resolvedTop[PATH_MAX];
    if (top == nullptr || *top == '\0' || realpath(top, resolvedTop) == nullptr)
        return -1;
    std::string root = resolvedTop;
    // The closing slash keeps siblings out: "/srv/regold/" does not begin with "/srv/reg/".
    if (root.back() != '/')
        root += '/';
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char resolved[PATH_MAX];
    struct stat held, named;
    bool inside = realpath(dir.c_str(), resolved) != nullptr &&
                  (std::string(resolved) + "/").compare(0, root.size(), root) == 0 && fstat(fd, &held) == 0 &&
                  stat(resolved, &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (!inside) {
        close(fd);
        return -1;
    }
    return fd;
}

int openHoldingDirectory(const char* path, std::string* base) {
    if (path == nullptr || *path == '\0' || hasDotDotStep(path))
        return -1;
    const char* slash = strrchr(path, '/');
    *base = slash != nullptr ? slash + 1 : path;
    if (base->empty())
        return -1;
    return openRegistrationDirectory(directoryOf(path));
}

bool plainFileOrNothing(int dirFd, const char* name, struct stat* st, bool* exists) {
    *exists = false;
    // Only ENOENT means that the name is free; any other error is a refusal.
    if (fstatat(dirFd, name, st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    *exists = true;
    return S_ISREG(st->st_mode);
}

}  // namespace regfiles
