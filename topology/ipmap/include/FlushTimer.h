// The pending time-out of the symbol creation queue's flush: removed when
// the holder goes.
#pragma once

#include <X11/Intrinsic.h>

class FlushTimer {
public:
    explicit FlushTimer(XtIntervalId id) : id_(id) {}
    ~FlushTimer() {
        if (id_ != 0) XtRemoveTimeOut(id_);
    }
    // The time-out has fired: the toolkit has dropped it already.
    void forget() { id_ = 0; }
    FlushTimer(const FlushTimer&) = delete;
    FlushTimer& operator=(const FlushTimer&) = delete;

private:
    XtIntervalId id_;
};

// The queue's time-out: a tick that finds the queue grown since the last one
// waits another second, one that finds it quiet sends it.
void enableFlush(XtPointer, XtIntervalId*);

// The toolkit context the application's loop runs; the queue's timers are
// its time-outs. Null while no loop runs: then only the length trigger and
// explicit flushes send the queue.
extern XtAppContext xxmapAppContext;
