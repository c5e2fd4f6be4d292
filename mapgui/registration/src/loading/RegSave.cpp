// Replacing an application's registration file: the new text goes into a
// fresh file beside the old one, which takes the old file's place only once
// every byte is known to be on disk. Whatever goes wrong, the old file stays
// as it was and no temporary file is left behind.
//
// The name was held to the registration directory when a request gave it,
// but the directory's contents may have changed since: at save time the
// directory is checked again through the descriptor every later step works
// on, and a file that has become a link (or anything but a plain file) is
// refused rather than replaced or written through.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "RegDirectory.h"
#include "registration/App.h"
#include "registration/RegFiles.h"

namespace {

// A fresh file of ours beside the registration file (qzwappXXXXXX); its
// descriptor and name, -1 when none can be made.
int makeTemporary(int dirFd, std::string* name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[6];
        if (getentropy(bytes, sizeof bytes) != 0)
            return -1;
        std::string candidate = "qzwapp";
        for (unsigned char b : bytes)
            candidate += letters[b % (sizeof letters - 1)];
        int fd = openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The new file takes the old file's group and permission bits, so a save by
// the map program does not narrow who may read the registration; set-id and
// sticky bits mean nothing on a registration and are not carried over. A
// file that is new gets what a plain creation would give it.
void takeOverAttributes(int fd, const struct stat* old) {
    if (old != nullptr) {
        if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            // Not a member of the old group: the file keeps ours.
        }
        (void)fchmod(fd, old->st_mode & 0777);
        return;
    }
    mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
}

}  // namespace

int saveAppRegistration(App* app) {
    if (app == nullptr || app->regFile() == nullptr || app->regFile()[0] == '\0')
        return -1;
    std::string baseName;
    int dirFd = regfiles::openHoldingDirectory(app->regFile(), &baseName);
    if (dirFd < 0)
        return -1;
    const char* base = baseName.c_str();
    struct stat old;
    bool exists = false;
    if (!regfiles::plainFileOrNothing(dirFd, base, &old, &exists)) {
        close(dirFd);
        return -1;
    }
    std::string name;
    int fd = makeTemporary(dirFd, &name);
    if (fd < 0) {
        close(dirFd);
        return -1;
    }
    takeOverAttributes(fd, exists ? &old : nullptr);

    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlinkat(dirFd, name.c_str(), 0);
        close(dirFd);
        return -1;
    }
    writeRegistration(app, file);
    bool good = ferror(file) == 0;
    good = fflush(file) == 0 && good;
    good = fsync(fileno(file)) == 0 && good;
    good = fclose(file) == 0 && good;
    // Writing took a while: what stands at the name is looked at once more. A
    // link put there after this look is replaced by the rename, never followed.
    good = good && regfiles::plainFileOrNothing(dirFd, base, &old, &exists);
    if (!good || renameat(dirFd, name.c_str(), dirFd, base) != 0) {
        unlinkat(dirFd, name.c_str(), 0);
        close(dirFd);
        return -1;
    }
    // Makes the rename itself durable; a directory that cannot be synced is
    // no reason to report a save that already happened as failed.
    (void)fsync(dirFd);
    close(dirFd);
    return 0;
}

int isRegFileWritable(App* app) {
    if (app == nullptr || app->regFile() == nullptr)
        return -1;
    int fd = open(app->regFile(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}
