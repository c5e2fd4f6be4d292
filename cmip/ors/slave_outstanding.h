// The one request a slave has out at a time (an upload, a check, a
// transfer), with its deadline: a confirm lost in a partition would
// otherwise keep the slave waiting for ever. After the deadline the
// exchange counts as failed, and a confirm that comes later is dropped.
#pragma once

#include <ctime>

class ORSoutstanding {
public:
    enum Verdict { kTheAnswer, kLate, kForeign };

    // The deadline: QZORS_REQUEST_DEADLINE seconds, default 120.
    static int DeadlineSeconds();

    void Sent(int requestId, time_t now);
    // A confirm of requestId: the answer awaited, one that came after its
    // request had failed (or of a request answered already), or another.
    Verdict Confirm(int requestId, time_t now);
    // The request still awaited has passed its deadline; it is failed now.
    bool Expired(time_t now);
    // A linked reply that others follow keeps the request out, its
    // deadline renewed.
    void StillComing(time_t now) { sentAt_ = now; }
    void Done() { waiting_ = false; }
    bool Waiting() const { return waiting_; }

private:
    bool waiting_ = false;
    int id_ = -1;
    int lastGivenUp_ = -1;
    time_t sentAt_ = 0;
};
