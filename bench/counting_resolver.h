// The namespace's resolver, for a benchmark that must know whether a side
// looks names up: /etc/resolv.conf (mounted over in the benchmark's own
// mount namespace, never written) names a UDP port here that counts every
// query. It either answers none (a lookup then fails after the one-second
// time-out resolv.conf gives, once) or refuses each at once, so that a side
// that looks names up is counted without being held by it. With no socket
// there the kernel would refuse the queries itself, uncounted.
//
// Both sides of a benchmark run in the one namespace, and a daemon of one
// may look a name up late (a loaded machine delays it past its own turn),
// so each query also keeps who sent it: the process holding the UDP socket
// it came from, with that process's ancestors, found before it is answered
// (the sender still waits then, so its socket is still there).
#pragma once

#include <dirent.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // Of the queries after the first `since`, those whose sender is none
    // of `pids` nor a descendant of one. A sender that could not be found
    // counts, so that a query is never excused by the lookup failing.
    long queriesNotFrom(long since, std::initializer_list<pid_t> pids) const {
        std::lock_guard<std::mutex> hold(m_);
        long n = 0;
        for (size_t i = size_t(std::max(since, 0L)); i < askers_.size(); ++i) {
            const std::vector<pid_t>& chain = askers_[i];
            bool theirs = false;
            for (pid_t p : pids) theirs = theirs || std::find(chain.begin(), chain.end(), p) != chain.end();
            if (!theirs) ++n;
        }
        return n;
    }
    // The command names of the senders of the queries after the first
    // `since` (empty where none was found), for a failure's message.
    std::string askersSince(long since) const {
        std::lock_guard<std::mutex> hold(m_);
        std::string out;
        for (size_t i = size_t(std::max(since, 0L)); i < names_.size(); ++i)
            out += (out.empty() ? "" : ", ") + (names_[i].empty() ? std::string("?") : names_[i]);
        return out;
    }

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
            std::string name;
            std::vector<pid_t> chain = senderOf(ntohs(from.sin_port), name);
            {
                std::lock_guard<std::mutex> hold(m_);
                askers_.push_back(std::move(chain));
                names_.push_back(std::move(name));
            }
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

    // The inode of the UDP socket bound to `port` in this namespace.
    static unsigned long socketInode(unsigned port) {
        unsigned long inode = 0;
        for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
            FILE* f = std::fopen(table, "r");
            if (!f) continue;
            char line[512];
            (void)std::fgets(line, sizeof line, f);  // the heading
            while (inode == 0 && std::fgets(line, sizeof line, f)) {
                char local[64];
                unsigned long ino = 0;
                if (std::sscanf(line, "%*d: %63s %*s %*x %*s %*s %*s %*d %*d %lu", local, &ino) != 2) continue;
                const char* colon = std::strrchr(local, ':');
                if (colon && std::strtoul(colon + 1, nullptr, 16) == port) inode = ino;
            }
            std::fclose(f);
            if (inode) break;
        }
        return inode;
    }
    // The process holding the socket a query came from and its ancestors
    // (empty when none was found), and its command name.
    static std::vector<pid_t> senderOf(unsigned port, std::string& name) {
        std::vector<pid_t> chain;
        const unsigned long inode = socketInode(port);
        if (inode == 0) return chain;
        const std::string want = "socket:[" + std::to_string(inode) + "]";
        pid_t owner = 0;
        if (DIR* procs = opendir("/proc")) {
            while (owner == 0) {
                dirent* p = readdir(procs);
                if (!p) break;
                if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
                const std::string fds = std::string("/proc/") + p->d_name + "/fd";
                DIR* d = opendir(fds.c_str());
                if (!d) continue;
                while (dirent* e = readdir(d)) {
                    char target[64];
                    const ssize_t len = readlinkat(dirfd(d), e->d_name, target, sizeof target - 1);
                    if (len <= 0) continue;
                    target[len] = 0;
                    if (want == target) {
                        owner = pid_t(std::atol(p->d_name));
                        break;
                    }
                }
                closedir(d);
            }
            closedir(procs);
        }
        for (pid_t p = owner; p > 1 && chain.size() < 64;) {
            chain.push_back(p);
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/stat", int(p));
            FILE* f = std::fopen(path, "r");
            if (!f) break;
            char buf[1024];
            const size_t got = std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            buf[got] = 0;
            // The command name is in parentheses and may hold anything;
            // the parent's pid is the second field after its last ')'.
            char* close = std::strrchr(buf, ')');
            char* open = std::strchr(buf, '(');
            if (!close || !open) break;
            if (p == owner) name.assign(open + 1, close);
            int ppid = 0;
            if (std::sscanf(close + 1, " %*c %d", &ppid) != 1) break;
            p = pid_t(ppid);
        }
        return chain;
    }

    Answer answer_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long> queries_{0};
    mutable std::mutex m_;
    std::vector<std::vector<pid_t>> askers_;  // a query's sender and its ancestors
    std::vector<std::string> names_;          // a query's sender's command name
    std::thread thread_;
};

}  // namespace qzbench
