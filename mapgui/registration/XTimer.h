// The map program's pending one-shot timeouts of whole seconds, armed on the
// Xt loop, that can be held back as a group (around modal questions and the
// exit) and released again; time spent suspended counts towards them.
#pragma once

#include <X11/Intrinsic.h>

#include <ctime>

struct TimerRecord {
    unsigned int seconds = 0;            // due this long after armedAt
    time_t armedAt = 0;                  // when added or last re-armed
    XtTimerCallbackProc callback = nullptr;
    XtPointer clientData = nullptr;
    XtIntervalId id = 0;                 // 0 while not armed
    TimerRecord* next = nullptr;
};

class XTimer {
public:
    // The first instance becomes XTimer::xtimer.
    explicit XTimer(XtAppContext app);
    ~XTimer();

    void clear();
    // Null when memory runs out (nothing is armed then).
    TimerRecord* add(unsigned int seconds, XtTimerCallbackProc callback, XtPointer clientData);
    void remove(TimerRecord* record);
    // A fired timeout's callback hands its id back here.
    void forget(XtIntervalId id);
    void suspend();
    void resume();
    bool isSuspended() const { return active == 0; }
    // No record pending.
    bool isIdle() const { return records == nullptr; }

    static XTimer* xtimer;
    // Where the timer list reads the time; tests set their own clock.
    static time_t (*now)();

    TimerRecord* records = nullptr;      // most recently added first
    int active = 1;
    XtAppContext appContext = nullptr;
};

// The one timer list of the program (the same store as XTimer::xtimer).
extern XTimer*& xtimer;
