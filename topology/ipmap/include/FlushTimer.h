// The pending time-out of the symbol creation queue's flush: removed when
// the holder goes.
#pragma once

#include <X11/Intrinsic.h>

class FlushTimer {
public:
    explicit FlushTimer(XtIntervalId id) : id_(id) {}
    ~FlushTimer() { XtRemoveTimeOut(id_); }
    FlushTimer(const FlushTimer&) = delete;
    FlushTimer& operator=(const FlushTimer&) = delete;

private:
    XtIntervalId id_;
};
