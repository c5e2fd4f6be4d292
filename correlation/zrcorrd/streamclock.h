// The engine's clock while a trap from trapd's stream runs through the rule
// sets: the time trapd received it, as the stream's record says, not the
// moment zrcorrd reads it. Traps trapd gives again from its backlog after
// zrcorrd was away keep their own times, so a window (a delay, a threshold,
// a join) measured across the restart is measured as the traps came.
//
// A trap of a second the rule sets' heartbeat has not yet reached (a trap
// given again from the backlog, or the first live one of a new second)
// first has the heartbeat run as of its time: what a window released
// before the trap's second goes out before it, and a window ending in the
// trap's own second takes the trap first, as the live heartbeat does.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

class StreamClock {
public:
    // received: the record's time (0: the stream carries none, and the
    // system's clock stays). heartbeat: the rule sets' heartbeat.
    StreamClock(int32_t received, const std::function<void()>& heartbeat);
    ~StreamClock();
    StreamClock(const StreamClock&) = delete;
    StreamClock& operator=(const StreamClock&) = delete;

    // The heartbeat ran as of the engine's clock: the daemon's own, on its
    // timer, says so.
    static void heartbeatRan();

private:
    bool set_ = false;
    // The time the last heartbeat ran for.
    static time_t caughtUp_;
};
