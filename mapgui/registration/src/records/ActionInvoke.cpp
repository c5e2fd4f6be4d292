// Running an action: the action message to the first running instance of a
// shared command, or a new start of the command carrying it.
#include <cstdlib>

#include "PendingActions.h"
#include "SessionCheck.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "classes/DisplayShell.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "qztl.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/CallbackArgs.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

enum { actionMessageKind = 10001 };

CmdInstance* firstInstance(Command* command) {
    if (command->instances == nullptr)
        return nullptr;
    _HashIter it(command->instances);
    _HashItem* entry = it();
    return entry != nullptr ? static_cast<CmdInstance*>(entry->data()) : nullptr;
}

// The framework main window a widget of it belongs to, found through its
// shell's X window; the application manager's main window for none.
MainWindow* viewWindow(Widget view) {
    Widget shell = view != actionNoView() ? view : nullptr;
    while (shell != nullptr && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell != nullptr && _displayShellPtr != nullptr && XtIsRealized(shell))
        if (MainWindow* w = _displayShellPtr->findMainWindowByWindow(XtWindow(shell))) return w;
    return appmgr != nullptr ? appmgr->mainWindow() : nullptr;
}

}  // namespace

int Action::invoke(MenuItem* item, Map* map, Submap* submap, const QZwObjectIdList* selection, unsigned int token,
                   Widget view) {
    return run(item != nullptr ? item->itemId() : nullptr, item != nullptr ? item->label() : nullptr, map, submap,
               selection, token, view, false, 0, 0);
}

int Action::invokeTool(ToolItem* tool, Map* map, Submap* submap, const QZwObjectIdList* selection, unsigned int token,
                       Widget view, int placeX, int placeY) {
    return run(tool != nullptr ? tool->itemId() : nullptr, tool != nullptr ? tool->label() : nullptr, map, submap,
               selection, token, view, true, placeX, placeY);
}

int Action::run(const char* itemId, const char* itemLabel, Map* map, Submap* submap,
                const QZwObjectIdList* selection, unsigned int token, Widget view, bool fromTool, int placeX,
                int placeY) {
    App* app = appmgr != nullptr ? appmgr->findApp(appName) : nullptr;
    if (app == nullptr)
        return -1;
    App* parent = app->parentName() != nullptr ? appmgr->findApp(app->parentName()) : nullptr;
    Command* cmd = command != nullptr ? command : app->command();
    if (cmd == nullptr && parent != nullptr)
        cmd = parent->command();
    if (cmd == nullptr)
        return -1;
    QZwFieldBindList* nameFields = nameField_ != nullptr ? nameField_ : app->nameField();
    if (nameFields == nullptr && parent != nullptr)
        nameFields = parent->nameField();
    if (!isApplicable(map, selection, token))
        return 1;
    QZuLogS(80, 1, "qzw", 6, 0, "Application: %s  Action: %s  Rule: %s", appName != nullptr ? appName : "",
            name_ != nullptr ? name_ : "",
            selectionRule != nullptr && selectionRule->text != nullptr ? selectionRule->text : "(none)");

    char** words = nullptr;
    int wordCount = 0;
    splitCallbackArgs(callbackArgs, &words, &wordCount);
    QZwMapInfo* mapInfo = map != nullptr ? map->createMapInfo() : nullptr;
    auto* message = new _QZwMsg(actionMessageKind);
    bool built = message->setParameter(static_cast<const char*>(name_)) == 0 &&
                 message->setParameter(itemId) == 0 && message->setParameter(selection) == 0 &&
                 message->setParameter(wordCount) == 0 &&
                 message->setParameter(static_cast<const char* const*>(words)) == 0 &&
                 message->setParameter(static_cast<const QZwMapInfo*>(mapInfo)) == 0 &&
                 message->setParameter(static_cast<unsigned long>(submap != nullptr ? submap->submapId() : 0)) == 0;

    int result = 0;
    if (!built) {
        delete message;
        result = -1;
    } else {
        appmgr->enterCritical(0);
        if (cmd->isRunning() && (cmd->flags & commandShared) != 0) {
            CmdInstance* instance = firstInstance(cmd);
            if (instance != nullptr) {
                if (deliverActionMessage(instance, message, appName, name_) != 0)
                    result = -1;
                message = nullptr;
                if (view != actionNoView() && _displayShellPtr != nullptr)
                    _displayShellPtr->registerProcess(static_cast<int>(instance->pid), viewWindow(view),
                                                      fromTool ? placeX : 0, fromTool ? placeY : 0);
            }
        } else if (!sessionAllowsStart(appName, itemLabel)) {
            // Told to the operator: nothing is started.
            result = -1;
        } else {
            // The starter takes actionNoView() for its own main window.
            CmdInstance* instance = appmgr->startCommand(cmd, selection, itemLabel, name_, nameFields, view);
            if (instance == nullptr) {
                // A command that could not be started ran nothing.
                result = -1;
            } else {
                if (deliverActionMessage(instance, message, appName, name_) != 0)
                    result = -1;
                message = nullptr;
                if (fromTool && (placeX != 0 || placeY != 0) && _displayShellPtr != nullptr)
                    _displayShellPtr->registerProcess(static_cast<int>(instance->pid), viewWindow(view), placeX,
                                                      placeY);
            }
        }
        appmgr->leaveCritical(0);
        delete message;
    }
    QZwFreeMapInfo(mapInfo);
    for (int i = 0; i < wordCount && words != nullptr; ++i)
        free(words[i]);
    free(words);
    return result;
}
