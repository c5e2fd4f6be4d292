// The sequence kinds' base: the placed list is one ordered sequence in which
// every sequence-placed symbol stores its predecessor; inserting, removing,
// merging the holding area, rebuilding the order at map open.
#include "layout/SeqSubmap.h"

#include <algorithm>

#include "KindSupport.h"
#include "model/Exit.h"

using kinds::asIcon;
using kinds::symbolsOf;

namespace {

// The next sequence symbol after s in the list, or null.
MapSymbol* nextSequenceAfter(const std::vector<MapSymbol*>& list, MapSymbol* s) {
    // A symbol that is not in the list has no successor. Symbols of other placements are stepped
    // over, as they take no part in the chain.
    auto it = std::find(list.begin(), list.end(), s);
    if (it == list.end()) return nullptr;
    for (++it; it != list.end(); ++it)
        if ((*it)->placementType() == placementSequence) return *it;
    return nullptr;
}

// The last sequence symbol before s in the list, or null.
MapSymbol* lastSequenceBefore(const std::vector<MapSymbol*>& list, MapSymbol* s) {
    // Compares pointers, so it works even after the placement of s itself was changed. If s is not
    // in the list, the result is the list's last sequence symbol.
    MapSymbol* last = nullptr;
    for (MapSymbol* m : list) {
        if (m == s) break;
        if (m->placementType() == placementSequence) last = m;
    }
    return last;
}

// Stores the predecessor and keeps the coordinates. A null predecessor makes s the head of the
// sequence; a symbol that is no icon is skipped.
void placeAfter(MapSymbol* s, MapSymbol* predecessor) {
    if (IconSymbol* icon = asIcon(s)) icon->placeAfter(asIcon(predecessor), s->xCoord(), s->yCoord());
}

}  // namespace

SeqSubmap::SeqSubmap(Map* map, submapinfo* record) : Submap(map, record) {}

SeqSubmap::SeqSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                     const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                     int baseZoomWidth, int baseZoomHeight)
    : Submap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn, zoomFactor,
             baseZoomWidth, baseZoomHeight) {}

SeqSubmap::SeqSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                     const char* name, int layoutStyle, int flags)
    : Submap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {}

// A meta-connection submap has policy 3 whatever its kind and the layout
// style of the submap that shows the connection; it keeps the connection.
SeqSubmap::SeqSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : Submap(map, nullptr, object, policyMetaConn, 0, name, kinds::styleOfSubmapOf(connSymbol), 0) {
    if (isValid()) setConnSymbol(connSymbol);
}

SeqSubmap::~SeqSubmap() = default;

// With layout on, the layout decides the positions, so the base's placing by coordinates is left
// out.
void SeqSubmap::placeSymbolsByCoords() {
    if (!isLayoutOn()) Submap::placeSymbolsByCoords();
}

bool SeqSubmap::isSequence() { return true; }

// No position at all is accepted. Otherwise the placement must lie between placementNone and
// placementSequence, both included.
int SeqSubmap::acceptsPlacement(QZwSymbolPosition* position) {
    if (!position) return 1;
    int p = kinds::positionPlacement(position);
    return p >= placementNone && p <= placementSequence ? 1 : 0;
}

// The base goes first, because createSequence reorders the placed list and returns at once when
// there is none.
void SeqSubmap::construct() {
    Submap::construct();
    createSequence();
}

// The chain is closed while the symbol still stands in the placed list, since its neighbours are
// found from its place there. The base then does its own removal.
int SeqSubmap::removeSymbolFromSubmap(MapSymbol* symbol) {
    if (symbol && symbol->placementType() == placementSequence) removeSequenceSymbol(symbol, 1);
    return Submap::removeSymbolFromSubmap(symbol);
}

// Turns a position given by coordinates into a place in the sequence. The symbol must still have
// coordinate placement; anything else returns -1 with no change.
int SeqSubmap::placeSymbolByCoords(MapSymbol* symbol) {
    if (!symbol) {
        debugMessage("SeqSubmap::placeSymbolByCoords: No symbol.");
        return -1;
    }
    if (symbol->placementType() != placementCoords) {
        debugMessage("SeqSubmap::placeSymbolByCoords: Not coordinate position.");
        return -1;
    }
    // Taken out of the holding area first, or the next mergeSequence would meet it there and
    // insert it a second time.
    removeFromHoldingArea(symbol);
    MapSymbol* predecessor = predecessorAt(symbol->xCoord(), symbol->yCoord());
    if (insertSequenceSymbol(symbol, predecessor, 1) != 0) {
        debugMessage("SeqSubmap::placeSymbolByCoords: No predecessor.");
        // When the insertion behind the found predecessor fails, the symbol is tried again without
        // one.
        insertSequenceSymbol(symbol, nullptr, 1);
    }
    symbol->positionSymbolOnWindow();
    setPlacementChanged();
    return 0;
}

int SeqSubmap::unplaceSymbol(MapSymbol* symbol) {
    takeOutOfSequence(symbol);
    setPlacementChanged();
    return 0;
}

// A symbol already placed keeps its place in the sequence, and doRowLayout passes over it while it
// is hidden. One not yet placed moves from its present list to the placed list.
int SeqSubmap::hideSymbol(MapSymbol* symbol) {
    if (!symbol) return -1;
    if (!symbol->isPlaced()) {
        kinds::unlist(this, symbol);
        addToPlaced(symbol);
    }
    setPlacementChanged();
    return 0;
}

// The symbol returns to the holding area, from where the next mergeSequence takes it up.
int SeqSubmap::unhideSymbol(MapSymbol* symbol) {
    takeOutOfSequence(symbol);
    return 0;
}

// Puts the symbol behind predecessor in the list and, with relink set, repairs the two links
// concerned: inserting B between A and C gives B the predecessor A and C the predecessor B. A
// caller passing 0 must run relinkSequence afterwards, as doLayout does after its merge.
int SeqSubmap::insertSequenceSymbol(MapSymbol* symbol, MapSymbol* predecessor, int relink) {
    if (!symbol) {
        debugMessage("SeqSubmap::insertSequenceSymbol: No symbol.");
        return -1;
    }
    MapSymbolList* placed = placedSymbols();
    // A failed insertion returns before any link is changed.
    if (!placed || placed->insertAfter(symbol, predecessor) != 0) return -1;
    if (relink) {
        placeAfter(symbol, predecessor);
        if (MapSymbol* next = nextSequenceAfter(symbolsOf(placed), symbol)) placeAfter(next, symbol);
    }
    return 0;
}

// With relink set, the successor inherits the predecessor: taking B out of A, B, C leaves C behind
// A. If B was the head, C gets null and becomes the head.
int SeqSubmap::removeSequenceSymbol(MapSymbol* symbol, int relink) {
    if (!symbol) {
        debugMessage("SeqSubmap::removeSequenceSymbol: No symbol.");
        return -1;
    }
    if (IconSymbol* icon = asIcon(symbol)) icon->markUnplaced(false);
    MapSymbolList* placed = placedSymbols();
    if (!placed) return 0;
    if (relink) {
        std::vector<MapSymbol*> list = symbolsOf(placed);
        // Must come before the removal below; afterwards the symbol would no longer be found and
        // the successor would keep a link to it.
        if (MapSymbol* next = nextSequenceAfter(list, symbol)) placeAfter(next, lastSequenceBefore(list, symbol));
    }
    placed->remove(symbol);
    return 0;
}

// Moves the holding area into the placed list, choosing the place by each symbol's placement.
// Links are not repaired here, so the insertions pass 0 for relink.
void SeqSubmap::mergeSequence() {
    MapSymbolList* placed = placedSymbols();
    for (MapSymbol* s : symbolsOf(holdingArea())) {
        IconSymbol* icon = asIcon(s);
        switch (s->placementType()) {
        case placementNone:
            // The change of type comes with the move, because relinkSequence and the neighbour
            // searches look only at sequence symbols.
            if (icon) icon->changePlacementType(placementSequence);
            addToPlaced(s);
            break;
        case placementCoords: {
            // Looked up anew for each symbol, so those merged earlier in this loop can already be
            // predecessors.
            MapSymbol* predecessor = predecessorAt(s->xCoord(), s->yCoord());
            if (icon) icon->changePlacementType(placementSequence);
            if (insertSequenceSymbol(s, predecessor, 0) != 0) {
                debugMessage("SeqSubmap::mergeSequence: No predecessor(C).");
                addToPlaced(s);
            }
            break;
        }
        case placementSequence: {
            unsigned int id = s->predecessorId();
            Map* m = map();
            // An id of 0 stands for no predecessor. An id the map cannot resolve ends up as null
            // too, and is then treated the same way.
            MapSymbol* predecessor = id && m ? m->findMapSymbol(id) : nullptr;
            if (!placed || insertSequenceSymbol(s, predecessor, 0) != 0) {
                debugMessage("SeqSubmap::mergeSequence: No predecessor(S).");
                addToPlaced(s);
            }
            break;
        }
        case placementStarCenter:
            debugMessage("SeqSubmap::mergeSequence: Star center found.");
            break;
        default:
            debugMessage("SeqSubmap::mergeSequence: Invalid placement.");
            break;
        }
    }
    clearHoldingArea();
}

// Rewrites the chain from the list order. The first sequence symbol gets null, each later one the
// sequence icon before it, and coordinates are kept.
void SeqSubmap::relinkSequence() {
    IconSymbol* previous = nullptr;
    for (MapSymbol* s : symbolsOf(placedSymbols())) {
        if (s->placementType() != placementSequence) continue;
        IconSymbol* icon = asIcon(s);
        if (!icon) continue;
        icon->placeAfter(previous, s->xCoord(), s->yCoord());
        previous = icon;
    }
}

void SeqSubmap::createSequence() {
    MapSymbolList* placed = placedSymbols();
    if (!placed) return;
    std::vector<MapSymbol*> order = symbolsOf(placed);
    Map* m = map();
    for (MapSymbol* s : order) {
        IconSymbol* icon = asIcon(s);
        // Ids are resolved for the whole list before the walk, which compares pointers and may
        // meet a symbol before its predecessor.
        if (icon && s->predecessorId() != 0) icon->setPredecessor(asIcon(m ? m->findMapSymbol(s->predecessorId()) : nullptr));
    }
    // Symbols are moved behind their predecessors as the walk meets them; a
    // loop of predecessors would move them for ever, so the walk stops after
    // n * n steps.
    const size_t n = order.size();
    const size_t limit = n * n;
    size_t steps = 0, i = 0;
    bool exceeded = false;
    MapSymbol* lastAccepted = nullptr;
    std::vector<MapSymbol*> aside;
    while (i < order.size()) {
        if (++steps > limit) {
            exceeded = true;
            break;
        }
        MapSymbol* s = order[i];
        IconSymbol* icon = asIcon(s);
        // Symbols outside the sequence keep their place and leave lastAccepted alone, so they may
        // stand between two linked symbols.
        if (s->placementType() != placementSequence || !icon) {
            i++;
            continue;
        }
        MapSymbol* p = icon->predecessor();
        // The head matches because lastAccepted starts as null. For C (after B), A (head), B
        // (after A), C is first moved behind B; then A, B and C are accepted in turn, four steps
        // in all against a limit of nine.
        if (p == lastAccepted) {
            lastAccepted = s;
            i++;
            continue;
        }
        order.erase(order.begin() + static_cast<long>(i));
        size_t at = 0;
        if (p) {
            auto it = std::find(order.begin(), order.end(), p);
            if (it == order.end()) {
                debugMessage("Submap::createSequence: No predecessor.");
                // The symbol has already been erased, so index i now names the next one and must
                // not advance.
                aside.push_back(s);
                continue;
            }
            at = static_cast<size_t>(it - order.begin()) + 1;
        }
        order.insert(order.begin() + static_cast<long>(at), s);
        // Inserting at or before i pushes the unvisited symbols one place on. In A, B, D with D
        // after A, D goes from index 2 to 1 and i becomes 3, so B is not visited twice.
        if (at <= i) i++;  // landed behind the walk
    }
    // An order that already fits leaves the placed list and the links untouched.
    if (aside.empty() && !exceeded && order == symbolsOf(placed)) return;
    order.insert(order.end(), aside.begin(), aside.end());
    placed->clear();
    for (MapSymbol* s : order) placed->insert(s);
    if (!aside.empty() || exceeded) {
        if (exceeded) debugMessage("SeqSubmap::createSequence: Loop detected; continuing...");
        // The stored links cannot all be followed here, so they are rewritten to agree with the
        // list as it now stands.
        relinkSequence();
    }
}

// A placed symbol leaves through the chain repair, any other is simply unlisted.
void SeqSubmap::takeOutOfSequence(MapSymbol* symbol) {
    if (!symbol) return;
    if (symbol->isPlaced() && symbol->placementType() != placementStarCenter)
        removeSequenceSymbol(symbol, 1);
    else
        kinds::unlist(this, symbol);
    if (IconSymbol* icon = asIcon(symbol)) icon->markUnplaced(false);
    // Appended last, after the symbol has left its former list.
    kinds::appendToHoldingArea(this, symbol);
}
