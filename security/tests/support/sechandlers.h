// The library's daemon in a forked child: its handler table serves a test's
// clients, with the users' sessions put straight into its data in place of
// log-ons.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <vector>

#include "zrstransport.h"

namespace secpeer {

struct HandlerDaemon {
    // The logged-on users: one each, with the record as its login values.
    std::vector<ZRSLogInfo> sessions;
    // Connections served before the daemon exits; several may be open at
    // once (a lock holder and another client).
    int connections = 1;
    // The TCP port it listens on; 0: the local socket.
    uint16_t port = 0;
    // The local socket's mode once made; 0: as made.
    mode_t socketMode = 0;
    // A distribution server whatever its settings say.
    bool distributionServer = false;
    // Runs first in the daemon's process (its files, its mounts); false
    // makes the daemon exit 5.
    std::function<bool()> prepare;
    // After each request dispatched: the connection's descriptor and the
    // request's type.
    std::function<void(int fd, int type)> served;
    // After the last connection: the daemon's exit status.
    std::function<int()> finish;
};

// Starts the daemon; returns its pid once it listens, or -1. It exits 3
// without its credentials and 4 when no client has spoken for 30 s.
pid_t startHandlerDaemon(const HandlerDaemon& d);

}  // namespace secpeer
