// Output to applications that never stalls the map program: the socket
// takes what it can at once, the rest waits in the connection's own queue
// and leaves as the socket drains. A queue that would grow past its cap
// means the application has stopped reading: it is closed and logged.
#include "ConnectionOutput.h"

#include <poll.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

#include "CoreInternal.h"
#include "qztl.h"
#include "widgets/Dialogs.h"
#include "zrotbufio.h"

namespace {

// Room for a few of the largest messages a channel carries.
const size_t kQueueCap = 4 * static_cast<size_t>(QZW_MSG_MAX_BODY);

struct Queue {
    std::deque<std::vector<char>> chunks;
    size_t offset = 0;  // into the first chunk
    size_t bytes = 0;
    XtInputId writer = 0;
    bool closeWhenDrained = false;  // the application's last message waits here
};

std::unordered_map<_MsgChannel*, Queue>& queues() {
    static std::unordered_map<_MsgChannel*, Queue> q;
    return q;
}

// The bytes the channel's reader expects: the message cut into frames, each
// its length (network order) and at most BUFIO_DATA_SIZE bytes.
void frame(const std::vector<char>& wire, std::vector<char>& out) {
    size_t frames = (wire.size() + BUFIO_DATA_SIZE - 1) / BUFIO_DATA_SIZE;
    out.resize(wire.size() + 4 * frames);
    size_t in = 0, at = 0;
    while (in < wire.size()) {
        size_t n = wire.size() - in;
        if (n > BUFIO_DATA_SIZE) n = BUFIO_DATA_SIZE;
        uint32_t len = htonl(static_cast<uint32_t>(n));
        memcpy(out.data() + at, &len, 4);
        memcpy(out.data() + at + 4, wire.data() + in, n);
        at += 4 + n;
        in += n;
    }
}

// Bytes written, or -1 when the connection has failed.
ssize_t writeSome(int fd, const char* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = send(fd, p + done, n - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return -1;
    }
    return static_cast<ssize_t>(done);
}

void forget(_MsgChannel* channel) {
    auto it = queues().find(channel);
    if (it == queues().end()) return;
    if (it->second.writer) XtRemoveInput(it->second.writer);
    queues().erase(it);
}

// 1 emptied, 0 still waiting, -1 failed.
int drainSome(_MsgChannel* channel) {
    auto it = queues().find(channel);
    if (it == queues().end()) return 1;
    Queue& q = it->second;
    int fd = channel->id();
    while (!q.chunks.empty()) {
        std::vector<char>& p = q.chunks.front();
        ssize_t n = fd < 0 ? -1 : writeSome(fd, p.data() + q.offset, p.size() - q.offset);
        if (n < 0) return -1;
        q.offset += static_cast<size_t>(n);
        q.bytes -= static_cast<size_t>(n);
        if (q.offset < p.size()) return 0;
        q.chunks.pop_front();
        q.offset = 0;
    }
    return 1;
}

// At the program's orderly end (its last events, the end of the session)
// what still waits gets a short last chance to leave.
void flushAllAtExit() {
    std::vector<_MsgChannel*> channels;
    for (auto& q : queues()) channels.push_back(q.first);
    for (_MsgChannel* c : channels) appcore::flushOutput(c, 1000 / static_cast<int>(channels.size()));
}

bool closesWhenDrained(_MsgChannel* channel) {
    auto it = queues().find(channel);
    return it != queues().end() && it->second.closeWhenDrained;
}

void writable(XtPointer clientData, int*, XtInputId*) {
    auto* channel = static_cast<_MsgChannel*>(clientData);
    int r = drainSome(channel);
    if (r == 0) return;
    bool close = closesWhenDrained(channel);
    forget(channel);
    if (r < 0 || close) channel->shutdown();
}

}  // namespace

namespace appcore {

void dropOutput(_MsgChannel* channel) { forget(channel); }

size_t pendingOutput(_MsgChannel* channel) {
    auto it = queues().find(channel);
    return it == queues().end() ? 0 : it->second.bytes;
}

void flushOutput(_MsgChannel* channel, int timeoutMs) {
    int waited = 0;
    for (;;) {
        int r = drainSome(channel);
        if (r != 0 || waited >= timeoutMs) break;
        pollfd p{channel->id(), POLLOUT, 0};
        if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
        waited += 50;
    }
    bool close = closesWhenDrained(channel);
    forget(channel);
    if (close) channel->shutdown();
}

}  // namespace appcore

void closeAfterOutput(_MsgChannel* channel) {
    if (!channel) return;
    auto it = queues().find(channel);
    if (it == queues().end() || it->second.bytes == 0 || channel->id() < 0) {
        forget(channel);
        channel->shutdown();
        return;
    }
    it->second.closeWhenDrained = true;
}

int sendOnConnection(_MsgChannel* channel, _BaseMsg* msg) {
    if (!channel || !msg || channel->id() < 0) return -1;
    std::vector<char> wire, framed;
    try {
        msg->encodeWire(wire);
        frame(wire, framed);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int fd = channel->id();
    size_t sent = 0;
    auto it = queues().find(channel);
    if (it == queues().end() || it->second.bytes == 0) {
        ssize_t n = writeSome(fd, framed.data(), framed.size());
        if (n < 0) {
            forget(channel);
            channel->shutdown();
            return -1;
        }
        sent = static_cast<size_t>(n);
        if (sent == framed.size()) return 0;
    }
    static bool lastChance = false;
    if (!lastChance) {
        atexit(flushAllAtExit);
        lastChance = true;
    }
    Queue& q = queues()[channel];
    size_t rest = framed.size() - sent;
    if (q.bytes + rest > kQueueCap) {
        QZuLogS(80, 4, "qzw", 6, 0, "sendOnConnection: connection %d does not read its messages; closed\n", fd);
        forget(channel);
        channel->shutdown();
        return -1;
    }
    try {
        q.chunks.emplace_back(framed.begin() + static_cast<std::ptrdiff_t>(sent), framed.end());
    } catch (const std::bad_alloc&) {
        forget(channel);
        channel->shutdown();
        return -1;
    }
    q.bytes += rest;
    if (!q.writer && app_c)
        q.writer = XtAppAddInput(app_c, fd, reinterpret_cast<XtPointer>(XtInputWriteMask), writable, channel);
    return 0;
}
