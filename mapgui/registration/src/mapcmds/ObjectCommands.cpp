// The commands on objects: selecting or clearing the highlighted ones, and
// managing, unmanaging, acknowledging and unacknowledging the popup symbol's
// object or the selection, each as one batch of the map.
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "registration/MapCommands.h"
#include "widgets/MainWin.h"

namespace {

// The objects acted on, copied: the map's calls change the selection they
// are handed. With fromPopup a window without a popup symbol, or a symbol
// without an object, gives none (false).
bool objectsActedOn(Map* map, Main_win* window, int fromPopup, MapObjectList* out) {
    if (fromPopup) {
        MapSymbol* symbol = window != nullptr ? window->popupSymbol() : nullptr;
        MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
        if (object == nullptr) return false;
        out->insert(object);
        return true;
    }
    SelectionList* selection = map->selectionList();
    if (selection != nullptr) {
        SelectionListIter it(selection);
        for (MapObject* o = it++; o != nullptr; o = it++) out->insert(o);
    }
    return true;
}

typedef int (Map::*ObjectsCall)(MapObjectList*);

void runOnObjects(Map* map, Main_win* window, int fromPopup, ObjectsCall call, bool busy, const char* failure) {
    MapObjectList objects;
    if (!objectsActedOn(map, window, fromPopup, &objects)) return;
    busy = busy && window != nullptr;
    if (busy) window->setBusy(True, nullptr);
    int result = (map->*call)(&objects);
    if (busy) window->setBusy(False, nullptr);
    if (result < 0) debugMessage("%s", failure);
}

}  // namespace

void SelectHighlighted(Map* map) {
    HighlightList* highlights = map != nullptr ? map->highlightList() : nullptr;
    if (highlights != nullptr) highlights->selectHighlighted();
}

void ClearHighlights(Map* map) {
    HighlightList* highlights = map != nullptr ? map->highlightList() : nullptr;
    if (highlights != nullptr) highlights->clear();
}

void ManageObjects(Map* map, Main_win* window, int fromPopup) {
    if (map == nullptr || map->isReadOnly()) return;
    runOnObjects(map, window, fromPopup, &Map::manageMapObjects, true,
                 "ManageObjects: map -> manageMapObjects not successful.\n");
}

void UnmManageObjects(Map* map, Main_win* window, int fromPopup) {
    if (map == nullptr) return;
    if (map->isReadOnly()) {
        debugMessage("UnmManageObjects: Not a submap of a read-write map. \n");
        return;
    }
    runOnObjects(map, window, fromPopup, &Map::unmanageMapObjects, true,
                 "UnmManageObjects: map -> unmanageMapObjects not successful.\n");
}

void AcknowledgeObjects(Map* map, Main_win* window, int fromPopup) {
    if (map == nullptr) return;
    runOnObjects(map, window, fromPopup, &Map::acknowledgeMapObjects, false,
                 "AcknowledgeObjects: map -> acknowledgeMapObjects not successful.\n");
}

void UnacknowledgeObjects(Map* map, Main_win* window, int fromPopup) {
    if (map == nullptr) return;
    runOnObjects(map, window, fromPopup, &Map::unacknowledgeMapObjects, false,
                 "UnacknowledgeObjects: map -> unacknowledgeMapObjects not successful.\n");
}
