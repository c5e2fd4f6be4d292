// What the trace facility's benchmarks share: writers in several processes
// at once, and the check that the ring holds whole records as written.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ntl.h"

namespace ntlbench {

// Runs op perProcess times in each of nprocs processes at once and waits for
// them all.
inline void inProcesses(void (*op)(), int nprocs, int perProcess) {
    std::vector<pid_t> kids;
    for (int i = 0; i < nprocs; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int k = 0; k < perProcess; ++k) op();
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) waitpid(pid, nullptr, 0);
}

// The records left in the log ring of subsystem ss, read through the
// library's attach, read and detach: all whole and of the payload, and at
// least one.
template <class Attach, class Read, class Detach>
bool ringHoldsWholeRecords(Attach attach, Read read, Detach detach, int ss, const std::string& payload) {
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int port = -1;
    err_num st = 0;
    if (attach(ss, af, &port, &st) != 0) return false;
    std::vector<char> buf(8192);
    int got = 0;
    bool whole = true;
    for (;;) {
        int len = static_cast<int>(buf.size());
        int n = 0;
        tlread_flag_type rf{};
        rf.no_wait_bit = 1;
        if (read(port, buf.data(), &len, rf, &n, &st) != 0) break;
        ++got;
        whole = whole && n == NTL_MSG_HDR_SIZE + static_cast<int>(payload.size()) &&
                memcmp(buf.data() + NTL_MSG_HDR_SIZE, payload.data(), payload.size()) == 0;
    }
    tl_detach_flag_type df{};
    detach(port, df, &st);
    return whole && got > 0;
}

}  // namespace ntlbench
