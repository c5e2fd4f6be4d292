// The add and describe dialog's behaviour choice (explode, or execute an
// application action on target objects), the label and selection-name
// copying, and the child dialogs for targets and the selection name.
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "AddDescribeText.h"
#include "appmgr/AppManager.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/SelectionName.h"
#include "objdialogs/TargetObjects.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "widgets/MainWin.h"

using namespace adddesc;

namespace {

// Slots added each time the pair array is full. The 31st pair finds count and capacity both 30, so
// an array of 60 is made and the 30 old pairs are copied over.
constexpr int pairGrowth = 30;

}  // namespace

// Flips between the two forms, which share one place in the dialog: the form going out is
// unmanaged before the other is managed. Nothing happens until executeForm exists. Each switch
// also resets targetChoice, to self for execute and to unset for explode.
void AddDescribe::toggleBehavior() {
    if (executeForm == nullptr) return;
    if (explode) {
        XtUnmanageChild(explodeForm);
        // Refilled on each switch to execute, so the rows follow the applications and actions
        // registered at that moment.
        fillAppActionList();
        targetChoice = targetChoiceSelf;
        XtManageChild(executeForm);
        explode = false;
    } else {
        XtUnmanageChild(executeForm);
        XtManageChild(explodeForm);
        targetChoice = targetChoiceUnset;
        explode = true;
    }
}

// Rebuilds two things that must stay in step: appActions, the app and action pairs, and the rows
// of appActionList. Pair i belongs to row i + 1, and appActionSelectCB relies on this to turn a
// clicked row back into its pair. Applications without an action list add no row.
void AddDescribe::fillAppActionList() {
    delete[] appActions;
    appActions = nullptr;
    appActionCount = 0;
    appActionCapacity = 0;
    std::vector<std::string> items;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    if (apps != nullptr) {
        AppListIter it(apps);
        for (App* app = it++; app != nullptr; app = it++) {
            if (app->actions() == nullptr) continue;
            ActionListIter actions(app->actions());
            for (Action* action = actions++; action != nullptr; action = actions++) {
                if (appActionCount == appActionCapacity) {
                    auto* grown = new AppActionPair[appActionCapacity + pairGrowth];
                    for (int i = 0; i < appActionCount; ++i) grown[i] = appActions[i];
                    delete[] appActions;
                    appActions = grown;
                    appActionCapacity += pairGrowth;
                }
                // The pair holds plain pointers. The App and Action are not owned here, and
                // deleting appActions leaves them alone.
                appActions[appActionCount].app = app;
                appActions[appActionCount].action = action;
                ++appActionCount;
                // A null name becomes an empty string, since building a std::string from null is
                // undefined. An application "Edit" with the action "Open" gives the row "Edit :
                // Open".
                std::string item = app->name() != nullptr ? app->name() : "";
                item += " : ";
                item += action->name() != nullptr ? action->name() : "";
                items.push_back(item);
            }
        }
    }
    if (items.empty() || appActionList == nullptr) return;
    XmListDeleteAllItems(appActionList);
    for (const std::string& item : items) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(item.c_str()));
        // Position 0 appends at the end of the list, which keeps the rows in the order of the
        // pairs. The list takes its own copy, so the XmString is freed straight after.
        XmListAddItemUnselected(appActionList, s, 0);
        XmStringFree(s);
    }
}

// Records the choice, and on a change to the list choice opens the target dialog unless one is
// already open. The dialog answers later through targetObjectsDoneCB, which stores the chosen
// objects in targets.
void AddDescribe::setTargetChoice(int choice) {
    if (choice == targetChoice) return;
    targetChoice = choice;
    if (choice != targetChoiceList || targetDialog != nullptr) return;
    Submap* shown = currentSubmap();
    Map* map = shown != nullptr ? shown->map() : nullptr;
    // With no current submap, or one without a map, the owner window's map is used instead. It may
    // still be null when handed on.
    if (map == nullptr && ownerWindow() != nullptr) map = ownerWindow()->map();
    // Only describe mode passes on the selection name. In the other case the TextCopy holds null
    // and get() gives an empty string.
    TextCopy name(mode == ownerKindDescribe ? textCopy(selectionNameText) : nullptr);
    targetDialog = new TargetObjects(pane(), 16, map, name.get(), targets, targetObjectsDoneCB, this, readOnly);
}

void AddDescribe::openSelectionName() {
    // A non-null pointer means the dialog is still open. selectionNameDoneCB clears it, which lets
    // the next call open a new one.
    if (selectionNameDialog != nullptr) return;
    TextCopy current(textCopy(selectionNameText));
    QZwFieldBindList* raw = values->nameBindList();
    auto* names = new FieldBindList(raw);
    // The raw list is this function's to free once names has been built from it. names in turn is
    // deleted after the constructor returns, so SelectionName must not hold on to that pointer.
    FieldBindList::freeBindList(raw);
    selectionNameDialog = new SelectionName(pane(), 13, names, current.get(), selectionNameDoneCB, this);
    delete names;
}

// ---- callbacks ------------------------------------------------------------------

void AddDescribe::behaviorCB(Widget, XtPointer dialog, XtPointer) {
    if (dialog != nullptr) static_cast<AddDescribe*>(dialog)->toggleBehavior();
}

void AddDescribe::appActionSelectCB(Widget, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<AddDescribe*>(dialog);
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    if (d == nullptr || cb == nullptr || d->appActionCount == 0) return;
    // Motif counts list positions from 1 and the array from 0: row 3 is appActions[2]. A position
    // of 0 is taken as the first pair.
    int index = cb->item_position > 0 ? cb->item_position - 1 : 0;
    if (index >= d->appActionCount) return;
    d->chosenApp = d->appActions[index].app;
    d->chosenAction = d->appActions[index].action;
    char* text = nullptr;
    // XmStringGetLtoR allocates the text, which is released below. When it is not called or fails,
    // text is still null, and XtFree accepts that.
    if (cb->item != nullptr && XmStringGetLtoR(cb->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) &&
        text != nullptr && text[0] != '\0')
        objwidgets::setText(d->actionText, text);
    XtFree(text);
}

void AddDescribe::targetSelfCB(Widget w, XtPointer dialog, XtPointer) {
    // A toggle can also report being turned off. Checking its state lets only the button now set
    // change the choice; the two callbacks below do the same.
    if (dialog != nullptr && XmToggleButtonGetState(w)) static_cast<AddDescribe*>(dialog)->setTargetChoice(targetChoiceSelf);
}

void AddDescribe::targetNoneCB(Widget w, XtPointer dialog, XtPointer) {
    if (dialog != nullptr && XmToggleButtonGetState(w)) static_cast<AddDescribe*>(dialog)->setTargetChoice(targetChoiceNone);
}

void AddDescribe::targetListCB(Widget w, XtPointer dialog, XtPointer) {
    if (dialog != nullptr && XmToggleButtonGetState(w)) static_cast<AddDescribe*>(dialog)->setTargetChoice(targetChoiceList);
}

void AddDescribe::selectionNameCB(Widget, XtPointer dialog, XtPointer) {
    if (dialog != nullptr) static_cast<AddDescribe*>(dialog)->openSelectionName();
}

// Typing one of label and selection name and leaving it fills the other
// when that is still empty.
void AddDescribe::copyIfEmptyCB(Widget w, XtPointer dialog, XtPointer) {
    auto* d = static_cast<AddDescribe*>(dialog);
    if (d == nullptr || d->mode == ownerKindDescribe) return;
    // Finds the partner of the field just left. A widget that is neither of the two gives null,
    // and nothing is copied.
    Widget other = w == d->labelText ? d->selectionNameText : w == d->selectionNameText ? d->labelText : nullptr;
    if (other == nullptr) return;
    TextCopy theirs(textCopy(other));
    if (theirs.get()[0] != '\0') return;
    TextCopy mine(textCopy(w));
    objwidgets::setText(other, mine.get());
}

void AddDescribe::targetObjectsDoneCB(void* dialog, bool ok) {
    auto* d = static_cast<AddDescribe*>(dialog);
    if (d == nullptr) return;
    TargetObjects* t = d->targetDialog;
    // Cleared on OK and on cancel alike, since setTargetChoice opens no new dialog while this is
    // set. Cancel then returns with the old targets kept.
    d->targetDialog = nullptr;
    if (!ok || t == nullptr) return;
    // The new list is made before the old one is freed, because the dialog was given the old
    // targets and its objects might still refer to them. A null result is stored as an empty list,
    // not as null.
    QZwObjectIdList* chosen = t->objects() != nullptr ? createObjectIdList(t->objects()) : allocObjectIdList(0);
    if (d->targets != nullptr) QZwDbFreeObjectIdList(d->targets);
    d->targets = chosen;
}

void AddDescribe::selectionNameDoneCB(void* dialog, const char* name) {
    auto* d = static_cast<AddDescribe*>(dialog);
    if (d == nullptr) return;
    // A null name leaves the text as it was.
    if (name != nullptr) objwidgets::setText(d->selectionNameText, name);
    d->selectionNameDialog = nullptr;
}
