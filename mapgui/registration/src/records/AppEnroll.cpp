// Which of an application's enrolments governs adding, describing,
// connecting or configuring objects with the given field values.
#include "registration/App.h"
#include "registration/Enrollment.h"

Enrollment* App::findEnrollment(int kind, QZwFieldBindList* values, QZwFieldBindList* otherValues) {
    if (enrollments_ == nullptr)
        return nullptr;
    EnrollmentListIter it(enrollments_);
    for (Enrollment* e = it++; e != nullptr; e = it++) {
        switch (kind) {
        case EnrollAdd:
        case EnrollDescribe:
        case EnrollAddDescribe:
            if ((e->kind() == kind || e->kind() == EnrollAddDescribe) && e->matches(values))
                return e;
            break;
        case EnrollConnect:
            if (e->kind() != EnrollConnect)
                break;
            if (otherValues == nullptr) {
                if (e->matches(values) || e->secondMatches(values))
                    return e;
            } else if ((e->matches(values) && e->secondMatches(otherValues)) ||
                       (e->matches(otherValues) && e->secondMatches(values))) {
                return e;
            }
            break;
        case EnrollConfiguration:
            if (e->kind() == EnrollConfiguration)
                return e;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}
