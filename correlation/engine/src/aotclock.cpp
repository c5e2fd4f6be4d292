#include "aotclock.h"

namespace {

bool gFixed = false;
time_t gTime = 0;

}  // namespace

namespace AotClock {

time_t now() { return gFixed ? gTime : time(nullptr); }

void set(time_t t) {
    gFixed = true;
    gTime = t;
}

void advance(long seconds) {
    if (!gFixed) set(time(nullptr));
    gTime += seconds;
}

void useSystem() { gFixed = false; }

}  // namespace AotClock
