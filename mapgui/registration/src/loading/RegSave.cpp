// Replacing an application's registration file: the new text goes into a
// fresh file beside the old one, which takes the old file's place only once
// every byte is known to be on disk. Whatever goes wrong, the old file stays
// as it was and no temporary file is left behind.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "registration/App.h"
#include "registration/RegFiles.h"

namespace {

// The directory of a path, "." for a bare file name.
std::string directoryOf(const char* path) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    if (slash == path)
        return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

// Makes the rename itself durable; a directory that cannot be synced is no
// reason to report a save that already happened as failed.
void syncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}

// The new file takes the old file's group and permission bits, so a save by
// the map program does not narrow who may read the registration; set-id and
// sticky bits mean nothing on a registration and are not carried over. A
// file that is new gets what a plain creation would give it.
void takeOverAttributes(int fd, const char* path) {
    struct stat old;
    if (stat(path, &old) == 0) {
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not a member of the old group: the file keeps ours.
        }
        (void)fchmod(fd, old.st_mode & 0777);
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
    const char* target = app->regFile();
    const std::string dir = directoryOf(target);
    std::string name = dir + (dir == "/" ? "" : "/") + "qzwappXXXXXX";
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0)
        return -1;
    takeOverAttributes(fd, target);

    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    writeRegistration(app, file);
    bool good = ferror(file) == 0;
    good = fflush(file) == 0 && good;
    good = fsync(fileno(file)) == 0 && good;
    good = fclose(file) == 0 && good;
    if (!good || rename(name.c_str(), target) != 0) {
        unlink(name.c_str());
        return -1;
    }
    syncDirectory(dir);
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
