// qzsharedlog: makes the logs that every user of the station appends to, for
// the installation, in the log directory others may make names in: each is
// opened by the opener of the shared logs, which makes a missing one root's,
// of group qz, mode 0660, takes one in that form as it is (an operator's
// too, where the operator made the name first), gives root's own older one
// that form through its descriptor, and moves anything else at the name
// aside, root's own link too (never followed, never written). Nothing is
// written to them.
//
//   qzsharedlog LOG...
//
// What the opener found at a name is said on standard error; status 1 when
// a log could not be had, 2 for a usage error.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzsafefile.h"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        fputs("usage: qzsharedlog LOG...\n", stderr);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string found;
        const int fd = QZopenGroupLog(argv[i], &found, true);
        const int err = errno;
        if (!found.empty()) fprintf(stderr, "qzsharedlog: %s\n", found.c_str());
        if (fd < 0) {
            if (found.empty()) fprintf(stderr, "qzsharedlog: %s: %s\n", argv[i], strerror(err));
            status = 1;
            continue;
        }
        close(fd);
    }
    return status;
}
