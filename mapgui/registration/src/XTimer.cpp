/*
 * Keeps one-shot Xt timeouts in a linked list and can take them all off the loop and put them
 * back. A record's id tells whether it is armed: suspend zeroes it, resume and add set it through
 * arm. A callback that has fired must hand its id to forget, or its record stays listed and a
 * later resume arms it again.
 */
#include "registration/XTimer.h"

#include <new>

XTimer* XTimer::xtimer = nullptr;
XTimer*& xtimer = XTimer::xtimer;

namespace {

time_t systemTime() { return time(nullptr); }

void arm(XtAppContext app, TimerRecord* r) {
    r->id = XtAppAddTimeOut(app, static_cast<unsigned long>(r->seconds) * 1000, r->callback, r->clientData);
}

}  // namespace

time_t (*XTimer::now)() = systemTime;

XTimer::XTimer(XtAppContext app) : appContext(app) {
    if (!xtimer) xtimer = this;
}

XTimer::~XTimer() {
    active = 0;
    clear();
    if (xtimer == this) xtimer = nullptr;
}

void XTimer::clear() {
    while (records) {
        TimerRecord* r = records;
        records = r->next;
        if (r->id) XtRemoveTimeOut(r->id);
        delete r;
    }
}

TimerRecord* XTimer::add(unsigned int seconds, XtTimerCallbackProc callback, XtPointer clientData) {
    auto* r = new (std::nothrow) TimerRecord;
    if (!r) return nullptr;
    r->seconds = seconds;
    r->armedAt = now();
    r->callback = callback;
    r->clientData = clientData;
    r->next = records;
    records = r;
    if (active) arm(appContext, r);
    return r;
}

void XTimer::remove(TimerRecord* record) {
    if (!record) return;
    for (TimerRecord** p = &records; *p; p = &(*p)->next) {
        if (*p != record) continue;
        *p = record->next;
        if (record->id) XtRemoveTimeOut(record->id);
        delete record;
        return;
    }
}

void XTimer::forget(XtIntervalId id) {
    // Records held while suspended have id 0, so a 0 here would match one of them.
    if (!id) return;
    for (TimerRecord** p = &records; *p; p = &(*p)->next) {
        if ((*p)->id != id) continue;
        TimerRecord* r = *p;
        *p = r->next;
        delete r;
        return;
    }
}

void XTimer::suspend() {
    if (!active) return;
    active = 0;
    for (TimerRecord* r = records; r; r = r->next) {
        if (r->id) XtRemoveTimeOut(r->id);
        r->id = 0;
    }
}

void XTimer::resume() {
    if (active) return;
    active = 1;
    time_t t = now();
    for (TimerRecord* r = records; r; r = r->next) {
        unsigned long elapsed = static_cast<unsigned long>(t - r->armedAt);
        // Of 30 seconds with 10 gone, 20 remain; with 40 gone, 0 remain and it is due at once.
        r->seconds = elapsed < r->seconds ? r->seconds - static_cast<unsigned int>(elapsed) : 0;
        // Moved along with seconds, so that a second suspend and resume does not subtract the same
        // time twice.
        r->armedAt = t;
        arm(appContext, r);
    }
}
