// The action record: its fields, its working copy, the name-field rule it
// derives and the test of whether it applies to a selection.
#include "registration/Action.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "NameFieldRules.h"
#include "SecurityLevel.h"
#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"
#include "qztext.h"
#include "qzwdb.h"
#include "registration/App.h"

namespace {

// Security levels of zrs_isSecOn under which a Security action is offered.
enum { securityOn = 22, securityTestMode = 24 };

bool isServerControl(const char* name) {
    return name != nullptr && (strncmp(name, "StartServer", 11) == 0 || strncmp(name, "StopServer", 10) == 0);
}

}  // namespace

Action::Action() {}

Action::~Action() {}

void Action::setName(const char* name) {
    char* copy = _QZstrdup(name);
    // A working copy and its record share their texts until the save.
    if (pendingCopy_ == nullptr)
        free(name_);
    name_ = copy;
}

void Action::setNameField(QZwFieldBindList* bindings) {
    nameField_ = bindings;
    rebuildNameFieldRule();
}

void Action::rebuildNameFieldRule() { nameFieldRule_ = makeNameFieldRule(nameField_, false); }

void Action::backup() {
    if (pendingCopy_ != nullptr)
        return;
    Action* copy = new Action;
    copy->name_ = name_;
    copy->flags_ = flags_ & ~(actionChanged | actionChangedToo);
    copy->minSelected = minSelected;
    copy->maxSelected = maxSelected;
    copy->security = security;
    copy->command = command;
    copy->callbackArgs = callbackArgs;
    copy->selectionRule = selectionRule;
    copy->nameField_ = nameField_;
    copy->nameFieldRule_ = nameFieldRule_;
    copy->helpFile = helpFile;
    copy->appName = appName;
    copy->pendingCopy_ = copy;
    pendingCopy_ = copy;
}

void Action::assign(Action* copy) {
    if (copy == nullptr || copy == this)
        return;
    if (name_ != copy->name_) {
        free(name_);
        name_ = copy->name_;
    }
    flags_ = copy->flags_;
    minSelected = copy->minSelected;
    maxSelected = copy->maxSelected;
    security = copy->security;
    command = copy->command;
    if (callbackArgs != copy->callbackArgs) {
        free(callbackArgs);
        callbackArgs = copy->callbackArgs;
    }
    selectionRule = copy->selectionRule;
    if (nameField_ != copy->nameField_) {
        QZwDbFreeFieldBindList(nameField_);
        setNameField(copy->nameField_);
    }
    if (helpFile != copy->helpFile) {
        free(helpFile);
        helpFile = copy->helpFile;
    }
}

bool Action::isApplicable(Map* map, const QZwObjectIdList* selection, unsigned int token) {
    // Only a security service that answers "on" (or test mode) counts as on:
    // one that cannot be reached must not unlock a Security action.
    if (security != 0) {
        int level = securityLevel();
        if (level != securityOn && level != securityTestMode)
            return false;
    }
    if (getuid() != 0 && geteuid() != 0 && isServerControl(name_))
        return false;
    int selected = selection != nullptr ? selection->count : 0;
    if (selected <= 0)
        return minSelected == 0 || (minSelected < 0 && selectionRule == nullptr);
    if (minSelected >= 0 && selected < minSelected)
        return false;
    if (maxSelected >= 0 && selected > maxSelected)
        return false;
    if (selectionRule != nullptr && selectionRule->evaluate(map, selection, token) == 0)
        return false;
    Rule* rule = nameFieldRule_;
    if (rule == nullptr && appmgr != nullptr) {
        App* app = appmgr->findApp(appName);
        if (app != nullptr) {
            rule = app->nameFieldRule();
            if (rule == nullptr && app->parentName() != nullptr) {
                App* parent = appmgr->findApp(app->parentName());
                if (parent != nullptr)
                    rule = parent->nameFieldRule();
            }
        }
    }
    return rule == nullptr || rule->evaluate(map, selection, token) != 0;
}
