// The map widget's drawing layer: one call per X primitive, all into
// drawWindow, so drawing can be redirected by changing that window.
#include <cstring>

#include "mapwidget/MapWidgetP.h"

namespace {
Display* dpyOf(Widget w) { return XtDisplay(w); }
// The target is read from the widget at each call, so a change of drawWindow takes effect with the
// very next primitive.
Window winOf(Widget w) { return mapOf(w)->map.drawWindow; }
// The calls guarded by this draw nothing, and report nothing, before the widget is realized or
// while drawWindow is zero.
bool ready(Widget w) { return XtIsRealized(w) && winOf(w); }
}  // namespace

void mwClearArea(Widget w, int x, int y, unsigned width, unsigned height, Bool exposures) {
    // A zero width or height clears to the window's edge in X: never ask for that here.
    if (!ready(w) || width == 0 || height == 0) return;
    // While a DamageScope is open the server is asked for no Expose events; the cleared rectangle
    // joins the region, and the scope repaints it at its end.
    Region damage = mapOf(w)->map.damage;
    if (exposures && damage) {
        XClearArea(dpyOf(w), winOf(w), x, y, width, height, False);
        XRectangle r = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                        static_cast<unsigned short>(height)};
        XUnionRectWithRegion(&r, damage, damage);
        return;
    }
    XClearArea(dpyOf(w), winOf(w), x, y, width, height, exposures);
}

// Scopes nest: only the one that finds no region yet creates it and becomes outermost, so a chain
// of erases inside it ends in one repaint. On a widget that is not ready the scope does nothing.
DamageScope::DamageScope(Widget w) : w_(w) {
    MapW mw = mapOf(w);
    if (mw->map.damage || !ready(w)) return;
    mw->map.damage = XCreateRegion();
    outermost_ = true;
}

DamageScope::~DamageScope() {
    if (!outermost_) return;
    MapW mw = mapOf(w_);
    Region damage = mw->map.damage;
    // The field is emptied before the repaint, so a clear made during mwExpose does not add to the
    // region being walked.
    mw->map.damage = nullptr;
    // What the server's exposures would have repainted, without waiting for
    // them: the symbols in the cleared areas, in the order of a full redraw.
    if (!XEmptyRegion(damage)) mwExpose(w_, nullptr, damage);
    XDestroyRegion(damage);
}

// Here the zero sizes are wanted, as they take in the whole window. No exposures are asked for, so
// the caller has to redraw.
void mwClearAll(Widget w) {
    if (ready(w)) XClearArea(dpyOf(w), winOf(w), 0, 0, 0, 0, False);
}

void mwDrawLine(Widget w, GC gc, int x1, int y1, int x2, int y2) {
    if (ready(w)) XDrawLine(dpyOf(w), winOf(w), gc, x1, y1, x2, y2);
}

void mwDrawLines(Widget w, GC gc, XPoint* points, int count) {
    if (ready(w) && count > 0) XDrawLines(dpyOf(w), winOf(w), gc, points, count, CoordModeOrigin);
}

void mwDrawRectangle(Widget w, GC gc, int x, int y, unsigned width, unsigned height) {
    if (ready(w)) XDrawRectangle(dpyOf(w), winOf(w), gc, x, y, width, height);
}

void mwDrawArcs(Widget w, GC gc, XArc* arcs, int count) {
    if (ready(w) && count > 0) XDrawArcs(dpyOf(w), winOf(w), gc, arcs, count);
}

void mwFillPolygon(Widget w, GC gc, XPoint* points, int count) {
    if (ready(w) && count > 0) XFillPolygon(dpyOf(w), winOf(w), gc, points, count, Complex, CoordModeOrigin);
}

void mwFillArcs(Widget w, GC gc, XArc* arcs, int count) {
    if (ready(w) && count > 0) XFillArcs(dpyOf(w), winOf(w), gc, arcs, count);
}

void mwFillRectangle(Widget w, GC gc, int x, int y, unsigned width, unsigned height) {
    if (ready(w)) XFillRectangle(dpyOf(w), winOf(w), gc, x, y, width, height);
}

void mwDrawArc(Widget w, GC gc, int x, int y, unsigned width, unsigned height, int a1, int a2) {
    if (ready(w)) XDrawArc(dpyOf(w), winOf(w), gc, x, y, width, height, a1, a2);
}

// The font set is not a parameter: the caller leaves it in currentFontSet first, as labelGeometry
// does. Without one no text appears.
void mwDrawString(Widget w, GC gc, int x, int y, const char* text) {
    MapW mw = mapOf(w);
    if (ready(w) && text && mw->map.currentFontSet)
        XmbDrawString(dpyOf(w), winOf(w), mw->map.currentFontSet, gc, x, y, text, static_cast<int>(strlen(text)));
}

void mwDrawPoint(Widget w, GC gc, int x, int y) {
    if (ready(w)) XDrawPoint(dpyOf(w), winOf(w), gc, x, y);
}

// This needs no ready test, because it changes the GC alone and touches no window.
void mwSetTSOrigin(Widget w, GC gc, int x, int y) { XSetTSOrigin(dpyOf(w), gc, x, y); }

LabelMetrics mwLabelMetrics(XFontSet fs, const char* text) {
    LabelMetrics m;
    if (!fs) return m;
    XFontSetExtents* e = XExtentsOfFontSet(fs);
    // Only the width depends on the text. Height and inkBottom come from the font set's largest
    // extents, so labels in one font line up. With max ink y = -12 and height 15, inkBottom is 3,
    // the depth below the baseline.
    m.width = XmbTextEscapement(fs, text ? text : "", text ? static_cast<int>(strlen(text)) : 0);
    m.height = e->max_logical_extent.height;
    m.inkBottom = e->max_ink_extent.y + e->max_ink_extent.height;
    return m;
}
