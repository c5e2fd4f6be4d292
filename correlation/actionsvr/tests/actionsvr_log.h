// What the tests of actionsvr read in its log: the nodes of the programs
// started, in order, and how many queues began to wait.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"

namespace actionsvrlog {

inline const char kPath[] = "/usr/QZ/log/actionsvr.log";

inline size_t countIn(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The nodes of the program's "started" lines, in the log's order.
inline std::vector<std::string> startedNodes(const std::string& program) {
    std::vector<std::string> nodes;
    const std::string l = qztest::readFile(kPath), head = program + " for node ";
    for (size_t at = l.find(head); at != std::string::npos; at = l.find(head, at + 1)) {
        const size_t end = l.find(' ', at + head.size());
        if (end != std::string::npos && l.compare(end, 9, " started ") == 0)
            nodes.push_back(l.substr(at + head.size(), end - at - head.size()));
    }
    return nodes;
}

// Queues that began to wait: those logged one by one and those counted in
// the reports every ten seconds.
inline long queuesBegun() {
    const std::string l = qztest::readFile(kPath), counted = " more queues of other programs or nodes began to wait";
    long n = long(countIn(l, " waits: "));
    for (size_t at = l.find(counted); at != std::string::npos; at = l.find(counted, at + 1)) {
        size_t start = l.rfind(' ', at - 1);
        n += std::atol(l.c_str() + (start == std::string::npos ? 0 : start + 1));
    }
    return n;
}

}  // namespace actionsvrlog
