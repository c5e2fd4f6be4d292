// What the kernel did with a trap benchmark's datagrams, in its network
// namespace.
//
// Datagrams the kernel dropped because a socket's receive buffer was full,
// in this network namespace: what a trap benchmark's run lost before any
// daemon saw it (the runs take turns, so a run's difference is its own).
#pragma once

#include <cstdio>

#include <stdint.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"

inline long udpBufferDrops() {
    const std::string t = qztest::readFile("/proc/net/snmp");
    size_t head = t.find("Udp: "), values = t.find("Udp: ", head + 1);
    if (head == std::string::npos || values == std::string::npos) return 0;
    std::vector<std::string> names, numbers;
    auto split = [](const std::string& line, std::vector<std::string>& out) {
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find_first_of(" \n", at);
            if (end == std::string::npos) end = line.size();
            if (end > at) out.push_back(line.substr(at, end - at));
            if (end < line.size() && line[end] == '\n') break;
            at = end + 1;
        }
    };
    split(t.substr(head), names);
    split(t.substr(values), numbers);
    for (size_t i = 0; i < names.size() && i < numbers.size(); ++i)
        if (names[i] == "RcvbufErrors") return std::atol(numbers[i].c_str());
    return 0;
}

// The receive buffer, in bytes as the kernel counts it (twice what was
// asked), of the UDP socket bound to the port in this network namespace, as
// `ss -m` shows it; 0 when there is none. Two sides of a trap benchmark are
// compared only with the same buffer: a datagram the smaller one drops says
// nothing of its daemon.
inline long udpReceiveBuffer(uint16_t port) {
    const qztest::RunResult r =
        qztest::runProgram({"/usr/bin/ss", "-Huanm", "sport = :" + std::to_string(port)});
    const size_t at = r.out.find("rb");
    return at == std::string::npos ? 0 : std::atol(r.out.c_str() + at + 2);
}

// Prints both sides' receive buffers, trapd's on port `ours` and
// snmptrapd's on `anchor`; false, with the reason on stderr after the
// benchmark's name, when they differ (or trapd's cannot be read).
inline bool sameReceiveBuffers(const char* benchmark, uint16_t ours, uint16_t anchor) {
    const long buffers[2] = {udpReceiveBuffer(ours), udpReceiveBuffer(anchor)};
    std::printf("UDP receive buffers: trapd %ld bytes, snmptrapd %ld bytes\n", buffers[0], buffers[1]);
    if (buffers[0] > 0 && buffers[1] == buffers[0]) return true;
    std::fprintf(stderr, "%s: the two sides' receive buffers differ: the anchor would not take the traps under the "
                         "same conditions\n", benchmark);
    return false;
}
