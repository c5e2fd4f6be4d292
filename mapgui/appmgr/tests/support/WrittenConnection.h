// A connection whose peer has written a fuzz input's bytes and ended its
// side, as the server finds it when it reads: shared by the harnesses of the
// requests.
#pragma once

#include <cstddef>
#include <cstdint>

class _MsgChannel;

struct WrittenConnection {
    _MsgChannel* channel = nullptr;  // the server's end; the caller deletes it
    int peer = -1;                   // the peer's end, for the replies; the caller closes it
};

// Null channel when no socket pair could be made. More than a socket buffer
// holds unread is cut: the peer writes everything before the server reads.
WrittenConnection connectionWritten(const uint8_t* data, size_t size);
