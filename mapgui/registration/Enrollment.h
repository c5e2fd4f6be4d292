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

// One Field block of an enrolment. The parser builds it with field id 0 and
// no label and applies the block's statements through the setters; fields
// the registration generates itself get their field id at construction.
struct EnrolledField {
    explicit EnrolledField(QZwFieldId fieldId = 0, char* label = nullptr) : label_(label), fieldId_(fieldId) {}

    // Geometry with two numbers places the field and forgets any size.
    void setGeometry(int x, int y) { setGeometry(x, y, 0, 0); }
    void setGeometry(int x, int y, int width, int height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    void geometry(int* x, int* y, int* width, int* height) const {
        *x = x_;
        *y = y_;
        *width = width_;
        *height = height_;
    }
    // The editor shows the field's own name when there is no label.
    const char* label() const { return label_; }
    void setLabel(char* label) { label_ = label; }
    int immediateVerify() const { return immediateVerify_; }
    void setImmediateVerify(int on) { immediateVerify_ = on; }
    int noDisplay() const { return noDisplay_; }
    void setNoDisplay(int on) { noDisplay_ = on; }
    int editPolicy() const { return editPolicy_; }
    void setEditPolicy(int policy) { editPolicy_ = policy; }
    int listDisplayPolicy() const { return listDisplayPolicy_; }
    void setListDisplayPolicy(int policy) { listDisplayPolicy_ = policy; }
    int listSelectionPolicy() const { return listSelectionPolicy_; }
    void setListSelectionPolicy(int policy) { listSelectionPolicy_ = policy; }
    int integerDisplayPolicy() const { return integerDisplayPolicy_; }
    void setIntegerDisplayPolicy(int policy) { integerDisplayPolicy_ = policy; }
    QZwFieldId fieldId() const { return fieldId_; }
    void setFieldId(QZwFieldId id) { fieldId_ = id; }
    int editPosition() const { return editPosition_; }
    void setEditPosition(int position) { editPosition_ = position; }

    // Unset until a Geometry statement: -1, -1 and no size.
    int x_ = -1;
    int y_ = -1;
    int width_ = 0;
    int height_ = 0;
    char* label_ = nullptr;
    int immediateVerify_ = 0;
    int noDisplay_ = 0;
    int editPolicy_ = fieldEdit;
    int listDisplayPolicy_ = fieldSelectionListBox;
    int listSelectionPolicy_ = fieldSelectSingle;
    int integerDisplayPolicy_ = fieldShowInteger;
    QZwFieldId fieldId_ = 0;
    int editPosition_ = 0;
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
