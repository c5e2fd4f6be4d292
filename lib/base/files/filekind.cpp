/*
 * Turns the result of a stat call into words for messages: the kind of thing, for regular files
 * optionally the link count or permissions, and the owner's uid.
 */
#include "qzfilekind.h"

#include <cstdio>

std::string QZfileKind(const struct stat& st) {
    return S_ISLNK(st.st_mode)    ? "a link"
           : S_ISFIFO(st.st_mode) ? "a FIFO"
           : S_ISSOCK(st.st_mode) ? "a socket"
           : S_ISDIR(st.st_mode)  ? "a directory"
           : S_ISREG(st.st_mode)  ? "a file"
                                  : "a device";
}

std::string QZfileDescribed(const struct stat& st, unsigned details) {
    std::string what = QZfileKind(st);
    // The link count goes before the mode and only one is told: with both details asked, a 0666
    // file with 2 links is "a file with 2 names".
    if (S_ISREG(st.st_mode) && (details & QZ_KIND_NAMES) && st.st_nlink != 1) {
        what += " with " + std::to_string(st.st_nlink) + " names";
    } else if (S_ISREG(st.st_mode) && (details & QZ_KIND_MODE) && (st.st_mode & 077)) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        what += std::string(" of mode ") + mode;
    }
    return what + " of uid " + std::to_string(st.st_uid);
}
