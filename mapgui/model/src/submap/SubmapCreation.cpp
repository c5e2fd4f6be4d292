// Symbols made on a submap: from stored records, by the operator, by
// applications, as clones and as the shadows of a meta-connection's ends;
// paste, showing every hidden symbol, the two symbol queries of the map API
// and the symbol type of a meta-connection.
#include <new>

#include "model/Clipboard.h"
#include "model/ConnSymbol.h"
#include "model/Exit.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzwdb.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// A symbol that reports itself invalid is destroyed; a valid one is handed
// to the submap.
MapSymbol* keepIfValid(Submap* submap, MapSymbol* symbol) {
    // A failed nothrow allocation arrives here as null, so a caller can pass its new expression
    // straight in; it gets null back for that and for an invalid symbol alike.
    if (symbol == nullptr) return nullptr;
    if (!symbol->isValid()) {
        delete symbol;
        return nullptr;
    }
    submap->addSymbol(symbol);
    return symbol;
}

// A null application means no filter, so the symbol's application list is consulted only when one
// is given.
bool carries(MapSymbol* s, App* application) { return application == nullptr || s->apps()->isIn(application); }

// One shared bit is enough: a symbol on plane 2 passes mask 6, since 6 & 2 is 2. Mask 0 passes
// nothing.
bool onPlanes(const MapSymbol* s, unsigned int planeMask) { return (s->plane() & planeMask) != 0; }

}  // namespace

// ---- creation ---------------------------------------------------------------------------

MapSymbol* Submap::createSymbol(syminfo* record) {
    // Unlike the icon, shadow and clone creators below, this function does not call addSymbol;
    // adding the symbol to the submap is left to the caller.
    if (record == nullptr) return nullptr;
    MapSymbol* symbol = nullptr;
    if (record->variety == varietyIcon)
        symbol = new (std::nothrow) IconSymbol(this, record);
    else if (record->variety == varietyConnection)
        symbol = new (std::nothrow) ConnSymbol(this, record);
    else {
        // The record is left untouched here, and no symbol has been allocated yet, so there is
        // nothing to undo.
        debugMessage("Submap::createSymbol: Illegal symbol variety.\n");
        return nullptr;
    }
    // The null test lets a failed allocation fall through to the final return, which then hands
    // back null.
    if (symbol != nullptr && !symbol->isValid()) {
        // The map's walk over its list of stored records reads this record
        // after the call: it stays with that list.
        if (symbol->record_ == record) symbol->record_ = nullptr;
        delete symbol;
        return nullptr;
    }
    return symbol;
}

// Version for a drop by the operator: x and y are window coordinates, and no application or status
// is recorded. It reports failure by a null result and does not set _QZwError itself.
MapSymbol* Submap::createIconSymbol(MapObject* object, SymbolType* type, const char* label, unsigned int attributes,
                                    int x, int y) {
    if (object == nullptr) {
        debugMessage("Submap::createIconSymbol: No object.\n");
        return nullptr;
    }
    // The conversion uses the current offset, scale and origin of the submap, and has to come
    // before the constructor, which takes the position in submap coordinates. Only the local
    // copies of x and y change.
    windowToMap(&x, &y);
    MapSymbol* symbol =
        keepIfValid(this, new (std::nothrow) IconSymbol(this, object, type, label, nullptr, attributes, x, y));
    // A drop opens no batch: announce the symbol now, or its entry would wait
    // in the map's event list and be taken for a deleted one at the next
    // deletion batch (sends nothing inside a batch).
    if (symbol != nullptr) map_->sendSymbolEvent(17);
    return symbol;
}

MapSymbol* Submap::createIconSymbol(MapObject* object, const char* typeName, const char* label,
                                    unsigned int attributes, int x, int y) {
    // The name is resolved first, so an unknown type returns null before the object is looked at
    // or the position converted.
    SymbolType* type = symbolTypeByName(typeName);
    if (type == nullptr) {
        debugMessage("Submap::createIconSymbol: Symbol type not found.\n");
        return nullptr;
    }
    return createIconSymbol(object, type, label, attributes, x, y);
}

// Version for applications. It clears _QZwError on entry and checks object and position before it
// allocates, so a refused request leaves no trace on the submap. The symbol joins the submap only
// as the last step.
MapSymbol* Submap::createIconSymbol(App* application, MapObject* object, SymbolType* type, const char* label,
                                    unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                    const char* comments) {
    _QZwError = 0;
    if (object == nullptr) {
        _QZwError = mapErrNoObject;
        return nullptr;
    }
    // Without an application the list stays empty, but it is passed to the constructor all the
    // same.
    SimpleAppList apps;
    if (application != nullptr) apps.insert(application);
    // No error code is set here when the position is refused, only null is returned.
    if (IconSymbol::validatePosition(this, position) < 0) return nullptr;
    auto* symbol = new (std::nothrow)
        IconSymbol(this, object, type, label, &apps, flags, status, statusSource, position);
    if (symbol == nullptr || !symbol->isValid()) {
        // Deleting null does nothing, so this one branch serves both a failed allocation and an
        // invalid symbol; both are reported as mapErrNoMemory.
        delete symbol;
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    // Comments belong to the map object and may be shared with other symbols of it, so they are
    // filled in only where none exist: an object with null or empty comments takes the new text,
    // one that already says "lab" keeps it. The object is read from the symbol, not from the
    // parameter.
    MapObject* shown = symbol->mapObject_;
    if (comments != nullptr && shown != nullptr && shown->record_ != nullptr &&
        (shown->comments() == nullptr || shown->comments()[0] == '\0'))
        shown->comments(comments, true);
    addSymbol(symbol);
    return symbol;
}

MapSymbol* Submap::createIconSymbol(App* application, MapObject* object, const char* typeName, const char* label,
                                    unsigned int flags, int status, int statusSource, QZwSymbolPosition* position,
                                    const char* comments) {
    SymbolType* type = symbolTypeByName(typeName);
    if (type == nullptr) {
        debugMessage("Submap::createIconSymbol: Symbol type not found.\n");
        return nullptr;
    }
    return createIconSymbol(application, object, type, label, flags, status, statusSource, position, comments);
}

// The four createConnSymbol overloads leave the work to the map and return its result unchanged;
// none of them calls addSymbol on the new connection.
MapSymbol* Submap::createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                    const char* label, SimpleAppList* apps, unsigned int flags) {
    return map_->createConnSymbol(object, end1, end2, type, label, apps, flags);
}

MapSymbol* Submap::createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, const char* typeName,
                                    const char* label, SimpleAppList* apps, unsigned int flags) {
    return map_->createConnSymbol(object, end1, end2, typeName, label, apps, flags);
}

MapSymbol* Submap::createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                    SymbolType* type, const char* label, unsigned int flags, int status,
                                    int statusSource, const char* comments) {
    return map_->createConnSymbol(application, object, end1, end2, type, label, flags, status, statusSource,
                                  comments);
}

MapSymbol* Submap::createConnSymbol(App* application, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                    const char* typeName, const char* label, unsigned int flags, int status,
                                    int statusSource, const char* comments) {
    return map_->createConnSymbol(application, object, end1, end2, typeName, label, flags, status, statusSource,
                                  comments);
}

MapSymbol* Submap::createShadowSymbol(MapSymbol* symbol, int endFlag) {
    if (symbol == nullptr) {
        debugMessage("Submap::createShadowSymbol: No symbol.\n");
        return nullptr;
    }
    // The argument 1 asks for a shadow and endFlag tells which end it stands for;
    // createCloneSymbol passes 0 for both. shadowSymbols later finds shadows by their end.
    return keepIfValid(this, new (std::nothrow) IconSymbol(this, symbol, 1, endFlag));
}

MapSymbol* Submap::createCloneSymbol(MapSymbol* symbol) {
    if (symbol == nullptr) {
        debugMessage("Submap::createCloneSymbol: No symbol.\n");
        return nullptr;
    }
    // The clone is an IconSymbol whatever it is copied from, which is why pasteSymbols filters out
    // connections before calling here.
    auto* clone = new (std::nothrow) IconSymbol(this, symbol, 0, 0);
    if (clone == nullptr) return nullptr;
    if (!clone->isValid()) {
        delete clone;
        return nullptr;
    }
    // A clone does not go on taking its status from the symbol itself: it gets the default source
    // of its type. Other sources are kept, and so is this one when the symbol has no type entry.
    // This is settled before the clone is added.
    if (clone->statusSource() == sourceSymbol && clone->symbolTypeEntry() != nullptr)
        clone->setStatusSource(clone->symbolTypeEntry()->defaultStatusSource(), true);
    addSymbol(clone);
    return clone;
}

MapObject* Submap::createMapObject(const char* selectionName, QZwFieldBindList* values, const char* comments) {
    return map_->createMapObject(selectionName, values, comments);
}

MapObject* Submap::createMapObjectById(QZwObjectId id, QZwFieldBindList* values, const char* comments) {
    return map_->createMapObject(id, values, comments);
}

// ---- paste and unhide ---------------------------------------------------------------------

int Submap::pasteSymbols(MapSymbolList* list) {
    if (map_ == nullptr) {
        debugMessage("Submap::pasteSymbols: No map.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("Submap::pasteSymbols: Map read-only.\n");
        return -1;
    }
    // There must be no early return between this call and the matching endBatchMode, or the batch
    // would stay open.
    map_->beginBatchMode(2);
    for (MapSymbol* s : symbolsOf(list)) {
        if (!isIcon(s)) continue;
        // A clone that fails is reported and skipped; the rest are still pasted and the result is
        // still 0.
        if (createCloneSymbol(s) == nullptr) debugMessage("Submap::pasteSymbols: Cannot clone symbol.\n");
    }
    map_->endBatchMode(2);
    return 0;
}

int Submap::paste() {
    // A missing map or clipboard counts as nothing to paste and returns 0, whereas pasteSymbols
    // itself returns -1 for a missing or read-only map.
    if (map_ == nullptr || map_->clipboard() == nullptr) return 0;
    return pasteSymbols(map_->clipboard()->symbols());
}

int Submap::hideSymbolOnMap(MapSymbol* symbol) { return map_->hideSymbol(symbol); }

int Submap::hideSymbolsOnMap(MapSymbolList* symbols) { return map_->hideSymbols(symbols); }

int Submap::unhideAllSymbols() {
    if (!map_->isOpen()) {
        debugMessage("Submap::unhideAllSymbols: Map not open.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("Submap::unhideAllSymbols: Map not read-write.\n");
        return -1;
    }
    // A batch is opened only if none is running, and only a batch opened here is closed at the
    // end. Called from within a larger batch, the function leaves that one open for its owner.
    bool begun = false;
    if (!map_->isBatchMode()) {
        map_->beginBatchMode(7);
        begun = true;
    }
    bool anyHidden = false;
    for (MapSymbol* s : symbolsOf(symbols_)) {
        // The hidden state has to be read before unhide is called, since afterwards it would no
        // longer tell whether anything changed.
        if (s->isHidden()) anyHidden = true;
        s->unhide();
    }
    // The title is updated once for the whole pass, and not at all if no symbol was hidden.
    if (anyHidden) updateTitle();
    if (begun) map_->endBatchMode(7);
    return 0;
}

// ---- queries ---------------------------------------------------------------------------------

MapSymbolList* Submap::getSymbols(unsigned int planeMask, App* application) {
    _QZwError = 0;
    // Valid masks run from 0 to 7, any combination of the bits 1, 2 and 4. Mask 0 is accepted and
    // yields an empty list, while 8 and above are an error with a null result.
    if (planeMask >= 8) {
        _QZwError = mapErrBadPlaneMask;
        return nullptr;
    }
    // The list is new for each call and no pointer to it is kept, so the caller has to delete it.
    // The symbols in it remain the submap's own.
    auto* out = new (std::nothrow) MapSymbolList;
    if (out == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    auto take = [&](MapSymbolList* from, bool connections) {
        for (MapSymbol* s : symbolsOf(from))
            if (isConnection(s) == connections && onPlanes(s, planeMask) && carries(s, application)) out->insert(s);
    };
    // Icons come from the placed list and the holding area, connections from the list of all
    // symbols. The result is therefore ordered: placed icons, held icons, connections.
    take(placedSymbols_, false);
    take(holdingArea_, false);
    take(symbols_, true);
    return out;
}

MapSymbolList* Submap::listSymbolsByAttributes(unsigned int planeMask, App* application, unsigned int attributeFlags) {
    // With no attribute asked for, the query is the plain one, without the state test below.
    if (attributeFlags == 0) return getSymbols(planeMask, application);
    _QZwError = 0;
    if (planeMask >= 8) {
        _QZwError = mapErrBadPlaneMask;
        return nullptr;
    }
    auto* out = new (std::nothrow) MapSymbolList;
    if (out == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    unsigned int flags = attributeFlags & 0xFF;
    bool noConns = flags & 0x1, noIcons = flags & 0x2, metaConns = flags & 0x4, executable = flags & 0x8;
    bool onlyHeld = flags & 0x80;
    // Combinations that contradict each other give an empty list, not an error. For example 0x5
    // leaves out connections yet asks for meta-connections, and 0x18 asks for executable symbols
    // together with the bit that rules them out.
    if ((executable && (flags & 0x10)) || ((noConns || onlyHeld) && (noIcons || metaConns))) return out;
    // Bit 0x4 of a symbol's state word is always asked for; no symbol of
    // this system carries it.
    unsigned int mask = 0x4;
    if (metaConns) mask |= symbolMetaConn;
    if (executable) mask |= symbolExecutable;
    if (flags & 0x20) mask |= symbolSelected;
    if (flags & 0x40) mask |= symbolHighlighted;
    // A symbol needs only one of the bits in mask: flags 0x60 return symbols that are selected or
    // highlighted, not just those that are both.
    auto take = [&](MapSymbolList* from, bool connections) {
        for (MapSymbol* s : symbolsOf(from))
            if (isConnection(s) == connections && onPlanes(s, planeMask) && carries(s, application) &&
                (s->state() & mask) != 0)
                out->insert(s);
    };
    // Each flag removes source lists: 0x80 leaves only the holding area, while 0x2 or 0x4 leaves
    // only the connections.
    if (!noIcons && !metaConns && !onlyHeld) take(placedSymbols_, false);
    if (!noIcons && !metaConns) take(holdingArea_, false);
    if (!noConns && !onlyHeld) take(symbols_, true);
    return out;
}

MapSymbolList* Submap::shadowSymbols(MapSymbol* symbol) {
    auto* out = new (std::nothrow) MapSymbolList;
    if (out == nullptr || symbol == nullptr) return out;
    for (MapSymbol* c : symbolsOf(symbol->connections())) {
        // Both tests must pass before the cast below, which does no checking of its own.
        if (!c->isMetaConn() || !isConnection(c)) continue;
        auto* conn = static_cast<ConnSymbol*>(c);
        MapObject* object = conn->mapObject_;
        Submap* inside = object != nullptr ? object->childSubmap() : nullptr;
        // A meta-connection may have no object or no child submap yet, and the child counts only
        // if its policy is that of a meta-connection.
        if (inside == nullptr || inside->record_ == nullptr || inside->record_->policy != policyMetaConn) continue;
        // The shadow's end must match the end at which the symbol sits: if the symbol is endpoint
        // 1, only end 1 shadows are taken, and those of the far symbol are left out.
        for (MapSymbol* s : symbolsOf(inside->symbols_))
            if ((s->isEnd1Shadow() && conn->endpoint1() == symbol) || (s->isEnd2Shadow() && conn->endpoint2() == symbol))
                out->insert(s);
    }
    return out;
}

// Keeps the connection symbol that stands for this submap in step with the connections inside.
// Connections all of one type pass that type on; mixed types, or no connections, give the default
// type. The excluded symbol is treated as if it were not there.
void Submap::updateMetaConnType(MapSymbol* excluded) {
    if (record_->policy != policyMetaConn) return;
    SymbolType* type = nullptr;
    bool differ = false, any = false;
    for (MapSymbol* s : symbolsOf(symbols_)) {
        if (s == excluded || !isConnection(s)) continue;
        // A separate flag marks the first connection because its type entry may itself be null and
        // so cannot serve as the sign for none seen.
        if (!any) {
            type = s->symbolTypeEntry();
            any = true;
        } else if (s->symbolTypeEntry() != type) {
            differ = true;
        }
    }
    if (!any || differ) type = defaultConnSymbolType();
    // The type is set only when it really changes, which spares the symbol a needless update.
    if (connSymbol_ != nullptr && connSymbol_->symbolTypeEntry() != type) connSymbol_->setSymbolType(type, 0, true);
}
