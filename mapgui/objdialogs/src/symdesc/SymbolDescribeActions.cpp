// What the symbol description dialog does: the application action list and
// its choice, the behaviour switch, the child submap and target objects, and
// OK and Cancel.
#include "objdialogs/SymbolDescribe.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "SymdescUi.h"
#include "appmgr/AppManager.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/SubmapDesc.h"
#include "objdialogs/TargetObjects.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "widgets/Create.h"

namespace {

// The action list grows by this many lines.
const int kPairStep = 30;

// Motif allocates the text, so it is copied into a std::string and freed here. A null item, or one
// that cannot be read, leaves text null and gives an empty string; XtFree accepts the null.
std::string itemText(XmString item) {
    char* text = nullptr;
    if (item != nullptr) XmStringGetLtoR(item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string out = text != nullptr ? text : "";
    XtFree(text);
    return out;
}

// Null and empty count as equal, so a symbol without a label and an emptied label field are no
// change for okAction to write.
bool sameText(const char* a, const char* b) {
    return std::string(a != nullptr ? a : "") == std::string(b != nullptr ? b : "");
}

}  // namespace

// Grows the array by kPairStep when it is full: with 30 pairs held, the 31st call copies them into
// an array of 60. A pointer obtained from actionAt before such a growth is no longer valid after
// it.
void SymbolDescribe::addPair(App* app, Action* act) {
    if (actionPairCount == actionPairCapacity) {
        auto* grown = new AppActionPair[static_cast<size_t>(actionPairCapacity + kPairStep)];
        for (int i = 0; i < actionPairCount; ++i) grown[i] = actionPairs[i];
        delete[] actionPairs;
        actionPairs = grown;
        actionPairCapacity += kPairStep;
    }
    actionPairs[actionPairCount].app = app;
    actionPairs[actionPairCount].action = act;
    ++actionPairCount;
}

// Rebuilds the list from the applications registered at this moment. Lines and actionPairs are
// filled in the same order, so list position n stands for actionPairs[n - 1]; actionAt depends on
// that.
void SymbolDescribe::fillActionList() {
    MapSymbol* s = symbol();
    deleteString(symbolApp);
    deleteString(symbolAction);
    symbolApp = copyString(s != nullptr ? s->executableApp() : nullptr);
    symbolAction = copyString(s != nullptr ? s->executableAction() : nullptr);
    delete[] actionPairs;
    // Allocated even when no application is registered, so the count of 0 and the capacity
    // describe a real array.
    actionPairs = new AppActionPair[kPairStep];
    actionPairCount = 0;
    actionPairCapacity = kPairStep;

    std::vector<std::string> lines;
    int current = -1;
    AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
    if (apps != nullptr) {
        AppListIter appIt(apps);
        for (App* app = appIt++; app != nullptr; app = appIt++) {
            if (app->actions() == nullptr) continue;
            bool sameApp = symbolApp != nullptr && sameText(app->name(), symbolApp);
            ActionListIter actIt(app->actions());
            for (Action* act = actIt++; act != nullptr; act = actIt++) {
                // The first line matching the symbol's stored application and action wins. The
                // size is taken before the line is added, so it is that line's index from 0: with
                // four lines already there, current becomes 4 and the list position is 5.
                if (current < 0 && sameApp && symbolAction != nullptr && sameText(act->name(), symbolAction))
                    current = static_cast<int>(lines.size());
                // Pair and line are added together; skipping one of them would shift every later
                // choice to a wrong action.
                addPair(app, act);
                lines.push_back(std::string(app->name() != nullptr ? app->name() : "") + " : " +
                                (act->name() != nullptr ? act->name() : ""));
            }
        }
    }

    // A line chosen before belongs to the list that is replaced now.
    application = nullptr;
    action = nullptr;
    chosenApp_.clear();
    chosenAction_.clear();
    if (actionList != nullptr) {
        XmListDeleteAllItems(actionList);
        // Cleared directly because showSelection ignores empty text and would leave the old line
        // standing.
        objwidgets::setText(selectionText, "");
        if (current >= 0) {
            XtVaSetValues(selectionText, XmNresizeWidth, True, nullptr);
            showSelection(lines[static_cast<size_t>(current)].c_str());
        }
        if (!lines.empty()) {
            std::vector<XmString> items;
            for (const std::string& line : lines) items.push_back(MakeXmString(line.c_str()));
            // Position 0 appends. The list keeps its own copies of the strings, so ours are freed
            // right after.
            XmListAddItems(actionList, items.data(), static_cast<int>(items.size()), 0);
            for (XmString item : items) XmStringFree(item);
            if (current >= 0) {
                // Motif counts positions from 1, hence the + 1. XmListSetPos scrolls the line to
                // the top, and True makes XmListSelectPos run the list's selection callback, the
                // route by which actionChosen_CB sets the application and action that were cleared
                // above.
                XmListSetPos(actionList, current + 1);
                XmListSelectPos(actionList, current + 1, True);
            }
        }
    }
    replaceTargets(symbolTargets());
}

// Turns a Motif position into a pair: 3 gives index 2, while 0 or less is taken as the first line.
// An empty list or a position past the end gives null. The result points into actionPairs and
// lasts only until the next refill.
AppActionPair* SymbolDescribe::actionAt(int position) {
    int index = position > 0 ? position - 1 : 0;
    if (actionPairs == nullptr || index >= actionPairCount) return nullptr;
    return &actionPairs[index];
}

// The name is kept beside the pointer because okAction looks the application up again by name and
// does not rely on the pointer still being registered.
void SymbolDescribe::setApplication(App* app) {
    application = app;
    chosenApp_ = app != nullptr && app->name() != nullptr ? app->name() : "";
}

void SymbolDescribe::setAction(Action* act) {
    action = act;
    chosenAction_ = act != nullptr && act->name() != nullptr ? act->name() : "";
}

void SymbolDescribe::showSelection(const char* text) {
    if (selectionText != nullptr && text != nullptr && *text != '\0')
        objwidgets::setText(selectionText, text);
}

// The list is refilled on each change to the action form, which drops a line chosen earlier and
// selects the symbol's stored action again. One form is unmanaged before the other is managed, so
// the two are not laid out together. Only the view changes here; okAction reads executeToggle.
void SymbolDescribe::toggleBehaviorForm() {
    if (explodeForm == nullptr || actionForm == nullptr) return;
    if (explodeShown) {
        XtUnmanageChild(explodeForm);
        fillActionList();
        XtManageChild(actionForm);
        explodeShown = false;
    } else {
        XtUnmanageChild(actionForm);
        XtManageChild(explodeForm);
        explodeShown = true;
    }
}

// The symbol is asked for anew at each press, since it can disappear while the dialog is open. A
// symbol without an object and an object without a child submap end in the same message.
void SymbolDescribe::describeChildSubmap() {
    MapSymbol* s = symbol();
    if (s == nullptr) {
        showError(_qzwMsg(5, 321, "Symbol no longer exists."));
        return;
    }
    MapObject* object = s->mapObject();
    if (object != nullptr && object->childSubmap() != nullptr) {
        SubmapDesc::describeSubmap(dialogShell, 27, object->childSubmap());
        return;
    }
    showError(symdesc::withText(_qzwMsg(5, 322,
                                        "No submap associated with symbol %s.\n"
                                        "To create a child submap double-click on the symbol."),
                                s->label())
                  .c_str());
}

void SymbolDescribe::openTargetObjects() {
    // One target dialog at a time: a second press brings it forward.
    if (targetDialog != nullptr) {
        targetDialog->show();
        return;
    }
    MapSymbol* s = symbol();
    if (s == nullptr) {
        showError(_qzwMsg(5, 321, "Symbol no longer exists."));
        return;
    }
    MapObject* object = s->mapObject();
    const char* name = object != nullptr ? object->selectionName(true) : nullptr;
    bool submapReadOnly = s->submap() != nullptr && s->submap()->isReadOnly();
    // The new dialog starts from the targets held here and reports back through
    // targetObjectsDone_CB with this dialog as its client.
    targetDialog = new TargetObjects(pane(), 16, map, name, targetObjects, targetObjectsDone_CB, this, submapReadOnly);
    // The flush waits until the constructor has finished with name, which came from this object.
    if (object != nullptr) object->flushFieldCache();
}

// TargetObjects::finish calls this before it closes its window, so its object list can still be
// read. A cancel leaves the targets as they were. The pointer is dropped in both cases, so the
// next press opens a new dialog.
void SymbolDescribe::targetObjectsDone(bool ok) {
    if (ok && targetDialog != nullptr) replaceTargets(createObjectIdList(targetDialog->objects()));
    targetDialog = nullptr;
}

// Cancelling reports back through targetObjectsDone, which already clears the pointer.
void SymbolDescribe::cancelTargetDialog() {
    if (targetDialog != nullptr) targetDialog->cancelAction();
    targetDialog = nullptr;
}

// A read-only dialog closes without writing. Otherwise the target dialog is settled first, the
// executable behaviour is checked next, and only then are label, label display, status source and
// behaviour written. A refusal returns before closeWindow, so the dialog stays open for another
// try.
void SymbolDescribe::okAction() {
    if (isReadOnly()) {
        cancelTargetDialog();
        closeWindow();
        return;
    }
    MapSymbol* s = symbol();
    if (s == nullptr) {
        showError(_qzwMsg(5, 321, "Symbol no longer exists."));
        return;
    }
    // The target dialog's objects become the dialog's targets first.
    if (targetDialog != nullptr) targetDialog->okAction();
    targetDialog = nullptr;

    bool execute = executeToggle != nullptr && XmToggleButtonGetState(executeToggle);
    App* app = nullptr;
    const char* actionName = nullptr;
    if (execute) {
        // The chosen line's application and action as they are registered
        // now; one unregistered meanwhile is no application. A behaviour
        // that cannot be set refuses the whole OK before anything is
        // written, so the map never holds half of what was asked.
        if (!chosenApp_.empty() && AppManager::appmgr != nullptr && AppManager::appmgr->appList() != nullptr)
            app = AppManager::appmgr->appList()->find(chosenApp_.c_str());
        // Without an application there is no action either; checkExecutable is then given null for
        // both and decides.
        Action* act = app != nullptr && !chosenAction_.empty() ? app->findAction(chosenAction_.c_str()) : nullptr;
        actionName = act != nullptr ? act->name() : nullptr;
        if (s->checkExecutable(app, actionName, targetObjects) < 0) {
            refuseExecutable();
            return;
        }
    }

    std::string label = objwidgets::textOf(labelText);
    // Label, display state and status source are each written only if they differ from the
    // symbol's present value, so an untouched OK does not set them again.
    if (labelText != nullptr && !sameText(label.c_str(), s->label())) s->setLabel(label.c_str(), true, true);
    bool shown = showLabelYes != nullptr && XmToggleButtonGetState(showLabelYes);
    if (showLabelYes != nullptr && shown != s->isLabelDisplayed()) s->setDisplayLabelState(shown, true);
    if (statusSource != s->statusSource()) s->setStatusSource(statusSource, true);

    if (execute) {
        if (s->setExecuteBehavior(app, actionName, targetObjects, true) < 0) {
            refuseExecutable();
            return;
        }
    } else if (s->hasExecuteBehavior()) {
        // Reached only when execution is not asked for but the symbol still has it; a symbol
        // without execute behaviour is left alone.
        s->setExplodeBehavior(true);
    }
    closeWindow();
}

// The reason is read from QZwError, so this has to run directly after the failed call, before
// another library call can replace the error.
void SymbolDescribe::refuseExecutable() {
    showError(symdesc::withText(_qzwMsg(5, 330, "Unable to set the symbol behavior to executable.\n%s."),
                                QZwErrorMsg(QZwError()))
                  .c_str());
}

// The target dialog goes first because it holds a callback to this dialog.
void SymbolDescribe::cancelAction() {
    cancelTargetDialog();
    closeWindow();
}

void SymbolDescribe::snapshotClosing() { cancelAction(); }

void SymbolDescribe::behavior_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<SymbolDescribe*>(dialog)->toggleBehaviorForm();
}

// The client data carries the source number itself, cast to a pointer, so the dialog has to travel
// in the button's XmNuserData.
void SymbolDescribe::statusSource_CB(Widget w, XtPointer source, XtPointer) {
    XtPointer dialog = nullptr;
    XtVaGetValues(w, XmNuserData, &dialog, nullptr);
    if (dialog != nullptr)
        static_cast<SymbolDescribe*>(dialog)->setStatusSource(static_cast<int>(reinterpret_cast<long>(source)));
}

// A position without a pair clears both application and action, so okAction cannot use an earlier
// choice. The text field changes only if the item has text.
void SymbolDescribe::actionChosen_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<SymbolDescribe*>(dialog);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    AppActionPair* pair = d->actionAt(cb != nullptr ? cb->item_position : 0);
    d->setApplication(pair != nullptr ? pair->app : nullptr);
    d->setAction(pair != nullptr ? pair->action : nullptr);
    std::string text = itemText(cb != nullptr ? cb->item : nullptr);
    if (!text.empty()) d->showSelection(text.c_str());
}

void SymbolDescribe::targetObjects_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<SymbolDescribe*>(dialog)->openTargetObjects();
}

void SymbolDescribe::targetObjectsDone_CB(void* dialog, bool ok) {
    static_cast<SymbolDescribe*>(dialog)->targetObjectsDone(ok);
}

void SymbolDescribe::childSubmap_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<SymbolDescribe*>(dialog)->describeChildSubmap();
}
