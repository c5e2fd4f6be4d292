// How a submap maps its plane onto the window: the bounding box of its
// placed symbols with a margin, the scale factors that fit it into the
// window (or the record's zoom instead), the symbol radius drawn, and the
// conversions between submap and window coordinates. Every conversion from
// floating point truncates toward zero.
#include <limits.h>

#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "widgets/SubmapWin.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// Keeps a window size of zero or less from producing a zero or negative scale, by which
// windowToMap would divide.
int atLeastOne(int v) { return v < 1 ? 1 : v; }

// Keeps the drawing's proportions: the axis with room to spare is centred
// (row and bus submaps stay at the top).
void fitKeepingAspect(Submap* s, int w, int h) {
    s->offsetX = s->offsetY = 0;
    // c is the height the drawing needs at full window width. For an extent of 200 by 100 in a
    // window of 400 by 300 it is 200, so 100 pixels are spare: offsetY becomes 50 and both scales
    // 2.
    int c = static_cast<int>(static_cast<double>(w) * s->extentHeight / s->extentWidth);
    if (c <= h) {
        int style = s->layoutStyle();
        if (style != layoutRow && style != layoutBus) s->offsetY = (h - c) / 2;
        h = c;
    } else {
        // The height is the tighter limit here, so the width is derived from it. The same extent
        // in a window of 400 by 100 needs a width of 200, giving offsetX 100 and scale 1.
        int d = static_cast<int>(static_cast<double>(h) * s->extentWidth / s->extentHeight);
        if (d < w) {
            s->offsetX = (w - d) / 2;
            w = d;
        }
    }
    s->scaleX = static_cast<float>(atLeastOne(w)) / static_cast<float>(s->extentWidth);
    s->scaleY = static_cast<float>(atLeastOne(h)) / static_cast<float>(s->extentHeight);
    // Truncation above can leave the two axis scales slightly apart; the smaller one is used for
    // radii and plain sizes.
    s->scale = s->scaleX < s->scaleY ? s->scaleX : s->scaleY;
}

// A background picture fills the window: the two axes scale independently.
void fitBackground(Submap* s, int w, int h) {
    int strip = holdingStripFactor(s);
    s->scaleX = static_cast<float>(atLeastOne(w)) / static_cast<float>(s->extentWidth);
    // scale has to be set before scaledRadius is called in the next statement, because the radius
    // is computed from it.
    s->scale = s->scaleX;
    s->scaleY = static_cast<float>(atLeastOne(h - strip * s->scaledRadius())) / static_cast<float>(s->extentHeight);
    // If the height is tighter, the smaller scale also shrinks the radius and with it the strip,
    // so the height is fitted again. With radius 10, strip factor 2, extent 100 by 100 and window
    // 200 by 100, scaleY is first (100 - 40) / 100 = 0.6; the radius drops to 6 and scaleY ends at
    // 0.88, while scale stays 0.6.
    if (s->scaleY < s->scale) {
        s->scale = s->scaleY;
        s->scaleY =
            static_cast<float>(atLeastOne(h - strip * s->scaledRadius())) / static_cast<float>(s->extentHeight);
    }
}

bool fitsBackground(Submap* s) { return s->hasBackgroundGraphics() && s->layoutStyle() != layoutTree; }

}  // namespace

void Submap::resetGeometry() {
    extentWidth = extentHeight = 0;
    // The origin must return to zero because computeBounds measures from the current origin and
    // adds to it.
    originX = originY = 0;
    margin = 0;
    offsetX = offsetY = 0;
    scaleX = scaleY = scale = 1.0f;
    holdingCount = 0;
    bounds_ = SubmapBounds{};
}

void Submap::computeBounds() {
    int m = 3 * radius_;
    int strip = holdingStripFactor(this) * radius_;
    // Without a window nothing is computed, and extent, origin and record keep their values.
    if (window_ == nullptr) return;
    margin = m;
    // The box starts inside out, so the first symbol sets all four sides. If nothing is added, the
    // minimum stays above the maximum, which the emptyBox test recognises.
    bounds_ = SubmapBounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    addBackboneExtent(&bounds_);
    bool anySymbol = false;
    for (MapSymbol* s : symbolsOf(placedSymbols_)) {
        if (!s->isPlaced() || s->isHidden()) continue;
        // Positions are taken relative to the current origin, and the origin is moved by the
        // difference below, so a repeated call settles. With x from 100 to 300 and margin 30,
        // originX becomes 70 and the extent 260; the next call sees 30 to 230 and adds 0.
        int x = s->xCoord() - originX;
        int y = s->yCoord() - originY;
        if (x < bounds_.minX) bounds_.minX = x;
        if (y < bounds_.minY) bounds_.minY = y;
        if (x > bounds_.maxX) bounds_.maxX = x;
        if (y > bounds_.maxY) bounds_.maxY = y;
        anySymbol = true;
    }
    // A kind with a backbone that drew nothing yet has an empty box too.
    bool emptyBox = bounds_.minX > bounds_.maxX || bounds_.minY > bounds_.maxY;
    int storeWidth = 0, storeHeight = 0;
    if ((!anySymbol && !hasBackbone()) || emptyBox) {
        // An empty submap takes its stored size if both sides are set, else half the window: 800
        // by 600 pixels give an extent of 400 by 300.
        if (record_->width >= 1 && record_->height >= 1) {
            extentWidth = record_->width;
            extentHeight = record_->height;
        } else {
            int x = 0, y = 0, w = 0, h = 0;
            window_->getGeometry(&x, &y, &w, &h);
            extentWidth = w / 2;
            extentHeight = h / 2;
        }
        originX = originY = 0;
        storeWidth = extentWidth;
        storeHeight = extentHeight;
    } else if (fitsBackground(this)) {
        // With a picture the stored size wins over the symbols, so moving a symbol does not
        // rescale the picture. setBackgroundGraphics zeroes that size when a picture is added or
        // removed, which leads to the other branch here.
        if (record_->width >= 1 && record_->height >= 1) {
            extentWidth = record_->width;
            extentHeight = record_->height;
        } else {
            extentWidth = m + bounds_.maxX;
            extentHeight = m + bounds_.maxY;
        }
        originX = originY = 0;
        storeWidth = extentWidth;
        storeHeight = extentHeight;
    } else {
        extentWidth = bounds_.maxX - bounds_.minX + 2 * m;
        // The height also takes in the strip for the holding area; the width needs only the
        // margins.
        extentHeight = bounds_.maxY - bounds_.minY + 2 * m + strip;
        originX += bounds_.minX - m;
        originY += bounds_.minY - m;
        // In this case the stored size only grows; symbols moving closer together do not reduce
        // it.
        storeWidth = record_->width > bounds_.maxX ? record_->width : bounds_.maxX;
        storeHeight = record_->height > bounds_.maxY ? record_->height : bounds_.maxY;
    }
    if (storeWidth != record_->width || storeHeight != record_->height) {
        record_->width = storeWidth;
        record_->height = storeHeight;
        setModified();
    }
    writeIfModified();
}

void Submap::setScaleFactors(int width, int height) {
    // The fitting functions divide by both extents, so this guard has to come before them.
    if (extentWidth < 1 || extentHeight < 1) {
        debugMessage("Submap::setScaleFactors: Submap size not set.\n");
        scaleX = scaleY = scale = 1.0f;
        return;
    }
    // A size of 0 by 0 stands for the current map size of the window.
    if (width == 0 && height == 0 && window_ != nullptr) window_->mapSize(&width, &height);
    offsetX = offsetY = 0;
    if (fitsBackground(this)) {
        fitBackground(this, width, height);
        return;
    }
    fitKeepingAspect(this, width, height);
    int border = minimumBorder(this);
    // The margin shrinks with the drawing, so it is checked in window pixels. With margin 10,
    // scale 0.5 and border 8 it shows as 5 pixels: the margin becomes 8 / 0.5 + 1 = 17, the extent
    // grows by 14 and the origin moves left by 7. The drawing is then fitted again.
    if (static_cast<int>(static_cast<float>(margin) * scale) < border) {
        int wider = static_cast<int>(static_cast<float>(border) / scale) + 1;
        int d = wider - margin;
        margin = wider;
        extentWidth += 2 * d;
        originX -= d;
        fitKeepingAspect(this, width, height);
    }
}

void Submap::scaleSubmap(int width, int height) {
    if (window_ == nullptr) {
        debugMessage("Submap::scaleSubmap: No submap window.\n");
        return;
    }
    // The factors must be current before the symbols are repositioned, since the conversions to
    // window coordinates read them.
    setScaleFactors(width, height);
    window_->suspendDrawing();
    rescaleSymbols();
    // Setting the radius ends the held redraw.
    window_->setMapRadius(scaledRadius());
}

void Submap::rescaleSymbols() {
    // Connections are redrawn last because they join symbols that the earlier steps have just
    // moved.
    positionBackboneSymbol();
    rescalePlacedSymbols();
    rescaleHoldingArea(this);
    redrawConnections(this);
}

void Submap::rescalePlacedSymbols() {
    for (MapSymbol* s : symbolsOf(placedSymbols_))
        if (s->isPlaced() && !s->isHidden()) s->positionSymbolOnWindow();
}

// A zoom of 0 means fit to the window, that is scaling on; other values switch scaling off and use
// the base size and zoom position. A request that changes nothing returns 0 without touching the
// record.
int Submap::zoomFactor(float zoom, int baseZoomWidth, int baseZoomHeight, bool write, int zoomX, int zoomY) {
    if (!map_->isOpen()) {
        debugMessage("Submap::zoomFactor: Map not open.\n");
        return -1;
    }
    if (zoom == 0 && isScalingOn()) return 0;
    bool differs = zoom != record_->zoomFactor || baseZoomWidth != record_->baseZoomWidth ||
                   baseZoomHeight != record_->baseZoomHeight || zoomX != record_->zoomX || zoomY != record_->zoomY;
    if (zoom != 0 && !isScalingOn() && !differs) return 0;
    if (zoom == 0)
        setScalingOn();
    else
        clearScalingOn();
    record_->zoomFactor = zoom;
    record_->baseZoomWidth = baseZoomWidth;
    record_->baseZoomHeight = baseZoomHeight;
    record_->zoomX = zoomX;
    record_->zoomY = zoomY;
    // On a read-only map the zoom still takes effect in memory and in the window, but it does not
    // mark the submap as modified.
    if (!map_->isReadOnly()) setModified();
    if (window_ != nullptr) {
        if (isScalingOn())
            window_->setZoomFactor(0);
        else
            window_->setZoom(zoom, baseZoomWidth, baseZoomHeight, zoomX, zoomY);
        refreshGeometry();
    }
    if (write) writeIfModified();
    return 0;
}

int Submap::scaledRadius() {
    // The uniform scale is used, not an axis scale, and the result is capped: radius 10 at scale 2
    // gives 20, or 15 if the maximum is 15.
    int r = static_cast<int>(static_cast<float>(radius_) * scale);
    int most = maximumRadius(this);
    return r < most ? r : most;
}

// The window reads the new scaledRadius itself.
void Submap::setWindowGeometry(int x, int y, int width, int height) {
    // An extent of zero on both axes means no geometry has been computed yet, so the call is
    // ignored and not recorded.
    if (extentWidth == 0 && extentHeight == 0) return;
    if (isScalingOn()) {
        // Only a row submap with layout on, in a writable map and itself writable, is laid out
        // anew for the new window size. The others keep their positions and are merely rescaled.
        if (!isLayoutOn() || map_->isReadOnly() || isReadOnly() || !isRow()) {
            if (!hasBackgroundGraphics()) {
                resetGeometry();
                computeBounds();
            }
            if (!holdingArea_->isEmpty()) {
                // The holding area is built with up-to-date factors, so these are computed from
                // the window's own size first; scaleSubmap then applies the size passed in.
                setScaleFactors(0, 0);
                buildHoldingArea();
            }
            scaleSubmap(width, height);
        } else {
            relayout();
        }
        clearPlacementChanged();
    }
    // The comparison must precede the assignments, or a change would go unnoticed and not be
    // written.
    if (x != record_->windowX || y != record_->windowY || width != record_->windowWidth ||
        height != record_->windowHeight)
        setModified();
    record_->windowX = x;
    record_->windowY = y;
    record_->windowWidth = width;
    record_->windowHeight = height;
    writeIfModified();
}

void Submap::setWindowPosition(int x, int y) {
    if (x != record_->windowX || y != record_->windowY) setModified();
    record_->windowX = x;
    record_->windowY = y;
    writeIfModified();
}

// Undoes mapToWindow in reverse order: offset, scale, origin. With offset 50, scale 2 and origin
// 70, window x 250 gives 200 / 2 + 70 = 170, and 170 maps back to 250. Truncation loses the
// remainder, so 251 gives 170 as well.
void Submap::windowToMap(int* x, int* y) {
    *x = static_cast<int>(static_cast<float>(*x - offsetX) / scaleX) + originX;
    *y = static_cast<int>(static_cast<float>(*y - offsetY) / scaleY) + originY;
}

void Submap::mapToWindow(int* x, int* y) {
    mapToWindowUnshifted(x, y);
    *x += offsetX;
    *y += offsetY;
}

void Submap::mapToWindowUnshifted(int* x, int* y) {
    *x = static_cast<int>(static_cast<float>(*x - originX) * scaleX);
    *y = static_cast<int>(static_cast<float>(*y - originY) * scaleY);
}

void Submap::addOrigin(int* x, int* y) {
    *x += originX;
    *y += originY;
}

void Submap::subtractOrigin(int* x, int* y) {
    *x -= originX;
    *y -= originY;
}

// Sizes that must look the same in both directions use the uniform scale; lengths along one axis
// use that axis's factor. The two can differ widely under a background picture.
int Submap::scaleSize(int length) { return static_cast<int>(static_cast<float>(length) * scale); }
int Submap::scaleLength(int length) { return static_cast<int>(static_cast<float>(length) * scaleX); }
int Submap::scaleHeight(int length) { return static_cast<int>(static_cast<float>(length) * scaleY); }
float Submap::scaleHeightF(int length) { return static_cast<float>(length) * scaleY; }

// Converts a position given within a caller's frame to the submap's plane. The record grows to at
// least the frame size first, so the factor is not below 1: width 1000 and frame 500 turn x 100
// into 200, while frame 2000 raises the width to 2000 and leaves 100.
void Submap::mapFromFrame(int* x, int* y, int frameWidth, int frameHeight) {
    // validatePosition refuses empty frames; nothing to convert against.
    if (frameWidth < 1 || frameHeight < 1) return;
    bool grew = false;
    if (record_->width < frameWidth) {
        record_->width = frameWidth;
        grew = true;
    }
    if (record_->height < frameHeight) {
        record_->height = frameHeight;
        grew = true;
    }
    if (grew) {
        setModified();
        if (isDisplayed()) refreshGeometry();
    }
    *x = static_cast<int>(static_cast<float>(*x) *
                          (static_cast<float>(record_->width) / static_cast<float>(frameWidth)));
    *y = static_cast<int>(static_cast<float>(*y) *
                          (static_cast<float>(record_->height) / static_cast<float>(frameHeight)));
    if (grew) writeIfModified();
}
