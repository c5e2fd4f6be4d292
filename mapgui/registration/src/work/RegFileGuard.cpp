// The file is looked at and removed relative to the registration directory
// as it is held open, without following a link.
#include "RegFileGuard.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../loading/RegDirectory.h"

namespace regwork {

int removeRegFile(const char* path) {
    std::string base;
    int dirFd = regfiles::openHoldingDirectory(path, &base);
    if (dirFd < 0)
        return -1;
    struct stat st;
    bool exists = false;
    int result = -1;
    if (regfiles::plainFileOrNothing(dirFd, base.c_str(), &st, &exists))
        result = !exists || unlinkat(dirFd, base.c_str(), 0) == 0 || errno == ENOENT ? 0 : -1;
    close(dirFd);
    return result;
}

}  // namespace regwork
