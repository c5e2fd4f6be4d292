// The symbols the operator cut or copied, kept as detached copies until they
// are pasted, replaced or the map closes.
#include "model/Clipboard.h"

#include <stdio.h>

#include <new>
#include <vector>

#include "model/ConnSymbol.h"
#include "model/Exit.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "qzwformat.h"
#include "../map/MapInternal.h"

using namespace mapmodel;

// A null map is tolerated: the other methods test for it, and copying then leaves the clipboard
// empty.
Clipboard::Clipboard(Map* map) : map_(map) {
    symbols_ = new MapSymbolList;
    if (map_ == nullptr) debugMessage("Clipboard::Clipboard: No map.\n");
}

Clipboard::~Clipboard() {
    // Must run while the list still exists, because it deletes the copies that the list holds.
    clear();
    delete symbols_;
    symbols_ = nullptr;
}

void Clipboard::copyToClipboard(MapSymbolList* list) {
    // Every symbol with its connections, so that a connection between two
    // copied symbols goes along, once.
    std::vector<unsigned int> ids;
    if (list != nullptr) {
        // Counting first lets reserve get all the memory in one step: a symbol with three
        // connections needs four places. If that fails, the old contents are still untouched.
        size_t n = 0;
        MapSymbolListIter count(list);
        for (MapSymbol* s = count++; s != nullptr; s = count++) n += 1 + static_cast<size_t>(s->numConnections());
        try {
            ids.reserve(n);
        } catch (const std::bad_alloc&) {
            return;
        }
        MapSymbolListIter it(list);
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            ids.push_back(s->record_ != nullptr ? s->record_->symbolId : 0);
            if (s->connections_ == nullptr) continue;
            MapSymbolListIter c(s->connections_);
            for (MapSymbol* conn = c++; conn != nullptr; conn = c++)
                ids.push_back(conn->record_ != nullptr ? conn->record_->symbolId : 0);
        }
    }
    // Clearing can delete symbols, so only ids are carried across it and each is looked up afresh.
    // Ids that no longer lead to a symbol drop out.
    clear();
    MapSymbolList collected;
    for (unsigned int id : ids) {
        MapSymbol* s = map_ != nullptr && id != 0 ? map_->findMapSymbol(id) : nullptr;
        // For A and B joined by c the ids are A, c, B, c, and the second c is skipped.
        if (s != nullptr && !collected.isIn(s)) collected.insert(s);
    }
    MapSymbolListIter it(&collected);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        MapSymbol* copy = nullptr;
        // Copies have no submap, and a copied connection has no ends either, so it does not hold
        // on to symbols of the map.
        if (symbolIsConn(s))
            copy = new (std::nothrow) ConnSymbol(nullptr, s->mapObject_, nullptr, nullptr, s->symbolTypeEntry(),
                                                 s->label(), nullptr, 0, 0);
        else
            copy = new (std::nothrow) IconSymbol(nullptr, s, 0, 0);
        // Copies made before a failure stay on the clipboard.
        if (copy == nullptr) return;
        if (!copy->isValid()) {
            debugMessage("Clipboard::copyToClipboard: New symbol invalid.\n");
            delete copy;
            return;
        }
        symbols_->insert(copy);
    }
}

void Clipboard::removeClipboardSymbol(MapSymbol* symbol) {
    // Symbols that are not on the clipboard are left alone, so one from the map is never deleted
    // by mistake.
    if (symbol == nullptr || !symbols_->isIn(symbol)) return;
    symbol->removeSymbol(1);
    symbols_->remove(symbol);
    delete symbol;
}

void Clipboard::clear() {
    if (symbols_ == nullptr || symbols_->isEmpty()) return;
    // The map takes part only while it is open and writable; otherwise the loop below does all the
    // work.
    if (map_ != nullptr && map_->isOpen() && !map_->isReadOnly()) map_->deleteSymbols(symbols_);
    // A copy's removal may have taken others out already; what is left goes.
    while (!symbols_->isEmpty()) {
        // A new iterator each round, because the removal changes the list.
        MapSymbolListIter it(symbols_);
        MapSymbol* s = it();
        symbols_->remove(s);
        delete s;
    }
}

void Clipboard::print() {
    fputs("\nCLIPBOARD SYMBOLS:\n\n", stdout);
    fputs("OBJECT ID    LABEL                     SYMBOL TYPE\n", stdout);
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->record_ == nullptr) continue;
        printf("%-12.12s %-25.25s %-25.25s\n", QZwFormatObjectId(s->record_->objectId),
               s->record_->label != nullptr ? s->record_->label : "", QZwFormatSymbolType(s->record_->symbolType));
    }
}
