// A registration file as stat(2) shows it (device, inode, size, time), to
// tell that it changed since it was last looked at: the registration cache
// watches its database by it, the flush stamp's watcher the stamp.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>

struct ORSfileIdentity {
    bool known = false;  // the file was there
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};

    // The file's at path now (not known when it cannot be stat'ed).
    static ORSfileIdentity of(const std::string& path) {
        struct stat st {};
        ORSfileIdentity id;
        if (stat(path.c_str(), &st) != 0) return id;
        id.known = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtime = st.st_mtim;
        return id;
    }

    // Two missing files are the same; a file is the same when all agree.
    bool operator==(const ORSfileIdentity& o) const {
        if (known != o.known) return false;
        return !known || (dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
                          mtime.tv_nsec == o.mtime.tv_nsec);
    }
    bool operator!=(const ORSfileIdentity& o) const { return !(*this == o); }
};
