// A bare datagram relay in a process of its own, the anchor's stand-in for
// pmd on the way to an SNMP agent: each datagram that comes to its port goes
// on to the agent unread, and each one the agent sends back goes to the
// last sender. A get through pmd takes two hops more than one sent to the
// agent itself (the manager to pmd, pmd back to the manager), each a
// process woken; the relay takes the same two and does nothing else, so a
// figure against it is pmd's own work.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace qzbench {

class SnmpRelay {
public:
    SnmpRelay() = default;
    SnmpRelay(const SnmpRelay&) = delete;
    SnmpRelay& operator=(const SnmpRelay&) = delete;
    ~SnmpRelay() { stop(); }

    // Starts the relay to the agent at 127.0.0.1:agentPort; false (said on
    // stderr) when it cannot.
    bool start(uint16_t agentPort) {
        int front = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int back = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        sockaddr_in agent = a;
        agent.sin_port = htons(agentPort);
        if (front < 0 || back < 0 || bind(front, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(front, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
            connect(back, reinterpret_cast<sockaddr*>(&agent), sizeof agent) != 0) {
            std::perror("the bare SNMP relay");
            if (front >= 0) close(front);
            if (back >= 0) close(back);
            return false;
        }
        port_ = ntohs(a.sin_port);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) run(front, back);
        close(front);
        close(back);
        return pid_ > 0;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    uint16_t port() const { return port_; }

private:
    [[noreturn]] static void run(int front, int back) {
        static uint8_t buf[65536];
        sockaddr_in sender{};
        socklen_t senderLen = 0;
        for (;;) {
            pollfd p[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) _exit(2);
            if (p[0].revents & POLLIN) {
                senderLen = sizeof sender;
                ssize_t n = recvfrom(front, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sender), &senderLen);
                if (n > 0) (void)!send(back, buf, size_t(n), 0);
            }
            if (p[1].revents & POLLIN) {
                ssize_t n = recv(back, buf, sizeof buf, 0);
                if (n > 0 && senderLen != 0)
                    (void)!sendto(front, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&sender), senderLen);
            }
        }
    }

    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace qzbench
