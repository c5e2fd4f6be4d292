// A child held at its very start: the next fork of a process is caught by
// the kernel's tracing, its child kept stopped before it runs a single
// instruction of its own (before the parent's code after fork() resets
// anything in it), and let go when the test says so. The parent runs on as
// soon as it has forked. What a signal sent to such a child does is then
// what it does in the window between a fork and the child's first steps,
// every time.
#pragma once

#include <sys/types.h>

#include <string>

namespace qztest {

class ForkHold {
public:
    // Traces parent until its next fork (a process of the test's user, or
    // any for root); why() says what failed.
    explicit ForkHold(pid_t parent);
    ~ForkHold();
    ForkHold(const ForkHold&) = delete;
    ForkHold& operator=(const ForkHold&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // Lets the parent run until it forks, at most timeoutMs: the child's pid
    // (held), 0 when no fork came or the parent ended (why() says which).
    // The parent is let go either way.
    pid_t next(int timeoutMs);

    // Lets the held child go on, with what was sent to it meanwhile.
    void release();

private:
    void letParentGo();

    pid_t parent_ = -1;
    pid_t child_ = -1;
    bool tracing_ = false;
    std::string why_;
};

}  // namespace qztest
