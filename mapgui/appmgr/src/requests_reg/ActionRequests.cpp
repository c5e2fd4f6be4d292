// Requests on the actions of registered applications: create, change, read
// and delete them inside a registration update; walk them; check the action
// callback of a running application; check and run an action on the open
// map.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "RegRequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "appmgr/Requests.h"
#include "appmgr/Rules.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzutil.h"
#include "qzwapi.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/RegWork.h"

using namespace regreq;

namespace {

int checkBounds(const QZwActionRegInfo* actionInfo) {
    if (actionInfo->min_selected < -1)
        return fail(errBadMinSelected);
    if (actionInfo->max_selected < -1 ||
        (actionInfo->max_selected >= 0 && actionInfo->max_selected < actionInfo->min_selected))
        return fail(errBadMaxSelected);
    return 0;
}

const char* ruleText(const Action* action) {
    return action->selectionRule != nullptr ? action->selectionRule->text : nullptr;
}

const char* commandLine(const Action* action) { return action->command != nullptr ? action->command->commandLine : nullptr; }

// The registered action a check or run names, with the open map and the
// submap; -1 with the error set.
int findRunnable(AppInfo* info, const char* request, const char* appName, const char* actionName,
                 const QZwObjectIdList* selection, QZwMapInfo* mapInfo, unsigned long submapId, Map** map,
                 Submap** submap, Action** action) {
    if (!knownApp(info, request))
        return -1;
    App* own = requester(info);
    Map* open = atlas != nullptr ? atlas->map() : nullptr;
    if (open == nullptr || !open->isOpen()) {
        traceFailure("%s: Map not open.", request);
        return fail(errMapNotOpen);
    }
    if (mapInfo != nullptr && !open->isSameMap(mapInfo))
        return fail(errMapNotOpen);
    *submap = nullptr;
    if (submapId != 0) {
        // Submap ids are 32 bits in the model: a larger number names none
        // (cut down, it could name another submap).
        if (submapId > UINT_MAX || (*submap = open->findSubmap(static_cast<unsigned int>(submapId))) == nullptr)
            return fail(errNoSubmap);
    }
    App* app = own;
    if (appName != nullptr && (app = appmgr != nullptr ? appmgr->findApp(appName) : nullptr) == nullptr)
        return fail(errNoApplication);
    Action* found = actionName != nullptr ? app->findAction(actionName) : nullptr;
    if (found == nullptr)
        return fail(errNoAction);
    if (!found->isApplicable(open, selection, 0))
        return fail(errNotApplicable);
    *map = open;
    *action = found;
    return 0;
}

}  // namespace

int qzwCreateAction(AppInfo* info, const char* name, QZwActionRegInfo* actionInfo) {
    _QZwError = 0;
    App* w = changeStart(info, "qzwCreateAction");
    if (w == nullptr)
        return -1;
    if (actionInfo == nullptr || name == nullptr || *name == '\0')
        return fail(errNoRegInfo);
    if (w->findAction(name) != nullptr) {
        traceFailure("qzwCreateAction: Application %s Action %s already exists.", w->name(), name);
        return fail(errActionExists);
    }
    if (checkBounds(actionInfo) < 0)
        return -1;
    Rule* rule = nullptr;
    if (actionInfo->selection_rule != nullptr && (rule = parseRule(actionInfo->selection_rule)) == nullptr)
        return fail(errBadRule);
    Action* action = new (std::nothrow) Action;
    if (action == nullptr)
        return fail(errNoMemory);
    action->setName(name);
    action->appName = copyText(w->name());
    action->selectionRule = rule;
    action->minSelected = actionInfo->min_selected;
    action->maxSelected = actionInfo->max_selected;
    if (actionInfo->command != nullptr &&
        (action->command = chooseCommand(w->commandTable(), actionInfo->command, actionInfo->process_flags,
                                         w->name())) == nullptr) {
        delete action;
        return fail(errNoMemory);
    }
    if (actionInfo->name_fields != nullptr)
        action->setNameField(_QZwCopyFieldBindList(actionInfo->name_fields));
    action->callbackArgs = copyText(actionInfo->callback_args);
    action->setPendingCopy(action);
    if (w->addAction(action) != 1) {
        delete action;
        return fail(errNoMemory);
    }
    action->markChanged();
    w->markChanged();
    return 0;
}

int qzwSetAction(AppInfo* info, const char* name, QZwActionRegInfo* actionInfo) {
    _QZwError = 0;
    App* w = changeStart(info, "qzwSetAction");
    if (w == nullptr)
        return -1;
    if (actionInfo == nullptr)
        return fail(errNoRegInfo);
    Action* action = name != nullptr ? w->findAction(name) : nullptr;
    if (action == nullptr) {
        traceFailure("qzwSetAction: Application %s Action %s unknown.", w->name(), name != nullptr ? name : "(null)");
        return fail(errNoAction);
    }
    if (checkBounds(actionInfo) < 0)
        return -1;
    // Compared with what the update shows of the action; the working copy
    // is made only for a real change, and nothing is changed on a refusal.
    Action* shown = action->pendingCopy() != nullptr ? action->pendingCopy() : action;
    bool dropRule = actionInfo->selection_rule == nullptr && shown->selectionRule != nullptr;
    bool newRule = actionInfo->selection_rule != nullptr &&
                   (shown->selectionRule == nullptr || strcmp_new(ruleText(shown), actionInfo->selection_rule) != 0);
    Rule* rule = nullptr;
    if (newRule && (rule = parseRule(actionInfo->selection_rule)) == nullptr)
        return fail(errBadRule);
    bool newMin = actionInfo->min_selected != shown->minSelected;
    bool newMax = actionInfo->max_selected != shown->maxSelected;
    bool dropCommand = actionInfo->command == nullptr && shown->command != nullptr;
    bool newCommand = actionInfo->command != nullptr &&
                      (shown->command == nullptr || strcmp_new(commandLine(shown), actionInfo->command) != 0);
    bool fields = actionInfo->name_fields != nullptr || shown->nameField() != nullptr;
    bool dropArgs = actionInfo->callback_args == nullptr && shown->callbackArgs != nullptr;
    bool newArgs = actionInfo->callback_args != nullptr &&
                   (shown->callbackArgs == nullptr || strcmp(shown->callbackArgs, actionInfo->callback_args) != 0);
    if (!(dropRule || newRule || newMin || newMax || dropCommand || newCommand || fields || dropArgs || newArgs))
        return 0;
    Command* command = nullptr;
    if (newCommand &&
        (command = chooseCommand(w->commandTable(), actionInfo->command, actionInfo->process_flags, w->name())) ==
            nullptr)
        return fail(errNoMemory);
    action->backup();
    Action* copy = action->pendingCopy();
    if (copy == nullptr)
        return fail(errNoMemory);
    if (dropRule || newRule)
        copy->selectionRule = rule;
    copy->minSelected = actionInfo->min_selected;
    copy->maxSelected = actionInfo->max_selected;
    if (dropCommand || newCommand)
        copy->command = command;
    if (fields)
        copy->setNameField(_QZwCopyFieldBindList(actionInfo->name_fields));
    if (dropArgs || newArgs)
        copy->callbackArgs = copyText(actionInfo->callback_args);
    copy->markChanged();
    w->markChanged();
    return 0;
}

QZwActionRegInfo* qzwGetAction(AppInfo* info, const char* name) {
    static QZwActionRegInfo record;
    _QZwError = 0;
    if (!knownApp(info, "qzwGetAction"))
        return nullptr;
    App* app = readApp(contextApp(info));
    Action* action = name != nullptr ? app->findAction(name) : nullptr;
    if (action == nullptr) {
        traceFailure("qzwGetAction: Application %s Action %s unknown.", app->name(), name != nullptr ? name : "(null)");
        fail(errNoAction);
        return nullptr;
    }
    Action* shown = action->pendingCopy() != nullptr ? action->pendingCopy() : action;
    record.selection_rule = const_cast<char*>(ruleText(shown));
    record.min_selected = shown->minSelected;
    record.max_selected = shown->maxSelected;
    record.command = const_cast<char*>(commandLine(shown));
    record.process_flags =
        shown->command != nullptr
            ? static_cast<unsigned long>(shown->command->flags) & (commandInitial | commandShared | commandRestart)
            : 0;
    record.name_fields = shown->nameField();
    record.callback_args = shown->callbackArgs;
    record.help_file = nullptr;
    return &record;
}

int qzwDeleteAction(AppInfo* info, const char* name) {
    _QZwError = 0;
    App* w = changeStart(info, "qzwDeleteAction");
    if (w == nullptr)
        return -1;
    Action* action = name != nullptr ? w->findAction(name) : nullptr;
    if (action == nullptr) {
        traceFailure("qzwDeleteAction: Application %s Action %s unknown.", w->name(), name != nullptr ? name : "(null)");
        return fail(errNoAction);
    }
    action->backup();
    Action* copy = action->pendingCopy();
    if (copy == nullptr)
        return fail(errNoMemory);
    copy->markChanged();
    w->actions()->remove(name);
    w->markChanged();
    return 0;
}

char* qzwGetFirstAction(AppInfo* info) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetFirstAction"))
        return nullptr;
    return info->firstAction(readApp(contextApp(info)));
}

char* qzwGetNextAction(AppInfo* info) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetNextAction"))
        return nullptr;
    return info->nextAction();
}

int qzwAddActionCallback(AppInfo* info, const char* name) {
    _QZwError = 0;
    if (!knownApp(info, "qzwAddActionCallback"))
        return -1;
    App* own = requester(info);
    if (name == nullptr)
        return 0;
    Action* action = appmgr != nullptr ? appmgr->findAction(own, name) : nullptr;
    if (action == nullptr) {
        traceFailure("qzwAddActionCallback: Application %s Action %s unknown.", own->name(), name);
        return fail(errNoAction);
    }
    App* parent = own->parentName() != nullptr && appmgr != nullptr ? appmgr->findApp(own->parentName()) : nullptr;
    Command* appCommand = own->command();
    Command* parentCommand = parent != nullptr ? parent->command() : nullptr;
    if (action->command == nullptr && appCommand == nullptr && parentCommand == nullptr)
        return fail(errNotApplicable);
    if (action->command != nullptr) {
        const char* line = action->command->commandLine;
        if (appCommand != nullptr && strcmp_new(appCommand->commandLine, line) != 0 &&
            (parentCommand == nullptr || strcmp_new(parentCommand->commandLine, line) != 0))
            return fail(errNotApplicable);
        if (appCommand == nullptr && parentCommand != nullptr && strcmp_new(parentCommand->commandLine, line) != 0)
            return fail(errNotApplicable);
    }
    return 0;
}

int qzwRemoveActionCallback(AppInfo*, const char*) {
    _QZwError = 0;
    return 0;
}

int qzwCheckAction(AppInfo* info, const char* appName, const char* actionName, QZwObjectIdList* selection,
                   QZwMapInfo* map, unsigned long submapId) {
    _QZwError = 0;
    Map* open = nullptr;
    Submap* submap = nullptr;
    Action* action = nullptr;
    return findRunnable(info, "qzwCheckAction", appName, actionName, selection, map, submapId, &open, &submap, &action);
}

int qzwDoAction(AppInfo* info, const char* appName, const char* actionName, QZwObjectIdList* selection,
                QZwMapInfo* map, unsigned long submapId) {
    _QZwError = 0;
    Map* open = nullptr;
    Submap* submap = nullptr;
    Action* action = nullptr;
    if (findRunnable(info, "qzwDoAction", appName, actionName, selection, map, submapId, &open, &submap, &action) < 0)
        return -1;
    switch (action->invoke(nullptr, open, submap, selection, 0, actionNoView())) {
    case 0:
        return 0;
    case 1:
        return fail(errNotApplicable);
    default:
        return fail(errNoAction);
    }
}
