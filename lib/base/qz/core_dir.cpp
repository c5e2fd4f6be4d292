// Where a crashed daemon leaves its core: /usr/QZ/PD/cores/<program>, and how
// much of the process the core holds.
#include "qzhost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Daemons of different users share these directories: everyone may enter and
// create (write their core), nobody may list them or remove another's entries.
constexpr mode_t kCoreDirMode = 01733;

// Enters name below the working directory, creating it first when missing.
bool enterCreating(const char* name) {
    bool created = mkdir(name, kCoreDirMode) == 0;
    if (chdir(name) != 0) return false;
    // mkdir's mode is masked by the creator's umask; the mode must not depend
    // on that. Set it on the directory we are now in, not on a name that could
    // have been replaced meanwhile.
    if (created) chmod(".", kCoreDirMode);
    return true;
}

int fail(int step) {
    if (chdir("/") != 0) {
        // Nothing better to do: the caller learns the step that failed.
    }
    return step;
}

}  // namespace

int zrd_SetCoreDirectory(const char* dir) {
    zrd_SetFullCoreDump();
    if (!dir) return fail(1);
    if (chdir("/usr/QZ") != 0) return fail(2);
    if (!enterCreating("PD")) return fail(3);
    if (!enterCreating("cores")) return fail(4);
    if (!enterCreating(dir)) return fail(5);
    return 0;
}

// Linux writes the memory kinds named in /proc/self/coredump_filter; asking for
// a full dump means making sure the anonymous private and shared mappings (the
// heap and the SysV shared memory of the trace facility) are among them.
void zrd_SetFullCoreDump() {
    constexpr unsigned long kAnonymousPrivateAndShared = 0x3;
    int fd = open("/proc/self/coredump_filter", O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    char text[32] = {};
    ssize_t got = read(fd, text, sizeof text - 1);
    if (got > 0) {
        unsigned long filter = std::strtoul(text, nullptr, 16);
        if ((filter & kAnonymousPrivateAndShared) != kAnonymousPrivateAndShared) {
            int n = std::snprintf(text, sizeof text, "0x%lx\n", filter | kAnonymousPrivateAndShared);
            if (n > 0 && lseek(fd, 0, SEEK_SET) == 0 && write(fd, text, static_cast<size_t>(n)) < 0) {
                // Best effort: the dump is then as the system's default makes it.
            }
        }
    }
    close(fd);
}
