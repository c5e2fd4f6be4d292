// Peers that have gone by the time a listener accepts them. A process of the
// user nobody connects over loopback TCP, sends its request and closes its
// socket before the other end is accepted: the listener finds the connection
// with the request waiting and what is left of the peer's socket, which the
// kernel's socket diagnostics tell as root's whoever made it. What a daemon
// does with the request shows whether it took the peer for root.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// A process of the user nobody (with the supplementary groups) connected to
// 127.0.0.1 port from the address from (one of 127/8; an IPv4-mapped one
// such as "::ffff:127.0.0.1" for a dual-stack peer), that has sent bytes
// and left its socket as asked by the time the constructor returns; it ends
// when released, or with the object, whichever other peers still live.
class LoopbackPeer {
public:
    enum Leaves {
        Keeps,                   // its side shut, its socket kept
        Closes,                  // closed at once: an orphan, which may still show its maker's uid
        ClosesOnceAcknowledged,  // closed once the end of its side is acknowledged: at once in the
                                 // form of TIME-WAIT, root's uid
    };
    LoopbackPeer(uint16_t port, const std::string& bytes, Leaves how, const std::vector<unsigned>& groups = {},
                 const char* from = "127.0.0.1");
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // True when all was done as asked.
    bool ok() const { return ok_; }
    // Lets the process end: 0 when it did all it was asked, else what failed.
    int release();

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool ok_ = false;
    int status_ = -1;
};

// Stops pid with SIGSTOP and waits until it is stopped; false when it could
// not be (it is let go again then).
bool stopAndWait(pid_t pid);

// Stops daemon, has a LoopbackPeer send request to its port and close once
// acknowledged, lets the daemon go. 0 when all that was done; else a number
// saying what failed (the daemon is let go in every case).
int sendAndGoWhileHeld(pid_t daemon, uint16_t port, const std::string& request,
                       const std::vector<unsigned>& groups = {}, const char* from = "127.0.0.1");

// The state of a TCP socket (TCP_ESTABLISHED ...), -1 when not told.
int tcpState(int fd);

}  // namespace qztest
