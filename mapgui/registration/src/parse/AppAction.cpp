// The meaning of actions, enrolments, selection-rule expressions and the
// stand-alone string expression.
#include <stdlib.h>
#include <string.h>

#include <map>
#include <new>

#include "appmgr/Rules.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "ParseInternal.h"

namespace regparse {

namespace {

// Turns the statements of a registration text into actions, enrolments and interned rules. All
// handlers work on Parser::current: an opening call picks the object under construction, the
// statements in between fill it, and the closing call hands it to the application or drops it.
// Sink objects stand in where a definition can't be used, so statements still have somewhere to
// write. Text arguments belong to the handler that gets them, which stores or frees them.
// actionEntry follows the open action so that messages can name it, even when the sink takes its
// statements.
SymtabEntry* actionEntry = nullptr;

Parser* P() { return Parser::current; }

const char* actionName() { return actionEntry != nullptr ? actionEntry->name : ""; }

// One description per field for every rule that tests it; they live as long
// as the rules do, which is the process. The table is never destroyed, so
// that the descriptions stay held until the process ends.
RuleField* ruleField(const QZwFieldInfo* info) {
    static std::map<QZwFieldId, RuleField*>& fields = *new std::map<QZwFieldId, RuleField*>;
    // Indexing inserts a null slot for a new id, and the reference lets the code below fill it in
    // place. If the allocation fails the slot stays null, so the next call for that field tries
    // again.
    RuleField*& held = fields[info->field_id];
    if (held == nullptr) {
        held = new (std::nothrow) RuleField;
        if (held == nullptr) return nullptr;
        held->id = info->field_id;
        held->name = info->field_name != nullptr ? strdup(info->field_name) : nullptr;
        held->type = info->field_type;
    }
    return held;
}

// Takes over value, which may be null when the test has no constant to compare with. On failure it
// is freed here, so callers must not touch it after the call.
RuleNode* testNode(const QZwFieldInfo* info, QZwFieldValue* value) {
    QZwFieldBinding* binding = static_cast<QZwFieldBinding*>(malloc(sizeof(QZwFieldBinding)));
    RuleField* field = ruleField(info);
    // The node is built only when both parts exist. A failed test frees the binding and the value,
    // but not the field description, which the table shares among rules.
    RuleNode* node = binding != nullptr && field != nullptr ? new (std::nothrow) RuleNode(field, binding) : nullptr;
    if (node == nullptr) {
        free(binding);
        free(value);
        parserOutOfMemory();
        return nullptr;
    }
    // The node already points at this binding, so filling it after construction is enough.
    binding->field_id = info->field_id;
    binding->field_val = value;
    return node;
}

// Owns both operands from here on. If either is null, because building it failed earlier, the
// other is deleted and null is returned, so a failure deep in an expression travels up to the
// whole tree without leaking the sibling.
RuleNode* joined(int op, RuleNode* left, RuleNode* right) {
    if (left == nullptr || right == nullptr) {
        deleteTree(left);
        deleteTree(right);
        return nullptr;
    }
    RuleNode* node = new (std::nothrow) RuleNode(op, left, right);
    if (node == nullptr) {
        deleteTree(left);
        deleteTree(right);
        parserOutOfMemory();
    }
    return node;
}

// Default values are accepted only while this holds: the kind is configuration and an enrolment is
// open.
bool inConfiguration() { return P()->enrollKind == EnrollConfiguration && P()->enrollment != nullptr; }

// Replaces the default value waiting for the open field and frees the one before it. Passing null
// just discards it. A non-list value of type 3 owns its string, which has to go before the value
// that points to it.
void setPending(QZwFieldValue* value) {
    Parser* p = P();
    if (p->pendingValue != nullptr) {
        if (p->pendingValue->field_type == 3 && !p->pendingValue->is_list) free(p->pendingValue->un.string_val);
        free(p->pendingValue);
    }
    p->pendingValue = value;
}

// Lets the field statements run without a null check: with no field open they write to the sink.
EnrolledField* current() { return P()->enrolledField != nullptr ? P()->enrolledField : sinkEnrolledField(); }

}  // namespace

void deleteTree(RuleNode* tree) { delete tree; }

// ---- string expressions -------------------------------------------------------------

void expressionStart() {
    if (P()->kind != parseStringExpression) parserError("%s", regText(59, "String expression unexpected."));
}

// Ends a stand-alone expression. After an error the tree is deleted and resultRule is left as it
// was; otherwise the interned rule becomes the result.
void expressionEnd(RuleNode* tree) {
    Parser* p = P();
    if (p->errors != 0 || tree == nullptr) {
        deleteTree(tree);
        return;
    }
    p->resultRule = internRule(tree);
}

// ---- expressions ------------------------------------------------------------------------

RuleNode* constantNode(int n) {
    // The leaf holds 0 or 1 whatever non-zero number was written, so 7 becomes 1.
    RuleNode* node = new (std::nothrow) RuleNode(n != 0 ? 1 : 0);
    if (node == nullptr) parserOutOfMemory();
    return node;
}

RuleNode* fieldNode(char* name) {
    QZwFieldInfo* info = capabilityField(name);
    free(name);
    // A bare field name makes a test whose binding has a null value.
    return info != nullptr ? testNode(info, nullptr) : nullptr;
}

// Tests an enumerated field against one of its named values. Both strings are freed at the end,
// after the messages that quote them.
RuleNode* compareString(char* name, int notEqual, char* text) {
    QZwFieldInfo* info = capabilityField(name);
    RuleNode* node = nullptr;
    if (info != nullptr) {
        QZwFieldValue* value = nullptr;
        if (info->field_type != 4) {
            parserError(regText(25, "\"%s\" is not an enumerated type"), name);
        } else {
            int v = QZwDbGetEnumValue(info->field_id, text);
            if (v < 0)
                parserError(regText(26, "\"%s\" is not a valid enumerated value for field \"%s\""), text, name);
            else
                value = newValue(0, 4, v, 0);
        }
        // A node is built even after a type or value error, with a null value, so the enclosing
        // AND or OR still gets an operand. For a stand-alone expression, expressionEnd drops the
        // tree when errors were counted.
        node = testNode(info, value);
        if (node != nullptr && notEqual) node = notNode(node);
    }
    free(name);
    free(text);
    return node;
}

// Tests a field of type 2 against 0 or 1. Inequality has no operator of its own: for "flag != 0"
// the test is built with value 0 and then wrapped by notNode.
RuleNode* compareInteger(char* name, int notEqual, int n) {
    QZwFieldInfo* info = capabilityField(name);
    RuleNode* node = nullptr;
    if (info != nullptr) {
        QZwFieldValue* value = nullptr;
        if (info->field_type != 2)
            parserError(regText(27, "\"%s\" is not a boolean capability field."), name);
        else if (n != 0 && n != 1)
            parserError(regText(28, "%d is not a valid value for boolean field \"%s\""), n, name);
        else
            value = newValue(0, 2, n, 1);
        node = testNode(info, value);
        if (node != nullptr && notEqual) node = notNode(node);
    }
    free(name);
    return node;
}

RuleNode* andNode(RuleNode* left, RuleNode* right) { return joined(ruleAnd, left, right); }

RuleNode* orNode(RuleNode* left, RuleNode* right) { return joined(ruleOr, left, right); }

RuleNode* notNode(RuleNode* operand) {
    if (operand == nullptr) return nullptr;
    // The single operand sits on the right; the left side of a NOT is null.
    RuleNode* node = new (std::nothrow) RuleNode(ruleNot, nullptr, operand);
    if (node == nullptr) {
        deleteTree(operand);
        parserOutOfMemory();
    }
    return node;
}

// ---- actions ------------------------------------------------------------------------------

void actionOpen(char* name) {
    // The sink is installed before the entry is examined, so a duplicate or a failed definition
    // leaves p->action usable and the first definition untouched.
    Parser* p = P();
    SymtabEntry* entry = p->localSyms->define(name, symAction);
    actionEntry = nullptr;
    p->action = sinkAction();
    if (entry == nullptr) {
        parserOutOfMemory();
    } else if (entry->flags & symDefined) {
        parserWarning(regText(22, "Action \"%s\": Duplicate definition ignored"), entry->name);
        // The entry is remembered although the sink takes the statements, so errors inside the
        // ignored block still show the action's name.
        actionEntry = entry;
    } else {
        Action* action = static_cast<Action*>(entry->object);
        // An entry that was referenced earlier is taken to have its name already; a fresh one is
        // named here.
        if ((entry->flags & symReferenced) == 0) action->setName(entry->name);
        entry->flags |= symDefined;
        free(action->appName);
        action->appName = strdup(appName());
        actionEntry = entry;
        p->action = action;
    }
    free(name);
}

void actionEnd() {
    Parser* p = P();
    Action* action = p->action;
    // The limits are compared only when both are non-negative. A minimum of 3 with a maximum of 2
    // is an error, while 3 with a maximum of -1 passes.
    if (action != sinkAction() && action->minSelected >= 0 && action->maxSelected >= 0 &&
        action->maxSelected < action->minSelected)
        parserError(regText(23, "Action \"%s\": MinSelected %d > MaxSelected %d."), actionName(), action->minSelected,
                    action->maxSelected);
    // The action reaches the application only if the parse has had no errors so far and neither
    // side is a sink. It is marked held only when addAction answers 1.
    if (p->errors == 0 && action != sinkAction() && p->app != sinkApp() && p->app->addAction(action) == 1)
        markHeld(action);
    // Clearing this matters to helpFile, which gives its path to the open action when no enrolment
    // is open.
    p->action = nullptr;
    actionEntry = nullptr;
}

void selectionRule(RuleNode* tree) {
    // A tree that failed to build leaves the rule set so far in place.
    if (tree == nullptr) return;
    P()->action->selectionRule = internRule(tree);
}

void minSelected(int n) {
    if (n < 0)
        parserError(regText(30, "Action \"%s\": MinSelected must be >= 0."), actionName());
    else
        P()->action->minSelected = n;
}

void maxSelected(int n) {
    if (n < 0)
        parserError(regText(31, "Action \"%s\": MaxSelected must be >= 0."), actionName());
    else
        P()->action->maxSelected = n;
}

void security() { P()->action->setSecurity(1); }

// The action takes over text and frees the arguments of an earlier statement, so the last one
// wins.
void callbackArgs(char* text) {
    Action* action = P()->action;
    free(action->callbackArgs);
    action->callbackArgs = text;
}

// ---- enrolments ------------------------------------------------------------------------

void enrollKind(int kind) { P()->enrollKind = kind; }

namespace {

Enrollment* newEnrollment() {
    Enrollment* e = new (std::nothrow) Enrollment(P()->enrollKind);
    if (e == nullptr) parserOutOfMemory();
    // One an error cut short before its end is nobody's.
    delete P()->enrollment;
    // When the allocation failed this stores null, so later statements find no enrolment open
    // instead of one already deleted.
    P()->enrollment = e;
    return e;
}

void appendEnrollment() {
    Parser* p = P();
    Enrollment* e = p->enrollment;
    // The parser lets go before the application gets the enrolment; otherwise the next
    // newEnrollment would delete an object the application holds.
    p->enrollment = nullptr;
    if (e == nullptr) return;
    e->application_ = p->app;
    p->app->addEnrollment(e);
}

}  // namespace

// Opens the enrolment even when the rule failed to build; it then simply has no rule set here. If
// the enrolment itself can't be made, the tree is deleted.
void ruleOpen(RuleNode* tree) {
    Enrollment* e = newEnrollment();
    if (e != nullptr && tree != nullptr)
        e->rule = internRule(tree);
    else
        deleteTree(tree);
}

// Each of the two rules is interned on its own, so one that failed to build does not cost the
// other.
void connectRuleOpen(RuleNode* first, RuleNode* second) {
    Enrollment* e = newEnrollment();
    if (e == nullptr) {
        deleteTree(first);
        deleteTree(second);
        return;
    }
    if (first != nullptr) e->rule = internRule(first);
    if (second != nullptr) e->secondRule = internRule(second);
}

void ruleEnd() { appendEnrollment(); }

void configOpen() { newEnrollment(); }

void bindingsStart() { P()->clearBindings(); }

void configEnd(int empty) {
    Parser* p = P();
    // An empty block leaves the application's default values alone but still appends its
    // enrolment.
    if (!empty) {
        QZwFieldBindList* values = p->takeBindings();
        // The sink of second definitions keeps nothing; the values a second
        // block replaces in a record the parse fills are freed.
        if (p->errors == 0 && values != nullptr && p->app != nullptr && p->app != sinkApp()) {
            QZwFieldBindList* replaced = p->app->defaultConfigValues();
            p->app->setDefaultConfigValues(values);
            // The old list is freed only after the new one is in place, and the comparison keeps
            // the installed list from being freed if both are the same.
            if (replaced != values) QZwDbFreeFieldBindList(replaced);
        } else if (values != nullptr) {
            QZwDbFreeFieldBindList(values);
        }
    }
    appendEnrollment();
}

// Serves two kinds of block. Inside an enrolment the number belongs to it; elsewhere it goes to
// the parser, where arc and segment read it.
void scale(int n) {
    Parser* p = P();
    if (p->enrollment != nullptr)
        p->enrollment->scale = n;
    else
        p->scale = n;
}

void initialVerify(int on) {
    if (P()->enrollment != nullptr) P()->enrollment->initialVerify_ = on;
}

// An open enrolment has priority over an open action. Whichever takes the path frees its earlier
// one, and with neither open the path is freed.
void helpFile(char* path) {
    Parser* p = P();
    if (p->enrollment != nullptr) {
        free(p->enrollment->helpFile_);
        p->enrollment->helpFile_ = path;
    } else if (p->action != nullptr) {
        free(p->action->helpFile);
        p->action->helpFile = path;
    } else {
        free(path);
    }
}

void helpIndex(char* path) {
    Parser* p = P();
    if (p->enrollment != nullptr) {
        free(p->enrollment->helpIndex_);
        p->enrollment->helpIndex_ = path;
    } else {
        free(path);
    }
}

void fieldEnrollOpen(char* name) {
    Parser* p = P();
    QZwFieldInfo* info = cachedField(name);
    // A default left over from a field that was cut short must not pass to this one.
    setPending(nullptr);
    // One an error cut short before its end is nobody's.
    if (p->enrolledField != nullptr && p->enrolledField != sinkEnrolledField()) {
        free(p->enrolledField->label_);
        delete p->enrolledField;
    }
    p->enrolledFieldInfo = info;
    if (info == nullptr) {
        parserError(regText(32, "\"%s\": Unknown field\n"), name);
        // After the error the sink takes the block's remaining statements, so the parse can go on
        // and report more.
        p->enrolledField = sinkEnrolledField();
    } else {
        p->enrolledField = new (std::nothrow) EnrolledField(info->field_id);
        if (p->enrolledField == nullptr) {
            parserOutOfMemory();
            p->enrolledField = sinkEnrolledField();
        }
        // Set only for a field that was really created; an unknown name leaves the previous id
        // standing.
        p->bindingField = info->field_id;
    }
    free(name);
}

// Closes a field in two steps: a configuration block first turns the default into a binding, which
// configEnd collects later, and then the field joins the enrolment or is deleted.
void fieldEnrollEnd() {
    Parser* p = P();
    EnrolledField* field = p->enrolledField;
    QZwFieldInfo* info = p->enrolledFieldInfo;
    bool real = field != nullptr && field != sinkEnrolledField() && info != nullptr;
    if (real && p->errors == 0 && inConfiguration()) {
        QZwFieldValue* value = p->pendingValue;
        // Detached before the setPending call below, which would otherwise free a value now bound.
        p->pendingValue = nullptr;
        // A field with no stated default still gets a binding, made with number 0 and with bit 0
        // of the field flags deciding whether it is a list.
        if (value == nullptr) value = newValue((info->field_flags & 1) != 0, info->field_type, 0, 1);
        QZwFieldBinding binding{info->field_id, value};
        if (value != nullptr) p->addBinding(&binding);
    }
    setPending(nullptr);
    if (real) {
        if (p->enrollment != nullptr && p->enrollment->enrolledFields() != nullptr)
            p->enrollment->enrolledFields()->add(field);
        else
            delete field;
    }
    p->enrolledField = nullptr;
    p->enrolledFieldInfo = nullptr;
}

void noDisplay(int on) { current()->setNoDisplay(on); }
void immediateVerify(int on) { current()->setImmediateVerify(on); }

// The field takes over text, so the earlier label is freed first.
void fieldLabel(char* text) {
    EnrolledField* field = current();
    free(field->label_);
    field->setLabel(text);
}

void geometry(int x, int y, int width, int height) { current()->setGeometry(x, y, width, height); }
void editPolicy(int policy) { current()->setEditPolicy(policy); }
void listDisplayPolicy(int policy) { current()->setListDisplayPolicy(policy); }
void listSelectionPolicy(int policy) { current()->setListSelectionPolicy(policy); }
void integerDisplayPolicy(int policy) { current()->setIntegerDisplayPolicy(policy); }
void editPosition(int position) { current()->setEditPosition(position); }

void defaultString(char* text) {
    Parser* p = P();
    QZwFieldInfo* info = p->enrolledFieldInfo;
    if (!inConfiguration()) {
        parserError("%s", regText(33, "DEFAULTVALUE only valid in ENROLL CONFIGURATION block."));
    } else if (info != nullptr) {
        if (info->field_type != 4 && info->field_type != 3) {
            parserError(regText(34, "\"%s\" is neither an enumerated type nor a string."), info->field_name);
        } else if (info->field_flags & 1) {
            parserError("%s", regText(35, "DefaultValue cannot be specified for list fields."));
        } else if (info->field_type == 3) {
            QZwFieldValue* value = newValue(0, 3, 0, 1);
            if (value != nullptr) {
                value->un.string_val = text;
                // The value owns the string now; the null makes the free at the end do nothing. If
                // no value could be made, text is still freed there.
                text = nullptr;
                setPending(value);
            }
        } else {
            int v = QZwDbGetEnumValue(info->field_id, text);
            if (v < 0)
                parserError(regText(26, "\"%s\" is not a valid enumerated value for field \"%s\""), text,
                            info->field_name);
            else
                setPending(newValue(0, 4, v, 1));
        }
    }
    free(text);
}

// Accepts types 1 and 2, the latter only with 0 or 1. So 5 is a valid default for type 1 and an
// error for type 2, and after an error the pending value stays as it was.
void defaultInteger(int n) {
    Parser* p = P();
    QZwFieldInfo* info = p->enrolledFieldInfo;
    if (!inConfiguration()) {
        parserError("%s", regText(33, "DEFAULTVALUE only valid in ENROLL CONFIGURATION block."));
    } else if (info != nullptr) {
        if (info->field_flags & 1)
            parserError("%s", regText(35, "DefaultValue cannot be specified for list fields."));
        else if (info->field_type != 2 && info->field_type != 1)
            parserError(regText(36, "\"%s\" is not a boolean or integer field."), info->field_name);
        else if (info->field_type == 2 && n != 0 && n != 1)
            parserError(regText(37, "%d is not a valid value for boolean field \"%s\""), n, info->field_name);
        else
            setPending(newValue(0, info->field_type, n, 1));
    }
}

}  // namespace regparse
