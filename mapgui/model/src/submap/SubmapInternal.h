// What the submap's source files share: the settings of the map's atlas, the
// symbols of a list taken out before a walk that may change it, the moves
// between the placed list and the holding area that the header leaves to
// the code, and the redraw of the held icons and the connections.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"

namespace submapcode {

// The resources' defaults stand in while a map has no atlas.
inline Atlas* atlasOf(const Submap* s) { return s->map_ != nullptr ? s->map_->atlas() : nullptr; }
inline int defaultRadius(const Submap* s) {
    Atlas* a = atlasOf(s);
    return a != nullptr ? a->defaultRadius() : 15;
}
// The largest radius a symbol is drawn with: the default radius * 5 / 3.
inline int maximumRadius(const Submap* s) {
    Atlas* a = atlasOf(s);
    return a != nullptr ? a->defaultSpacing() : defaultRadius(s) * 5 / 3;
}
inline int atlasMapWidth(const Submap* s) {
    Atlas* a = atlasOf(s);
    return a != nullptr ? a->mapWidth() : 600;
}
inline int atlasMapHeight(const Submap* s) {
    Atlas* a = atlasOf(s);
    return a != nullptr ? a->mapHeight() : 500;
}
inline int minimumBorder(const Submap* s) {
    Atlas* a = atlasOf(s);
    return a != nullptr ? a->minimumSubmapBorder() : 30;
}

// The symbols of a list in order, so that a walk survives the list changing.
inline std::vector<MapSymbol*> symbolsOf(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (list == nullptr) return out;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

inline std::vector<Submap*> submapsOf(SubmapList* list) {
    std::vector<Submap*> out;
    if (list == nullptr) return out;
    SubmapListIter it(list);
    for (Submap* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

inline std::vector<App*> appsOf(SimpleAppList* list) {
    std::vector<App*> out;
    if (list == nullptr) return out;
    SimpleAppListIter it(list);
    for (App* a = it++; a != nullptr; a = it++) out.push_back(a);
    return out;
}

inline bool isConnection(const MapSymbol* s) { return s->record_ != nullptr && s->record_->variety == varietyConnection; }
inline bool isIcon(const MapSymbol* s) { return s->record_ != nullptr && s->record_->variety == varietyIcon; }

// The window's strip for held icons is needed while layout is off and some
// icon waits without a place.
inline int holdingStripFactor(Submap* s) {
    return !s->isLayoutOn() && s->holdingArea_ != nullptr && !s->holdingArea_->isEmpty() ? 4 : 0;
}

inline void addToHoldingArea(Submap* s, MapSymbol* symbol) { s->holdingArea_->insert(symbol); }
inline void removeFromPlaced(Submap* s, MapSymbol* symbol) { s->placedSymbols_->remove(symbol); }

// Draws every held icon at its place in the strip.
inline void rescaleHoldingArea(Submap* s) {
    for (MapSymbol* symbol : symbolsOf(s->holdingArea_)) symbol->positionSymbolOnWindow();
}

// Draws every visible connection; the new ones are then drawn.
inline void redrawConnections(Submap* s) {
    for (MapSymbol* symbol : symbolsOf(s->symbols_))
        if (isConnection(symbol) && !symbol->isHidden()) symbol->positionSymbolOnWindow();
    s->clearNewConns();
}

// Records handed to applications are freed by the client library: malloc.
inline int mallocCopy(char** out, const char* text) {
    *out = nullptr;
    if (text == nullptr) return 0;
    *out = strdup(text);
    return *out != nullptr ? 0 : -1;
}

}  // namespace submapcode
