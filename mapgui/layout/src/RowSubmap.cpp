// Row and bus submaps: the sequence in rows that fill the window's width,
// optionally sorted; the bus kind hangs its rows under a serpentine line.
#include "layout/RowSubmap.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "KindGeometry.h"
#include "KindSupport.h"
#include "model/Exit.h"
#include "widgets/SubmapWin.h"

using kinds::asIcon;
using kinds::symbolsOf;

namespace {

// Element i describes list[i], so an index that kindgeo returns for the slots can be used on the
// same symbol list. Hidden symbols keep their element and carry a flag; leaving them out would
// shift the indexes.
std::vector<kindgeo::Slot> slotsOf(const std::vector<MapSymbol*>& list) {
    std::vector<kindgeo::Slot> slots(list.size());
    for (size_t i = 0; i < list.size(); i++) {
        slots[i].x = list[i]->xCoord();
        slots[i].y = list[i]->yCoord();
        slots[i].hidden = list[i]->isHidden() != 0;
        slots[i].rowMember = list[i]->isRowPlaced() != 0;
        slots[i].placement = list[i]->placementType();
    }
    return slots;
}

}  // namespace

// ---- BaseRowSubmap -------------------------------------------------------------

BaseRowSubmap::BaseRowSubmap(Map* map, submapinfo* record) : SeqSubmap(map, record) { initRow(); }

BaseRowSubmap::BaseRowSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle,
                             Submap* parentSubmap, const char* comments, const char* backgroundGraphics,
                             int scalingOn, float zoomFactor, int baseZoomWidth, int baseZoomHeight)
    : SeqSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                zoomFactor, baseZoomWidth, baseZoomHeight) {
    initRow();
    // Only newly created submaps take the environment's default order. The constructor from a
    // record stops after initRow, so it does not replace the order the record carries.
    if (isValid()) setDefaultSortOrder();
}

BaseRowSubmap::BaseRowSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                             const char* name, int layoutStyle, int flags)
    : SeqSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initRow();
    if (isValid()) setDefaultSortOrder();
}

BaseRowSubmap::BaseRowSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : SeqSubmap(map, object, connSymbol, name) {
    initRow();
    if (isValid()) setDefaultSortOrder();
}

BaseRowSubmap::~BaseRowSubmap() = default;

// Runs in each constructor once the base is built, because the spacing is looked up through this
// submap's atlas. Without an atlas the label space is 0.
void BaseRowSubmap::initRow() {
    minLabelRadius = kinds::labelRadiusResource(&XbaseResources::busSymbolRadius);
    // Multiplying before dividing keeps the half: a spacing of 25 gives 75 / 2 = 37, whereas 3 / 2
    // taken first would give 25.
    labelSpace = kinds::atlasOf(this) ? kinds::atlasSpacing(this) * 3 / 2 : 0;
    if (isValid()) setRadius(kinds::atlasSpacing(this));
}

// The order of the three steps matters. The merge finds neighbours by coordinates, so it must see
// the positions of the previous layout. The row layout then moves the symbols, and the relink
// stores each predecessor together with the new coordinates.
int BaseRowSubmap::doLayout() {
    mergeSequence();
    doRowLayout();
    relinkSequence();
    return 0;
}

// Moves the line's corner by the distance that brings the bounds' minimum to newMin. With minX -30
// and newMin 10, the corner moves 40 to the right. Width, row height and row count stay as they
// are.
int BaseRowSubmap::shiftBackbone(SubmapBounds* bounds, int newMin) {
    setBusUpperX(busUpperX() + newMin - bounds->minX);
    setBusUpperY(busUpperY() + newMin - bounds->minY);
    setModified();
    return 0;
}

bool BaseRowSubmap::isRow() { return true; }

bool BaseRowSubmap::isSortable() { return true; }

// The field must be set before the relayout, because doRowLayout reads the order back through
// sortOrder().
int BaseRowSubmap::setSortOrder(int order) {
    setSortOrderField(order);
    setModified();
    write();
    redoLayout();
    return 0;
}

// An icon added while the submap is displayed with layout on triggers a complete layout, since one
// more symbol can move the others. Null, non-icon symbols and submaps not displayed or without
// layout go to the base class.
int BaseRowSubmap::addSymbol(MapSymbol* symbol) {
    if (symbol && isDisplayed() && isLayoutOn() && symbol->isIconSymbol()) {
        placeNewSymbol(symbol);
        // A symbol of normal status skips the propagation.
        if (symbol->status() != statusNormal) propagateStatus();
        return 0;
    }
    Submap::addSymbol(symbol);
    return 0;
}

int BaseRowSubmap::removeSymbolFromSubmap(MapSymbol* symbol) { return SeqSubmap::removeSymbolFromSubmap(symbol); }

int BaseRowSubmap::hideSymbol(MapSymbol* symbol) { return SeqSubmap::hideSymbol(symbol); }

// Finds the symbol after which a point falls in the rows. It passes the same radius, drop length,
// label space and direction that doRowLayout uses, so the point is measured against the rows as
// laid out. Null means that no symbol precedes the point.
MapSymbol* BaseRowSubmap::predecessorAt(int x, int y) {
    std::vector<MapSymbol*> list = symbolsOf(placedSymbols());
    int i = kindgeo::rowPredecessor(slotsOf(list), x, y, radius(), dropLength, labelSpace, alternateDirection != 0);
    return i < 0 ? nullptr : list[static_cast<size_t>(i)];
}

// Computes no position for the symbol itself; layout() arranges the whole submap. The argument
// only serves the null check.
int BaseRowSubmap::placeNewSymbol(MapSymbol* symbol) {
    if (!symbol) {
        debugMessage("BaseRowSubmap::placeNewSymbo: No symbol.");
        return -1;
    }
    layout();
    return 0;
}

// Gives the shown symbols their coordinates and stores the measures of the rows. Sorting works on
// a local vector, so the placed list and the stored predecessors keep the sequence order. Without
// a window it returns before touching anything, and the earlier measures stay.
void BaseRowSubmap::doRowLayout() {
    SubmapWin* w = window();
    if (!w) {
        debugMessage("BaseRowSubmap::doRowLayout: No submap window.");
        return;
    }
    // Zeroed before the test for an empty list, so a submap with nothing shown ends with 0 rows,
    // for which BusSubmap::positionBackboneSymbol does nothing.
    setBusUpperX(0);
    setBusUpperY(0);
    setRowWidth(0);
    setRowHeight(0);
    setNumRows(0);
    // Hidden symbols take no slot, so the rows close up over them and their coordinates stay
    // unchanged.
    std::vector<MapSymbol*> shown;
    for (MapSymbol* s : symbolsOf(placedSymbols()))
        if (!s->isHidden()) shown.push_back(s);
    if (shown.empty()) return;
    int order = sortOrder();
    // An order outside the known range is replaced by the label order in the field too, so
    // sortKey, which reads the field again, agrees with the local value.
    if (order < sortByLabel || order > sortByPhysAddress) {
        setSortOrderField(sortByLabel);
        order = sortByLabel;
    }
    if (order != sortByNone) {
        std::vector<std::string> keys;
        for (MapSymbol* s : shown) {
            char* key = sortKey(s);
            // sortKey hands over a strdup copy, freed here once the string has its own. A null
            // from a failed allocation counts as an empty key.
            keys.push_back(key ? key : "");
            free(key);
        }
        std::vector<MapSymbol*> sorted;
        // The result holds indexes into shown: 2, 0, 1 would put shown[2] first. The keys were
        // pushed for each symbol without gaps, which keeps both vectors in step.
        for (int i : kindgeo::sortedOrder(keys)) sorted.push_back(shown[static_cast<size_t>(i)]);
        shown = sorted;
        // Cleared in the member, not in a local, so that predecessorAt later reads the same
        // direction as this layout.
        alternateDirection = 0;
    }
    kindgeo::RowInput in;
    in.radius = radius();
    in.dropLength = dropLength;
    in.labelSpace = labelSpace;
    in.fontHeight = w->labelFontHeight(in.radius);
    w->mapSize(&in.mapWidth, &in.mapHeight);
    in.layoutOn = isLayoutOn() != 0;
    in.alternate = alternateDirection != 0;
    std::vector<kindgeo::Slot> slots(shown.size());
    std::vector<kindgeo::Slot*> order2;
    // rowLayout writes the coordinates through these pointers. The slots vector must not grow
    // after this point, or they would dangle.
    for (kindgeo::Slot& s : slots) order2.push_back(&s);
    kindgeo::RowGeometry g = kindgeo::rowLayout(in, order2);
    for (size_t i = 0; i < shown.size(); i++) {
        // A symbol that is no icon still used up its slot, so i stays matched to shown. The mark
        // set here comes back as rowMember in slotsOf.
        if (IconSymbol* icon = asIcon(shown[i])) {
            icon->markRowPlaced();
            icon->changeCoords(slots[i].x, slots[i].y);
        }
    }
    setBusUpperX(g.busUpperX);
    setBusUpperY(g.busUpperY);
    setRowWidth(g.busRowWidth);
    setRowHeight(g.busRowHeight);
    setNumRows(g.rows);
    setModified();
}

// ---- RowSubmap -------------------------------------------------------------------

RowSubmap::RowSubmap(Map* map, submapinfo* record) : BaseRowSubmap(map, record) {}

RowSubmap::RowSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                     const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                     int baseZoomWidth, int baseZoomHeight)
    : BaseRowSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                    zoomFactor, baseZoomWidth, baseZoomHeight) {}

RowSubmap::RowSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                     const char* name, int layoutStyle, int flags)
    : BaseRowSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {}

RowSubmap::~RowSubmap() = default;

// A row submap has no line to measure, so it adds one point from the row measures. With a width of
// 440 and a radius of 20, x is 400.
void RowSubmap::addBackboneExtent(SubmapBounds* bounds) {
    kinds::addPoint(bounds, rowWidth() - 2 * radius(), rowHeight());
}

// ---- BusSubmap -------------------------------------------------------------------

BusSubmap::BusSubmap(Map* map, submapinfo* record) : BaseRowSubmap(map, record) { initBus(false); }

BusSubmap::BusSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                     const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                     int baseZoomWidth, int baseZoomHeight)
    : BaseRowSubmap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn,
                    zoomFactor, baseZoomWidth, baseZoomHeight) {
    initBus(true);
}

BusSubmap::BusSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                     const char* name, int layoutStyle, int flags)
    : BaseRowSubmap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initBus(true);
}

BusSubmap::BusSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : BaseRowSubmap(map, object, connSymbol, name) {
    initBus(true);
}

BusSubmap::~BusSubmap() = default;

// With fresh false, as for a submap built from a record, only the direction and the drop length
// are set, and the stored line geometry is left alone. Runs after initRow, whose radius and label
// space it uses.
void BusSubmap::initBus(bool fresh) {
    alternateDirection = 1;
    dropLength = kinds::atlasSpacing(this) / 2;
    if (!fresh || !isValid()) return;
    // One row of five columns until the first layout.
    int r = radius();
    setNumRows(1);
    setBusUpperX(r);
    setBusUpperY(r + labelSpace);
    // Five columns of four radii each, plus one radius at both ends. A radius of 20 gives 400 + 40
    // = 440.
    setRowWidth(4 * r * 5 + 2 * r);
    // With a spacing and radius of 20, the drop length is 10 and the label space 30, so the row is
    // 10 + 40 + 30 = 80 high.
    setRowHeight(dropLength + 2 * r + labelSpace);
    setModified();
    write();
}

// Draws the line or moves the one already drawn. Called before there is a window or a laid-out
// row, it does nothing.
void BusSubmap::positionBackboneSymbol() {
    SubmapWin* w = window();
    if (!w || numRows() == 0) return;
    int ux = busUpperX(), uy = busUpperY();
    // Converts both values in place, so the map coordinates are read again from the submap for the
    // right end below.
    mapToWindow(&ux, &uy);
    int ex = busUpperX() + rowWidth(), ey = busUpperY();
    mapToWindow(&ex, &ey);
    int width = static_cast<int>(rowWidth() * scaleX);
    // Stays a float so that fractions reach the window: a row height of 75 at scale 0.5 is 37.5.
    float step = static_cast<float>(rowHeight() * scaleY);
    if (busHandle) {
        w->setBusBackbone(static_cast<int>(busHandle), ux, uy, width, step, numRows(), ex);
        return;
    }
    int handle = w->addBusBackbone(ux, uy, width, step, numRows(), ex, nullptr);
    // Zero or a set top bit counts as failure, for example 0x80000001. The handle then stays 0,
    // and the next call tries to add the line again.
    if (handle == 0 || (static_cast<unsigned int>(handle) & 0x80000000u)) {
        debugMessage("BusSubmap::positionBackboneSymbol: Symbol ERROR 0x%x.", static_cast<unsigned int>(handle));
        return;
    }
    busHandle = static_cast<unsigned int>(handle);
}

// Only forgets the handle and asks nothing of the window. The next positioning therefore adds a
// new line instead of moving the old one.
void BusSubmap::clearBackbone() { busHandle = 0; }

// Both ends of the first row's line go into the bounds, so the line counts even where no symbol
// reaches as far.
void BusSubmap::addBackboneExtent(SubmapBounds* bounds) {
    kinds::addPoint(bounds, busUpperX(), busUpperY());
    kinds::addPoint(bounds, busUpperX() + rowWidth(), busUpperY());
}

bool BusSubmap::hasBackbone() { return true; }

// The window's handle of the bus, carried in the pointer the model's slot
// returns.
MapSymbol* BusSubmap::backboneSymbol() { return reinterpret_cast<MapSymbol*>(busHandle); }
