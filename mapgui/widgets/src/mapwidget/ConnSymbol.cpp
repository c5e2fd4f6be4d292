// Connection symbols of the map widget: end points, line, selection band,
// label, erasing and the hit band; and the line types they draw with.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mapwidget/MapWidgetP.h"

// Draws the links of the map widget and the ring or bus backbones they may end on. A connection
// registers with its icons when built and leaves them when deleted; each draw reads the icons'
// present positions, rebuilds the band polygon and its region, then draws line and label. Erasing
// and hit testing rely on the state that the last draw left behind. Backbones sit in slots of the
// map widget and are reached by handles; changing one stores its geometry without redrawing it or
// its connections.
ConnType::ConnType(int style, int width, int offset, int count, const char* list)
    : lineWidth(width), lineStyle(style), dashOffset(offset), dashCount(count) {
    // Style 0 is LineSolid, which needs no dashes. If the copy can't be allocated, the count drops
    // to 0 and drawLine leaves the GC's dash pattern alone.
    if (style != 0 && count > 0 && list) {
        dashList = static_cast<char*>(malloc(count));
        if (dashList)
            memcpy(dashList, list, count);
        else
            dashCount = 0;
    } else {
        dashCount = 0;
    }
}

ConnType::~ConnType() { free(dashList); }

void ConnType::drawLine(Widget w, GC gc, int x1, int y1, int x2, int y2) const {
    Display* dpy = XtDisplay(w);
    XSetLineAttributes(dpy, gc, lineWidth, lineStyle, CapButt, JoinMiter);
    if (dashList) XSetDashes(dpy, gc, dashOffset, dashList, dashCount);
    mwDrawLine(w, gc, x1, y1, x2, y2);
    // The GC is shared: without this reset the label frame drawn next would take on the line's
    // width and dashes.
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);
}

// `from` must not be null; `to` may be, for a connection that ends on a backbone. The label is
// copied, so the caller keeps its text.
ConnC::ConnC(ConnType* t, IconC* f, IconC* tt, Backbone* bb, Boolean sh, int fl, int st, const char* text,
             XtPointer data)
    : type(t), shadow(sh), flags(fl), status(st), from(f), to(tt), toBackbone(bb), userData(data) {
    label = strdup(text ? text : "");
    from->addConnection(this);
    if (to) to->addConnection(this);
}

// Leaving both icons keeps them from holding a dangling pointer. The backbone needs no such call,
// as the constructor never registers with it.
ConnC::~ConnC() {
    free(label);
    delete[] band;
    if (region) XDestroyRegion(region);
    if (from) from->removeConnection(this);
    if (to) to->removeConnection(this);
}

// Copying before freeing keeps the old label when memory runs out and lets `text` point into the
// current label.
void ConnC::setLabel(const char* text) {
    char* copy = strdup(text ? text : "");
    if (!copy) return;
    free(label);
    label = copy;
}

// Finds where a line from the icon at (ix, iy) meets the backbone.
void ConnC::backboneEnd(const Backbone* b, int ix, int iy, int* ex, int* ey) {
    if (b->kind == 0) {
        // The y difference is reversed because screen y grows downward. For a ring at (100, 100)
        // with radius 50, an icon at (100, 20) gives a quarter turn and the end (100, 50); an icon
        // on the centre gives angle 0, the rightmost point.
        double angle = atan2(static_cast<double>(b->y - iy), static_cast<double>(ix - b->x));
        *ex = b->x + static_cast<int>(cos(angle) * b->radius);
        *ey = b->y - static_cast<int>(sin(angle) * b->radius);
        return;
    }
    *ex = ix;
    int n = b->segmentCount;
    if (n <= 0 || !b->points) {
        *ey = iy;
        return;
    }
    // Picks the last row at or above the icon, which needs rows running from top to bottom. With
    // rows at 10, 40 and 70, y 55 gives 40, y 5 gives the first row and y 90 the last.
    int taken = n - 1;
    for (int k = 0; k < n; ++k) {
        if (b->points[2 * k].y > iy) {
            taken = k > 0 ? k - 1 : 0;
            break;
        }
    }
    *ey = b->points[2 * taken].y;
}

namespace {
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
}  // namespace

// Places the label just below the middle of the line, using the ends from the last draw. On false,
// with a hidden or empty label, the outputs are not set.
bool ConnC::labelBox(Widget w, XFontSet* fs, int* textX, int* baseline, XRectangle* box) {
    MapW mw = mapOf(w);
    if ((flags & iconLabelHidden) || !label || !*label) return false;
    int r = mw->map.mapRadius;
    int mx = abs(x1 - x2) / 2 + (x1 < x2 ? x1 : x2);
    int my = abs(y1 - y2) / 2 + (y1 < y2 ? y1 : y2);
    *fs = QzmapFontForLabel(w, r, label);
    mw->map.currentFontSet = *fs;
    LabelMetrics m = mwLabelMetrics(*fs, label);
    // With metrics 40 by 12 the box is 43 by 13, the text starts 21 left of the middle and the box
    // 23 left.
    int W = m.width + 3, B = m.height + 1;
    *textX = mx - W / 2;
    *baseline = my + B + 1;
    box->x = static_cast<short>(*textX - 2);
    box->y = static_cast<short>(*baseline - m.height + m.inkBottom - 1);
    box->width = static_cast<unsigned short>(W);
    box->height = static_cast<unsigned short>(B);
    return true;
}

// While the connection is moving, only a forced call draws, and with the rubber-band GC.
void ConnC::draw(Widget w, Boolean force) {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w) || (moving && !force)) return;
    if (!(from->flags & iconConnectable) || (to && !(to->flags & iconConnectable))) return;
    Display* dpy = XtDisplay(w);
    // Shadows go first so that the line lies over them.
    if (!moving) from->drawShadow(w);
    x1 = from->x;
    y1 = from->y;
    if (!to && toBackbone) {
        backboneEnd(toBackbone, x1, y1, &x2, &y2);
    } else if (to) {
        if (!moving) to->drawShadow(w);
        x2 = to->x;
        y2 = to->y;
    }
    delete[] band;
    band = new XPoint[5];
    // p is 1 when x and y change in the same direction, -1 when they oppose, and tilts the band's
    // ends across the line. From (0, 0) to (100, 50) the corners are (-5, 5), (5, -5), (105, 45)
    // and (95, 55).
    int sy = sign(y2 - y1), sx = sign(x2 - x1), p = sx * sy;
    auto set = [&](int i, int px, int py) {
        band[i].x = static_cast<short>(px);
        band[i].y = static_cast<short>(py);
    };
    // Also taken when both ends coincide.
    if (sy == 0) {
        set(0, x1, y1 + 5), set(1, x1, y1 - 5), set(2, x2, y2 - 5), set(3, x2, y2 + 5), set(4, x1, y1 + 5);
    } else if (sx == 0) {
        set(0, x1 - 5, y1), set(1, x1 + 5, y1), set(2, x2 + 5, y2), set(3, x2 - 5, y2), set(4, x1 - 5, y1);
    } else {
        set(0, x1 - 5, y1 + 5 * p), set(1, x1 + 5, y1 - 5 * p), set(2, x2 + 5, y2 - 5 * p),
            set(3, x2 - 5, y2 + 5 * p), set(4, x1 - 5, y1 + 5 * p);
    }
    GC gc = moving ? mw->map.rubberBandGC : mw->map.normalGC;
    if (flags & iconSelected) {
        XSetForeground(dpy, gc, mw->map.selectColor);
        mwFillPolygon(w, gc, band, 5);
    }
    if (region) XDestroyRegion(region);
    // Built whether or not the band is painted, since hitPoint tests it for unselected connections
    // too.
    region = XPolygonRegion(band, 5, WindingRule);
    Pixel colour = (flags & iconHighlighted) ? mw->map.lineHighlightColor : mwStatusLineColor(mw, status);
    // Moving overrides both the highlight and the status colour.
    if (moving) colour = mw->map.symbolInteriorColor;
    XSetForeground(dpy, gc, colour);
    type->drawLine(w, gc, x1, y1, x2, y2);

    XFontSet fs = nullptr;
    int textX = 0, baseline = 0;
    XRectangle box;
    if (labelBox(w, &fs, &textX, &baseline, &box)) {
        bool hl = flags & iconHighlighted;
        XSetForeground(dpy, gc, mw->map.lineColor);
        mwDrawRectangle(w, gc, box.x, box.y, box.width, box.height);
        XSetForeground(dpy, gc, hl ? mw->map.labelColor : mw->map.labelBackground);
        // The frame covers one pixel more than box.width and box.height, so the fill starts one
        // inside and is one smaller; the test keeps the size above 0.
        if (box.width > 1 && box.height > 1) mwFillRectangle(w, gc, box.x + 1, box.y + 1, box.width - 1, box.height - 1);
        XSetForeground(dpy, gc, hl ? mw->map.labelBackground : mw->map.labelColor);
        mw->map.currentFontSet = fs;
        mwDrawString(w, gc, textX, baseline, label);
    }
    // Redraws the icons over the line ends, except while drawingConnections is set.
    if (!mw->map.drawingConnections && !moving) {
        from->draw(w, False, nullptr);
        if (to) to->draw(w, False, nullptr);
    }
}

void ConnC::erase(Widget w) {
    if (!XtIsRealized(w)) return;
    // A moving connection is erased by repeating its drawing, which works if the rubber-band GC
    // cancels itself and the icons have not moved since.
    if (moving) {
        draw(w, True);
        return;
    }
    if (region) {
        XRectangle clip;
        XClipBox(region, &clip);
        mwClearArea(w, clip.x, clip.y, clip.width, clip.height, True);
        XDestroyRegion(region);
        // Until the next draw, hitPoint now finds nothing.
        region = nullptr;
    }
    XFontSet fs = nullptr;
    int textX = 0, baseline = 0;
    XRectangle box;
    // The box is measured from the current label, so erase before setLabel or parts of a longer
    // old text can remain.
    if (labelBox(w, &fs, &textX, &baseline, &box))
        mwClearArea(w, box.x, box.y, box.width + 3, box.height + 3, True);
}

bool ConnC::hitPoint(int px, int py) const { return region && XPointInRegion(region, px, py); }

// ---- backbones ------------------------------------------------------------------

void Backbone::setBus(int x0, int y0, int segmentWidth, float rowStep, int segments) {
    delete[] points;
    points = nullptr;
    segmentCount = segments > 0 ? segments : 0;
    if (!segmentCount) return;
    points = new XPoint[2 * segmentCount];
    // Rows alternate direction, so the polyline snakes. Three segments of 100 from (10, 20) with
    // step 30 run 10 to 110 at y 20, 110 to 10 at y 50 and 10 to 110 at y 80.
    int h = x0, d = 1;
    float acc = static_cast<float>(y0);
    for (int j = 0; j < segmentCount; ++j) {
        int yj = static_cast<int>(acc);
        int next = h + segmentWidth * d;
        points[2 * j] = XPoint{static_cast<short>(h), static_cast<short>(yj)};
        points[2 * j + 1] = XPoint{static_cast<short>(next), static_cast<short>(yj)};
        h = next;
        d = -d;
        // Summed as a float so fractions carry over: from 0 with step 10.5 the rows fall at 0, 10
        // and 21.
        acc += rowStep;
    }
}

void Backbone::draw(Widget w) const {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w)) return;
    GC gc = mw->map.normalGC;
    XSetForeground(XtDisplay(w), gc, mw->map.lineColor);
    if (kind == 0) {
        mwDrawArc(w, gc, x - radius, y - radius, 2 * radius, 2 * radius, 0, 360 * 64);
    } else if (segmentCount > 0) {
        // One polyline through all points also draws the uprights joining the rows.
        mwDrawLines(w, gc, points, 2 * segmentCount);
    }
}

namespace {

// Takes ownership of b and deletes it when no slot is available.
int addBackbone(Widget w, Backbone* b) {
    MapW mw = mapOf(w);
    int slot = mwFreeSlot(reinterpret_cast<void***>(&mw->map.backbones), &mw->map.backboneCount,
                          &mw->map.backboneCapacity, &mw->map.backboneHoles);
    if (slot < 0) {
        delete b;
        return -1;
    }
    mw->map.backbones[slot] = b;
    if (!mw->map.drawingSuspended) b->draw(w);
    // The added 1 keeps the part below the marker bit from being 0: slot 0 becomes the bit plus 1.
    return static_cast<int>(mwBackboneBit) + slot + 1;
}

}  // namespace

int QzmapAddRingBackbone(Widget w, int x, int y, int radius, XtPointer userData) {
    if (!isMapWidget(w)) return -1;
    Backbone* b = new Backbone;
    b->kind = 0;
    b->x = x;
    b->y = y;
    b->radius = radius;
    b->userData = userData;
    return addBackbone(w, b);
}

int QzmapAddBusBackbone(Widget w, int x, int y, int segmentWidth, float rowStep, int segmentCount, int,
                        XtPointer userData) {
    if (!isMapWidget(w)) return -1;
    Backbone* b = new Backbone;
    b->kind = 1;
    b->x = x;
    b->y = y;
    b->userData = userData;
    b->setBus(x, y, segmentWidth, rowStep, segmentCount);
    return addBackbone(w, b);
}

// Returns qzmapBadBackbone for a wrong widget or unknown handle, -1 for a bus and 0 when stored.
// The caller has to redraw.
int QzmapSetRingBackbone(Widget w, int handle, int x, int y, int radius) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadBackbone);
    Backbone* b = mwBackboneFor(mapOf(w), handle);
    if (!b) return static_cast<int>(qzmapBadBackbone);
    if (b->kind != 0) return -1;
    b->x = x;
    b->y = y;
    b->radius = radius;
    return 0;
}

int QzmapSetBusBackbone(Widget w, int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount, int) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadBackbone);
    Backbone* b = mwBackboneFor(mapOf(w), handle);
    if (!b) return static_cast<int>(qzmapBadBackbone);
    if (b->kind != 1) return -1;
    b->x = x;
    b->y = y;
    // Replaces the point array, so pointers into the old one become invalid.
    b->setBus(x, y, segmentWidth, rowStep, segmentCount);
    return 0;
}
