// Opening an SQLite database that root opens too, in a directory members of
// group qz may write. The file is opened (or made, exclusively) by the
// no-follow opener first; SQLite then opens the name refusing a link
// anywhere on its path (SQLITE_OPEN_NOFOLLOW; the -journal, -wal and -shm
// files beside it it opens with O_NOFOLLOW itself), and the name must still
// be the very file that passed the checks. Header-only: the base library
// does not link SQLite, its users do.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include "qzsafefile.h"

// SQLite's result code; *db as sqlite3_open_v2 leaves it (close it on
// failure). SQLITE_OPEN_CREATE makes a missing file; made, when given, gets
// the new file's descriptor to set its group and mode.
inline int QZsqliteOpenNoFollow(const char* path, sqlite3** db, int flags, void (*made)(int fd) = nullptr) {
    *db = nullptr;
    int access = (flags & SQLITE_OPEN_READONLY) ? O_RDONLY : O_RDWR;
    bool created = false;
    int fd = QZopenDbNoFollow(path, access | ((flags & SQLITE_OPEN_CREATE) ? O_CREAT : 0), 0660, &created);
    if (fd < 0) return SQLITE_CANTOPEN;
    if (created && made) made(fd);
    int rc = sqlite3_open_v2(path, db, (flags & ~SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK && !QZsameFileNoFollow(fd, path)) {
        rc = SQLITE_CANTOPEN;
        errno = EPERM;
    }
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}
