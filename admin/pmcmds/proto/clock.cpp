// The process-wide list of one-shot timers, driven by SIGALRM.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "qzsproto.h"

// Keeps the pending timers in a singly linked list sorted by expiry, with the process's single
// alarm() set for its head. settimer and canceltimer ignore SIGALRM while they relink the list,
// then end in fire(), which runs whatever is due, puts the handler back and arms the alarm again.
// Entries that have run or been cancelled go to a free list for reuse. The handler finds the list
// through this pointer, which the first Clock constructed claims.
Clock* Clock::clock = nullptr;

namespace {

void setAlarmAction(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a read waiting on a timer must be interrupted
    sigaction(SIGALRM, &sa, nullptr);
}

unsigned int secondsUntil(time_t expiry, time_t now) {
    // alarm(0) would disarm instead of arm, so an expiry already reached gets 3 seconds: 110 seen
    // at 100 gives 10, 100 seen at 100 gives 3.
    return expiry > now ? static_cast<unsigned int>(expiry - now) : 3u;
}

}  // namespace

Clock::Clock() : freelist(nullptr), timers(nullptr), running(1) {
    if (!clock) clock = this;
}

Clock::~Clock() {
    // Must come first: with the alarm off, no tick can walk the lists while they are freed.
    stop();
    Entry* lists[2] = {timers, freelist};
    for (Entry* head : lists) {
        while (head) {
            Entry* next = head->next;
            std::free(head);
            head = next;
        }
    }
    timers = freelist = nullptr;
    if (clock == this) clock = nullptr;
}

Clock::Entry* Clock::settimer(int seconds, int (*func)(void*), void* arg) {
    if (!running) return nullptr;
    setAlarmAction(SIG_IGN);
    Entry* e = freelist;
    if (e) {
        freelist = e->next;
    } else {
        e = static_cast<Entry*>(std::malloc(sizeof(Entry)));
        if (!e) {
            fire();
            return nullptr;
        }
    }
    time_t now = time(nullptr);
    e->time = now + seconds;
    e->func = func;
    e->arg = arg;
    // Before the first entry due at or after the new one: of equal expiries the
    // newest runs first.
    Entry** at = &timers;
    while (*at && (*at)->time < e->time) at = &(*at)->next;
    e->next = *at;
    *at = e;
    fire();
    return e;
}

void Clock::canceltimer(Entry* entry) {
    if (!entry || !running) return;
    setAlarmAction(SIG_IGN);
    for (Entry** at = &timers; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            entry->next = freelist;
            freelist = entry;
            break;
        }
    }
    fire();
}

void Clock::fire() {
    if (!running) return;
    setAlarmAction(SIG_IGN);
    for (;;) {
        alarm(0);
        time_t now = time(nullptr);
        Entry* e = timers;
        if (!e || e->time > now) break;
        // The entry leaves the list before its function runs, so the function may set or cancel
        // timers itself; the loop then starts again from the new head.
        timers = e->next;
        setAlarmAction(clockTick);
        e->next = freelist;
        freelist = e;
        if (timers) alarm(secondsUntil(timers->time, now));
        e->func(e->arg);
        setAlarmAction(SIG_IGN);
    }
    setAlarmAction(clockTick);
    if (timers) alarm(secondsUntil(timers->time, time(nullptr)));
}

// Entries stay queued while stopped, and start() arms the alarm for the head again.
void Clock::stop() {
    running = 0;
    alarm(0);
    setAlarmAction(SIG_DFL);
}

void Clock::start() {
    running = 1;
    setAlarmAction(clockTick);
    if (timers) alarm(secondsUntil(timers->time, time(nullptr)));
}

void clockTick(int) {
    // The code interrupted may be about to test errno, as recvmessage does for EINTR, and timer
    // functions can change it.
    int saved = errno;
    if (Clock::clock) Clock::clock->fire();
    errno = saved;
}

int recvtimeout(void* flag) {
    *static_cast<volatile int*>(flag) = 1;
    return 0;
}

namespace {
int wakeUp(void* flag) {
    *static_cast<volatile int*>(flag) = 1;
    return 0;
}
}  // namespace

void sleepfor(int seconds) {
    if (seconds <= 0) return;
    Clock* clk = Clock::clock;
    if (!clk) {
        sleep(static_cast<unsigned>(seconds));
        return;
    }
    volatile int woken = 0;
    // Block SIGALRM between the test of the flag and the wait, so that a timer
    // due in between cannot be lost and leave the wait without end.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGALRM);
    sigprocmask(SIG_BLOCK, &block, &old);
    Clock::Entry* e = clk->settimer(seconds, wakeUp, const_cast<int*>(&woken));
    if (!e) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        sleep(static_cast<unsigned>(seconds));
        return;
    }
    sigset_t waitmask = old;
    // SIGALRM has to be open during the wait even if the caller had it blocked, or the flag would
    // never be set.
    sigdelset(&waitmask, SIGALRM);
    while (!woken) sigsuspend(&waitmask);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}
