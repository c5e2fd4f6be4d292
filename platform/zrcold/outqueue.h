// The bytes waiting to leave over one client connection of zrcold.
//
// The daemon serves every client from one poll loop, so it must never wait
// for a client to read: a reply or notification is framed exactly as a
// message channel would frame it and appended here, and the loop writes the
// queue out whenever the socket takes more. A client that stops reading
// makes its queue grow; past the limit the daemon gives up on it.
#pragma once

#include <cstddef>
#include <vector>

class _BaseMsg;

class OutputQueue {
public:
    explicit OutputQueue(size_t limit) : limit_(limit) {}

    // Frames and queues the message. A message that finds the queue empty is
    // always taken, so one large reply never costs a reading client its
    // connection; otherwise false (nothing queued) when the queue would then
    // hold more than the limit.
    bool push(_BaseMsg& m);
    // Writes as much as the socket takes without waiting. False when the
    // socket failed (the peer is gone).
    bool flush(int fd);

    bool empty() const { return sent_ == bytes_.size(); }
    size_t pending() const { return bytes_.size() - sent_; }

private:
    size_t limit_;
    std::vector<char> bytes_;
    size_t sent_ = 0;   // bytes_[0, sent_) have left already
};
