/*
 * Stages a finished client on a local socket pair, so one thread can write all input first and
 * read it afterwards.
 */
#include "WrittenConnection.h"

#include <sys/socket.h>

#include "qzwmsgchannel.h"

WrittenConnection connectionWritten(const uint8_t* data, size_t size) {
    const size_t kMaxInput = 64 * 1024;
    WrittenConnection c;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return c;
    if (size > kMaxInput) size = kMaxInput;
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Half-close: the reader meets end of file after the input, yet replies still reach peer.
    shutdown(fds[1], SHUT_WR);
    c.channel = new _MsgChannel(new _phoneline(fds[0]));
    c.peer = fds[1];
    return c;
}
