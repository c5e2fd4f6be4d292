// The notification socket served from the daemon skeleton's loop: a pending
// connection is taken at once and its message read once it has come, so a
// sender that connects and writes later, or never, holds nothing up. At most
// kMaxPending connections wait at once (more are closed at accept), each for
// at most kDeadlineMs.
#pragma once

#include <functional>
#include <map>

#include "om_notify.h"
#include "qzdaemon.h"

class OmNotifyServer {
public:
    static constexpr size_t kMaxPending = 8;
    static constexpr int kDeadlineMs = 5000;

    // onMessage gets readudsock's result once a connection's message is read
    // (the socket's urcvmsg holds it).
    OmNotifyServer(OmNotifySocket& socket, std::function<void(int bytes)> onMessage)
        : socket_(socket), onMessage_(std::move(onMessage)) {}
    ~OmNotifyServer() { stop(); }
    OmNotifyServer(const OmNotifyServer&) = delete;
    OmNotifyServer& operator=(const OmNotifyServer&) = delete;

    void start();
    // Closes the connections still waiting and stops watching the socket.
    void stop();

private:
    void acceptAll();
    void serve(int conn);

    OmNotifySocket& socket_;
    std::function<void(int)> onMessage_;
    std::map<int, QZdTimerId> pending_;
    bool watching_ = false;
};
