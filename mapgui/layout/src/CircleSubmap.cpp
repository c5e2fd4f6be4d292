// Circle kinds: the sequence on a circle clockwise from the top; the ring
// kind draws a ring inside it, the star kind puts one symbol in its centre.
#include "layout/CircleSubmap.h"

#include "KindGeometry.h"
#include "KindSupport.h"
#include "model/Exit.h"
#include "widgets/SubmapWin.h"

using kinds::asIcon;
using kinds::symbolsOf;

// ---- CircleSubmap --------------------------------------------------------------

CircleSubmap::CircleSubmap(Map* map, submapinfo* record) : SeqSubmap(map, record) {}

CircleSubmap::CircleSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle,
                           Submap* parentSubmap, const char* comments, const char* backgroundGraphics, int scalingOn,
                           float zoomFactor, int baseZoomWidth, int baseZoomHeight)
    : SeqSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                zoomFactor, baseZoomWidth, baseZoomHeight) {
    initCircle();
}

CircleSubmap::CircleSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                           const char* name, int layoutStyle, int flags)
    : SeqSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initCircle();
}

CircleSubmap::CircleSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : SeqSubmap(map, object, connSymbol, name) {
    initCircle();
}

CircleSubmap::~CircleSubmap() = default;

// Gives a new submap a starting circle and stores it at once: radius 125 around (187, 187), so the
// circle spans 62 to 312 on both axes. The constructor from a stored record does not call this, as
// it would overwrite the saved circle with these defaults.
void CircleSubmap::initCircle() {
    // An invalid submap gets no geometry and no record is written for it.
    if (!isValid()) return;
    setCircleRadius(125);
    setCircleCenterX(187);
    setCircleCenterY(187);
    setModified();
    write();
}

// The order matters: circleLayout takes its symbols from the placed list alone, so the sequence is
// merged before it runs, and the links are renewed once the positions are set.
int CircleSubmap::doLayout() {
    mergeSequence();
    circleLayout();
    relinkSequence();
    return 0;
}

// Adds the corners of the square around the circle, so the bounds cover the whole circle even
// where no symbol sits. Radius 125 around (187, 187) adds (62, 62) to (312, 312).
void CircleSubmap::addBackboneExtent(SubmapBounds* bounds) {
    int R = circleRadius(), cx = circleCenterX(), cy = circleCenterY();
    kinds::addPoint(bounds, cx - R, cy - R);
    kinds::addPoint(bounds, cx + R, cy - R);
    kinds::addPoint(bounds, cx - R, cy + R);
    kinds::addPoint(bounds, cx + R, cy + R);
}

// Moves the centre by the distance that brings the bounds' minimum to newMin; the radius stays.
// With minX -20 and newMin 10, a centre x of 187 becomes 217. The symbols are not moved here.
int CircleSubmap::shiftBackbone(SubmapBounds* bounds, int newMin) {
    setCircleCenterX(circleCenterX() - bounds->minX + newMin);
    setCircleCenterY(circleCenterY() - bounds->minY + newMin);
    setModified();
    return 0;
}

// Slots are built in the order of the placed list, so the index that comes back picks the symbol
// directly. The list is not filtered here, which is why each slot carries its placement type. A
// negative index means no predecessor and gives null.
MapSymbol* CircleSubmap::predecessorAt(int x, int y) {
    std::vector<MapSymbol*> list = symbolsOf(placedSymbols());
    std::vector<kindgeo::Slot> slots(list.size());
    for (size_t i = 0; i < list.size(); i++) {
        slots[i].x = list[i]->xCoord();
        slots[i].y = list[i]->yCoord();
        slots[i].placement = list[i]->placementType();
    }
    kindgeo::CircleGeometry c{circleRadius(), circleCenterX(), circleCenterY()};
    int i = kindgeo::circlePredecessor(slots, x, y, c);
    return i < 0 ? nullptr : list[static_cast<size_t>(i)];
}

// Spreads the visible sequence symbols over a circle and stores the resulting radius and centre.
// Hidden symbols and those with another placement, such as a star centre, take no slot and keep
// their coordinates.
void CircleSubmap::circleLayout() {
    std::vector<MapSymbol*> sequence;
    for (MapSymbol* s : symbolsOf(placedSymbols()))
        if (!s->isHidden() && s->placementType() == placementSequence) sequence.push_back(s);
    std::vector<kindgeo::Slot> slots(sequence.size());
    // These point into slots, so that vector must not grow from here on.
    std::vector<kindgeo::Slot*> order;
    for (kindgeo::Slot& s : slots) order.push_back(&s);
    // The qualification is needed: plain radius() would call this class's own method and feed the
    // size of the last circle into the new one.
    int r = Submap::radius();
    kindgeo::CircleGeometry c = kindgeo::circleLayout(r, kinds::atlasSpacing(this) + r, order);
    // Slots and sequence run in parallel; a symbol that is not an icon uses up its slot but is not
    // moved.
    for (size_t i = 0; i < sequence.size(); i++)
        if (IconSymbol* icon = asIcon(sequence[i])) icon->changeCoords(slots[i].x, slots[i].y);
    setCircleRadius(c.radius);
    setCircleCenterX(c.centerX);
    setCircleCenterY(c.centerY);
    setModified();
}

int CircleSubmap::radius() const { return circleRadius(); }

int CircleSubmap::centerX() const { return circleCenterX(); }

int CircleSubmap::centerY() const { return circleCenterY(); }

// ---- RingSubmap ------------------------------------------------------------------

RingSubmap::RingSubmap(Map* map, submapinfo* record) : CircleSubmap(map, record) { initRing(); }

RingSubmap::RingSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                       const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                       int baseZoomWidth, int baseZoomHeight)
    : CircleSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                   zoomFactor, baseZoomWidth, baseZoomHeight) {
    initRing();
}

RingSubmap::RingSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                       const char* name, int layoutStyle, int flags)
    : CircleSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initRing();
}

RingSubmap::RingSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : CircleSubmap(map, object, connSymbol, name) {
    initRing();
}

RingSubmap::~RingSubmap() = default;

// Called from all four constructors, the one for stored records included, because the value comes
// from a resource and not from the record.
void RingSubmap::initRing() { minLabelRadius = kinds::labelRadiusResource(&XbaseResources::ringSymbolRadius); }

// Creates the ring in the window on the first call and adjusts the existing one afterwards, with
// ringHandle telling the two apart. Without a window or with a zero radius nothing is drawn.
void RingSubmap::positionBackboneSymbol() {
    SubmapWin* w = window();
    if (!w || circleRadius() == 0) return;
    int x = circleCenterX(), y = circleCenterY();
    mapToWindow(&x, &y);
    // The ring has 0.6 of the circle's radius, cut to a whole number before scaling and again
    // after. Radius 126 gives 75, and at scale 2 the ring is 150, not 151.
    int ring = static_cast<int>(static_cast<int>(0.6 * circleRadius()) * scale);
    if (ringHandle) {
        w->setRingBackbone(static_cast<int>(ringHandle), x, y, ring);
        return;
    }
    int handle = w->addRingBackbone(x, y, ring, nullptr);
    // Zero or a set top bit marks a failed add. ringHandle then stays 0, so the next call tries to
    // add the ring again.
    if (handle == 0 || (static_cast<unsigned int>(handle) & 0x80000000u)) {
        debugMessage("RingSubmap::positionBackboneSymbol: Symbol ERROR 0x%x.", static_cast<unsigned int>(handle));
        return;
    }
    ringHandle = static_cast<unsigned int>(handle);
}

// Only forgets the handle and asks nothing of the window; the next positionBackboneSymbol adds a
// new ring.
void RingSubmap::clearBackbone() { ringHandle = 0; }

bool RingSubmap::hasBackbone() { return true; }

// The window's handle of the ring, carried in the pointer the model's slot
// returns.
MapSymbol* RingSubmap::backboneSymbol() { return reinterpret_cast<MapSymbol*>(ringHandle); }

// ---- StarSubmap ------------------------------------------------------------------

StarSubmap::StarSubmap(Map* map, submapinfo* record) : CircleSubmap(map, record) { initStar(); }

StarSubmap::StarSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                       const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                       int baseZoomWidth, int baseZoomHeight)
    : CircleSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                   zoomFactor, baseZoomWidth, baseZoomHeight) {
    initStar();
}

StarSubmap::StarSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                       const char* name, int layoutStyle, int flags)
    : CircleSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initStar();
}

StarSubmap::~StarSubmap() = default;

void StarSubmap::initStar() { minLabelRadius = kinds::labelRadiusResource(&XbaseResources::starSymbolRadius); }

// The centre is not part of the sequence, so it is picked out of the holding area after the base
// class has placed its symbols. If several symbols carry the star centre placement, each one
// displaces the one before and the last stays.
void StarSubmap::placeSymbolsByCoords() {
    SeqSubmap::placeSymbolsByCoords();
    for (MapSymbol* s : symbolsOf(holdingArea()))
        if (s->placementType() == placementStarCenter) updateStarCenter(s);
}

// The circle is laid out first because it sets the centre point at which the star symbol is then
// put.
int StarSubmap::doLayout() {
    CircleSubmap::doLayout();
    positionStarCenter();
    return 0;
}

// A null position is accepted. The test is a range with both ends included, so it depends on the
// order of the placement values.
int StarSubmap::acceptsPlacement(QZwSymbolPosition* position) {
    if (!position) return 1;
    int p = kinds::positionPlacement(position);
    return p >= placementNone && p <= placementStarCenter ? 1 : 0;
}

// The centre is given up before the base class removes the symbol, so starCenterSymbol does not go
// on pointing at a symbol that has left the submap.
int StarSubmap::removeSymbolFromSubmap(MapSymbol* symbol) {
    if (symbol && symbol->isStarCenter()) unsetStarCenter();
    return SeqSubmap::removeSymbolFromSubmap(symbol);
}

// Requests a new centre, or clears it for null. Returns 0, or -1 when the map is closed or
// read-only. A new symbol is only marked and put in the holding area here; starCenterSymbol
// changes later, in updateStarCenter, once placeSymbolsByCoords finds the symbol there.
int StarSubmap::starCenter(MapSymbol* symbol) {
    Map* m = map();
    if (!m || !m->isOpen()) {
        debugMessage("StarSubmap::starCenter: Map not open.");
        return -1;
    }
    if (m->isReadOnly()) {
        debugMessage("StarSubmap::starCenter: Map not read-write.");
        return -1;
    }
    // Also ends a call with null when there is no centre to clear.
    if (symbol == starCenterSymbol) return 0;
    if (!symbol) {
        // Kept because unsetStarCenter resets the member, while the record still has to be written
        // afterwards.
        MapSymbol* old = starCenterSymbol;
        unsetStarCenter();
        if (old) {
            old->updateSubmapWithSymbol();
            old->writeRecord();
        }
        return 0;
    }
    kinds::unlist(this, symbol);
    if (IconSymbol* icon = asIcon(symbol)) {
        icon->clearPosition(false);
        icon->changePlacementType(placementStarCenter);
    }
    kinds::appendToHoldingArea(this, symbol);
    symbol->updateSubmapWithSymbol();
    symbol->writeRecord();
    if (isLayoutOn()) redoLayout();
    return 0;
}

// Sends the centre back to the holding area, or to the placed list if it is hidden, and clears the
// member. It writes no record; that is left to the caller.
void StarSubmap::unsetStarCenter() {
    MapSymbol* old = starCenterSymbol;
    if (!old) return;
    kinds::unlist(this, old);
    if (IconSymbol* icon = asIcon(old)) icon->clearPosition(false);
    if (old->isHidden())
        addToPlaced(old);
    else
        kinds::appendToHoldingArea(this, old);
    starCenterSymbol = nullptr;
}

// Makes the symbol the centre, displacing any other one, and moves it to the placed list.
void StarSubmap::updateStarCenter(MapSymbol* symbol) {
    if (!symbol) {
        debugMessage("StarSubmap::updateStarCenter: No star center symbol.");
        return;
    }
    // Passing the present centre again leaves this null, so the symbol is not sent to the holding
    // area and is just positioned and listed anew.
    MapSymbol* old = starCenterSymbol != symbol ? starCenterSymbol : nullptr;
    if (old) unsetStarCenter();
    // Must be set before positionStarCenter, which works on this member and takes no argument.
    starCenterSymbol = symbol;
    kinds::unlist(this, symbol);
    positionStarCenter();
    addToPlaced(symbol);
    // With a full layout still due, neither the old centre's record nor the window is updated
    // here.
    if (!needsFullLayout()) {
        if (old) {
            old->updateSubmapWithSymbol();
            old->writeRecord();
        }
        symbol->positionSymbolOnWindow();
    }
}

void StarSubmap::positionStarCenter() {
    if (!starCenterSymbol) return;
    // A centre of (0, 0) counts as not yet laid out, and the middle of the submap is used and kept
    // instead: 400 by 300 gives (200, 150).
    if (circleCenterX() == 0 && circleCenterY() == 0) {
        setCircleCenterX(width() / 2);
        setCircleCenterY(height() / 2);
    }
    if (IconSymbol* icon = asIcon(starCenterSymbol)) icon->placeAsStarCenter(circleCenterX(), circleCenterY());
}
