// A map's selection and highlight lists. A change of the selection is
// collected and announced once: the selected-objects box, the applications
// and the menus and tools that grey their items by the selection hear of it,
// and the change count tells the menus whether their cached sensitivity is
// still right.
#include "model/Selection.h"

#include <stdio.h>

#include "appmgr/AppManager.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "objdialogs/SelectedObjectsBox.h"
#include "qzwcat.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/ToolPalManager.h"
#include "../map/MapInternal.h"

using namespace mapmodel;

SelectionList::SelectionList(Map* map) : map_(map) {
    added = new MapObjectList;
    removed = new MapObjectList;
}

SelectionList::~SelectionList() {
    delete added;
    delete removed;
    added = removed = nullptr;
}

// ---- single changes ------------------------------------------------------------------

void SelectionList::objectSelected(MapObject* object) {
    if (object == nullptr) return;
    insert(object);
    added->insert(object);
    if (hold_ == 0) announce(true);
}

void SelectionList::objectDeselected(MapObject* object) {
    if (object == nullptr) return;
    MapObjectList::remove(object);
    removed->insert(object);
    if (hold_ == 0) announce(true);
}

void SelectionList::select(MapObject* object) {
    if (object != nullptr) object->select();
}

void SelectionList::deselect(MapObject* object) {
    if (object != nullptr) object->deselect();
}

void SelectionList::toggle(MapObject* object) {
    if (object != nullptr) object->toggleSelect();
}

// ---- bulk changes ------------------------------------------------------------------------

void SelectionList::selectList(MapObjectList* list) {
    hold_ = 1;
    if (list != nullptr) {
        MapObjectListIter it(list);
        for (MapObject* o = it++; o != nullptr; o = it++) o->select();
    }
    hold_ = 0;
    announce(true);
}

void SelectionList::deselectList(MapObjectList* list, int notifyApps) {
    hold_ = 1;
    if (list != nullptr) {
        // The list may be this one: the walk steps past an object before it
        // leaves.
        MapObjectListIter it(list);
        for (MapObject* o = it++; o != nullptr; o = it++) o->deselect();
    }
    hold_ = 0;
    announce(notifyApps);
}

void SelectionList::toggleList(MapObjectList* list) {
    hold_ = 1;
    if (list != nullptr) {
        MapObjectListIter it(list);
        for (MapObject* o = it++; o != nullptr; o = it++) o->toggleSelect();
    }
    hold_ = 0;
    announce(true);
}

void SelectionList::clear(int notifyApps) { deselectList(this, notifyApps); }

// ---- announcements ---------------------------------------------------------------------------

void SelectionList::announce(int notifyApps) {
    if (hold_ == 1 || (added->isEmpty() && removed->isEmpty())) return;
    ++changeCount_;
    updateSelectionBox();
    if (notifyApps) notifyApplications();
    clearChanges();
    if (menumgr != nullptr) menumgr->selectionChanged(map_);
    if (objmenumgr != nullptr) objmenumgr->selectionChanged(map_);
    if (toolmgr != nullptr) toolmgr->updateSensitivity(map_);
}

void SelectionList::notifyApplications() {
    if (map_ == nullptr || map_->isSnapshot() || !interested(2)) return;
    forEachInterestedApp(2, [](App* app) { app->sendSelectListChange(); });
}

void SelectionList::updateSelectionBox() {
    SelectedObjectsBox* box = map_ != nullptr ? map_->selectedObjectsBox() : nullptr;
    if (box == nullptr) return;
    box->selectionChanged(added->isEmpty() ? nullptr : added, removed->isEmpty() ? nullptr : removed);
}

void SelectionList::clearChanges() {
    added->clear();
    removed->clear();
}

QZwObjectIdList* SelectionList::objectList() { return createObjectIdList(this); }

void SelectionList::print() {
    printf("%s", _qzwMsg(4, 27, "SELECTION LIST:\n\n"));
    SelectionListIter it(this);
    for (MapObject* o = it++; o != nullptr; o = it++) {
        const char* name = o->selectionName(false);
        printf(_qzwMsg(4, 28, "Selection Name: %s\n"), name != nullptr ? name : "");
    }
}

// ---- highlight ---------------------------------------------------------------------------------

HighlightList::HighlightList(Map* map) : map_(map) {}

HighlightList::~HighlightList() {}

void HighlightList::objectHighlighted(MapObject* object) {
    if (object != nullptr) insert(object);
}

void HighlightList::objectUnhighlighted(MapObject* object) {
    if (object != nullptr) remove(object);
}

void HighlightList::clear() {
    MapObjectListIter it(this);
    for (MapObject* o = it++; o != nullptr; o = it++) o->unhighlight();
}

void HighlightList::selectHighlighted() {
    if (map_ != nullptr && map_->selectionList() != nullptr) map_->selectionList()->selectList(this);
}
