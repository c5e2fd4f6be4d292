// What one connection has sent and the map program has not yet served.
//
// The peer's channel cuts its byte stream into frames: a 4-byte length in
// network order, then 1 to 32764 bytes. Inside that stream a message is a
// 28-byte header, whose last word is the length of the body after it, then
// the body. The buffer takes the bytes as they come, in pieces of any size,
// and hands a message out only once it is whole, so that nobody ever waits
// in a read for the rest of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class _BaseMsg;

namespace appcore {

class InputBuffer {
public:
    // cap: the most bytes of one message the connection may hold.
    explicit InputBuffer(size_t cap);
    ~InputBuffer();
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // The cap from now on (a connection that has shown who it is gets more).
    void setCap(size_t cap) { cap_ = cap; }
    // The most memory all buffers of the process together hold for input
    // (0: no limit). A buffer whose next bytes would pass it breaks, as at
    // its cap, so that no number of peers can take the program's memory.
    static void setBudget(size_t bytes) { budget_ = bytes; }
    static size_t heldByAll() { return heldByAll_; }

    // Reads, without waiting, what the descriptor has: until it has nothing
    // more for now, the first message is whole, or the peer has closed.
    void readFrom(int fd);
    // Takes bytes in hand, as readFrom takes what it reads. False once the
    // stream is broken (a frame length out of bounds, a bad header, a
    // message beyond the cap): nothing after the break is kept.
    bool append(const char* bytes, size_t n);
    // 1: msg is the first message, now taken out; 0: it is not whole yet;
    // -1: no further message will come whole (the stream broke or ended
    // first, or the message does not decode). Whole messages that came
    // before a break are still handed out, one by one.
    int take(_BaseMsg& msg);

    bool hasWhole() const;
    // Something has started that is not a whole message yet.
    bool waitsForMore() const;
    // The stream broke or the peer has gone: only what is whole is left.
    bool failed() const { return broken_ || ended_; }
    size_t buffered() const { return data_.size() - start_; }

    // When the connection's code first saw the unfinished message (its own
    // clock, milliseconds); 0 while none is started.
    long long startedAt = 0;

private:
    // Reads the first message's header once it is in, and checks it.
    void examine();
    void compact();
    // Room for n more bytes within the budget; false (and broken) when none.
    bool makeRoom(size_t n);
    void recount();

    static size_t budget_;
    static size_t heldByAll_;
    size_t held_ = 0;  // this buffer's part of heldByAll_

    size_t cap_;
    std::vector<char> data_;  // the frames' bytes; those before start_ are served
    size_t start_ = 0;
    size_t need_ = 0;  // the first message's whole length once its header is in
    uint32_t frameLeft_ = 0;
    unsigned char length_[4] = {};
    int lengthHave_ = 0;
    bool broken_ = false;
    bool ended_ = false;
};

}  // namespace appcore
