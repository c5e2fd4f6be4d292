#include <cerrno>

#include "qzcstubs.h"

int xselect(int nfds, fd_set* rfds, fd_set* wfds, fd_set* efds, int secs) {
    // The sets hold FD_SETSIZE descriptors; select would read past them.
    if (nfds > FD_SETSIZE) {
        errno = EINVAL;
        return -1;
    }
    if (secs == -1) return select(nfds, rfds, wfds, efds, nullptr);
    timeval limit{secs, 0};
    return select(nfds, rfds, wfds, efds, &limit);
}
