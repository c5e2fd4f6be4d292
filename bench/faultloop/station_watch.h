// What the benchmarks of the installed station share to time a fault: a
// datagram sent from a node of the test network to a port of the station's
// address, the moment it went; a watch that polls until what the operator
// or a peer sees is there; and the anchor, net-snmp's snmptrapd piped into
// SEC, whose rules write a line for each trap they take.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qztest.h"
#include "test_network.h"

namespace qzbench {

inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline sockaddr_in stationPort(uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, qztest::TestNetwork::kStationAddress, &to.sin_addr);
    return to;
}

// The senders forked into the nodes' namespaces, left for reapSenders():
// waiting for each one's end would delay the watch.
inline std::vector<pid_t>& senders() {
    static std::vector<pid_t> s;
    return s;
}
inline void reapSenders() {
    for (pid_t p : senders()) qztest::waitExit(p, 10000);
    senders().clear();
}

// Sends the datagram from the node to the port; the moment it went, or -1.
inline double sendFrom(const qztest::TestNetwork& net, const qztest::TestNetwork::Node& node,
                       const std::string& datagram, uint16_t port) {
    int p[2];
    if (pipe(p) != 0) return -1;
    const pid_t child = net.fork(node, [&] {
        const sockaddr_in to = stationPort(port);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const double t = now();
        if (fd < 0 || sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
            return 1;
        return write(p[1], &t, sizeof t) == sizeof t ? 0 : 1;
    });
    close(p[1]);
    double t = -1;
    if (child <= 0 || read(p[0], &t, sizeof t) != sizeof t) t = -1;
    close(p[0]);
    if (child > 0) senders().push_back(child);
    return t;
}

inline long fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// Waits, polling, until done() holds; the moment it first did, or -1 after
// the time-out.
template <class Pred>
double when(Pred done, double timeoutSeconds = 10) {
    const double until = now() + timeoutSeconds;
    while (now() < until) {
        if (done()) return now();
        timespec ts{0, 200000};
        nanosleep(&ts, nullptr);
    }
    return -1;
}

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// snmptrapd on the station's address and that port, each trap printed as
// "trap <enterprise> <generic> <specific> <agent> <bindings>" into SEC with
// the rules, in the work directory. SEC sleeps its poll time-out (0.1 s
// unless told) whenever its input has no whole line: a millisecond here, so
// that the anchor is SEC at its quickest. Its pid, 0 or less when it did
// not start.
inline pid_t startSecAnchor(const std::string& work, uint16_t port, const std::string& rules) {
    qztest::writeFile(work + "/snmptrapd.conf", "disableAuthorization yes\n");
    qztest::writeFile(work + "/rules.sec", rules);
    return qztest::startProgram(
        {"/bin/sh", "-c",
         "/usr/bin/stdbuf -oL /usr/sbin/snmptrapd -f -n -On -C -c " + work +
             "/snmptrapd.conf -F 'trap %N %w %q %A %v\\n' -Lo udp:" + qztest::TestNetwork::kStationAddress + ":" +
             std::to_string(port) + " | /usr/bin/sec --conf=" + work + "/rules.sec --input=- --notail --poll-timeout=0.001"},
        {"SNMP_PERSISTENT_DIR=" + work + "/persist"});
}

}  // namespace qzbench
