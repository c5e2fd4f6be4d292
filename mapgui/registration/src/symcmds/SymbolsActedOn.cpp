// The objects and symbols a symbol command acts on, and the boxes it speaks
// through.
#include "src/symcmds/SymbolsActedOn.h"

#include <new>
#include <unordered_set>

#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "qzcat.h"
#include "registration/SymbolCommands.h"
#include "widgets/MainWin.h"

namespace symcmds {

// Turns a command's scope into a list of symbols and carries its messages to the operator.
// symbolsActedOn asks objectsActedOn for the objects, then walks the symbols of each, on one
// submap or on all of them. The message helpers take a null window: the boxes then fall back to
// plain dialogs and setBusy does nothing.
std::vector<MapObject*> objectsActedOn(Map* map, Main_win* window, int fromPopup) {
    std::vector<MapObject*> out;
    if (fromPopup) {
        MapSymbol* symbol = window != nullptr ? window->popupSymbol() : nullptr;
        if (symbol != nullptr && symbol->mapObject() != nullptr) out.push_back(symbol->mapObject());
        return out;
    }
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    if (selection == nullptr) return out;
    SelectionListIter it(selection);
    for (MapObject* o = it++; o != nullptr; o = it++) out.push_back(o);
    return out;
}

MapSymbolList* symbolsActedOn(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup) {
    // Null is returned only when this allocation fails; a command that matches nothing gets an
    // empty list, so callers can tell the two apart.
    auto* out = new (std::nothrow) MapSymbolList;
    if (out == nullptr) return nullptr;
    // Each symbol once, whatever the objects' lists hold.
    std::unordered_set<MapSymbol*> taken;
    auto take = [&](MapSymbol* s) {
        // The insert reports true only the first time a pointer is seen, so a symbol met twice, as
        // in s1, s2, s1, gives the list s1, s2.
        if (taken.insert(s).second) out->insert(s);
    };
    for (MapObject* o : objectsActedOn(map, window, fromPopup)) {
        if (scope == scopeThisSubmap) {
            // Without a submap there is nothing on "this" submap.
            if (submap == nullptr) continue;
            MapSymbolList* on = o->symbolsOnSubmap(submap);
            if (on == nullptr) continue;
            MapSymbolListIter it(on);
            for (MapSymbol* s = it++; s != nullptr; s = it++) take(s);
            // This list was made for the call and is freed here, unlike o->symbols() below, which
            // stays with the object.
            delete on;
        } else if (o->symbols() != nullptr) {
            MapSymbolListIter it(o->symbols());
            for (MapSymbol* s = it++; s != nullptr; s = it++) take(s);
        }
    }
    return out;
}

const char* message(int number, const char* fallback) { return _qzwMsg(5, number, fallback); }

void showError(Main_win* window, const char* text) {
    if (window != nullptr)
        window->showError(text);
    else
        showErrorDialog(text, nullptr);
}

bool confirmed(Main_win* window, const char* text) {
    int answer = window != nullptr ? window->showWarning(text) : showWarningDialog(text, nullptr);
    // An answer other than 1 counts as a no.
    return answer == 1;
}

void setBusy(Main_win* window, bool on) {
    if (window != nullptr) window->setBusy(on ? True : False, nullptr);
}

}  // namespace symcmds
