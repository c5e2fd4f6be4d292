// A connection's unserved bytes: the channel's frames taken apart as they
// arrive, and the messages inside them handed out once whole.
#include "InputBuffer.h"

#include <sys/socket.h>

#include <cerrno>
#include <new>

#include "qzbytes.h"
#include "qzwmsgchannel.h"
#include "zrotbufio.h"

namespace {

// One read's worth: a large message comes in a few hundred reads, a small
// one in one.
const size_t kReadChunk = 16 * 1024;

// The channel's own checks of a header (magic, kind, body length, count),
// so that a header the channel would refuse is refused here before its
// body is waited for.
struct HeaderCheck : _Msg {
    static bool bodyLength(const char* header, uint32_t& length) {
        Header h;
        if (!parseHeader(header, h)) return false;
        length = h.bodyLength;
        return true;
    }
};

}  // namespace

namespace appcore {

size_t InputBuffer::budget_ = 0;
size_t InputBuffer::heldByAll_ = 0;

InputBuffer::InputBuffer(size_t cap) : cap_(cap) {}

InputBuffer::~InputBuffer() { heldByAll_ -= held_; }

void InputBuffer::recount() {
    heldByAll_ = heldByAll_ - held_ + data_.capacity();
    held_ = data_.capacity();
}

bool InputBuffer::makeRoom(size_t n) {
    size_t want = data_.size() + n;
    if (want <= data_.capacity()) return true;
    // A message whose length is known gets exactly its room, so that its
    // buffer is never twice what it holds.
    if (need_ != 0 && start_ + need_ > want) want = start_ + need_;
    else if (want < 2 * data_.capacity()) want = 2 * data_.capacity();
    if (budget_ != 0 && heldByAll_ - held_ + want > budget_) {
        broken_ = true;
        return false;
    }
    try {
        data_.reserve(want);
    } catch (const std::bad_alloc&) {
        broken_ = true;
        return false;
    }
    recount();
    return true;
}

bool InputBuffer::hasWhole() const { return need_ != 0 && buffered() >= need_; }

bool InputBuffer::waitsForMore() const {
    return !hasWhole() && !failed() && (buffered() > 0 || lengthHave_ > 0 || frameLeft_ > 0);
}

void InputBuffer::examine() {
    if (broken_ || need_ != 0 || buffered() < QZW_MSG_HEADER_SIZE) return;
    uint32_t body = 0;
    if (!HeaderCheck::bodyLength(data_.data() + start_, body) ||
        QZW_MSG_HEADER_SIZE + static_cast<size_t>(body) > cap_) {
        broken_ = true;
        return;
    }
    need_ = QZW_MSG_HEADER_SIZE + static_cast<size_t>(body);
}

void InputBuffer::compact() {
    if (start_ == data_.size()) {
        data_.clear();
        start_ = 0;
        // A large message's room is not kept for the small ones after it.
        if (data_.capacity() > 4 * kReadChunk) {
            data_.shrink_to_fit();
            recount();
        }
    } else if (start_ >= kReadChunk && start_ * 2 >= data_.size()) {
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

bool InputBuffer::append(const char* bytes, size_t n) {
    while (n > 0 && !broken_) {
        if (frameLeft_ == 0) {
            length_[lengthHave_++] = static_cast<unsigned char>(*bytes++);
            --n;
            if (lengthHave_ < 4) continue;
            lengthHave_ = 0;
            uint32_t len = QZgetNet32(length_);
            // The channel's reader takes an empty frame for the end of the
            // stream and refuses anything longer than a frame holds.
            if (len == 0 || len > BUFIO_DATA_SIZE) {
                broken_ = true;
                break;
            }
            frameLeft_ = len;
            continue;
        }
        size_t k = n < frameLeft_ ? n : frameLeft_;
        if (!makeRoom(k)) break;
        data_.insert(data_.end(), bytes, bytes + k);
        bytes += k;
        n -= k;
        frameLeft_ -= static_cast<uint32_t>(k);
        // The header is looked at as soon as it is in, so that a message
        // beyond the cap is refused before its body is taken.
        examine();
    }
    examine();
    return !broken_;
}

void InputBuffer::readFrom(int fd) {
    char chunk[kReadChunk];
    while (!hasWhole() && !failed()) {
        ssize_t r = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (r > 0) {
            append(chunk, static_cast<size_t>(r));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        ended_ = true;
    }
}

int InputBuffer::take(_BaseMsg& msg) {
    examine();
    if (!hasWhole()) return failed() ? -1 : 0;
    size_t length = need_;
    int rc = msg.decodeWire(data_.data() + start_, length);
    start_ += length;
    need_ = 0;
    if (rc < 0) {
        // The stream can no longer be trusted to be in step.
        broken_ = true;
        return -1;
    }
    compact();
    examine();
    return 1;
}

}  // namespace appcore
