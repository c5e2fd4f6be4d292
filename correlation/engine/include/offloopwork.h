// Work of the rule nodes that may take seconds (a user exit waited for, a
// route search, a MIB Get) run outside the owning program's loop.
//
// While it is off, as in the engine's tests and the editor, a node does its
// work in place and the event goes on at once. A daemon turns it on: each
// job then runs in a child process of its own, with its own
// deadline (the child is killed when it passes it), and the loop goes on
// with the next event at once. The child says its result, one number, on a
// pipe the loop watches (notifyFd); collect hands each result to the node's
// continuation on the loop, where the event goes on down the node.
//
// Results come back in the order their work was handed in, per lane: the
// daemon names the lane (its rule set) around each call into a rule set, so
// one rule set's waited-for results keep the order of their events, and the
// work a continuation hands in takes the place of the work it follows. A
// result that waits for nothing is not held behind them.
//
// At most `running` children run at once; further work waits, in order, up
// to `waiting` jobs; beyond that work is refused (submit is false) and the
// node says so in the log, so nothing is dropped silently and nothing a
// trap sender does grows the daemon without bound.
//
// A child is a copy of the daemon at the moment of the fork: it runs the
// node's own code and ends with _exit, so nothing of the daemon's is flushed
// or torn down twice. Its log lines are kept aside and go into the daemon's
// log with its result, so the log reads in the order of the results and
// only the daemon turns the log's files. Other
// threads of the daemon are not in the child, so the child keeps away from
// what they lock (inChild tells the nodes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace offloop {

struct Settings {
    int running = 16;
    size_t waiting = 4096;
};

// How a job ended.
enum class End {
    finished,  // the child gave its result
    timedOut,  // past its deadline: killed
    failed,    // no child could be started, or it ended without a result
};

// The daemon's switch; off again ends every child and drops what waits
// without calling a continuation (the daemon is ending).
void enable(const Settings& settings);
void disable();
bool enabled();

// True in a child process running a job.
bool inChild();

// The lane work handed in under it goes to, for the length of the scope.
class Lane {
public:
    explicit Lane(const std::string& name);
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

private:
    std::string saved_;
};

// Hands in work (run in the child; its number is the result) with its
// deadline in milliseconds from its start, and the continuation the loop
// runs with the result. False when there is no room (nothing will be
// called); `what` names the work in the log lines.
bool submit(const std::string& what, int deadlineMs, std::function<int()> work,
            std::function<void(int result, End how)> done);

// Runs f on the loop once every job handed in to the current lane
// before it has come back (at once in lane order when none waits); false
// while off.
bool afterLane(std::function<void()> f);

// Readable when a child has given its result; -1 while off.
int notifyFd();
// Takes the results in, ends children past their deadline, starts waiting
// work and runs the continuations that are next in their lanes. The number
// of continuations run.
size_t collect();

size_t runningCount();
size_t waitingCount();

}  // namespace offloop
