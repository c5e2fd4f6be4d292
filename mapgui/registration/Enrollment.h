// An application's enrolment: which objects (a selection rule, two for a
// connection) the application adds, describes, connects or configures, and
// the fields it shows on its page with their presentation.
#pragma once

#include "qzlist.h"
#include "qzwtypes.h"

class App;
class Rule;

// Enrolment kinds (Enrollment::kind).
enum EnrollmentKind {
    EnrollAdd = 0,
    EnrollDescribe = 1,
    EnrollAddDescribe = 2,
    EnrollConnect = 3,
    EnrollConfiguration = 4,
};

// Edit, list and integer display policies of an enrolled field.
enum { fieldEdit = 0, fieldNoEdit = 1, fieldEditOnCreation = 2 };
enum { fieldSelectionListBox = 0 };
enum { fieldSelectNone = 0, fieldSelectSingle = 1, fieldSelectMultiple = 2 };
enum { fieldShowInteger = 0, fieldShowUnsigned = 1, fieldShowHex = 2, fieldShowOctal = 3, fieldShowIPAddr = 4 };

// One Field block of an enrolment.
struct EnrolledField {
    int geometry[4] = {-1, -1, 0, 0};  // x, y, width, height
    char* label = nullptr;
    int immediateVerify = 0;
    int noDisplay = 0;
    int editPolicy = fieldEdit;
    int listDisplayPolicy = fieldSelectionListBox;
    int listSelectionPolicy = fieldSelectSingle;
    int integerDisplayPolicy = fieldShowInteger;
    QZwFieldId fieldId = 0;
    int editPosition = 0;
};

// The enrolled fields of one enrolment, in file order.
class EnrolledFieldList : public _List {
public:
    EnrolledFieldList() {}
    ~EnrolledFieldList() override {}
    int add(EnrolledField* f) { return _List::insert(f); }
    void remove(EnrolledField* f) { _List::remove(f); }
};

class EnrolledFieldListIter : public _ListIter {
public:
    explicit EnrolledFieldListIter(EnrolledFieldList* l) : _ListIter(l) {}
    explicit EnrolledFieldListIter(EnrolledFieldList& l) : _ListIter(l) {}
    EnrolledField* operator()() { return static_cast<EnrolledField*>(_ListIter::operator()()); }
    EnrolledField* operator++() { return static_cast<EnrolledField*>(_ListIter::operator++()); }
    EnrolledField* operator++(int) { return static_cast<EnrolledField*>(_ListIter::operator++(0)); }
};

class Enrollment {
public:
    // Of a kind (EnrollmentKind) with a new empty enrolled-field list.
    explicit Enrollment(int kind);
    // Deletes the enrolled-field list and its fields.
    ~Enrollment();
    Enrollment(const Enrollment&) = delete;
    Enrollment& operator=(const Enrollment&) = delete;

    App* application() const { return application_; }
    int kind() const { return kind_; }
    // 1 when the block says InitialVerify On: the page waits for the
    // application's first verification before it shows itself.
    int initialVerify() const { return initialVerify_; }
    EnrolledFieldList* enrolledFields() const { return enrolledFields_; }
    const char* helpIndex() const { return helpIndex_; }
    const char* helpFile() const { return helpFile_; }
    // Whether the rule (for a connection's other end, the second rule) holds
    // for the field values; false without a rule.
    bool matches(QZwFieldBindList* values);
    bool secondMatches(QZwFieldBindList* values);

    App* application_ = nullptr;
    int kind_ = 0;
    int scale = 0;
    int initialVerify_ = 0;
    Rule* rule = nullptr;        // null for a Configuration enrolment
    Rule* secondRule = nullptr;  // a connection's other end
    EnrolledFieldList* enrolledFields_ = nullptr;
    char* helpIndex_ = nullptr;
    char* helpFile_ = nullptr;
};
