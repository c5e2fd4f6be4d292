// The sequence kinds' base: the placed list is a sequence in which every
// sequence-placed symbol stores its predecessor.
#pragma once

#include "model/Submap.h"

class SeqSubmap : public Submap {
public:
    SeqSubmap(Map* map, submapinfo* record);
    SeqSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
              const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
              int baseZoomWidth, int baseZoomHeight);
    SeqSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
              int layoutStyle, int flags);
    // A meta-connection submap showing `connSymbol`.
    SeqSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    void placeSymbolsByCoords() override;
    int doLayout() override = 0;
    ~SeqSubmap() override;
    bool isSequence() override;
    int acceptsPlacement(QZwSymbolPosition* position) override;
    void construct() override;
    int removeSymbolFromSubmap(MapSymbol* symbol) override;
    int placeSymbolByCoords(MapSymbol* symbol) override;
    int unplaceSymbol(MapSymbol* symbol) override;
    int hideSymbol(MapSymbol* symbol) override;
    int unhideSymbol(MapSymbol* symbol) override;
    // The symbol a new one dropped at (x, y) goes after.
    virtual MapSymbol* predecessorAt(int x, int y) = 0;

    int insertSequenceSymbol(MapSymbol* symbol, MapSymbol* predecessor, int relink);
    int removeSequenceSymbol(MapSymbol* symbol, int relink);
    void mergeSequence();
    void relinkSequence();
    void createSequence();
    void takeOutOfSequence(MapSymbol* symbol);
};
