// Timers and descriptor watches of the daemon skeleton's loop.
#include <algorithm>

#include "daemon_private.h"

namespace qzd {

void runTimers(TimePoint now) {
    State& s = state();
    // Collected first: a timer function may add or cancel timers.
    std::vector<QZdTimerId> due;
    for (auto& kv : s.timers)
        if (kv.second.due <= now) due.push_back(kv.first);
    // Runs in order of id, not of due time; a timer added by one of these functions waits for the
    // next call, even at 0 ms.
    for (QZdTimerId id : due) {
        auto it = s.timers.find(id);
        // An earlier function of this round may have cancelled it.
        if (it == s.timers.end()) continue;
        // Copied, since f may cancel its own timer and so destroy the stored function while it
        // runs.
        std::function<void()> f = it->second.f;
        // Set before f runs, so that f can still cancel it. Missed periods are dropped: every 100
        // ms, due at 1000 but run at 1350, is next due at 1450.
        if (it->second.everyMs > 0)
            it->second.due = now + std::chrono::milliseconds(it->second.everyMs);
        else
            s.timers.erase(it);
        f();
    }
}

TimePoint nextTimer() {
    TimePoint next = TimePoint::max();
    for (auto& kv : state().timers) next = std::min(next, kv.second.due);
    return next;
}

namespace {

QZdTimerId addTimer(int ms, int everyMs, std::function<void()> f) {
    State& s = state();
    QZdTimerId id = s.nextTimerId++;
    s.timers[id] = Timer{Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), everyMs, std::move(f)};
    return id;
}

}  // namespace

}  // namespace qzd

using namespace qzd;

QZdTimerId qzdAfter(int ms, std::function<void()> f) { return addTimer(ms, 0, std::move(f)); }
// At least 1, as an everyMs of 0 would make it run once.
QZdTimerId qzdEvery(int ms, std::function<void()> f) { return addTimer(ms, std::max(ms, 1), std::move(f)); }
void qzdCancelTimer(QZdTimerId id) { state().timers.erase(id); }

void qzdWatch(int fd, short events, std::function<void(int fd, short revents)> f) {
    // One watch per descriptor: a second call replaces the first's events and function.
    state().watches[fd] = Watch{events, std::move(f)};
}

void qzdUnwatch(int fd) { state().watches.erase(fd); }
