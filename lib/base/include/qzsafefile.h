// Opening the files that root writes (logs, pid files, outputs) so that a
// link planted by someone else can never redirect the write.
//
// The last component is opened with O_NOFOLLOW, and must be a regular file
// with one link, owned by the expected user; a new file is created
// exclusively (so a link or file that appears in between makes the open
// fail); truncation is done through the opened descriptor after those checks,
// never by O_TRUNC. The directories on the way are walked one by one without
// following links, except links owned by root (the system's own, such as a
// merged /usr), so a link planted in a directory on the way is refused too.
#pragma once

#include <sys/types.h>

enum QZsafeOpenMode {
    QZ_SAFE_APPEND,    // create when missing, else append to it
    QZ_SAFE_TRUNCATE,  // create when missing, else cut to nothing
    QZ_SAFE_KEEP       // create when missing, else leave as it is (pid files: lock first)
};

// A write-only, close-on-exec descriptor, or -1 with errno (ELOOP for a link,
// EPERM for a file of another owner, a second link or not a regular file).
// A file this call creates gets mode (before the umask) and, when owner is not
// the caller's effective uid and the caller is root, that owner. owner -1
// means the caller's effective uid.
int QZopenNoFollow(const char* path, QZsafeOpenMode how, mode_t mode, uid_t owner = static_cast<uid_t>(-1));
