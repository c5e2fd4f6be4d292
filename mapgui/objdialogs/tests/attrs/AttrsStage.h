// The attributes and selection-name dialogs on a private X server over the
// real object database, model and application manager: one field of every
// kind (scalar and list) in the database, enrolments built per test, a
// registered application with a live connection, and the owner's three
// callbacks recorded in the order they come.
#pragma once

#include "DescStage.h"

#include <Xm/List.h>
#include <Xm/Text.h>

#include <string>
#include <vector>

#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/FieldEditor.h"
#include "registration/Enrollment.h"

namespace attrtest {

// What the owner saw: "verify", "withdraw <app>", "result null" or
// "result" with the values handed back.
struct OwnerLog {
    std::vector<std::string> calls;
    FieldBindList* lastResult = nullptr;  // a copy
    int verifyAnswer = 0;                 // what the verify callback returns
    ~OwnerLog() { delete lastResult; }
};

inline void resultCB(void* owner, FieldBindList* values) {
    auto* log = static_cast<OwnerLog*>(owner);
    log->calls.push_back(values != nullptr ? "result" : "result null");
    delete log->lastResult;
    log->lastResult = values != nullptr ? new FieldBindList(values) : nullptr;
}
inline int verifyCB(void* owner, App* app, FieldBindList*) {
    auto* log = static_cast<OwnerLog*>(owner);
    log->calls.push_back(std::string("verify ") + (app != nullptr && app->name() != nullptr ? app->name() : "null"));
    return log->verifyAnswer;
}
inline void withdrawCB(void* owner, App* app) {
    static_cast<OwnerLog*>(owner)->calls.push_back(
        std::string("withdraw ") + (app != nullptr && app->name() != nullptr ? app->name() : "null"));
}

class AttrsStage : public desctest::DescStage {
protected:
    QZwFieldId intField = 0, textField = 0, flagField = 0, kindField = 0;
    QZwFieldId intsField = 0, textsField = 0, flagsField = 0, kindsField = 0;
    OwnerLog owner;
    std::vector<Enrollment*> enrollments;

    void SetUp() override {
        DescStage::SetUp();
        intField = QZwDbCreateField("aInt", qzwIntField, 0);
        textField = QZwDbCreateField("aText", qzwStringField, 0);
        flagField = QZwDbCreateField("aFlag", qzwBooleanField, 0);
        kindField = QZwDbCreateField("aKind", qzwEnumField, 0);
        intsField = QZwDbCreateField("aInts", qzwIntField, QZW_LIST_FIELD);
        textsField = QZwDbCreateField("aTexts", qzwStringField, QZW_LIST_FIELD);
        flagsField = QZwDbCreateField("aFlags", qzwBooleanField, QZW_LIST_FIELD);
        kindsField = QZwDbCreateField("aKinds", qzwEnumField, QZW_LIST_FIELD);
        ASSERT_NE(kindsField, 0u);
        char red[] = "red", green[] = "green", blue[] = "blue";
        char* names[] = {red, green, blue};
        QZwEnumConstants constants{3, names};
        ASSERT_EQ(QZwDbSetEnumConstants(kindField, &constants), 0);
        ASSERT_EQ(QZwDbSetEnumConstants(kindsField, &constants), 0);
    }
    void TearDown() override {
        DescStage::TearDown();
        for (Enrollment* e : enrollments) delete e;
        enrollments.clear();
    }

    // An enrolment of the given fields, each set up by the caller.
    Enrollment* enrol(std::initializer_list<QZwFieldId> fields, int initialVerify = 0) {
        auto* e = new Enrollment(EnrollDescribe);
        e->initialVerify_ = initialVerify;
        for (QZwFieldId id : fields) e->enrolledFields()->add(new EnrolledField(id));
        enrollments.push_back(e);
        return e;
    }
    static EnrolledField* fieldAt(Enrollment* e, int n) {
        EnrolledFieldListIter it(e->enrolledFields());
        return static_cast<EnrolledField*>(it[n]);
    }

    struct Options {
        const FieldBindList* initial = nullptr;
        bool creating = false, noSave = false, readOnly = false;
        Map* map = nullptr;
    };
    Attributes* open(const char* app, Enrollment* e, const Options& o) {
        return new Attributes(topLevel(), o.map, 12, app, e, &owner, resultCB, verifyCB, withdrawCB, "Attributes",
                              o.initial, e->initialVerify() != 0, o.creating, o.noSave, o.readOnly);
    }
    Attributes* open(const char* app, Enrollment* e) { return open(app, e, Options{}); }

    bool shown(Attributes* box) { return box->formDialog != nullptr && waitViewable(box->formDialog, 3000); }
    static bool sensitive(Widget w) { return XtIsSensitive(w) != 0; }
    static std::string messages(Attributes* box) { return textOf(box->messagesText); }
    // A button of the dialog pressed as its callback runs it.
    static void press(Widget button) { XtCallCallbacks(button, XmNactivateCallback, nullptr); }

    // Text typed into an editor and Return pressed (or the focus lost).
    static void enter(Widget text, const std::string& value, bool activate = true) {
        XmTextSetString(text, const_cast<char*>(value.c_str()));
        XtCallCallbacks(text, activate ? XmNactivateCallback : XmNlosingFocusCallback, nullptr);
    }

    // Values as the tests build them.
    static FieldBinding* scalar(QZwFieldId id, int type, FieldDataValue v) {
        FieldValue value(type, v, false, false);
        return new FieldBinding(id, &value);
    }
    template <typename T>
    static FieldBinding* list(QZwFieldId id, int type, std::initializer_list<T> elements,
                              std::initializer_list<int> selected = {}) {
        FieldDataList data;
        int i = 0;
        for (const T& e : elements) {
            int chosen = 0;
            for (int s : selected) chosen = chosen || s == i;
            data.append(new FieldData(type, 0, FieldDataValue(e), chosen));
            ++i;
        }
        FieldValue value(type, FieldDataValue(static_cast<const QZwListFieldValue*>(nullptr)), true, false);
        value.setList(&data);
        value.setModified(false);
        return new FieldBinding(id, &value);
    }
    static std::vector<std::string> items(Widget list) {
        std::vector<std::string> out;
        XmString* table = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(dlgtest::textOf(table[i]));
        return out;
    }
    static FieldValue* valueOf(FieldBindList* values, QZwFieldId id) {
        FieldBinding* b = values != nullptr ? values->findBinding(id) : nullptr;
        return b != nullptr ? b->value() : nullptr;
    }
};

}  // namespace attrtest
