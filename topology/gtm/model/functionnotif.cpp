// The function attributes' share of the builders: the states.
#include "gtmconv.h"
#include "gtmnotif.h"

namespace {

// Converts the recorded states into row values, for a creation all four and for a state change
// just those in the mask. A set that was never recorded is null and converts as an empty list. The
// restart methods then follow ownership: the state-change part deletes the old sets it was given,
// and the deletion part clears the lists it took over.
long availability(const ObjectLst* set) {
    static const ObjectLst none;
    return AvailabilityStatusTypeToAvailabilityStatus7603Type(set != nullptr ? *set : none);
}

long alarm(const ObjectLst* set) {
    static const ObjectLst none;
    return AlarmStatusTypeToAlarmStatus7603Type(set != nullptr ? *set : none);
}

}  // namespace

Function7603Row Function7603OC::rowValues() const {
    return {OperationalStateTypeToOperationalState7603Type(values.operationalState),
            availability(values.availabilityStatus), alarm(values.alarmStatus),
            UnknownStatusTypeToUnknownStatus7603Type(values.unknownStatus)};
}

// Columns outside the mask keep what the caller put in the row, so the caller must fill it
// beforehand.
void Function7603SC::setRowValues(Function7603Row& row, Entry& e, const FunctionRowBits& bits) const {
    attributeBitmap valid = e.getValidAttributes();
    if (mask & FUNCTION_OPERATIONAL_CHANGED) {
        row.operationalState = OperationalStateTypeToOperationalState7603Type(newValues.operationalState);
        valid |= bits.operational;
    }
    if (mask & FUNCTION_AVAILABILITY_CHANGED) {
        row.availabilityStatus = availability(newValues.availabilityStatus);
        valid |= bits.availability;
    }
    if (mask & FUNCTION_ALARM_CHANGED) {
        row.alarmStatus = alarm(newValues.alarmStatus);
        valid |= bits.alarm;
    }
    if (mask & FUNCTION_UNKNOWN_CHANGED) {
        row.unknownStatus = UnknownStatusTypeToUnknownStatus7603Type(newValues.unknownStatus);
        valid |= bits.unknown;
    }
    e.setValidAttributes(valid);
}

// Only the old sets were allocated for this builder. The new ones are the object's own members, so
// their pointers are dropped without a delete.
void Function7603SC::restart() {
    delete oldValues.availabilityStatus;
    delete oldValues.alarmStatus;
    oldValues = Function7603Values();
    newValues = Function7603Values();
    mask = 0;
    builderLink = nullptr;
}

void Function7603OD::restart() {
    operationalState = 0;
    unknownStatus = 0;
    availabilityStatus.clearList();
    alarmStatus.clearList();
}
