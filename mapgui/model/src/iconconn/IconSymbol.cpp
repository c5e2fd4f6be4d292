// Icon symbols: where an icon stands (coordinates, after a predecessor in a
// sequence, or as the centre of a star), the checks of positions that
// applications ask for, the operator's drags, and drawing the icon.
#include <string.h>

#include "dialogs/MessageBoxes.h"
#include "layout/CircleSubmap.h"
#include "layout/MapDbRecords.h"
#include "model/Exit.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwtypes.h"
#include "widgets/SubmapWin.h"

namespace {

// The map API's refusals of an icon position.
enum { badPredecessor = 161, badFrameSize = 162, outsideFrame = 163 };

// Zero stands for "no object": a null object and an object without a record both give 0, so the
// record builders below need no checks of their own.
QZwObjectId idOf(MapObject* object) {
    return object != nullptr && object->record_ != nullptr ? object->record_->objectId : 0;
}

unsigned int submapIdOf(Submap* submap) {
    return submap != nullptr && submap->record_ != nullptr ? submap->record_->submapId : 0;
}

const char* typeNameOf(SymbolType* type) { return type != nullptr ? type->fullName() : nullptr; }

// Plane, status and status source 0: the symbol works them out itself.
syminfo* operatorRecord(Submap* submap, MapObject* object, SymbolType* type, const char* label, int x, int y) {
    // The operator's icon has its place from the start: placementCoords with the given x and y go
    // straight into the record. apiRecord differs here, as it begins with placementNone and leaves
    // the position to setPositionInfo.
    return newIconSymInfo(0, label, idOf(object), submapIdOf(submap), 0, 0, 0, typeNameOf(type), behaviorExplode,
                          nullptr, x, y, placementCoords);
}

syminfo* apiRecord(Submap* submap, MapObject* object, SymbolType* type, const char* label, int status,
                   int statusSource) {
    return newIconSymInfo(0, label, idOf(object), submapIdOf(submap), planeApplication,
                          static_cast<unsigned int>(status), statusSource, typeNameOf(type), behaviorExplode, nullptr,
                          0, 0, placementNone);
}

// A copy starts unplaced: the submap that takes it decides where it goes.
syminfo* copyRecord(Submap* submap, MapSymbol* source) {
    const syminfo* r = source != nullptr ? source->record_ : nullptr;
    // Without a source record the base class still receives a complete record, with no label,
    // object 0 and no symbol type.
    if (r == nullptr) return newIconSymInfo(0, nullptr, 0, submapIdOf(submap), 0, 0, 0, nullptr, behaviorExplode,
                                            nullptr, 0, 0, placementNone);
    return newIconSymInfo(0, r->label, r->objectId, submapIdOf(submap), r->plane, r->status, r->statusSource,
                          r->symbolType, r->behavior, &r->exec, 0, 0, placementNone);
}

MapObject* objectOf(MapSymbol* source) { return source != nullptr ? source->mapObject_ : nullptr; }

SymbolType* typeOf(MapSymbol* source) {
    // The type is looked up again by the name in the source's record; a source without a type name
    // gives null.
    return source != nullptr && source->record_ != nullptr && source->record_->symbolType != nullptr
               ? findSymbolType(source->record_->symbolType)
               : nullptr;
}

// Only a shadow stands for the same applications as its source.
SimpleAppList* appsOf(MapSymbol* source, int asShadow) {
    return asShadow && source != nullptr ? source->apps() : nullptr;
}

unsigned int copyFlags(MapSymbol* source) {
    // Only the hidden label is carried over as a flag: 1 when the source does not display its
    // label, otherwise 0.
    return source != nullptr && source->record_ != nullptr && !source->isLabelDisplayed() ? 1u : 0u;
}

StarSubmap* starOf(Submap* submap) {
    // Null for every submap that is not laid out as a star, so callers must test the result before
    // they use it.
    return submap != nullptr && submap->record_ != nullptr && submap->layoutStyle() == layoutStar
               ? dynamic_cast<StarSubmap*>(submap)
               : nullptr;
}

}  // namespace

// Takes over a ready record as it is; unlike the other constructors it neither looks for a star
// centre nor writes anything.
IconSymbol::IconSymbol(Submap* submap, syminfo* record) : MapSymbol(submap, record) {}

IconSymbol::IconSymbol(Submap* submap, MapObject* object, SymbolType* symbolType, const char* label,
                       SimpleAppList* apps, unsigned int flags, int x, int y)
    : MapSymbol(submap, object, operatorRecord(submap, object, symbolType, label, x, y), apps, symbolType, flags,
                true) {
    if (isValid()) checkStarCenter();
}

IconSymbol::IconSymbol(Submap* submap, MapObject* object, SymbolType* symbolType, const char* label,
                       SimpleAppList* apps, unsigned int flags, int status, int statusSource,
                       QZwSymbolPosition* position)
    : MapSymbol(submap, object, apiRecord(submap, object, symbolType, label, status, statusSource), apps, symbolType,
                flags, false) {
    if (!isValid()) return;
    checkStarCenter();
    // A refused position makes the whole symbol invalid, and its record is not written here; the
    // reason stays in _QZwError. A null position is no refusal: the icon is then created with
    // placementNone.
    if (setPositionInfo(position) < 0)
        setInvalid();
    else
        writeRecord();
}

IconSymbol::IconSymbol(Submap* submap, MapSymbol* source, int asShadow, int firstEnd)
    : MapSymbol(submap, objectOf(source), copyRecord(submap, source), appsOf(source, asShadow), typeOf(source),
                copyFlags(source), false) {
    if (!isValid()) return;
    checkStarCenter();
    if (asShadow) {
        // firstEnd counts only for a shadow, where it tells which of the two ends this icon stands
        // for; a plain copy ignores it.
        if (firstEnd)
            setEnd1Shadow();
        else
            setEnd2Shadow();
    }
    // Comes last, after the star centre check and the shadow marks.
    if (submap_ != nullptr) writeRecord();
}

IconSymbol::~IconSymbol() {}

int IconSymbol::checkStarCenter() {
    // The star learns of its centre only if the submap really has the star layout; otherwise
    // starOf gives null and nothing happens. The result is 0 in either case.
    if (isStarCenter())
        if (StarSubmap* star = starOf(submap_)) star->starCenter(this);
    return 0;
}

void IconSymbol::markPlaced(bool flush) {
    // An icon that is already placed is not marked modified again, so repeated calls cause no
    // needless write.
    if (!isPlaced()) {
        setPlaced();
        updateWindowState();
        setModified();
    }
    // The parameter hides the method of the same name, hence this->. Callers that change more
    // fields pass false and flush once at the end; with true the flush comes even if nothing
    // changed here, which also covers earlier changes.
    if (flush) this->flush();
}

void IconSymbol::markUnplaced(bool flush) {
    if (isPlaced()) {
        clearPlaced();
        updateWindowState();
        setModified();
    }
    // Tested apart from the placed mark, so a row mark is removed even from an icon that was not
    // placed.
    if (isRowPlaced()) {
        clearRowPlaced();
        setModified();
    }
    if (flush) this->flush();
}

// Through the comparing setters, so that a position that really changes is
// stored with the next flush.
void IconSymbol::clearPosition(bool flush) {
    // No flush yet: placement, coordinates and the star centre mark change below, and one flush at
    // the end covers them all.
    markUnplaced(false);
    changePlacementType(placementNone);
    changeCoords(0, 0);
    if (isStarCenter()) {
        clearStarCenter();
        setModified();
    }
    if (flush) this->flush();
}

void IconSymbol::markRowPlaced() {
    if (isRowPlaced()) return;
    setRowPlaced();
    setModified();
}

void IconSymbol::changePlacementType(int placement) {
    // Equal values return early, so the record is marked modified only for a real change.
    // changeCoords and changePredecessorId keep the same rule.
    if (placementType() == placement) return;
    setPlacementType(placement);
    setModified();
}

void IconSymbol::changeCoords(int x, int y) {
    if (xCoord() == x && yCoord() == y) return;
    setPosition(x, y);
    setModified();
}

// The holding area's strip places: drawn there, never stored.
void IconSymbol::storeCoords(int x, int y) { setPosition(x, y); }

void IconSymbol::changePredecessorId(unsigned int id) {
    if (predecessorId() == id) return;
    setPredecessorId(id);
    setModified();
}

// The common part of the three place methods below. It does not flush, so each of them can add its
// own fields first and must flush afterwards.
void IconSymbol::recordPlacement(int x, int y, int placement) {
    markPlaced(false);
    changeCoords(x, y);
    changePlacementType(placement);
}

void IconSymbol::placeAtCoords(int x, int y) {
    recordPlacement(x, y, placementCoords);
    flush();
}

void IconSymbol::placeAsStarCenter(int x, int y) {
    recordPlacement(x, y, placementStarCenter);
    // The star itself is not told here; only the icon's mark is set, and only once.
    if (!isStarCenter()) {
        setStarCenter();
        setModified();
    }
    flush();
}

void IconSymbol::placeAfter(IconSymbol* predecessor, int x, int y) {
    recordPlacement(x, y, placementSequence);
    // A null predecessor, or one without a record, is stored as id 0. The pointer is kept beside
    // the id because setSymbolPosition compares with it to recognise a request that changes
    // nothing.
    changePredecessorId(predecessor != nullptr && predecessor->record_ != nullptr ? predecessor->symbolId() : 0);
    predecessor_ = predecessor;
    flush();
}

// Checks without changing any icon: 0 means acceptable, -1 refused with the reason in _QZwError. A
// null position is acceptable and stands for no position.
int IconSymbol::validatePosition(Submap* submap, QZwSymbolPosition* position) {
    _QZwError = mapErrNone;
    if (position == nullptr) return 0;
    if (submap == nullptr || !submap->acceptsPlacement(position) || position->placement < placementNone ||
        position->placement > placementStarCenter) {
        _QZwError = mapErrBadPosition;
        return -1;
    }
    if (position->placement == placementCoords) {
        const auto& c = position->un.coords;
        if (c.width < 1 || c.height < 1) {
            _QZwError = badFrameSize;
            return -1;
        }
        // Both edges belong to the frame: with a width of 100, x may be 0 to 100, while 101 or -1
        // gives outsideFrame.
        if (c.x < 0 || c.y < 0 || c.x > c.width || c.y > c.height) {
            _QZwError = outsideFrame;
            return -1;
        }
    } else if (position->placement == placementSequence && position->un.pred_symbol != 0) {
        // A predecessor must stand in the same submap; one found elsewhere in the map is refused
        // like an unknown id. Id 0 names no predecessor and skips this lookup.
        Map* map = submap->map();
        MapSymbol* pred = map != nullptr ? map->findMapSymbol(position->un.pred_symbol) : nullptr;
        if (pred == nullptr || pred->submap_ != submap) {
            _QZwError = badPredecessor;
            return -1;
        }
    }
    return 0;
}

// Changes only the record's fields: it does not draw, place or flush, which is left to the caller.
// When validation fails, the old placement and coordinates remain.
int IconSymbol::setPositionInfo(QZwSymbolPosition* position) {
    _QZwError = mapErrNone;
    if (submap_ == nullptr) {
        debugMessage("IconSymbol::setPositionInfo: No submap.\n");
        return -1;
    }
    if (position == nullptr) {
        // Only the placement type is reset; the old coordinates stay in the record.
        changePlacementType(placementNone);
        return 0;
    }
    if (validatePosition(submap_, position) < 0) return -1;
    changePlacementType(position->placement);
    if (position->placement == placementCoords) {
        int x = position->un.coords.x;
        int y = position->un.coords.y;
        // The caller's coordinates refer to a frame of its own size, so they are converted in
        // place before they are stored. Validation has made sure that width and height are at
        // least 1.
        submap_->mapFromFrame(&x, &y, position->un.coords.width, position->un.coords.height);
        changeCoords(x, y);
    } else if (position->placement == placementSequence) {
        changePredecessorId(position->un.pred_symbol);
    }
    return 0;
}

void IconSymbol::repositionInSubmap() {
    if (submap_ == nullptr) return;
    // The icon is first taken out of its old place, then put in again by its placement type.
    // Callers must therefore have set the new type and coordinates before.
    submap_->unplaceSymbol(this);
    updateSubmapWithSymbol();
}

int IconSymbol::setSymbolPosition(QZwSymbolPosition* position) {
    _QZwError = mapErrNone;
    Map* m = map();
    if (m == nullptr || !m->isOpen() || submap_ == nullptr) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (m->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    // A null position counts as placementNone. This also makes the access to position->un further
    // down valid, since placementSequence can then come only from a real position.
    int placement = position != nullptr ? position->placement : placementNone;
    if (placement < placementNone || placement > placementStarCenter) {
        _QZwError = mapErrBadPosition;
        return -1;
    }
    // The icon already follows this predecessor, so the call succeeds without a new layout, a move
    // event or a flush.
    if (placement == placementSequence && predecessor_ != nullptr && predecessor_->record_ != nullptr &&
        predecessor_->symbolId() == position->un.pred_symbol)
        return 0;
    if (setPositionInfo(position) < 0) return -1;
    if (isStarCenter()) {
        if (placement == placementCoords) {
            // setPositionInfo has just stored placementCoords; this call turns it back into
            // placementStarCenter with the converted coordinates, so the centre moves but stays
            // the centre.
            placeAsStarCenter(xCoord(), yCoord());
            positionSymbolOnWindow();
        } else if (placement != placementStarCenter) {
            // The star loses its centre; this icon joins the ring.
            if (StarSubmap* star = starOf(submap_)) star->unsetStarCenter();
            // Whether no placement or a sequence was asked for, the former centre ends as a
            // sequence member, and this must be set before it is repositioned.
            changePlacementType(placementSequence);
            repositionInSubmap();
        }
    } else {
        repositionInSubmap();
        if (submap_->layoutStyle() == layoutStar) submap_->relayout();
    }
    sendMoveEvent();
    flush();
    return 0;
}

int IconSymbol::move(int x, int y) {
    Map* m = map();
    if (m == nullptr || !m->isOpen() || submap_ == nullptr) {
        debugMessage("IconSymbol::move(UI): Map not open.\n");
        return -1;
    }
    // A refused drag returns 0, not -1. While a group is dragged neither the redraw nor the
    // message is issued, so the operator does not get one box per icon.
    if (m->isReadOnly() || m->isSnapshot() || submap_->isReadOnly()) {
        // Put the dragged picture back where the symbol stays.
        if (!submap_->moveInProgress()) {
            submap_->refreshGeometry();
            showErrorDialog(_qzwstringMsg(4, 25, "Moves are not allowed on a read-only map,\na read-only submap or "
                                                 "snapshot."),
                            nullptr);
        }
        return 0;
    }
    // The drag arrives in window coordinates; from here on x and y are map coordinates.
    submap_->windowToMap(&x, &y);
    if (isStarCenter()) {
        placeAsStarCenter(x, y);
        positionSymbolOnWindow();
    } else {
        // Must be read before the repositioning below, which can change the placed state.
        bool fromHoldingArea = !isPlaced() && !submap_->moveInProgress();
        setPosition(x, y);
        setPlacementType(placementCoords);
        repositionInSubmap();
        if (fromHoldingArea) submap_->updateHoldingArea();
    }
    sendMoveEvent();
    flush();
    return 0;
}

int IconSymbol::getSymbolVarietyInfo(QZwSymbolInfo* info) {
    if (info == nullptr) {
        debugMessage("IconSymbol::getSymbolVarietyInfo: No symbol.\n");
        return -1;
    }
    if (submap_ == nullptr) {
        debugMessage("IconSymbol::getSymbolVarietyInfo: No submap.\n");
        return -1;
    }
    QZwSymbolPosition& position = info->var_un.position;
    // Cleared before anything else, so that the early return for an unplaced icon and the members
    // a placement does not use give zeros.
    memset(&info->var_un, 0, sizeof info->var_un);
    // An unplaced icon has no position to tell, whatever its record holds.
    if (!isPlaced()) return 0;
    position.placement = placementType();
    switch (position.placement) {
    case placementNone: break;
    case placementSequence: position.un.pred_symbol = predecessorId(); break;
    case placementCoords:
    case placementStarCenter: {
        int x = xCoord();
        int y = yCoord();
        // Reported relative to the submap's origin, with the submap's own size as the frame, which
        // is the form setSymbolPosition takes.
        submap_->subtractOrigin(&x, &y);
        position.un.coords.x = x;
        position.un.coords.y = y;
        position.un.coords.width = submap_->width();
        position.un.coords.height = submap_->height();
        break;
    }
    default: debugMessage("IconSymbol::getSymbolVarietyInfo: Invalid placement.\n"); break;
    }
    return 0;
}

void IconSymbol::positionSymbolOnWindow() {
    if (submap_ == nullptr || submap_->window() == nullptr) return;
    // A hidden icon is neither added nor moved; its coordinates stay in the record.
    if (isHidden()) return;
    SubmapWin* window = submap_->window();
    int x = xCoord();
    int y = yCoord();
    if (isPlaced())
        submap_->mapToWindow(&x, &y);
    else
        submap_->mapToWindowUnshifted(&x, &y);
    // Handle 0 means that the window does not show this icon yet: the first call adds it, later
    // calls only move it.
    if (windowHandle_ != 0) {
        window->moveIcon(windowHandle_, x, y);
    } else {
        int handle = window->addIcon(symbolType_, label(), static_cast<int>(status()), state(), plane(), x, y, this);
        // After a failure windowHandle_ stays 0, so the next call tries to add the icon again.
        if (handle <= 0) {
            debugMessage("IconSymbol::positionSymbolOnWindow: Symbol ERROR 0x%x.\n", static_cast<unsigned>(handle));
            return;
        }
        windowHandle_ = handle;
    }
    // A placed icon outside the drawing makes the drawing grow to it; not
    // while a group is dragged (the window moves the rest), and not over a
    // background picture, whose size is fixed.
    if (isPlaced() && !submap_->hasBackgroundGraphics()) {
        const SubmapBounds* b = submap_->bounds();
        // Four zeros mean that no bounds are known, and then nothing counts as outside. With minX
        // 0 and maxX 500, an icon at x 500 is still inside and one at 520 triggers the refresh.
        bool noBounds = b->minX == 0 && b->minY == 0 && b->maxX == 0 && b->maxY == 0;
        bool outside = xCoord() < b->minX || xCoord() > b->maxX || yCoord() < b->minY || yCoord() > b->maxY;
        if (!noBounds && outside && !submap_->moveInProgress()) submap_->refreshGeometry();
    }
}

void IconSymbol::updateSubmapWithSymbol() {
    if (submap_ == nullptr) {
        debugMessage("IconSymbol::updateSubmapWithSymbol: No submap.\n");
        return;
    }
    // With layout on, the submap arranges its icons itself and the placement type is not looked at
    // here.
    if (submap_->isLayoutOn()) {
        submap_->layout();
        return;
    }
    switch (placementType()) {
    case placementCoords: submap_->placeSymbolByCoords(this); break;
    case placementStarCenter: submap_->layout(); break;
    case placementNone:
    case placementSequence: {
        // Only the height is used; it stays 0 when the submap has no window.
        int width = 0;
        int height = 0;
        if (submap_->window() != nullptr) submap_->window()->mapSize(&width, &height);
        // The strip place comes first, because positionSymbolOnWindow draws the icon at the
        // coordinates it finds then.
        submap_->placeInHoldingArea(this, height);
        positionSymbolOnWindow();
        break;
    }
    default: debugMessage("IconSymbol::updateSubmapWithSymbol: Bad placement.\n"); break;
    }
}

int IconSymbol::hide() {
    if (submap_ == nullptr) {
        debugMessage("IconSymbol::hide: No submap.\n");
        return -1;
    }
    if (isHidden()) return 0;
    // The submap is told before the base class acts. An icon that is already hidden has returned
    // above, so the submap is not told twice; unhide works the same way.
    submap_->hideSymbol(this);
    return MapSymbol::hide();
}

int IconSymbol::unhide() {
    if (submap_ == nullptr) {
        debugMessage("IconSymbol::unhide: No submap.\n");
        return -1;
    }
    if (!isHidden()) return 0;
    submap_->unhideSymbol(this);
    return MapSymbol::unhide();
}
