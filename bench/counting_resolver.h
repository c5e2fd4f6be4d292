// The namespace's resolver, for a benchmark that must know whether a side
// looks names up: /etc/resolv.conf (mounted over in the benchmark's own
// mount namespace, never written) names a UDP port here that counts every
// query. It either answers none (a lookup then fails after the one-second
// time-out resolv.conf gives, once) or refuses each at once, so that a side
// that looks names up is counted without being held by it. With no socket
// there the kernel would refuse the queries itself, uncounted.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "qztest.h"

namespace qzbench {

class CountingResolver {
public:
    enum Answer { None, Refused };
    static constexpr const char* kAddress = "127.0.0.53";
    // Seconds the resolver's client waits for an answer.
    static constexpr double kTimeout = 1;

    // `dir` holds the resolv.conf mounted over the system's.
    CountingResolver(const std::string& dir, Answer answer) : answer_(answer) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_port = htons(53);
        inet_pton(AF_INET, kAddress, &me.sin_addr);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return;
        const int big = 8 << 20;
        (void)setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
        const std::string conf = dir + "/resolv.conf";
        qztest::writeFile(conf, std::string("nameserver ") + kAddress + "\noptions timeout:1 attempts:1\n", 0644);
        struct stat st{};
        if (stat("/etc/resolv.conf", &st) != 0) qztest::writeFile("/etc/resolv.conf", "", 0644);
        if (mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return;
        ok_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~CountingResolver() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    CountingResolver(const CountingResolver&) = delete;
    CountingResolver& operator=(const CountingResolver&) = delete;

    bool ok() const { return ok_; }
    // The queries that reached it so far.
    long queries() const { return queries_; }

private:
    void serve() {
        unsigned char buf[512];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            ++queries_;
            if (answer_ != Refused || n < 12) continue;
            // The query's own header, as a response (QR) refusing it
            // (RCODE 5), with its question and nothing else.
            buf[2] = static_cast<unsigned char>(buf[2] | 0x80);
            buf[3] = static_cast<unsigned char>((buf[3] & 0xf0) | 5);
            for (int i = 6; i < 12; ++i) buf[i] = 0;
            (void)sendto(fd_, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    Answer answer_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long> queries_{0};
    std::thread thread_;
};

}  // namespace qzbench
