// An icon symbol: its placement (coordinates, sequence after a predecessor,
// star centre) and its position on the window.
#pragma once

#include "model/MapSymbol.h"

struct QZwSymbolPosition;

class IconSymbol : public MapSymbol {
public:
    IconSymbol(Submap* submap, syminfo* record);
    // Made by the operator at a point of the window.
    IconSymbol(Submap* submap, MapObject* object, SymbolType* symbolType, const char* label, SimpleAppList* apps,
               unsigned int flags, int x, int y);
    // Made by the map API.
    IconSymbol(Submap* submap, MapObject* object, SymbolType* symbolType, const char* label, SimpleAppList* apps,
               unsigned int flags, int status, int statusSource, QZwSymbolPosition* position);
    // A shadow (asShadow 1), a clone, or a detached copy (null submap).
    IconSymbol(Submap* submap, MapSymbol* source, int asShadow, int firstEnd);

    ~IconSymbol() override;
    int getSymbolVarietyInfo(QZwSymbolInfo* info) override;
    int move(int x, int y) override;
    int hide() override;
    int unhide() override;
    void positionSymbolOnWindow() override;
    void updateSubmapWithSymbol() override;

    int setPositionInfo(QZwSymbolPosition* position);
    static int validatePosition(Submap* submap, QZwSymbolPosition* position);
    // The map API's position request.
    int setSymbolPosition(QZwSymbolPosition* position);
    void recordPlacement(int x, int y, int placement);
    void placeAtCoords(int x, int y);
    void placeAsStarCenter(int x, int y);
    void placeAfter(IconSymbol* predecessor, int x, int y);
    void markPlaced(bool flush);
    void markUnplaced(bool flush);
    void clearPosition(bool flush);
    void markRowPlaced();
    void changePlacementType(int placement);
    void changeCoords(int x, int y);
    void storeCoords(int x, int y);
    void changePredecessorId(unsigned int id);
    void repositionInSubmap();
    int checkStarCenter();

    IconSymbol* predecessor() const { return predecessor_; }
    void setPredecessor(IconSymbol* symbol) { predecessor_ = symbol; }

    IconSymbol* predecessor_ = nullptr;
};
