#include "slave_outstanding.h"

#include <cstdlib>

int ORSoutstanding::DeadlineSeconds() {
    const char* e = std::getenv("QZORS_REQUEST_DEADLINE");
    long v = e ? std::strtol(e, nullptr, 10) : 0;
    return v > 0 && v < 86400 ? static_cast<int>(v) : 120;
}

void ORSoutstanding::Sent(int requestId, time_t now) {
    waiting_ = true;
    id_ = requestId;
    sentAt_ = now;
}

ORSoutstanding::Verdict ORSoutstanding::Confirm(int requestId, time_t now) {
    if (waiting_ && requestId == id_) {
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
