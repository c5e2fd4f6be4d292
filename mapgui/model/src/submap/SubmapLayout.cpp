// When a submap lays out its symbols and redraws its geometry: switching
// automatic layout, running it now or at the batch end, the full re-layout
// that forgets the stored size, and the cheaper refresh of the geometry.
#include "model/Exit.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "widgets/SubmapWin.h"
#include "SubmapInternal.h"

using namespace submapcode;

// Returns 0 when the setting already matches, and -1 when the map or submap is read-only or when
// layout is asked for on a submap whose style is layoutNone.
int Submap::enableLayout(bool on) {
    if (map_->isReadOnly() || isReadOnly()) {
        debugMessage("Submap::enableLayout: Map not read-write.\n");
        return -1;
    }
    if (record_->layoutStyle == layoutNone && on) return -1;
    bool changed = false;
    if (on && !isLayoutOn()) {
        // The flag goes on before layout() runs, since needsFullLayout answers no while it is off.
        setLayoutOn();
        changed = true;
        layout();
    } else if (!on && isLayoutOn()) {
        clearLayoutOn();
        changed = true;
    }
    if (changed) {
        updateTitle();
        write();
        if (window_ != nullptr) {
            // Held icons need the strip while layout is off, so with three icons waiting,
            // switching layout off raises a factor of 0 to 4.
            int factor = holdingStripFactor(this);
            if (factor != window_->holdingFactor) window_->setHoldingFactor(factor);
            refreshGeometry();
        }
    }
    return 0;
}

void Submap::layout() {
    if (map_->isReadOnly()) {
        debugMessage("Submap::layout: Map not read-write.\n");
        return;
    }
    if (window_ == nullptr) return;
    if (map_->isBatchMode()) {
        // The pending flag outlives this return and is cleared at the end of a later run outside
        // batch mode.
        markLayoutPending();
        return;
    }
    // Icons with coordinates leave the holding area first; otherwise they would count as held and
    // could force a full layout.
    placeSymbolsByCoords();
    if (needsFullLayout()) {
        fullRelayout();
        clearPlacementChanged();
    } else {
        if (!holdingArea_->isEmpty()) updateHoldingArea();
        if (hasNewConns()) redrawConnections(this);
    }
    clearLayoutPending();
}

void Submap::markLayoutPending() {
    setLayoutPending();
    map_->addChangedSubmap(this);
}

bool Submap::needsFullLayout() {
    return isLayoutOn() && (!holdingArea_->isEmpty() || hasNewConns() || needsRelayout());
}

void Submap::fullRelayout() {
    resetGeometry();
    if (record_->width != 0 || record_->height != 0) {
        record_->width = record_->height = 0;
        setModified();
    }
    doLayout();
    // The size is cleared again in case doLayout stored one, so computeBounds starts from a record
    // of 0 by 0.
    if (record_->width != 0 || record_->height != 0) record_->width = record_->height = 0;
    computeBounds();
    if (!holdingArea_->isEmpty()) {
        setScaleFactors(0, 0);
        buildHoldingArea();
    }
    scaleSubmap(0, 0);
    clearNeedsRelayout();
}

void Submap::refreshGeometry() {
    resetGeometry();
    computeBounds();
    if (!holdingArea_->isEmpty()) {
        // placeInHoldingArea divides by scaleX and scaleY, so the scale is set before the held
        // icons get their coordinates.
        setScaleFactors(0, 0);
        buildHoldingArea();
    }
    scaleSubmap(0, 0);
}

void Submap::placeAndRefresh() {
    resetGeometry();
    placeSymbolsByCoords();
    // An empty placed list with icons still held takes the full path even while automatic layout
    // is off.
    if (needsFullLayout() || (placedSymbols_->isEmpty() && !holdingArea_->isEmpty()))
        fullRelayout();
    else
        refreshGeometry();
}

void Submap::relayout() {
    if (!isDisplayed()) return;
    placeSymbolsByCoords();
    fullRelayout();
}

void Submap::setNewConnections(bool on) {
    if (on && !hasNewConns()) {
        setNewConns();
        setModified();
    } else if (!on && hasNewConns()) {
        clearNewConns();
        setModified();
    }
    writeIfModified();
}
