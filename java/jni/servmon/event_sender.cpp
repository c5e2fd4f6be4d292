/*
 * Validates the request, then checks the channel without waiting, and only then calls send_event.
 * A rejected request returns before the channel is touched.
 */
#include "event_sender.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cstdio>

namespace servmon {

namespace {

// -1 when the poll fails or bytes wait unread on the channel; 0 otherwise.
int channelQuiet(int fd) {
    // With POLLOUT a writable channel also makes poll return 1, so a positive result does not yet
    // mean unread input; FIONREAD decides that by the byte count.
    struct pollfd p = {fd, POLLIN | POLLOUT, 0};
    int n = poll(&p, 1, 0);
    if (n < 0) return -1;
    if (n > 0) {
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0) return -1;
    }
    return 0;
}

}  // namespace

int sendConsoleEvent(event_infoEMS& channel, SenderFamily family, const char* eventName, const char* nodeName,
                     const char* description, const char* data) {
    int number = eventNumberFor(family, eventName);
    if (number == 0 || nodeName == nullptr || description == nullptr || data == nullptr) {
        fprintf(stderr, "Invalid parameter in request to send an event; not sending event to trapd.\n");
        return 0;
    }
    if (channelQuiet(channel.sd) != 0) return -1;
    return send_event(&channel, number, nodeName, description, data, kEventSource);
}

}  // namespace servmon
