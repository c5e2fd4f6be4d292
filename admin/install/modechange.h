// The owners and modes the installation gives to what lies in a directory
// another user may write (the group's databases, the SNMP configuration
// database, an older station's profiles). A name there may be swapped for
// a link between any two looks at it, so nothing is done by name: each
// entry is opened from its directory's descriptor without following a
// link (the directories on the way walked one at a time, no link followed
// but root's own), looked at on that descriptor, and changed through it.
// Only a directory or a regular file with one name is changed: a second
// name of a file may be a file of root's from anywhere on the same file
// system, and anything else (a FIFO, a socket, a device) is never the
// installation's. What is left is named on standard error.
#pragma once

#include <sys/types.h>

#include <string>

#include "pathwords.h"

struct ModeChange {
    uid_t owner = static_cast<uid_t>(-1);  // -1: kept
    gid_t group = static_cast<gid_t>(-1);
    bool setDirMode = false;
    mode_t dirMode = 0;
    bool setFileMode = false;
    mode_t fileMode = 0;
    // Taken away from the mode of an entry whose kind has no exact mode.
    mode_t cleared = 0;
    // The kinds changed; the other kind is walked through (directories)
    // or passed by.
    bool dirs = true;
    bool files = true;
};

enum class Changed {
    Done,  // changed, or already as asked
    Left,  // not the installation's to change (another kind, a second name, gone): named
    Failed
};

// The entry at path; with recursive, it and everything below it on the
// same file system, each directory entered through its own descriptor.
// A trailing slash on path is no part of the name.
Changed changeByDescriptor(const std::string& path, const ModeChange& change, bool recursive);

// A descriptor of path's directory parent (as splitPath gives it): walked
// from the root or the working directory without following a link but
// root's own; -1 with errno.
int openParent(const std::string& parent);

