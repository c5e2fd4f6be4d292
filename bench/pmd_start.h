// The staged pmd and the test agent started for a benchmark, and the
// report of a failed round trip with pmd's log.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "qztest.h"
#include "snmpd_fixture.h"

namespace qzbench {

inline constexpr const char* kPmdSocket = "/usr/QZ/sockets/QZcPMDSocket";

// pmd's pid, or -1 (said on stderr) when it did not come up.
inline pid_t startPmd() {
    pid_t pid = qztest::startProgram({qztest::binPath("pmd")});
    if (pid <= 0 || !qztest::waitForUnixSocket(kPmdSocket, 20000)) {
        std::fprintf(stderr, "pmd did not start\n");
        return -1;
    }
    return pid;
}

// The test agent up and answering; false (said on stderr) when it is not.
inline bool startAgent(qzsnmptest::TestAgent* agent) {
    std::string why;
    if (agent->start(&why)) return true;
    std::fprintf(stderr, "snmpd: %s\n", why.c_str());
    return false;
}

// Status 1 of a benchmark whose round trip failed, said with pmd's log.
inline int failedRoundTrip(const char* what) {
    std::fprintf(stderr, "%s failed\n%s", what, qztest::readFile("/usr/QZ/log/pmd.log").c_str());
    return 1;
}

}  // namespace qzbench
