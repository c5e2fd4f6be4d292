// The add and describe dialog on a private X server over the program's real
// model, object database and application manager: registered applications
// with Add, Describe and Connect enrolments whose connections are real
// channels, a symbol type with Boolean capabilities, and the owners (the
// palette, the connection dialog, the describe context) and the child
// dialogs as recording fakes whose calls the tests read.
#pragma once

#include "DescStage.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appmgr/Rules.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/Describe.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/SelectionName.h"
#include "objdialogs/TargetObjects.h"
#include "registration/Action.h"
#include "widgets/MainWin.h"

namespace addtest {

class AddDescStage : public desctest::DescStage {
protected:
    QZwFieldId routerField = 0;     // Boolean capability of the type
    QZwFieldId bridgeField = 0;     // Boolean capability, false for the type
    QZwFieldId interfaceField = 0;  // "isInterface"
    QZwFieldId nameField = 0;       // Selection Name
    SymbolType* routerType = nullptr;
    Main_win* window = nullptr;
    AddIcon* palette = nullptr;
    AddConn* connDialog = nullptr;
    Describe* describer = nullptr;

    void SetUp() override {
        DescStage::SetUp();
        if (HasFatalFailure()) return;
        routerField = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        bridgeField = QZwDbCreateField("isBridge", qzwBooleanField, QZW_CAPABILITY_FIELD);
        interfaceField = QZwDbCreateField("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_NE(routerField, 0u);
        ASSERT_NE(bridgeField, 0u);
        ASSERT_NE(interfaceField, 0u);
        nameField = atlas->selectionNameField();
        ASSERT_NE(nameField, 0u);
        routerType = new SymbolType("Router", nullptr, 0, 0);
        routerType->addCapabilities(bools({{routerField, 1}, {bridgeField, 0}}));
        window = new Main_win("addWindow", 0, 0, 200, 150, nullptr);
        // The owners' fakes build no widgets of their own.
        setenv("ZRUNATTENDED", "1", 1);
        palette = new AddIcon(nullptr, 10);
        connDialog = new AddConn(nullptr, 10);
        unsetenv("ZRUNATTENDED");
        describer = new Describe(nullptr, nullptr, false, false);
        palette->addWindow = window;
        connDialog->window = window;
        describer->window_ = window;
        qzfake::clear();
    }

    void TearDown() override {
        closeOpen();
        deleteChildren();
        dropEnrollments();
        delete palette;
        delete connDialog;
        delete describer;
        palette = nullptr;
        connDialog = nullptr;
        describer = nullptr;
        // Its widgets go while the display is there.
        delete window;
        window = nullptr;
        DescStage::TearDown();
        rules.clear();
        delete routerType;
        routerType = nullptr;
    }

    // The child dialogs are fakes that never delete themselves: each one
    // the dialog made and nobody deleted goes at the end.
    void collectChildren() {
        for (const qzfake::Call& c : qzfake::calls()) {
            for (auto& kind : children) {
                if (c.name == kind.first + "::" + kind.first) kind.second.insert(c.self);
                else if (c.name == kind.first + "::~" + kind.first) kind.second.erase(c.self);
            }
        }
    }
    void clearCalls() {
        collectChildren();
        qzfake::clear();
    }
    void deleteChildren() {
        collectChildren();
        for (const void* p : children["Attributes"]) delete static_cast<Attributes*>(const_cast<void*>(p));
        for (const void* p : children["TargetObjects"]) delete static_cast<TargetObjects*>(const_cast<void*>(p));
        for (const void* p : children["SelectionName"]) delete static_cast<SelectionName*>(const_cast<void*>(p));
        for (auto& kind : children) kind.second.clear();
    }
    std::map<std::string, std::set<const void*>> children{
        {"Attributes", {}}, {"TargetObjects", {}}, {"SelectionName", {}}};

    // A dialog a test left open goes before the owners it reports to.
    void closeOpen() {
        if (Dialog::r_boxes == nullptr) return;
        std::vector<Dialog*> left;
        DialogTreeIter it(Dialog::r_boxes);
        for (Dialog* d = it++; d != nullptr; d = it++) left.push_back(d);
        for (Dialog* d : left) d->closeWindow();
    }

    // ---- values ------------------------------------------------------------

    struct Flag {
        QZwFieldId id;
        int value;
    };
    // Boolean bindings laid out as the library frees them.
    static QZwFieldBindList* bools(std::initializer_list<Flag> values) {
        auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
        list->count = static_cast<int>(values.size());
        list->fields = static_cast<QZwFieldBinding*>(calloc(values.size(), sizeof(QZwFieldBinding)));
        int i = 0;
        for (const Flag& b : values) {
            list->fields[i].field_id = b.id;
            list->fields[i].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
            list->fields[i].field_val->field_type = qzwBooleanField;
            list->fields[i].field_val->un.bool_val = b.value;
            ++i;
        }
        return list;
    }
    // One string binding (malloc'ed as the library frees it).
    static QZwFieldBindList* stringBinding(QZwFieldId id, const std::string& text) {
        auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
        list->count = 1;
        list->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
        list->fields[0].field_id = id;
        list->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        list->fields[0].field_val->field_type = qzwStringField;
        list->fields[0].field_val->un.string_val = strdup(text.c_str());
        return list;
    }
    // An object of the database with that selection name and those values.
    QZwObjectId objectNamed(const std::string& name, std::initializer_list<Flag> values) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
        EXPECT_NE(id, 0u) << name;
        for (const Flag& b : values) {
            QZwFieldValue v{};
            v.field_type = qzwBooleanField;
            v.un.bool_val = b.value;
            EXPECT_EQ(QZwDbSetFieldValue(id, b.id, &v), 0);
        }
        return id;
    }
    // The string of a field in a list; "<none>" without one.
    static std::string stringOf(const QZwFieldBindList* list, QZwFieldId id) {
        QZwFieldValue* v = findBoundValue(list, id);
        if (v == nullptr) return "<none>";
        return v->un.string_val != nullptr ? v->un.string_val : "";
    }

    // ---- enrolments --------------------------------------------------------

    // A rule that holds for every object, or for those with a Boolean true.
    Rule* always() {
        auto* r = new Rule;
        r->setExpression(new RuleNode(1));
        rules.emplace_back(r);
        return r;
    }
    Rule* whenTrue(QZwFieldId field) {
        auto* binding = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
        binding->field_id = field;
        binding->field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        binding->field_val->field_type = qzwBooleanField;
        binding->field_val->un.bool_val = 1;
        auto* r = new Rule;
        r->setExpression(new RuleNode(nullptr, binding));
        rules.emplace_back(r);
        return r;
    }
    // The enrolment of that kind and rules, with the fields it enrols for.
    Enrollment* enrol(Peer* p, int kind, Rule* rule, Rule* second = nullptr,
                      std::initializer_list<QZwFieldId> fields = {}, bool initialVerify = false) {
        auto* e = new Enrollment(kind);
        e->application_ = p->app;
        e->rule = rule;
        e->secondRule = second;
        e->initialVerify_ = initialVerify ? 1 : 0;
        for (QZwFieldId f : fields) e->enrolledFields()->insert(new EnrolledField(f));
        p->app->addEnrollment(e);
        ownEnrollments.push_back({p, e});
        return e;
    }
    // Registered but without a connected instance.
    Peer* idleApp(const char* name) {
        Peer* p = connectedApp(name, {}, false);
        p->command->instances->remove(p->instance);
        delete p->instance;
        p->instance = nullptr;
        return p;
    }

    void dropEnrollments() {
        for (auto& pe : ownEnrollments) {
            if (pe.first->app != nullptr && pe.first->app->enrollments() != nullptr)
                pe.first->app->enrollments()->remove(pe.second);
            delete pe.second;
        }
        ownEnrollments.clear();
    }

    // ---- opening -----------------------------------------------------------

    AddDescribe* addIcon() {
        return new AddDescribe(topLevel(), routerType, 11, palette, map->rootSubmap(), ownerKindAddIcon, nullptr,
                               nullptr);
    }
    AddDescribe* addConnection(QZwFieldBindList* end1, QZwFieldBindList* end2) {
        return new AddDescribe(topLevel(), routerType, 11, connDialog, map->rootSubmap(), ownerKindAddConn, end1,
                               end2);
    }
    AddDescribe* describe(QZwFieldBindList* values, const char* name, const char* comments) {
        return new AddDescribe(topLevel(), values, name, comments, 22, describer, ownerKindDescribe);
    }

    // ---- the widgets -------------------------------------------------------

    static std::vector<std::string> items(Widget list) {
        XmStringTable table = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(dlgtest::textOf(table[i]));
        return out;
    }
    static void leave(Widget text) { XtCallCallbacks(text, XmNlosingFocusCallback, nullptr); }
    static void toggle(Widget w, bool on) { XmToggleButtonSetState(w, on ? True : False, True); }
    static bool managed(Widget w) { return w != nullptr && XtIsManaged(w); }

    // OK expecting a box of that name; its text, and the answer given.
    std::string okWithBox(AddDescribe* d, const char* box, unsigned char button) {
        std::string shown;
        answer(box, button, &shown);
        pressOk(d);
        pumpUntil([&] { return !shown.empty(); }, 5000);
        stopAnswering();
        return shown;
    }
    std::string okWithError(AddDescribe* d) { return okWithBox(d, "error", XmDIALOG_OK_BUTTON); }
    // Set Attributes expecting an error box.
    std::string setAttributesWithError(AddDescribe* d) {
        std::string shown;
        answerError(&shown);
        XtCallCallbacks(d->setAttributesButton, XmNactivateCallback, nullptr);
        pumpUntil([&] { return !shown.empty(); }, 5000);
        stopAnswering();
        return shown;
    }

    std::vector<std::unique_ptr<Rule>> rules;
    std::vector<std::pair<Peer*, Enrollment*>> ownEnrollments;
};

}  // namespace addtest
