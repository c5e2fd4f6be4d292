// Circle kinds: the sequence on a circle (ring kind with a ring backbone,
// star kind around a centre symbol).
#pragma once

#include "layout/SeqSubmap.h"

// Shares one circular arrangement between two kinds of submap built on the sequence submap. The
// base class supplies the layout pass, the backbone's extent and shift, and the stored centre and
// radius. The ring kind keeps that layout pass and overrides the backbone operations, holding a
// window handle as its state. The star kind overrides the layout pass again, along with symbol
// placement and removal, and holds a pointer to its centre symbol.
class CircleSubmap : public SeqSubmap {
public:
    CircleSubmap(Map* map, submapinfo* record);
    CircleSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                 const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                 int baseZoomWidth, int baseZoomHeight);
    CircleSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
                 int layoutStyle, int flags);
    CircleSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    int doLayout() override;
    void addBackboneExtent(SubmapBounds* bounds) override;
    int shiftBackbone(SubmapBounds* bounds, int newMin) override;
    ~CircleSubmap() override;
    MapSymbol* predecessorAt(int x, int y) override;

    void circleLayout();
    // The stored circle.
    int radius() const;
    int centerX() const;
    int centerY() const;

private:
    // Private, so RingSubmap and StarSubmap cannot call it; the base constructor has finished
    // before either one's constructor body runs.
    void initCircle();
};

class RingSubmap : public CircleSubmap {
public:
    RingSubmap(Map* map, submapinfo* record);
    RingSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
               const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
               int baseZoomWidth, int baseZoomHeight);
    RingSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags);
    RingSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    void positionBackboneSymbol() override;
    void clearBackbone() override;
    // Runs before ~CircleSubmap, from which virtual calls such as clearBackbone no longer reach
    // this class's overrides.
    ~RingSubmap() override;
    bool hasBackbone() override;
    MapSymbol* backboneSymbol() override;

    // The ring backbone's handle in the window, 0 when there is none.
    unsigned long ringHandle = 0;

private:
    void initRing();
};

class StarSubmap : public CircleSubmap {
public:
    StarSubmap(Map* map, submapinfo* record);
    StarSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
               const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
               int baseZoomWidth, int baseZoomHeight);
    StarSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags);

    void placeSymbolsByCoords() override;
    // Replaces the circle's pass for stars; the inherited one runs only when called as
    // CircleSubmap::doLayout.
    int doLayout() override;
    ~StarSubmap() override;
    int acceptsPlacement(QZwSymbolPosition* position) override;
    int removeSymbolFromSubmap(MapSymbol* symbol) override;

    // Makes the symbol the centre; null removes the centre.
    int starCenter(MapSymbol* symbol);
    void unsetStarCenter();
    void updateStarCenter(MapSymbol* symbol);
    void positionStarCenter();

    // Null while there is no centre. A plain pointer is not reset when its symbol is destroyed, so
    // it must be cleared before a destroyed centre could be read through it.
    MapSymbol* starCenterSymbol = nullptr;

private:
    void initStar();
};
