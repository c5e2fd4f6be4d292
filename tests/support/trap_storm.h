// A storm of traps as many agents send it: each agent an address of its own
// on the loopback link (10.66.0.1 on, none of them named anywhere), with a
// UDP socket bound to it, and the datagrams sent at an even pace, each when
// its time comes. For tests in a network namespace of their own
// (tools/qz-isolate), where adding addresses to the loopback link is theirs.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

inline int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class LoopbackAgents {
public:
    LoopbackAgents() = default;
    ~LoopbackAgents() {
        for (int fd : fds_) close(fd);
    }
    LoopbackAgents(const LoopbackAgents&) = delete;
    LoopbackAgents& operator=(const LoopbackAgents&) = delete;

    // count agents more (at most 250 a /24, 10.66.0.1 to 10.66.0.250, then
    // 10.66.1.1 on), their addresses on the loopback link; false with *why.
    bool add(int count, std::string* why) {
        std::string batch;
        std::vector<uint32_t> more;
        for (int i = int(addresses_.size()); i < int(addresses_.size()) + count; ++i) {
            const std::string a = "10.66." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            batch += "address add " + a + "/32 dev lo\n";
            more.push_back(inet_addr(a.c_str()));
        }
        RunResult ip = runProgram({"/sbin/ip", "-batch", "-"}, batch);
        if (ip.status != 0) {
            *why = "ip -batch: " + ip.err;
            return false;
        }
        for (uint32_t a : more) {
            int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in me{};
            me.sin_family = AF_INET;
            me.sin_addr.s_addr = a;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
                *why = "no socket on " + dotted(a) + ": " + std::strerror(errno);
                if (fd >= 0) close(fd);
                return false;
            }
            fds_.push_back(fd);
            addresses_.push_back(a);
        }
        return true;
    }

    size_t size() const { return addresses_.size(); }
    // The agent's address, network order.
    uint32_t address(size_t i) const { return addresses_[i]; }
    static std::string dotted(uint32_t a) {
        in_addr in{};
        in.s_addr = a;
        return inet_ntoa(in);
    }

    // Sends the datagram from agent i to 127.0.0.1:port, whole.
    bool sendFrom(size_t i, uint16_t port, const std::string& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sendto(fds_[i], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               ssize_t(bytes.size());
    }

private:
    std::vector<uint32_t> addresses_;
    std::vector<int> fds_;
};

// Calls send(i) for i from 0 to count - 1, each at startNs + i / perSecond
// (CLOCK_MONOTONIC) or as soon after as it can; stops at the first that
// returns false. The index it stopped at, count when every one went.
inline int sendPaced(int count, int perSecond, int64_t startNs, const std::function<bool(int)>& send) {
    for (int i = 0; i < count; ++i) {
        const int64_t due = startNs + int64_t(i) * 1000000000 / perSecond;
        timespec t{time_t(due / 1000000000), long(due % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        }
        if (!send(i)) return i;
    }
    return count;
}

}  // namespace qztest
