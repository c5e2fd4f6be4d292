// An application's interest in the event kinds: the sum of its connections'
// registrations per kind, never below 0.
#include "appmgr/Events.h"
#include "registration/App.h"

void App::addEventInterest(int kind) {
    if (kind < firstInterestEvent || kind > lastInterestEvent) return;
    ++eventInterest_[kind];
}

void App::removeEventInterest(int kind) {
    if (kind < firstInterestEvent || kind > lastInterestEvent) return;
    if (eventInterest_[kind] > 0) --eventInterest_[kind];
}
