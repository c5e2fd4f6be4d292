/*
 * Finds an event's number by scanning one table that both families share. A flag on each row hides
 * it from the sniffer.
 */
#include "event_names.h"

#include "qzutil.h"

namespace servmon {

namespace {

struct EventName {
    const char* name;
    int number;
    bool snifferSends;
};

const EventName kEventNames[] = {
    {"SADD_EV", 58982417, true},   {"SUP_EV", 58916975, true},   {"SMAR_EV", 58916977, true},
    {"SDWN_EV", 58916976, true},   {"SDEL_EV", 58982418, true},  {"MSER_EV", 58916980, true},
    {"USER_EV", 58916981, true},   {"SACK_EV", 58916978, true},  {"SUACK_EV", 58916979, true},
    {"ATADD_EV", 58982422, false}, {"ATDEL_EV", 58982423, false},
};

}  // namespace

int eventNumberFor(SenderFamily family, const char* eventName) {
    if (eventName == nullptr) return 0;
    for (const EventName& e : kEventNames) {
        // "ATADD_EV" gives 58982422 for the service monitor, but for the sniffer its row is
        // skipped and the result is 0.
        if (family == SenderFamily::Sniffer && !e.snifferSends) continue;
        if (strcmp_new(e.name, eventName) == 0) return e.number;
    }
    return 0;
}

}  // namespace servmon
