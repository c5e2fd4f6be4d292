// Hiding symbols and bringing hidden ones back. Nobody is asked: a hidden
// symbol stays in the map, so a hide even runs beside a delete that waits for
// its answers.
#include <stdio.h>

#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "registration/SymbolCommands.h"
#include "src/symcmds/SymbolsActedOn.h"
#include "widgets/MainWin.h"

// Each hide command checks its target, has the operator confirm, then calls the map's hideSymbols
// between setBusy on and off. HideObjects collects its symbols from the popup symbol or the
// selection, while HideSymbol puts its one symbol into a list of its own. Unhiding goes straight
// to the submap or map without a question.
void HideObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup) {
    using symcmds::message;
    if (map == nullptr) {
        symcmds::showError(window, message(26, "No map currently open."));
        return;
    }
    if (!fromPopup && (map->selectionList() == nullptr || map->selectionList()->size() == 0)) {
        symcmds::showError(window, message(28, "Cannot perform operation. Selection list empty. "));
        return;
    }
    if (!symcmds::confirmed(window, message(46, "About to hide objects. "))) return;
    // Collected only after the operator agreed. The list belongs to this function and is deleted
    // below; null means it could not be allocated, while no matching symbols give an empty list.
    MapSymbolList* symbols = symcmds::symbolsActedOn(map, submap, window, scope, fromPopup);
    if (symbols == nullptr) return;
    symcmds::setBusy(window, true);
    map->hideSymbols(symbols);
    symcmds::setBusy(window, false);
    delete symbols;
}

void HideSymbol(Main_win* window, MapSymbol* symbol) {
    if (symbol == nullptr) return;
    Map* map = window != nullptr ? window->map() : nullptr;
    // A window without a map, or no window at all, falls back to the map of the symbol's submap.
    if (map == nullptr && symbol->submap() != nullptr) map = symbol->submap()->map();
    if (map == nullptr) {
        symcmds::showError(window, symcmds::message(26, "No map currently open."));
        return;
    }
    char text[1024];
    const char* label = symbol->label() != nullptr ? symbol->label() : "";
    // A long label is cut so that the question fits in 1023 characters and the ending zero.
    snprintf(text, sizeof text, symcmds::message(49, "About to hide symbol: %s"), label);
    if (!symcmds::confirmed(window, text)) return;
    MapSymbolList one;
    one.insert(symbol);
    symcmds::setBusy(window, true);
    map->hideSymbols(&one);
    symcmds::setBusy(window, false);
}

// A submap takes precedence: the map's symbols are brought back only when no submap is given, and
// two nulls do nothing.
void UnhideSymbols(Map* map, Submap* submap) {
    if (submap != nullptr)
        submap->unhideAllSymbols();
    else if (map != nullptr)
        map->unhideAllSymbols();
}
