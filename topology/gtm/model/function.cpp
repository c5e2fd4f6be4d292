// The states of vertices, arcs and connections: operational state,
// availability, alarm and unknown status. Changes are state changes: they
// go to the object's state-change builder, its creation builder at
// INITIALIZE and its deletion builder when it goes.
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

// Holds two plain states and two status sets per object and records each change in the builder
// that fits the operation. stateHandler serves the plain states and statusSetHandler the sets;
// both validate before they touch the attribute. An INITIALIZE goes to the creation builder, a
// later change to the state-change builder with old and new value, and the destructor moves the
// final states into the deletion builder. A missing builder does not block the change: the
// attribute is still set, and a pending error is passed on.
void unrecorded(const char* label) {
    if (GtmGetError() != 0) GtmForwardError(label);
}

handlerReturnCode invalidValue(const char* label) {
    GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
    return HANDLER_INVALID_VALUE;
}

}  // namespace

Function7603::Function7603() : Top(nullptr) {
    auto* oc = static_cast<Function7603OC*>(GetNotifPtr(NOTIF_OC, this, FUNCTION7603_ID));
    if (oc == nullptr) return;
    // The defaults are recorded at once, so the creation entry has states even if no INITIALIZE
    // follows. The sets go in by address, so later changes to them show through.
    oc->values.operationalState = operationalState;
    oc->values.unknownStatus = unknownStatus;
    oc->values.availabilityStatus = &availabilityStatus;
    oc->values.alarmStatus = &alarmStatus;
}

Function7603::~Function7603() {
    auto* od = static_cast<Function7603OD*>(HeldNotifPtr(NOTIF_OD, this, FUNCTION7603_ID));
    if (od == nullptr) {
        unrecorded("Function7603: destructor");
        return;
    }
    od->operationalState = operationalState;
    od->unknownStatus = unknownStatus;
    // The builder's lists are emptied before they take over the object's cells, which would
    // otherwise die with the object.
    od->availabilityStatus.clearList();
    od->availabilityStatus.takeHeader(availabilityStatus);
    od->alarmStatus.clearList();
    od->alarmStatus.takeHeader(alarmStatus);
}

// The elements are small integers kept in the pointer field, not addresses, so they must not be
// dereferenced. Both bounds are inclusive.
handlerReturnCode Function7603::checkStatusList(const ObjectLstSet& set, int largest, int lowest, int highest) {
    if (set.length() > largest) return HANDLER_INVALID_VALUE;
    for (ObjectListElement* c = set.firstCell(); c != nullptr; c = c->next) {
        intptr_t v = reinterpret_cast<intptr_t>(c->elementPtr);
        if (v < lowest || v > highest) return HANDLER_INVALID_VALUE;
    }
    return HANDLER_DONE;
}

handlerReturnCode Function7603::stateHandler(operationType op, int& attr, int& value, uint32_t bit,
                                             const char* label) {
    switch (op) {
        case GET: value = attr; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: {
            if (value != 0 && value != 1) return invalidValue(label);
            if (op == INITIALIZE) {
                attr = value;
                auto* oc = static_cast<Function7603OC*>(GetNotifPtr(NOTIF_OC, this, FUNCTION7603_ID));
                if (oc == nullptr) {
                    unrecorded(label);
                } else {
                    oc->values.operationalState = operationalState;
                    oc->values.unknownStatus = unknownStatus;
                }
                return HANDLER_DONE;
            }
            if (value == attr) return HANDLER_DONE;
            auto* sc = static_cast<Function7603SC*>(GetNotifPtr(NOTIF_SC, this, FUNCTION7603_ID));
            if (sc != nullptr) {
                // The attribute's address tells which field of the builder to use, so attr must be
                // one of the two members and not a copy.
                int Function7603Values::*field =
                    &attr == &operationalState ? &Function7603Values::operationalState : &Function7603Values::unknownStatus;
                // The old value is the one just before this change, not the first of the request:
                // going 0, 1, 0 leaves old 1 and new 0, with the bit still set.
                sc->oldValues.*field = attr;
                sc->newValues.*field = value;
                sc->mask |= bit;
            } else {
                unrecorded(label);
            }
            attr = value;
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Function7603::statusSetHandler(operationType op, ObjectLstSet& attr, ObjectLstSet& value,
                                                 uint32_t bit, int largest, int highest, const char* label) {
    const ObjectLst* Function7603Values::*field =
        &attr == &availabilityStatus ? &Function7603Values::availabilityStatus : &Function7603Values::alarmStatus;
    if (op == GET) {
        value.viewHeader(attr);
        return HANDLER_DONE;
    }
    if (op != INITIALIZE && op != LOCAL_ADD && op != LOCAL_REMOVE && op != LOCAL_REPLACE) return refuse(label);
    if (checkStatusList(value, largest, 0, highest) != 0) return invalidValue(label);
    if (op == INITIALIZE) {
        attr.clearList();
        attr.takeHeader(value);
        auto* oc = static_cast<Function7603OC*>(GetNotifPtr(NOTIF_OC, this, FUNCTION7603_ID));
        if (oc != nullptr) oc->values.*field = &attr;
        else unrecorded(label);
        return HANDLER_DONE;
    }
    // The value before the change, for the state-change builder to own.
    auto* before = new (std::nothrow) ObjectLstSet;
    // Allocated before the attribute is touched, so running out of memory leaves the set as it
    // was.
    if (before == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return HANDLER_CANNOT;
    }
    if (op == LOCAL_REPLACE) {
        if (attr.compare(value) == 0) {
            value.clearList();
            delete before;
            return HANDLER_DONE;
        }
        // The old cells must move out first; taking the new ones before that would lose them.
        before->takeHeader(attr);
        attr.takeHeader(value);
    } else {
        before->duplicate(attr);
        if (op == LOCAL_ADD) attr.merge(value);
        else attr.difference(value);
        // Adding statuses already held, or removing absent ones, changes nothing and so is not
        // recorded.
        if (attr.compare(*before) == 0) {
            delete before;
            return HANDLER_DONE;
        }
    }
    auto* sc = static_cast<Function7603SC*>(GetNotifPtr(NOTIF_SC, this, FUNCTION7603_ID));
    if (sc == nullptr) {
        unrecorded(label);
        delete before;
        return HANDLER_DONE;
    }
    // A second change in the request: the part gives up the old value it
    // held and keeps the latest.
    delete (sc->oldValues.*field);
    sc->oldValues.*field = before;
    // Borrowed from the object, unlike the old value: the builder's restart deletes the old set
    // and only forgets this pointer.
    sc->newValues.*field = &attr;
    sc->mask |= bit;
    return HANDLER_DONE;
}

handlerReturnCode Function7603::handleOperationalState(operationType op, int& value) {
    return stateHandler(op, operationalState, value, FUNCTION_OPERATIONAL_CHANGED,
                        "Function7603: handleOperationalState");
}
handlerReturnCode Function7603::handleUnknownStatus(operationType op, int& value) {
    return stateHandler(op, unknownStatus, value, FUNCTION_UNKNOWN_CHANGED, "Function7603: handleUnknownStatus");
}
// Up to eight entries from 0 to 7, so the full range fits in one set. For alarms the limits are
// five entries from 0 to 4: a set holding 5 is refused whole.
handlerReturnCode Function7603::handleAvailabilityStatus(operationType op, ObjectLstSet& value) {
    return statusSetHandler(op, availabilityStatus, value, FUNCTION_AVAILABILITY_CHANGED, 8, 7,
                            "Function7603: handleAvailabilityStatus");
}
handlerReturnCode Function7603::handleAlarmStatus(operationType op, ObjectLstSet& value) {
    return statusSetHandler(op, alarmStatus, value, FUNCTION_ALARM_CHANGED, 5, 4, "Function7603: handleAlarmStatus");
}
