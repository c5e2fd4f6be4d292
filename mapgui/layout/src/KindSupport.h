// What the layout kinds share: the symbols of a list as a vector, the icon
// behind a symbol, the atlas's radius and spacing, the label radius
// resources, and the placement of an application's position record.
#pragma once

#include <vector>

#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "model/Xbase.h"

struct QZwSymbolPosition;

namespace kinds {

inline std::vector<MapSymbol*> symbolsOf(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (!list) return out;
    MapSymbolListIter it(list);
    while (MapSymbol* s = ++it) out.push_back(s);
    return out;
}

inline IconSymbol* asIcon(MapSymbol* s) { return s && s->isIconSymbol() ? static_cast<IconSymbol*>(s) : nullptr; }

inline Atlas* atlasOf(Submap* submap) {
    Map* m = submap->map();
    return m ? m->atlas() : nullptr;
}
// The application defaults when there is no atlas.
inline int atlasRadius(Submap* submap) {
    Atlas* a = atlasOf(submap);
    return a ? a->defaultRadius() : 15;
}
inline int atlasSpacing(Submap* submap) {
    Atlas* a = atlasOf(submap);
    return a ? a->defaultSpacing() : 25;
}

// One of the label radius resources; 15 (their default) without resources.
inline int labelRadiusResource(int XbaseResources::*field) {
    XbaseResources* r = getResources();
    return r ? r->*field : 15;
}

// The map library's symbol position record begins with its placement type.
inline int positionPlacement(const QZwSymbolPosition* position) {
    return *reinterpret_cast<const int*>(position);
}

// The layout style of the submap that shows the symbol (0 without one).
inline int styleOfSubmapOf(MapSymbol* s) {
    Submap* submap = s ? s->submap() : nullptr;
    return submap ? submap->layoutStyle() : 0;
}

// Widens the box to hold the point.
inline void addPoint(SubmapBounds* b, int x, int y) {
    if (x < b->minX) b->minX = x;
    if (y < b->minY) b->minY = y;
    if (x > b->maxX) b->maxX = x;
    if (y > b->maxY) b->maxY = y;
}

// Takes the symbol out of whichever of the two lists holds it.
inline void unlist(Submap* submap, MapSymbol* s) {
    MapSymbolList* held = submap->holdingArea();
    if (held && held->isIn(s))
        submap->removeFromHoldingArea(s);
    else if (MapSymbolList* placed = submap->placedSymbols())
        placed->remove(s);
}

inline void appendToHoldingArea(Submap* submap, MapSymbol* s) {
    if (MapSymbolList* held = submap->holdingArea()) {
        held->insert(s);
        submap->holdingCount++;
    }
}

}  // namespace kinds
