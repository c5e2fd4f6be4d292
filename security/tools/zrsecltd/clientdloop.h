// The client daemon's connections: one poll loop over the listening socket
// and every accepted connection. Input is read without waiting into each
// connection's own buffers (the line's frames, then the message) and a
// message is handled only once it is whole, so a peer that sends part of a
// message, or nothing, holds only its own connection. A started message must
// be whole within the message deadline, a context exchange must end within
// the exchange deadline, and a connection that sends nothing is closed at the
// idle deadline. Connections are capped in total and per peer address.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clientd.h"

struct ClientdLimits {
    int messageDeadlineMs = 10000;
    int exchangeDeadlineMs = 30000;
    int idleDeadlineMs = 30000;
    int maxConnections = 64;
    int maxPerPeer = 16;
    // The environment's QZD_MESSAGE_DEADLINE_MS, QZD_IDLE_DEADLINE_MS,
    // QZD_MAX_CONNECTIONS and QZD_MAX_PER_PEER override the defaults.
    static ClientdLimits fromEnvironment();
};

class ClientdLoop {
public:
    ClientdLoop(_MsgChannel* listener, const ClientdLimits& limits);
    ~ClientdLoop();
    ClientdLoop(const ClientdLoop&) = delete;
    ClientdLoop& operator=(const ClientdLoop&) = delete;

    // Waits at most timeoutMs for input, then serves what came and closes
    // what passed a deadline. Returns early when a signal arrives.
    void runOnce(int timeoutMs);
    size_t connections() const { return conns.size(); }

private:
    struct Conn {
        _MsgChannel* ch = nullptr;
        std::string peer;           // the address as the kernel gave it
        ClientdSession session;
        std::string raw;            // bytes of the line's frames not yet taken apart
        std::string data;           // the frames' contents: messages not yet whole
        long startedMs = 0;         // when the unfinished message began; 0 for none
        long lastInputMs = 0;
        long exchangeSinceMs = 0;   // when the context exchange began; 0 for none
        bool closing = false;
    };
    void accept();
    void readFrom(Conn& c);
    void serveWhole(Conn& c);
    void enforceDeadlines(Conn& c, long now);
    void close(Conn& c);

    _MsgChannel* listener;
    ClientdLimits limits;
    std::vector<std::unique_ptr<Conn>> conns;
};
