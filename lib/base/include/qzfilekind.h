// What stands at a name, in the words the station's messages use for it:
// "a link", "a FIFO", "a directory", "a socket", "a device", "a file".
#pragma once

#include <sys/stat.h>

#include <string>

// The kind alone.
std::string QZfileKind(const struct stat& st);

// The kind with what a message about a thing found at a name says of it:
// with QZ_KIND_NAMES a file's second names ("a file with 2 names"), with
// QZ_KIND_MODE (when it has one name) a file's mode where its group or
// others have any bit of it ("a file of mode 0644"), and always its owner
// (" of uid 1001").
enum QZfileDetail : unsigned { QZ_KIND_NAMES = 1, QZ_KIND_MODE = 2 };
std::string QZfileDescribed(const struct stat& st, unsigned details = QZ_KIND_NAMES);
