// qzlogrun: runs a command with its output (both streams) in a log made
// afresh in a directory others may make names in (the station's log
// directory, sticky and writable by group qz), for the scripts that start
// root's programs there. The shell's own redirection opens whatever is at
// the name by then: a FIFO an operator put there would hang the script
// until the operator reads, and then hand over root's output. The log is
// opened by the station's one opener for root's files in shared places,
// which neither follows nor writes what another user put at the name.
//
//   qzlogrun LOG COMMAND [ARG...]
//
// The command runs in this process (its pid is the one the caller started)
// with every other descriptor as it was given. What the opener found at the
// name is said on standard error before the command runs; status 1 when the
// log could not be had (the command does not run), 127 when the command
// could not be run.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzsafefile.h"

int main(int argc, char** argv) {
    if (argc < 3 || argv[1][0] == '-') {
        fputs("usage: qzlogrun LOG COMMAND [ARG...]\n", stderr);
        return 2;
    }
    std::string found;
    const int fd = QZopenNoFollow(argv[1], QZ_SAFE_TRUNCATE, 0644, static_cast<uid_t>(-1), &found);
    const int error = errno;
    if (!found.empty()) fprintf(stderr, "qzlogrun: %s\n", found.c_str());
    if (fd < 0) {
        fprintf(stderr, "qzlogrun: cannot make %s: %s\n", argv[1], strerror(error));
        return 1;
    }
    fflush(stderr);
    if (dup2(fd, 1) < 0 || dup2(fd, 2) < 0) {
        fprintf(stderr, "qzlogrun: cannot make %s the output: %s\n", argv[1], strerror(errno));
        return 1;
    }
    if (fd > 2) close(fd);
    execvp(argv[2], argv + 2);
    fprintf(stderr, "qzlogrun: cannot run %s: %s\n", argv[2], strerror(errno));
    return 127;
}
