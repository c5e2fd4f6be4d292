/*
 * Sets the engine's clock to a trap's time for the object's life, running the heartbeat when that
 * time is past the last one it ran for.
 */
#include "streamclock.h"

#include "aotclock.h"

time_t StreamClock::caughtUp_ = 0;

StreamClock::StreamClock(int32_t received, const std::function<void()>& heartbeat) {
    if (received <= 0) return;
    const time_t at = time_t(received);
    if (at != AotClock::now()) {
        AotClock::set(at);
        set_ = true;
    }
    if (at > caughtUp_) {
        heartbeat();
        heartbeatRan();
    }
}

void StreamClock::heartbeatRan() { caughtUp_ = AotClock::now(); }

StreamClock::~StreamClock() {
    if (set_) AotClock::useSystem();
}
