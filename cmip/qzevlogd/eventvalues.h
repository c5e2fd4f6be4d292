// What qzevlogd logs, taken from what it receives (an event report through
// the postmaster, a trap of trapd's stream), and a logged event read back
// into the attribute list of a get reply.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "eventlog.h"
#include "qzcrecords.h"
#include "qzsnmp_pdu.h"

namespace qzevlog {

// The attribute identifier of each Attribute, in the event log's order.
const QZcAttributeId& attributeId(int attribute);
// The Attribute an identifier names, or -1.
int attributeOf(const QZcAttributeId& id);

// An event report's parts into an event (logged at `now`); false with *why
// when one does not convert or is too long to keep.
bool eventFromReport(const QZcObject* object, const QZcEventType* type, const QZcGenTime* when,
                     const QZcEventInfo* info, std::time_t now, LoggedEvent* out, std::string* why);
// A trap as an SNMP-trap event (type form 2) of the station it came from
// (class 1.3.6.1.2.1.9.3, named by the agent address), its argument the
// trap's generic and specific numbers, time stamp, community and bindings.
bool eventFromTrap(const QZsnmpPdu* pdu, std::time_t now, LoggedEvent* out, std::string* why);

// A logged event's attributes decoded for a reply: the list points into
// this object, which must stay in place while the list is used.
class DecodedEvent {
public:
    // False when a stored value no longer decodes (the list then holds the
    // ones that did).
    bool load(const LoggedEvent& e);
    QZcAttrList* list() { return &list_; }
    // The value of an attribute, or null when the event lacks it.
    const QZcValue* value(int attribute) const { return present_[attribute] ? &attrs_[attribute].attributeValue : nullptr; }

private:
    QZcAttribute attrs_[kAttributeCount]{};
    bool present_[kAttributeCount]{};
    QZcAttrList list_{};
    QZcGenTime times_[2]{};  // the event time and the logged time
    std::vector<uint64_t> room_[kAttributeCount];
};

}  // namespace qzevlog
