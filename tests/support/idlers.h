// Peers that hold a daemon's connections without using them, for tests that
// show one peer never holds up the others: a slow client that sends a
// message a byte a second, and a crowd of connections from one user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qztest {

// A TCP connection to 127.0.0.1:port (port in host order), or -1.
int connectLoopback(uint16_t port, bool nonBlocking = false);
// A connection to a UNIX-domain socket, or -1.
int connectUnix(const char* path, bool nonBlocking = false);

// True once the peer has closed fd (end of stream or reset), waiting at most
// timeoutMs.
bool closedByPeer(int fd, int timeoutMs);

// Forks a client that connects with `connect` and sends `bytes` one a second,
// and returns once its first byte has left (-1 on failure). Its exit status:
// 0 it was dropped before it was through, 1 it got through, 2 it could not
// connect.
pid_t startSlowClient(const std::function<int()>& connect, const std::vector<char>& bytes);

// A crowd of `count` connections made with `connect` by a process running as
// uid (and its gid), held until release. `held` is how many the daemon kept
// once it had settled each one (kept and quiet, or closed at once), waiting
// until at most `expectAtMost` are left open or about 20 s have passed.
class Crowd {
public:
    Crowd(uid_t uid, int count, int expectAtMost, const std::function<int()>& connect);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    int held() const { return held_; }
    // Lets the crowd go: its exit status (0 when all went well).
    int release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    int held_ = -1;
};

}  // namespace qztest
