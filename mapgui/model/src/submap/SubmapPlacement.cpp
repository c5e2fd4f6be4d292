// The submap's three symbol lists and the moves between them, the placement
// operations the layout kinds override, the holding-area strip, the counts
// derived from the lists, and what a submap does when a symbol is added to
// it or leaves it.
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Exit.h"
#include "model/Submap.h"
#include "registration/App.h"
#include "widgets/SubmapWin.h"
#include "qzwmapinfo.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// Decides which list an icon belongs to: placed or hidden icons go in placedSymbols_, the others
// in holdingArea_. A symbol must leave its old list before its flags change, or the removal looks
// in the wrong one.
bool placedOrHidden(const MapSymbol* s) { return s->isPlaced() || s->isHidden(); }

int countIf(MapSymbolList* list, bool (*test)(const MapSymbol*)) {
    int n = 0;
    for (MapSymbol* s : symbolsOf(list))
        if (test(s)) ++n;
    return n;
}

// The window has given up its strip: the drawing takes the room back.
void dropStrip(Submap* s) {
    if (s->window_ == nullptr || s->window_->holdingFactor == 0) return;
    s->window_->setHoldingFactor(0);
    s->refreshGeometry();
}

}  // namespace

// ---- list maintenance ---------------------------------------------------------------

void Submap::insertSymbol(MapSymbol* symbol) {
    symbols_->insert(symbol);
    // Connections are kept in symbols_ alone; the placed and holding lists take icons.
    if (isIcon(symbol)) addSymbolPlacement(symbol);
    map_->addMapSymbol(symbol);
}

void Submap::deleteSymbol(MapSymbol* symbol) {
    symbols_->remove(symbol);
    if (isIcon(symbol)) removeSymbolPlacement(symbol);
    map_->removeMapSymbol(symbol);
}

void Submap::addSymbolPlacement(MapSymbol* symbol) {
    if (placedOrHidden(symbol))
        addToPlaced(symbol);
    else
        addToHoldingArea(this, symbol);
}

void Submap::removeSymbolPlacement(MapSymbol* symbol) {
    if (placedOrHidden(symbol))
        removeFromPlaced(this, symbol);
    else
        removeFromHoldingArea(symbol);
}

void Submap::addToPlaced(MapSymbol* symbol) { placedSymbols_->insert(symbol); }

void Submap::removeFromHoldingArea(MapSymbol* symbol) {
    holdingArea_->remove(symbol);
    // The symbol is already out of the list, so the geometry refresh inside dropStrip finds the
    // holding area empty and does not build the strip again.
    if (holdingArea_->isEmpty()) dropStrip(this);
    if (holdingCount > 0) --holdingCount;
}

void Submap::placeHoldingArea() {
    // Membership alone changes here: no symbol is given a position or drawn.
    for (MapSymbol* s : symbolsOf(holdingArea_)) placedSymbols_->insert(s);
    clearHoldingArea();
}

void Submap::clearHoldingArea() {
    holdingArea_->clear();
    dropStrip(this);
    holdingCount = 0;
}

// ---- counts --------------------------------------------------------------------------

int Submap::numSymbols() { return symbols_->size(); }
// Hidden icons stay in the placed list, so the two sizes cover them as well: 5 in the placed list,
// 2 of them hidden, and 3 held give 8.
int Submap::numIconSymbols() { return placedSymbols_->size() + holdingArea_->size(); }
int Submap::numHeld() { return holdingArea_->size(); }
int Submap::numConnections() { return countIf(symbols_, [](const MapSymbol* s) { return isConnection(s); }); }
int Submap::numHidden() { return countIf(symbols_, [](const MapSymbol* s) { return s->isHidden() != 0; }); }
int Submap::numHiddenIcons() { return countIf(placedSymbols_, [](const MapSymbol* s) { return s->isHidden() != 0; }); }

int Submap::numHiddenConnections() {
    return countIf(symbols_, [](const MapSymbol* s) { return isConnection(s) && s->isHidden() != 0; });
}

// ---- placement ---------------------------------------------------------------------------

int Submap::acceptsPlacement(QZwSymbolPosition* position) {
    return position == nullptr || position->placement == placementNone || position->placement == placementCoords ? 1
                                                                                                                   : 0;
}

// Under the exclusive policy an application other than app_ is accepted just for a symbol off the
// application plane; without a symbol to judge by, the answer is no.
bool Submap::allowsApp(App* application, MapSymbol* symbol) {
    if (record_->policy != policyExclusive || application == app_) return true;
    return symbol != nullptr && symbol->plane() != planeApplication;
}

int Submap::placeSymbolByCoords(MapSymbol* symbol) {
    if (symbol == nullptr) {
        debugMessage("Submap::placeSymbolByCoords: No symbol.\n");
        return -1;
    }
    if (symbol->placementType() != placementCoords) {
        debugMessage("Submap::placeSymbolByCoords: Not coordinate position.\n");
        return -1;
    }
    // Taking out the last held icon gives up the strip and changes the geometry, so this comes
    // before the symbol is drawn below.
    removeFromHoldingArea(symbol);
    static_cast<IconSymbol*>(symbol)->placeAtCoords(symbol->xCoord(), symbol->yCoord());
    addToPlaced(symbol);
    symbol->positionSymbolOnWindow();
    setPlacementChanged();
    return 0;
}

int Submap::unplaceSymbol(MapSymbol* symbol) {
    // The removal picks the list from isPlaced and isHidden, so it runs while they still describe
    // the old state.
    removeSymbolPlacement(symbol);
    static_cast<IconSymbol*>(symbol)->markUnplaced(false);
    addToHoldingArea(this, symbol);
    setPlacementChanged();
    return 0;
}

int Submap::hideSymbol(MapSymbol* symbol) {
    removeSymbolPlacement(symbol);
    static_cast<IconSymbol*>(symbol)->clearPosition(false);
    // A hidden icon loses its position but goes back into the placed list, where numHiddenIcons
    // looks for it.
    addToPlaced(symbol);
    setPlacementChanged();
    return 0;
}

// hideSymbol cleared the position, so the icon returns to the holding area and waits there for a
// new place.
int Submap::unhideSymbol(MapSymbol* symbol) {
    removeFromPlaced(this, symbol);
    addToHoldingArea(this, symbol);
    return 0;
}

void Submap::placeSymbolsByCoords() {
    // Each symbol placed leaves holdingArea_ during the loop, which is why the walk runs over a
    // copy of the list.
    for (MapSymbol* s : symbolsOf(holdingArea_))
        if (s->placementType() == placementCoords) placeSymbolByCoords(s);
}

// ---- adding and removing ---------------------------------------------------------------------

int Submap::addSymbol(MapSymbol* symbol) {
    if (window_ != nullptr) symbol->updateSubmapWithSymbol();
    if (symbol->status() != statusUnknown) propagateStatus();
    if (record_->policy == policyMetaConn && isConnection(symbol)) {
        // connSymbol_ takes on the applications of a connection added here; removeSymbolFromSubmap
        // takes them off again once no other connection carries them.
        if (connSymbol_ != nullptr)
            for (App* a : appsOf(symbol->apps())) connSymbol_->addSymbolApp(a, true);
        updateMetaConnType(nullptr);
        symbol->setDisplayLabelState(true, true);
    }
    return 0;
}

int Submap::removeSymbolFromSubmap(MapSymbol* symbol) {
    if (symbol == nullptr) return -1;
    if (!map_->isBatchMode()) debugMessage("Submap::removeSymbolFromSubmap: Batch mode off!\n");
    // Layout and status work is put off: both marks enter the submap among the map's changed ones.
    // A leaving connection does not count as a change of placement.
    setNeedsRelayout();
    markLayoutPending();
    markStatusPending();
    if (!isConnection(symbol)) setPlacementChanged();
    if (record_->policy == policyMetaConn && symbol->isDeleted()) {
        // When the deleted symbol is the last one here, the parent object is removed and the
        // per-application work below is skipped.
        if (symbols_->size() == 1 && symbols_->isIn(symbol)) {
            if (parentObject_ != nullptr) parentObject_->remove();
        } else {
            if (isConnection(symbol) && connSymbol_ != nullptr) {
                for (App* a : appsOf(symbol->apps())) {
                    // If two connections carry application A and one goes, A stays on connSymbol_.
                    // It is taken off when the leaving connection is the last one here that has
                    // it.
                    bool carried = false;
                    for (MapSymbol* other : symbolsOf(symbols_))
                        if (other != symbol && isConnection(other) && other->apps()->isIn(a)) carried = true;
                    if (!carried) connSymbol_->removeSymbolApp(a, true);
                }
            }
            updateMetaConnType(symbol);
        }
    }
    reparentAfterRemoval(symbol);
    return 0;
}

// ---- the holding area ------------------------------------------------------------------------

void Submap::buildHoldingArea() {
    if (window_ == nullptr) {
        debugMessage("Submap::buildHoldingArea: No submap window.\n");
        return;
    }
    // Slots are numbered afresh on each rebuild, so icons that have left the list leave no gap in
    // the strip.
    holdingCount = 0;
    if (holdingArea_->isEmpty()) return;
    int width = 0, height = 0;
    window_->mapSize(&width, &height);
    for (MapSymbol* s : symbolsOf(holdingArea_)) placeInHoldingArea(s, height);
}

void Submap::placeInHoldingArea(MapSymbol* symbol, int windowHeight) {
    if (window_ == nullptr) return;
    // With a single held icon the strip may not be open yet. The window makes room and the drawing
    // is rescaled before the radius, scales and origins are read below.
    if (holdingArea_->size() == 1) {
        window_->setHoldingFactor(4);
        resetGeometry();
        computeBounds();
        scaleSubmap(0, 0);
    }
    ++holdingCount;
    if (windowHeight == 0) {
        int width = 0;
        window_->mapSize(&width, &windowHeight);
    }
    int r = scaledRadius();
    // Window units become submap coordinates. With a scaled radius of 15, scales of 1.0, origins
    // of 0 and a height of 500, the first icon gets (60, 470) and the second (120, 470).
    int x = static_cast<int>(static_cast<float>(holdingCount * 4 * r) / scaleX) + originX;
    int y = static_cast<int>(static_cast<float>(windowHeight - 2 * r) / scaleY) + originY;
    symbol->setPosition(x, y);
}

void Submap::updateHoldingArea() {
    if (window_ == nullptr) {
        debugMessage("Submap::updateHoldingArea: No submap window.\n");
        return;
    }
    // The icons are moved and drawn one by one, so drawing is held back until the whole strip is
    // done.
    window_->suspendDrawing();
    buildHoldingArea();
    rescaleHoldingArea(this);
    window_->resumeDrawing();
}
