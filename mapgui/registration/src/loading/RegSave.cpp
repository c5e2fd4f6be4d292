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
#include "qzwholefile.h"
#include "registration/App.h"
#include "registration/RegFiles.h"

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
    // The new file takes the old file's permission bits, so a save by the
    // map program does not narrow who may read the registration; set-id and
    // sticky bits mean nothing on a registration and are not carried over. A
    // file that is new gets what a plain creation would give it.
    QZwholeMode how(0666);
    how.lessUmask = true;
    how.keepReplaced = true;
    QZwholeFile whole;
    if (!whole.begin(dirFd, base, how)) {
        close(dirFd);
        return -1;
    }
    // And its group, when ours may give it.
    if (exists && fchown(whole.fd(), static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not a member of the old group: the file keeps ours.
    }
    const int fd = dup(whole.fd());
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) close(fd);
        close(dirFd);
        return -1;
    }
    writeRegistration(app, file);
    bool good = ferror(file) == 0;
    good = fflush(file) == 0 && good;
    good = fclose(file) == 0 && good;
    // Writing took a while: what stands at the name is looked at once more. A
    // link put there after this look is replaced, never followed.
    good = good && regfiles::plainFileOrNothing(dirFd, base, &old, &exists);
    if (!good || !whole.commit()) {
        whole.abandon();
        close(dirFd);
        return -1;
    }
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
