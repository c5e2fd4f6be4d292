// The map's side of symbols: the symbol table, loading the symbols of an
// opened map (connections after their ends), hiding, showing and deleting
// lists of symbols in one batch each, and symbol ids.
#include <new>
#include <vector>

#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace {

void addOnce(SubmapList* list, Submap* s) {
    // Keeps a submap from being listed twice, so that each affected title is updated once per
    // operation. A symbol without a submap adds nothing.
    if (s != nullptr && !list->isIn(s)) list->insert(s);
}

// True when some symbol of the object is still to be seen.
bool hasVisibleSymbol(MapObject* o) {
    // Detached symbols, those without a record, symbol id or submap id, do not count as visible.
    // An object without a symbol list has none to be seen.
    if (o->symbols_ == nullptr) return false;
    MapSymbolListIter it(o->symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++)
        if (!isSymbolHidden(s) && !symbolDetached(s)) return true;
    return false;
}

}  // namespace

void Map::addMapSymbol(MapSymbol* symbol) {
    // The record is required because the table finds symbols by the id held in it.
    if (symbol != nullptr && symbol->record_ != nullptr) symbols_.insert(symbol);
}

void Map::removeMapSymbol(MapSymbol* symbol) {
    if (symbol == nullptr || symbol->record_ == nullptr) return;
    // The entry goes just when it is this very symbol, so a second symbol under the same id is
    // left alone.
    if (symbols_.find(symbol->record_->symbolId) == symbol) symbols_.remove(symbol->record_->symbolId);
}

MapSymbol* Map::findMapSymbol(unsigned int symbolId) { return symbols_.find(symbolId); }

void Map::constructSymbols() {
    if (record_ == nullptr) return;
    // Icons first, so that every connection finds its ends.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass walks the list from its head again. Records that give no symbol are unlinked
        // in the pass that handles them, so the second pass no longer meets failed icons. The
        // submaps must be loaded before this, since createSymbol looks them up.
        syminfo** link = &record_->symbols;
        while (syminfo* r = *link) {
            bool conn = r->variety == varietyConnection;
            // In pass 0 a connection gives true != false and is skipped, while an icon gives false
            // != false and is built. In pass 1 it is the other way round, so each record is tried
            // in exactly one pass.
            if (conn != (pass == 1)) {
                link = &r->next;
                continue;
            }
            if (createSymbol(r) != nullptr) {
                link = &r->next;
            } else {
                *link = r->next;
                r->next = nullptr;
            }
        }
    }
}

MapSymbol* Map::createSymbol(syminfo* r) {
    if (r == nullptr) return nullptr;
    // The submap builds the symbol, so a record whose submap was not loaded cannot be used; null
    // makes constructSymbols unlink it.
    Submap* submap = findSubmap(r->submapId);
    if (submap == nullptr) {
        debugMessage("Map::createSymbol: No submap for symbol.\n");
        return nullptr;
    }
    return submap->createSymbol(r);
}

void Map::destroySymbols() {
    std::vector<MapSymbol*> all;
    MapSymbolTableIter it(symbols_);
    for (MapSymbol* s = it(); s != nullptr; s = ++it) all.push_back(s);
    for (MapSymbol* s : all) {
        // Has to precede the delete, because the id is taken from the symbol's record. The
        // pointers were copied out so that the table can shrink meanwhile.
        removeMapSymbol(s);
        delete s;
    }
}

int Map::hideSymbols(MapSymbolList* list) {
    SubmapList affected;
    if (!isOpen()) {
        debugMessage("Map::hideSymbols: Map not open.\n");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("Map::hideSymbols: Map not read-write.\n");
        return -1;
    }
    beginBatchMode(6);
    if (list != nullptr) {
        MapSymbolListIter it(list);
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            s->hide();
            // Titles are updated after the loop: five symbols hidden in one submap cause one
            // update, not five.
            addOnce(&affected, s->submap_);
        }
    }
    SubmapListIter sit(&affected);
    for (Submap* s = sit++; s != nullptr; s = sit++) s->updateTitle();
    endBatchMode(6);
    if (list == nullptr) return 0;
    // An object whose symbols are all hidden now leaves the selection.
    MapObjectList unseen;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        MapObject* o = s->mapObject_;
        // Tested in a second walk, once the whole list is hidden. An object with two symbols, both
        // listed, would still have shown a visible one if tested after the first was hidden. If
        // just one of the two is listed, the object stays selected.
        if (o != nullptr && !unseen.isIn(o) && !hasVisibleSymbol(o)) unseen.insert(o);
    }
    if (!unseen.isEmpty() && selectionList_ != nullptr) selectionList_->deselectList(&unseen, 1);
    return 0;
}

int Map::hideSymbol(MapSymbol* symbol) {
    if (symbol == nullptr) return -1;
    // Goes through hideSymbols, so the title and selection handling applies to a single symbol
    // too.
    MapSymbolList one;
    one.insert(symbol);
    return hideSymbols(&one);
}

int Map::unhideSymbols(MapSymbolList* list) {
    if (!isOpen()) {
        debugMessage("Map::unhideSymbols: Map not open.\n");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("Map::unhideSymbols: Map not read-write.\n");
        return -1;
    }
    SubmapList affected;
    // Mirrors hideSymbols with batch code 7, except that the selection is left alone.
    beginBatchMode(7);
    if (list != nullptr) {
        MapSymbolListIter it(list);
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            s->unhide();
            addOnce(&affected, s->submap_);
        }
    }
    SubmapListIter sit(&affected);
    for (Submap* s = sit++; s != nullptr; s = sit++) s->updateTitle();
    endBatchMode(7);
    return 0;
}

int Map::unhideAllSymbols() {
    if (!isOpen()) {
        debugMessage("Map::unhideAllSymbols: Map not open.\n");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("Map::unhideAllSymbols: Map not read-write.\n");
        return -1;
    }
    std::vector<Submap*> all;
    SubmapTableIter it(submaps_);
    // The submaps are copied out first, so the work on them does not run while the table is being
    // walked. One batch then covers the whole map.
    for (Submap* s = it(); s != nullptr; s = ++it) all.push_back(s);
    beginBatchMode(7);
    for (Submap* s : all) s->unhideAllSymbols();
    endBatchMode(7);
    return 0;
}

int Map::deleteSymbols(MapSymbolList* list) {
    _QZwError = 0;
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        debugMessage("Map::deleteSymbols: Map not open.\n");
        return -1;
    }
    if (isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        debugMessage("Map::deleteSymbols: Map not read-write.\n");
        return -1;
    }
    if (list == nullptr) {
        debugMessage("Map::deleteSymbols: No symbols.\n");
        return -1;
    }
    // The symbols take themselves out of the lists they are in, the caller's
    // among them.
    auto* copy = new (std::nothrow) MapSymbolList(*list);
    if (copy == nullptr) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    SubmapList affected;
    beginBatchMode(3);
    MapSymbolListIter it(copy);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        // Must come before removeSymbol, which may leave nothing to read the state or submap from.
        // Just the submaps that lose a hidden symbol get a new title.
        if (isSymbolHidden(s)) addOnce(&affected, s->submap_);
        s->removeSymbol(1);
    }
    SubmapListIter sit(&affected);
    for (Submap* s = sit++; s != nullptr; s = sit++) s->updateTitle();
    endBatchMode(3);
    delete copy;
    return 0;
}

int Map::deleteSymbol(MapSymbol* symbol) {
    if (symbol == nullptr) return -1;
    // Wrapped in a list so that deleteSymbols does the checks, the batch and the error code.
    MapSymbolList one;
    one.insert(symbol);
    return deleteSymbols(&one);
}

unsigned int Map::nextSymbolId() {
    // Works like nextSubmapId on a counter of its own, so a symbol and a submap may carry the same
    // number. With 7 stored, the call stores and returns 8; a batch postpones the write.
    unsigned id = ++record_->lastSymbolId;
    setModified();
    if (!isBatchMode()) writeIfModified();
    return id;
}
