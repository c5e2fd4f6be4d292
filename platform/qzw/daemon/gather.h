// The input side of one connection: bytes as they are read, gathered into
// whole messages by the listener's framing function (inside the line frames
// of a message channel, when the listener says so). The skeleton's only
// decoder of a peer's bytes; it has a fuzz target of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "qzdaemon.h"

namespace qzd {

class Gatherer {
public:
    // framing may be null (or empty): then whatever has come is one message.
    // maxMessage 0: kMaxMessage.
    Gatherer(bool zrotFrames, const QZdFraming* framing, size_t maxMessage = 0)
        : zrot_(zrotFrames), framing_(framing), max_(maxMessage != 0 ? maxMessage : kMaxMessage) {}

    // Adds bytes as read. False when the line's frames are broken.
    bool add(const char* bytes, size_t n);
    // The next whole message: its length with *msg pointing at it (valid
    // until the next add or compact), 0 while it is not whole, -1 when the
    // bytes are no message.
    long next(const char** msg);
    // Forgets the messages handed out.
    void compact();
    // Part of a message (or of a frame) is waiting.
    bool partial() const { return raw_.size() > rawStart_ || stream_.size() > streamStart_; }
    // The bytes of messages not yet whole, as the peer sent them.
    size_t pending() const { return raw_.size() - rawStart_ + stream_.size() - streamStart_; }
    // The memory the connection's input takes (what the total budget counts):
    // the message being gathered and at most one read beyond it.
    size_t held() const { return raw_.capacity() + stream_.capacity(); }
    // The largest message a framing may announce here.
    size_t maxMessage() const { return max_; }

    // The largest message unless the listener names its own: a channel
    // message's header and largest body, with room to spare.
    static const size_t kMaxMessage;

private:
    bool takeFrames();
    void append(std::vector<char>& v, size_t start, const char* from, size_t n);

    bool zrot_;
    const QZdFraming* framing_;
    size_t max_;
    size_t expected_ = 0;         // the length of the message being gathered, once told
    std::vector<char> raw_;       // as read (frames, on a zrotFrames line)
    std::vector<char> stream_;    // the bytes inside the frames
    size_t rawStart_ = 0;         // consumed prefix of raw_
    size_t streamStart_ = 0;      // consumed prefix of stream_
};

}  // namespace qzd
