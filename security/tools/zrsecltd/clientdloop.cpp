// The client daemon's poll loop and its connections.
#include "clientdloop.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "zrsdaemon.h"

namespace {

// A line frame: a 4-byte length in network order, then at most this many bytes.
const uint32_t kMaxFrame = 32764;
// The daemon's requests are a few sealed texts.
const uint32_t kMaxBody = 1u << 20;
const size_t kHeader = 28;

long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

uint32_t be32(const char* p) {
    uint32_t v = 0;
    memcpy(&v, p, 4);
    return ntohl(v);
}

int envValue(const char* name, int fallback) {
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = strtol(v, &end, 10);
    return *end || n < 0 || n > 100000000 ? fallback : static_cast<int>(n);
}

std::string peerAddress(int fd) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    char text[INET6_ADDRSTRLEN] = "";
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "";
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

ClientdLimits ClientdLimits::fromEnvironment() {
    ClientdLimits l;
    l.messageDeadlineMs = envValue("QZD_MESSAGE_DEADLINE_MS", l.messageDeadlineMs);
    l.idleDeadlineMs = envValue("QZD_IDLE_DEADLINE_MS", l.idleDeadlineMs);
    l.maxConnections = envValue("QZD_MAX_CONNECTIONS", l.maxConnections);
    l.maxPerPeer = envValue("QZD_MAX_PER_PEER", l.maxPerPeer);
    return l;
}

ClientdLoop::ClientdLoop(_MsgChannel* l, const ClientdLimits& lim) : listener(l), limits(lim) {}

ClientdLoop::~ClientdLoop() {
    for (auto& c : conns) close(*c);
}

void ClientdLoop::close(Conn& c) {
    if (c.closing) return;
    c.closing = true;
    clientd_sessionClosed(c.session);
    delete c.ch;
    c.ch = nullptr;
}

void ClientdLoop::accept() {
    _MsgChannel* ch = listener->answer();
    if (!ch) return;
    const std::string peer = peerAddress(ch->id());
    int fromPeer = 0;
    for (const auto& c : conns) fromPeer += c->peer == peer;
    if (static_cast<int>(conns.size()) >= limits.maxConnections || fromPeer >= limits.maxPerPeer) {
        secLogMsg(4, 5, 0, "zrsecltd: connection from %s refused: too many connections\n", peer.c_str());
        delete ch;
        return;
    }
    ch->setTraceAllowed(0);
    // Replies are a few bytes and leave at once; a peer that never reads
    // holds a send no longer than this.
    timeval tv{};
    tv.tv_sec = 2;
    setsockopt(ch->id(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    auto c = std::make_unique<Conn>();
    c->ch = ch;
    c->peer = peer;
    c->lastInputMs = nowMs();
    conns.push_back(std::move(c));
}

void ClientdLoop::readFrom(Conn& c) {
    char buf[16384];
    const ssize_t n = recv(c.ch->id(), buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        close(c);
        return;
    }
    const long now = nowMs();
    c.lastInputMs = now;
    if (!c.startedMs) c.startedMs = now;
    c.raw.append(buf, static_cast<size_t>(n));
    // The line's frames: their contents make up the messages.
    size_t at = 0;
    while (c.raw.size() - at >= 4) {
        const uint32_t length = be32(c.raw.data() + at);
        if (length > kMaxFrame) {
            secLogMsg(4, 5, 0, "zrsecltd: bad frame from %s, connection closed\n", c.peer.c_str());
            close(c);
            return;
        }
        if (c.raw.size() - at - 4 < length) break;
        c.data.append(c.raw, at + 4, length);
        at += 4 + length;
    }
    c.raw.erase(0, at);
    serveWhole(c);
}

void ClientdLoop::serveWhole(Conn& c) {
    while (!c.closing && c.data.size() >= kHeader) {
        const uint32_t body = be32(c.data.data() + 24);
        if (be32(c.data.data()) != QZW_MSG_MAGIC || body > kMaxBody) {
            secLogMsg(4, 5, 0, "zrsecltd: bad message from %s, connection closed\n", c.peer.c_str());
            close(c);
            return;
        }
        if (c.data.size() < kHeader + body) break;
        _APiMsg msg;
        if (msg.decodeWire(c.data.data(), kHeader + body) < 0) {
            close(c);
            return;
        }
        c.data.erase(0, kHeader + body);
        const bool wasExchanging = c.session.exchanging;
        if (SecDispatcher(c.ch, &msg, c.session) < 0) {
            close(c);
            return;
        }
        if (c.session.exchanging && !wasExchanging) c.exchangeSinceMs = nowMs();
        if (!c.session.exchanging) c.exchangeSinceMs = 0;
    }
    if (c.closing) return;
    // What is left begins the next message now.
    if (c.raw.empty() && c.data.empty())
        c.startedMs = 0;
    else if (c.startedMs == 0)
        c.startedMs = nowMs();
}

void ClientdLoop::enforceDeadlines(Conn& c, long now) {
    const char* why = nullptr;
    if (c.startedMs && limits.messageDeadlineMs > 0 && now - c.startedMs > limits.messageDeadlineMs)
        why = "a message that did not end in time";
    else if (c.exchangeSinceMs && limits.exchangeDeadlineMs > 0 && now - c.exchangeSinceMs > limits.exchangeDeadlineMs)
        why = "a context exchange that did not end in time";
    else if (limits.idleDeadlineMs > 0 && now - c.lastInputMs > limits.idleDeadlineMs)
        why = "silence";
    if (!why) return;
    secTraceMsg(1, 0, "zrsecltd: connection from %s closed after %s\n", c.peer.c_str(), why);
    close(c);
}

void ClientdLoop::runOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    fds.push_back(pollfd{listener->id(), POLLIN, 0});
    for (const auto& c : conns) fds.push_back(pollfd{c->ch->id(), POLLIN, 0});
    // Deadlines are looked at at least every quarter second.
    const int wait = timeoutMs < 0 || timeoutMs > 250 ? 250 : timeoutMs;
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready > 0) {
        // Connections first, then new ones, so that the indices still match.
        for (size_t i = 1; i < fds.size(); ++i) {
            Conn& c = *conns[i - 1];
            if (!c.closing && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) readFrom(c);
        }
        if (fds[0].revents & POLLIN) accept();
    }
    const long now = nowMs();
    for (auto& c : conns)
        if (!c->closing) enforceDeadlines(*c, now);
    for (size_t i = 0; i < conns.size();) {
        if (conns[i]->closing)
            conns.erase(conns.begin() + static_cast<long>(i));
        else
            ++i;
    }
}
