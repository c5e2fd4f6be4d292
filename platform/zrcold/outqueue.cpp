// Framing and non-blocking writing of a client's output.
#include "outqueue.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "qzwmsgchannel.h"

namespace {

// Appends `v` as four bytes, high byte first whatever the host's order: 258 goes out as 0, 0, 1,
// 2.
void put32(std::vector<char>& out, uint32_t v) {
    uint32_t n = htonl(v);
    const char* p = reinterpret_cast<const char*>(&n);
    out.insert(out.end(), p, p + 4);
}

}  // namespace

bool OutputQueue::push(_BaseMsg& m) {
    std::vector<char> wire;
    if (m.encodeWire(wire) < 0) return false;
    // The reader's framing: frames of at most BUFIO_DATA_SIZE bytes, each
    // behind its length; a message never shares a frame with another.
    size_t frames = (wire.size() + BUFIO_DATA_SIZE - 1) / BUFIO_DATA_SIZE;
    // The frame count above is rounded up, so one byte past a full frame costs a second 4-byte
    // length.
    size_t framed = wire.size() + 4 * frames;
    // Tested before `bytes_` is touched, so a refused message leaves the queue as it was.
    if (!empty() && pending() + framed > limit_) return false;
    // The sent front is dropped only once it is at least half the buffer, so the erase never moves
    // more bytes than have already left.
    if (sent_ > 0 && sent_ >= bytes_.size() / 2) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + long(sent_));
        sent_ = 0;
    }
    bytes_.reserve(bytes_.size() + framed);
    for (size_t at = 0; at < wire.size(); at += BUFIO_DATA_SIZE) {
        size_t n = wire.size() - at < size_t(BUFIO_DATA_SIZE) ? wire.size() - at : size_t(BUFIO_DATA_SIZE);
        put32(bytes_, uint32_t(n));
        bytes_.insert(bytes_.end(), wire.begin() + long(at), wire.begin() + long(at + n));
    }
    return true;
}

bool OutputQueue::flush(int fd) {
    while (!empty()) {
        // Without `MSG_NOSIGNAL` a vanished peer would raise SIGPIPE instead of failing this call.
        ssize_t n = send(fd, bytes_.data() + sent_, bytes_.size() - sent_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest stays queued from `sent_` on, for a later call.
            return true;
        } else {
            return false;
        }
    }
    bytes_.clear();
    sent_ = 0;
    return true;
}
