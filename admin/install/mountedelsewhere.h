// Whether a directory is a mount point in another mount namespace. The
// kernel takes a removed directory's mounts away in every namespace, with
// whatever runs on them there (a station that a test or a benchmark
// isolated, say), so a walk that removes directories asks this of each one
// as it reaches it: a namespace may mount there while the walk runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The processes (one of each other namespace) in whose mount namespace the
// entry `name` of the directory open on parentFd is a mount point: a mount
// point of that namespace's table whose last component is `name` and whose
// parent, seen through that process's root, is this very directory (the
// same device and inode). Empty when there is none.
std::vector<pid_t> mountedElsewhere(int parentFd, const std::string& name);

// The mount point of one line of a mount table (/proc/PID/mountinfo: id,
// parent, device, root, mount point, ...), its escapes (a blank, tab,
// newline or backslash as three octal digits after a backslash) undone; ""
// for a line with fewer fields. The table of another namespace names paths
// whoever mounted there chose.
std::string mountPointOf(const std::string& line);

// The mount an open file lies on, by its number in /proc/self/fdinfo; -1
// when it cannot be read. Two bind mounts of one file system share a device
// but not this number.
long mountIdOf(int fd);
