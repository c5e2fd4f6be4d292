// The peer that has gone by the time a daemon accepts it: a process of the
// user nobody connects to a daemon's loopback TCP port while the daemon is
// stopped (its accept held), sends its request and closes its socket, and
// only then is the daemon let go. The daemon finds the connection with the
// request waiting and what is left of the peer's socket, which the kernel's
// socket diagnostics tell as root's whoever made it: what a daemon does with
// the request shows whether it took the peer for root.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// Stops daemon, sends request to 127.0.0.1 port from a process of the user
// nobody with the supplementary groups (from the address from, one of
// 127/8), closes, lets the daemon go. 0 when all that was done; else a
// number saying what failed (the daemon is let go in every case).
int sendAndGoWhileHeld(pid_t daemon, uint16_t port, const std::string& request,
                       const std::vector<unsigned>& groups = {}, const char* from = "127.0.0.1");

// The state of a TCP socket (TCP_ESTABLISHED ...), -1 when not told.
int tcpState(int fd);

}  // namespace qztest
