// The value-changed callbacks: the operator's choice in a sub-menu carried
// out on the view shown now in the record's framework window.
#include <Xm/Xm.h>

#include "SubMenuView.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"

using namespace submenus;

namespace {

// The record, the view and which of the two toggles changed; false (nothing
// to do) when any is missing or the toggle is neither.
bool choice(Widget toggle, XtPointer clientData, OnOffToggles** record, Main_win** window, bool* first) {
    *record = static_cast<OnOffToggles*>(clientData);
    if (*record == nullptr || toggle == nullptr) return false;
    if (toggle != (*record)->on && toggle != (*record)->off) return false;
    *first = toggle == (*record)->on;
    *window = viewIn((*record)->windowWidget);
    return *window != nullptr;
}

// Shows or hides the labels of every symbol of the selected objects on the
// submap (all submaps for null).
void labelSelection(Main_win* window, bool show, bool thisSubmap) {
    Map* map = window->map();
    if (map == nullptr) {
        window->showError(_qzwMsg(5, 26, "No map currently open."));
        return;
    }
    Submap* submap = window->submap();
    if (thisSubmap && submap == nullptr) {
        window->showError(_qzwMsg(5, 27, "Could not get submap."));
        return;
    }
    SelectionList* selection = map->selectionList();
    if (selection == nullptr || selection->size() == 0) {
        window->showError(_qzwMsg(5, 28, "Cannot perform operation. Selection list empty. "));
        return;
    }
    window->setBusy(True, nullptr);
    SelectionListIter objects(selection);
    for (MapObject* object = objects++; object != nullptr; object = objects++) {
        MapSymbolList* symbols = object->symbolsOnSubmap(thisSubmap ? submap : nullptr);
        if (symbols == nullptr) continue;
        MapSymbolListIter it(symbols);
        for (MapSymbol* symbol = it++; symbol != nullptr; symbol = it++) symbol->setDisplayLabelState(show, true);
        delete symbols;
    }
    window->setBusy(False, nullptr);
}

}  // namespace

void ToggleSubmapLayout(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool on = false;
    if (!choice(toggle, clientData, &record, &window, &on)) return;
    Submap* submap = window->submap();
    if (submap == nullptr) return;
    if (on && submap->layoutStyle() == 0) {
        window->showError(_qzwMsg(5, 17, "Auto-Layout cannot be enabled\non a submap set to no layout."));
        return;
    }
    setPair(record, on);
    // Only a switch the model made is announced: a refused one (read-only
    // submap) changed nothing the applications should hear of.
    if (submap->enableLayout(on) == 0) NotifySubmapChanged(submap);
}

void ToggleMapLayout(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool on = false;
    if (!choice(toggle, clientData, &record, &window, &on)) return;
    Map* map = window->map();
    if (map == nullptr) return;
    setPair(record, on);
    map->enableLayout(on);
}

void ToggleSubmapUserPlane(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool on = false;
    if (!choice(toggle, clientData, &record, &window, &on)) return;
    Submap* submap = window->submap();
    if (submap == nullptr) return;
    setPair(record, on);
    submap->showUserPlane(on, true);
}

void ToggleMapUserPlane(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool on = false;
    if (!choice(toggle, clientData, &record, &window, &on)) return;
    Map* map = window->map();
    if (map == nullptr) return;
    setPair(record, on);
    map->showUserPlane(on);
}

void SetSubmapLabel(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool show = false;
    if (!choice(toggle, clientData, &record, &window, &show)) return;
    labelSelection(window, show, true);
}

void SetMapLabel(Widget toggle, XtPointer clientData, XtPointer) {
    OnOffToggles* record = nullptr;
    Main_win* window = nullptr;
    bool show = false;
    if (!choice(toggle, clientData, &record, &window, &show)) return;
    labelSelection(window, show, false);
}

void ToggleSortSubmap(Widget toggle, XtPointer clientData, XtPointer) {
    auto* record = static_cast<ToggleSet*>(clientData);
    if (record == nullptr) return;
    int chosen = indexIn(record, toggle);
    if (chosen < 0) return;
    Main_win* window = viewIn(record->windowWidget);
    if (window == nullptr) return;
    for (int i = 0; i < toggleSetSize; ++i) setToggle(record->toggles[i], i == chosen);
    Submap* submap = window->submap();
    if (submap == nullptr) return;
    typedef void (*SortCommand)(Map*, Submap*, Main_win*);
    static const SortCommand commands[toggleSetSize] = {SortNone,   SortByLabel, SortByName,   SortByAddress,
                                                        SortByStatus, SortByType, SortByMask, SortByVendor,
                                                        SortByLocation};
    commands[chosen](window->map(), submap, window);
}

void ToggleFilterSubmap(Widget toggle, XtPointer clientData, XtPointer) {
    auto* record = static_cast<ToggleSet*>(clientData);
    if (record == nullptr) return;
    int chosen = indexIn(record, toggle);
    if (chosen < 0) return;
    Main_win* window = viewIn(record->windowWidget);
    Submap* submap = window != nullptr ? window->submap() : nullptr;
    if (submap == nullptr) return;
    int status = filterStatuses[chosen];
    bool wasShown = classShown(submap, status);
    submap->showStatus(status, !wasShown, true);
    // Set means hidden.
    setToggle(toggle, wasShown);
}
