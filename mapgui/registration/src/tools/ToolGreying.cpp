// Which palette tools may run for the view in front, and running one: the
// selection each map had when last read, a tool's applicability through its
// actions, the greying of every button and a button's use.
#include "registration/ToolPalManager.h"

#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Map.h"
#include "model/Selection.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"
#include "widgets/MainWin.h"

namespace {

// The view area of the display shell's main window, or null.
ViewArea* frontViewArea() {
    MainWindow* window = _displayShellPtr != nullptr ? _displayShellPtr->mainWindow() : nullptr;
    return window != nullptr ? window->findViewArea() : nullptr;
}

// Null when there is no area, no current node or no window in it; the callers pass that on to
// isToolApplicable, which then says no.
Main_win* frontWindow(ViewArea* area) {
    ViewNode* node = area != nullptr ? area->currentNode() : nullptr;
    return node != nullptr ? node->mainWin() : nullptr;
}

}  // namespace

SelectionEntry* ToolPalManager::selectionEntry(Map* map) {
    if (selections == nullptr)
        return nullptr;
    SelectionEntry* entry = selections->find(map);
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    // The stored ids serve as long as the selection's change count has not passed the stamp: with
    // stamp 7, a count of 7 reuses the entry and a count of 8 reads the selection again. A map
    // without a selection keeps the entry it has.
    if (entry != nullptr && (selection == nullptr || selection->changeCount() <= entry->stamp))
        return entry;
    QZwObjectIdList* ids = selection != nullptr ? selection->objectList() : nullptr;
    SelectionEntry* stored = selections->set(map, ids, selection != nullptr ? selection->changeCount() : 0);
    // Ids that the cache did not store have no other holder, so they are freed here.
    if (stored == nullptr && ids != nullptr)
        QZwDbFreeObjectIdList(ids);
    return stored;
}

// One applicable action is enough to enable the tool. A missing window, a tool without execute
// permission or one without a function list gives false before any action is consulted.
bool ToolPalManager::isToolApplicable(ToolItem* tool, SelectionEntry* entry, Map* map, Main_win* window) {
    if (tool == nullptr || window == nullptr || !tool->isPermitted() || tool->functions() == nullptr)
        return false;
    const QZwObjectIdList* ids = entry != nullptr ? entry->objects : nullptr;
    const unsigned int stamp = entry != nullptr ? entry->stamp : 0;
    ItemFuncListIter it(tool->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        Action* action = f->action();
        if (action != nullptr && action->isApplicable(map, ids, stamp))
            return true;
    }
    return false;
}

void ToolPalManager::updateSensitivity(Map* map) {
    ViewArea* area = frontViewArea();
    if (area == nullptr || tools_ == nullptr)
        return;
    Main_win* window = frontWindow(area);
    // Callers that only know that the palette changed pass null and get the map of the window in
    // front.
    if (map == nullptr && window != nullptr)
        map = window->map();
    // Read once for all tools, so that every button is judged by the same selection. Without a
    // front window each button that exists goes grey.
    SelectionEntry* entry = selectionEntry(map);
    ToolItemListIter it(tools_);
    for (ToolItem* t = it++; t != nullptr; t = it++)
        if (ApplTool* button = t->tool())
            button->setSensitive(isToolApplicable(t, entry, map, window));
}

void ToolPalManager::runTool(Widget, MainWindow* target, ToolItem* tool, int* placeX, int* placeY) {
    ViewArea* area = frontViewArea();
    if (area == nullptr || tool == nullptr)
        return;
    Main_win* window = frontWindow(area);
    Map* map = window != nullptr ? window->map() : nullptr;
    Submap* submap = window != nullptr ? window->submap() : nullptr;
    SelectionEntry* entry = selectionEntry(map);
    // Worked out again against the present selection, since the button's greying may date from an
    // earlier one.
    if (!isToolApplicable(tool, entry, map, window))
        return;
    const QZwObjectIdList* ids = entry != nullptr ? entry->objects : nullptr;
    const unsigned int stamp = entry != nullptr ? entry->stamp : 0;
    // The window the started processes belong to: the drop's, else the
    // application manager's (the action finds it again from its widget).
    MainWindow* owner = target != nullptr ? target : appmgr != nullptr ? appmgr->mainWindow() : nullptr;
    Widget view = owner != nullptr && owner->widget() != nullptr ? owner->widget() : actionNoView();
    const int x = placeX != nullptr ? *placeX : 0;
    const int y = placeY != nullptr ? *placeY : 0;

    setBusy(1);
    int started = 0;
    ItemFuncListIter it(tool->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        Action* action = f->action();
        // An invokeTool result of 0 counts as started. A failing action does not stop the ones
        // after it: of three actions with one failure, started is 2 and no error is shown.
        if (action != nullptr && action->invokeTool(tool, map, submap, ids, stamp, view, x, y) == 0)
            ++started;
    }
    setBusy(0);
    // window cannot be null here, because isToolApplicable has already turned a null window away.
    if (started == 0)
        window->showError("The action(s) associated to this item could not be started.");
}
