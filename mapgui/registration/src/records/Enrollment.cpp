// An enrolment record and the test of its rules against field values.
#include "registration/Enrollment.h"

#include <cstdlib>

#include "appmgr/Rules.h"

Enrollment::Enrollment(int kind) : kind_(kind), enrolledFields_(new EnrolledFieldList) {}

Enrollment::~Enrollment() {
    if (enrolledFields_ != nullptr) {
        EnrolledFieldListIter it(enrolledFields_);
        for (EnrolledField* f = it++; f != nullptr; f = it++) {
            free(f->label_);
            delete f;
        }
        delete enrolledFields_;
    }
    free(helpIndex_);
    free(helpFile_);
}

bool Enrollment::matches(QZwFieldBindList* values) { return rule != nullptr && rule->evaluateFields(values) != 0; }

bool Enrollment::secondMatches(QZwFieldBindList* values) {
    return secondRule != nullptr && secondRule->evaluateFields(values) != 0;
}
