// The one clock the engine reads: event time stamps, log lines and the
// windows of timed nodes all ask it, so an in-process test can set the time
// and never waits for a window to pass.
#pragma once

#include <ctime>

namespace AotClock {

// Seconds since the epoch: the system's clock, or the time a test set.
time_t now();
// From now on now() answers t (and what advance adds to it).
void set(time_t t);
void advance(long seconds);
// Back to the system's clock.
void useSystem();

}  // namespace AotClock
