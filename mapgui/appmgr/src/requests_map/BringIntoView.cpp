/*
 * Reduces each symbol of an object to a small record of its submap's state, lets a function that
 * touches no model object pick one by index, and then shows that symbol's submap. On the way, the
 * submaps of the object's symbols are centred on them wherever a zoom and a usable position allow
 * it. The indices only hold because the symbol list and the record list are filled in the same
 * pass.
 */
#include "BringIntoView.h"

#include "classes/ViewNode.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzutil.h"

namespace mapreq {

namespace {

const char genericConnectionType[] = "Connection:Generic";

// Only a display state of 1 counts as shown; any other state of an existing view is notShown.
ViewCandidate describe(MapSymbol* symbol) {
    ViewCandidate c;
    c.genericConnection = strcmp_new(symbol->symbolType(), genericConnectionType) == 0;
    Submap* submap = symbol->submap();
    if (submap == nullptr)
        c.view = ViewCandidate::noSubmap;
    else if (submap->viewNode() == nullptr)
        c.view = ViewCandidate::noViewNode;
    else
        c.view = submap->viewNode()->displayState() == 1 ? ViewCandidate::shown : ViewCandidate::notShown;
    return c;
}

}  // namespace

// Keeps the best index so far in one pass. With three non-generic symbols, hidden, shown, shown,
// index 0 is taken first, 1 replaces it and 2 cannot, so display is 1.
ViewChoice chooseView(const std::vector<ViewCandidate>& candidates) {
    int chosen = -1;
    bool chosenShown = false;
    int fallback = -1;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        const ViewCandidate& c = candidates[static_cast<size_t>(i)];
        bool chosenGeneric = chosen >= 0 && candidates[static_cast<size_t>(chosen)].genericConnection;
        switch (c.view) {
        case ViewCandidate::shown:
            // The first shown non-generic symbol is final; a shown generic one can still be
            // replaced by a later shown symbol.
            if (!(chosenShown && !chosenGeneric)) {
                chosen = i;
                chosenShown = true;
            }
            break;
        case ViewCandidate::notShown:
            if (chosenShown) break;
            if (chosen < 0 || (chosenGeneric && !c.genericConnection)) chosen = i;
            break;
        case ViewCandidate::noViewNode:
            // Overwritten at each match, so the last such symbol stays.
            if (!c.genericConnection) fallback = i;
            break;
        case ViewCandidate::noSubmap:
            break;
        }
    }
    ViewChoice choice;
    if (chosen >= 0 && !candidates[static_cast<size_t>(chosen)].genericConnection)
        choice.display = chosen;
    else if (fallback >= 0)
        choice.recentre = fallback;
    else if (!candidates.empty() && candidates.front().view != ViewCandidate::noSubmap)
        choice.recentre = 0;
    return choice;
}

void recentreOn(MapSymbol* symbol) {
    Submap* submap = symbol != nullptr ? symbol->submap() : nullptr;
    if (submap == nullptr) return;
    int x = symbol->xCoord();
    int y = symbol->yCoord();
    // A connection at 0, 0 has no position of its own; ends at x 100 and 300 give 200. If either
    // end is missing, the point stays 0, 0 and the check below returns.
    if (x == 0 && y == 0 && symbol->isConnSymbol() && symbol->map() != nullptr) {
        MapSymbol* end1 = symbol->endpoint1Id() != 0 ? symbol->map()->findMapSymbol(symbol->endpoint1Id()) : nullptr;
        MapSymbol* end2 = symbol->endpoint2Id() != 0 ? symbol->map()->findMapSymbol(symbol->endpoint2Id()) : nullptr;
        if (end1 != nullptr && end2 != nullptr) {
            x = (end1->xCoord() + end2->xCoord()) / 2;
            y = (end1->yCoord() + end2->yCoord()) / 2;
        }
    }
    float zoom = submap->zoomFactor();
    // Written as a negated comparison so that a NaN zoom is refused too, before the divisions
    // below.
    if (!(zoom > 0.0f) || x == 0 || y == 0) return;
    submap->mapToWindow(&x, &y);
    // Puts the point in the middle: with x at 900, a window 600 wide and zoom 2, the origin is
    // (900 - 300) / 2 = 300. Negative origins are cut to 0.
    int originX = static_cast<int>(static_cast<float>(x - submap->windowWidth() / 2) / zoom);
    int originY = static_cast<int>(static_cast<float>(y - submap->windowHeight() / 2) / zoom);
    if (originX < 0) originX = 0;
    if (originY < 0) originY = 0;
    // Goes back to factor 1 at origin 0, 0 before the old zoom is applied again with the new
    // origin.
    submap->zoomFactor(1.0f, submap->baseZoomWidth(), submap->baseZoomHeight(), true, 0, 0);
    submap->zoomFactor(zoom, submap->baseZoomWidth(), submap->baseZoomHeight(), true, originX, originY);
}

void bringIntoView(MapObject* object) {
    std::vector<MapSymbol*> symbols;
    std::vector<ViewCandidate> candidates;
    MapSymbolListIter it(object->symbols());
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->submap() != nullptr) recentreOn(s);
        symbols.push_back(s);
        candidates.push_back(describe(s));
    }
    ViewChoice choice = chooseView(candidates);
    if (choice.display >= 0) {
        symbols[static_cast<size_t>(choice.display)]->submap()->display(nullptr);
    } else if (choice.recentre >= 0) {
        // Centred again because the submap has only now been displayed; the first centring was
        // done before that.
        MapSymbol* s = symbols[static_cast<size_t>(choice.recentre)];
        s->submap()->display(nullptr);
        recentreOn(s);
    }
}

}  // namespace mapreq
