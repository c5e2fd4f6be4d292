/*
 * Keeps the trap channel in a Receiver and waits on it together with the collection descriptor.
 * trapdFd above 0 means open. trapChannelLost sets it to -1 and raises trapdLost, which lets
 * retryTrapChannel try to connect. A first open that fails leaves trapdLost alone, so
 * retryTrapChannel does nothing after it.
 */
#include "trapd_receiver.h"

#include <errno.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace servmon {

bool openTrapChannel(Receiver& r) {
    r.trapdFd = open_event(&r.info, kReceiveKind, kTrapdSocket, QZE_ADDR_SOCKET);
    if (r.trapdFd <= 0) {
        fprintf(stderr, "Unable to connect to the trapd daemon for receiving events.\n");
        return false;
    }
    return true;
}

void trapChannelLost(Receiver& r) {
    if (r.info.sd > 0) close_event(&r.info);
    r.trapdFd = -1;
    r.trapdLost = true;
    fprintf(stderr, "The servmon daemon lost its connection to trapd; attempting to reconnect.\n");
}

void retryTrapChannel(Receiver& r) {
    if (!r.trapdLost) return;
    r.trapdFd = open_event(&r.info, kReceiveKind, kTrapdSocket, QZE_ADDR_SOCKET);
    if (r.trapdFd > 0) {
        r.trapdLost = false;
        fprintf(stderr, "The servmon daemon just reconnected to trapd.\n");
    } else {
        r.trapdFd = -1;
        fprintf(stderr, "The servmon daemon could not reconnect to trapd daemon; unable to receive traps.\n");
    }
}

WaitOutcome waitReadable(const Receiver& r, int seconds) {
    fd_set set;
    FD_ZERO(&set);
    int highest = -1;
    for (int fd : {r.trapdFd, r.zrcoldFd}) {
        if (fd > 0 && fd < FD_SETSIZE) {
            FD_SET(fd, &set);
            if (fd > highest) highest = fd;
        }
    }
    // With neither descriptor usable, highest is still -1, so select watches 0 descriptors and
    // sleeps out the whole time; the caller's loop keeps its pace.
    struct timeval tv = {seconds, 0};
    int n = select(highest + 1, &set, nullptr, nullptr, &tv);
    // A signal counts as a timeout, not as an error.
    if (n < 0) return WaitOutcome{errno == EINTR ? 0 : -errno, false, false};
    if (n == 0) return WaitOutcome{0, false, false};
    return WaitOutcome{1, r.trapdFd > 0 && FD_ISSET(r.trapdFd, &set),
                       r.zrcoldFd > 0 && FD_ISSET(r.zrcoldFd, &set)};
}

}  // namespace servmon
