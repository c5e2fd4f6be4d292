/*
 * Matches confirms by request id and age; the last id given up is kept, so its late answer is told
 * from a foreign one.
 */
#include "slave_outstanding.h"

#include "ors_settings.h"

int ORSoutstanding::DeadlineSeconds() { return static_cast<int>(orsSetting(OrsSetting::RequestDeadline)); }

void ORSoutstanding::Sent(int requestId, time_t now) {
    waiting_ = true;
    id_ = requestId;
    sentAt_ = now;
}

ORSoutstanding::Verdict ORSoutstanding::Confirm(int requestId, time_t now) {
    if (waiting_ && requestId == id_) {
        // Exactly at the deadline still counts: with 120, second 120 is in time, 121 late.
        if (now - sentAt_ > DeadlineSeconds()) {
            Expired(now);
            return kLate;
        }
        return kTheAnswer;
    }
    if (requestId == lastGivenUp_ || requestId == id_) return kLate;
    return kForeign;
}

bool ORSoutstanding::Expired(time_t now) {
    if (!waiting_ || now - sentAt_ <= DeadlineSeconds()) return false;
    waiting_ = false;
    lastGivenUp_ = id_;
    return true;
}
