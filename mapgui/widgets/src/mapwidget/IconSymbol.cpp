// Icon symbols of the map widget: outlines, drawing, erasing and hit tests.
#include <Xm/DrawP.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapwidget/MapWidgetP.h"

// Shadows lie this many pixels right of and below their icon. Drawing, erasing and notePainted all
// use this value; if they differed, pieces of shadow would stay behind.
int IconC::offset = 10;

// Cuts towards zero, after a nudge of 0.001 away from zero that makes up for float error: a
// product of 6.9999 gives 7, while 6.9 gives 6. Negative values mirror this.
int mwScale(int v, float scale) {
    float p = static_cast<float>(v) * scale;
    return p >= 0 ? static_cast<int>(p + 0.001f) : static_cast<int>(p - 0.001f);
}

// ---- outlines ------------------------------------------------------------------

IconShape::IconShape(const char* n, const QzmapShapeDesc* desc) {
    name = strdup(n ? n : "");
    kind = desc->kind;
    // scaledPoints and scaledArcs divide by the extent, so it must not be zero.
    extent = desc->extent != 0 ? desc->extent : 1;
    int in = desc->count > 0 && desc->data ? desc->count : 0;
    // Kind 0 is a list of arcs, six shorts each in the order of XArc's fields, kept as given. Any
    // other kind is treated as a polygon of x, y pairs.
    if (kind == 0) {
        count = in;
        data = new short[6 * (count ? count : 1)];
        if (in) memcpy(data, desc->data, sizeof(short) * 6 * count);
        return;
    }
    // Polygons go into the extent box with y pointing down, and are closed.
    bool closed = in > 0 && desc->data[0] == desc->data[2 * (in - 1)] && desc->data[1] == desc->data[2 * (in - 1) + 1];
    // An open polygon gets its first point again at the end, so that drawing it as lines also
    // draws the last edge: a triangle of 3 points is stored with count 4. A single point equals
    // itself and stays at 1.
    count = in + ((in > 0 && !closed) ? 1 : 0);
    data = new short[2 * (count ? count : 1)];
    for (int i = 0; i < in; ++i) {
        // With extent 100, the centre (0, 0) becomes (100, 100) and (-100, 100) becomes (0, 0).
        // Scaled to radius r the box runs from 0 to 2r, which is why callers shift by x - r and y
        // - r.
        data[2 * i] = static_cast<short>(extent + desc->data[2 * i]);
        data[2 * i + 1] = static_cast<short>(extent - desc->data[2 * i + 1]);
    }
    if (count > in) {
        data[2 * in] = data[0];
        data[2 * in + 1] = data[1];
    }
}

IconShape::~IconShape() {
    // The name comes from strdup and the data from new[], so each needs its own way of release.
    free(name);
    delete[] data;
}

// The caller owns the array and must delete[] it; it has room for one point even when count is 0.
// With extent 100, radius 20 and dx 30, a stored x of 150 gives 150 * 0.2 + 30 = 60.
XPoint* IconShape::scaledPoints(int radius, int dx, int dy) const {
    float scale = static_cast<float>(radius) / static_cast<float>(extent);
    XPoint* p = new XPoint[count ? count : 1];
    for (int i = 0; i < count; ++i) {
        p[i].x = static_cast<short>(mwScale(data[2 * i], scale) + dx);
        p[i].y = static_cast<short>(mwScale(data[2 * i + 1], scale) + dy);
    }
    return p;
}

XArc* IconShape::scaledArcs(int radius, int dx, int dy) const {
    float scale = static_cast<float>(radius) / static_cast<float>(extent);
    XArc* a = new XArc[count ? count : 1];
    for (int i = 0; i < count; ++i) {
        const short* d = data + 6 * i;
        a[i].x = static_cast<short>(mwScale(d[0], scale) + dx);
        a[i].y = static_cast<short>(mwScale(d[1], scale) + dy);
        // The sizes are read as unsigned, so a value above 32767 does not turn negative. The
        // angles below are not scaled.
        a[i].width = static_cast<unsigned short>(mwScale(static_cast<unsigned short>(d[2]), scale));
        a[i].height = static_cast<unsigned short>(mwScale(static_cast<unsigned short>(d[3]), scale));
        a[i].angle1 = d[4];
        a[i].angle2 = d[5];
    }
    return a;
}

// An arc counts with its whole bounding rectangle here, so hit tests on arc shapes also accept the
// corners. The caller must destroy the region.
Region IconShape::region(int x, int y, int radius) const {
    if (kind == 0) {
        Region r = XCreateRegion();
        XArc* a = scaledArcs(radius, x - radius, y - radius);
        for (int i = 0; i < count; ++i) {
            XRectangle rect = {a[i].x, a[i].y, a[i].width, a[i].height};
            XUnionRectWithRegion(&rect, r, r);
        }
        delete[] a;
        return r;
    }
    XPoint* p = scaledPoints(radius, x - radius, y - radius);
    Region r = count > 0 ? XPolygonRegion(p, count, WindingRule) : XCreateRegion();
    delete[] p;
    return r;
}

XRectangle IconShape::regionBox(int x, int y, int radius) const {
    // The box is worked out once per radius, with the outline's corner at (0, 0), and then only
    // moved. At radius 10 a kept box at (2, 3) lands at (92, 43) for an icon at (100, 50). Icons
    // that share the shape share this result, as long as they ask for the same radius.
    if (boxRadius_ != radius) {
        Region r = region(radius, radius, radius);
        XClipBox(r, &box_);
        XDestroyRegion(r);
        boxRadius_ = radius;
    }
    XRectangle box = box_;
    // An empty region's box stays the empty box wherever the outline lies.
    if (box.width == 0 || box.height == 0) return box;
    box.x = static_cast<short>(box.x + x - radius);
    box.y = static_cast<short>(box.y + y - radius);
    return box;
}

// ---- icon records ----------------------------------------------------------------

IconC::IconC(IconShape* s, IconType* t, int nx, int ny, Boolean sh, int f, int st, const char* text,
             XtPointer data)
    : x(nx), y(ny), shadow(sh), flags(f), status(st), shape(s), type(t), userData(data) {
    label = strdup(text ? text : "");
    // Zeroed memory makes this an empty string until shownText first fills it, so setLabel can
    // search it at once.
    decoratedLabel = static_cast<char*>(calloc(strlen(label) + 5, 1));
    dragCursor = t ? mwIconTypeCursor(t) : 0;
}

IconC::~IconC() {
    // The index goes first, since its entry for this slot would otherwise outlive the icon.
    if (index_ != nullptr) index_->drop(indexSlot_);
    connections.clear();
    free(label);
    free(decoratedLabel);
}

// Leaves the old index slot before it is filed under the new one. A null index takes the icon out
// for good, and touched then does nothing.
void IconC::indexAs(IconIndex* index, int slot) {
    if (index_ != nullptr) index_->drop(indexSlot_);
    index_ = index;
    indexSlot_ = slot;
    touched();
}

// The index answers from copies of the bounds, the outline box, the framed flag and the user data.
// A change to one of them has to end here, or a rubber band finds the icon by its old state.
void IconC::touched() {
    if (index_ != nullptr) index_->put(indexSlot_, this);
}

void IconC::setLabel(const char* text) {
    const char* t = text ? text : "";
    bool decorated = decoratedLabel && strstr(decoratedLabel, "**");
    size_t n = strlen(t);
    char* lab = strdup(t);
    // Room for "**" on each side, beyond the label length + 5 of the record.
    char* dec = static_cast<char*>(calloc(n + 5, 1));
    // Both buffers exist before the old ones are freed: on failure the icon keeps its label, and
    // the text passed in may even be the current label.
    if (!lab || !dec) {
        free(lab);
        free(dec);
        return;
    }
    if (decorated)
        snprintf(dec, n + 5, "**%s**", t);
    else
        memcpy(dec, t, n + 1);
    free(label);
    free(decoratedLabel);
    label = lab;
    decoratedLabel = dec;
}

// The pointer returned belongs to the icon: the next call rewrites the buffer and setLabel frees
// it. A hidden label gives an empty string, which labelGeometry takes as no label at all.
const char* IconC::shownText() {
    if (flags & iconLabelHidden) return "";
    size_t n = strlen(label);
    if (flags & iconDecorated) {
        // "**%s**" needs label + 5 bytes: exactly the buffer's size.
        snprintf(decoratedLabel, n + 5, "**%s**", label);
    } else {
        memcpy(decoratedLabel, label, n + 1);
    }
    return decoratedLabel;
}

namespace {

// One calculation serves drawing, shadow and erasing, so that all three agree on where the label
// lies.
struct LabelGeometry {
    bool any = false;    // a text to show
    bool shown = false;  // drawn at this radius and state
    XFontSet font = nullptr;
    LabelMetrics m;
    int textX = 0, baseline = 0;
    XRectangle box = {0, 0, 0, 0};
};

LabelGeometry labelGeometry(Widget w, IconC* ic, const char* text, int r) {
    MapW mw = mapOf(w);
    LabelGeometry g;
    if (!text || !*text) return g;
    g.any = true;
    g.font = QzmapFontForLabel(w, r, text);
    // This side effect matters: mwDrawString takes its font from this field.
    mw->map.currentFontSet = g.font;
    g.m = mwLabelMetrics(g.font, text);
    g.textX = ic->x - g.m.width / 2;
    // The baseline lies one font height below the outline. For y 100, r 20, height 14 and
    // inkBottom 3 it is 134, and the box runs from 122 to 137, so the deepest ink stays above its
    // lower edge.
    g.baseline = ic->y + r + g.m.height;
    // A selected or highlighted icon shows its label at any radius, the others only from
    // minLabelRadius up.
    g.shown = (ic->flags & (iconSelected | iconHighlighted)) || r >= mw->map.minLabelRadius;
    g.box.x = static_cast<short>(g.textX - 2);
    g.box.y = static_cast<short>(g.baseline - g.m.height + g.m.inkBottom - 1);
    g.box.width = static_cast<unsigned short>(g.m.width + 3);
    g.box.height = static_cast<unsigned short>(g.m.height + 1);
    return g;
}

// The bounds are a square of side 4r, moved by 3 pixels and widened for the label. For an icon at
// (100, 100) with r 10 it spans 83 to 123 vertically; a shown label of height 14 needs 129, so the
// height grows from 40 to 46.
void computeBounds(IconC* ic, const LabelGeometry& g, int r) {
    int s = 4 * r;
    int bx = ic->x - s / 2 + 3, by = ic->y - s / 2 + 3, bw = s, bh = s;
    if (g.any) {
        int bottom = ic->y + r + g.m.height + 1 + 4;
        if (g.shown && by + bh < bottom) bh = bottom - by;
        if (g.textX < bx) bx = g.textX;
        if (bw < g.m.width) bw = g.m.width;
    }
    XRectangle b{static_cast<short>(bx), static_cast<short>(by), static_cast<unsigned short>(bw),
                 static_cast<unsigned short>(bh)};
    // Unchanged bounds end here, which spares the index a new filing on every redraw.
    if (b.x == ic->bounds.x && b.y == ic->bounds.y && b.width == ic->bounds.width && b.height == ic->bounds.height)
        return;
    ic->bounds = b;
    ic->touched();
}

// Of a metaConn outline only the first 12 points form the body. The rest are strokes and dots that
// draw adds itself; filled as part of the polygon they would distort it.
void fillOutline(Widget w, GC gc, const IconShape* shape, int x, int y, int r, bool metaConn) {
    if (shape->kind == 0) {
        XArc* a = shape->scaledArcs(r, x - r, y - r);
        mwFillArcs(w, gc, a, shape->count);
        delete[] a;
        return;
    }
    XPoint* p = shape->scaledPoints(r, x - r, y - r);
    mwFillPolygon(w, gc, p, metaConn ? std::min(12, shape->count) : shape->count);
    delete[] p;
}

// What draw painted, with a pixel to spare on each side.
void notePainted(IconC* ic, MapW mw, const LabelGeometry& g, int r, bool selected, bool framed) {
    const int x = ic->x, y = ic->y;
    XRectangle& painted = ic->painted;
    // A moving icon is taken off by drawing it again, so it leaves no area to repaint.
    if (ic->moving) {
        painted = XRectangle{0, 0, 0, 0};
        return;
    }
    // The outline lies within the square of side 2r + 1 at the centre.
    int x0 = x - r - 1, y0 = y - r - 1, x1 = x + r + 2, y1 = y + r + 2;
    // The rectangle only grows, so the order of the parts does not matter. The edges x1 and y1 are
    // exclusive.
    auto add = [&](int ax, int ay, int aw, int ah) {
        x0 = std::min(x0, ax - 1);
        y0 = std::min(y0, ay - 1);
        x1 = std::max(x1, ax + aw + 1);
        y1 = std::max(y1, ay + ah + 1);
    };
    // XDrawRectangle paints one pixel beyond its width and height, hence the + 1.
    if (g.any && g.shown) add(g.box.x, g.box.y, g.box.width + 1, g.box.height + 1);
    // The shadow: the outline and the label box again, moved by the offset.
    if (mw->map.userShadows && ic->shadow) {
        int o = IconC::offset;
        add(x - r + o, y - r + o, 2 * r + 1, 2 * r + 1);
        if (g.any && g.shown) add(g.box.x + o, g.box.y + o, g.box.width + 1, g.box.height + 1);
    }
    if (selected) {
        // The same formula as in draw and erase: r 10 gives a square of side 32. The three must
        // change together.
        int s = static_cast<int>(2 * r * 1.6);
        add(x - s / 2, y - s / 2, s, s);
    }
    if (framed) add(ic->bounds.x, ic->bounds.y, ic->bounds.width, ic->bounds.height);
    Pixmap picture = 0, mask = 0;
    int size = 0;
    // A picture can be larger than the outline, so its own size counts; a result other than 0
    // means there is none.
    if (ic->type && mwIconTypePicture(ic->type, r, &picture, &mask, &size) == 0)
        add(x - size / 2, y - size / 2, size, size);
    painted = XRectangle{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                         static_cast<unsigned short>(y1 - y0)};
}

}  // namespace

void IconC::drawShadow(Widget w) {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w) || moving || !shadow || !mw->map.userShadows || (flags & iconHidden)) return;
    // The radius is recorded before anything is painted, because the hit tests work with the
    // radius last drawn and not with the map's current one.
    setDrawnRadius(mw->map.mapRadius);
    int r = drawnRadius;
    const char* text = shownText();
    LabelGeometry g = labelGeometry(w, this, text, r);
    GC gc = mw->map.stippleGC;
    int o = offset;
    if (shape->kind == 0) {
        XArc* a = shape->scaledArcs(r, x - r + o, y - r + o);
        mwFillArcs(w, gc, a, shape->count);
        delete[] a;
    } else {
        XPoint* p = shape->scaledPoints(r, x - r + o, y - r + o);
        mwFillPolygon(w, gc, p, shape->count);
        delete[] p;
    }
    if (g.any && g.shown) mwFillRectangle(w, gc, g.box.x + o, g.box.y + o, g.box.width, g.box.height);
}

// The parts go on from back to front: shadow, frame, selection square, outline, label, picture.
// While the icon moves, only calls with force get through, so an ordinary redraw cannot upset its
// XOR image.
void IconC::draw(Widget w, Boolean force, Region region) {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w) || (moving && !force)) return;
    setDrawnRadius(mw->map.mapRadius);
    int r = drawnRadius;
    if (flags & iconHidden) return;
    // Bounds that are still empty say nothing about where the icon lies, so the region cannot rule
    // it out and it is drawn.
    if (!moving && region && bounds.width && bounds.height &&
        XRectInRegion(region, bounds.x, bounds.y, bounds.width, bounds.height) == RectangleOut)
        return;
    drawShadow(w);
    Display* dpy = XtDisplay(w);
    Pixel fill = mwVisibleFill(dpy, mwStatusColor(mw, status));
    const char* text = shownText();
    GC gc = moving ? mw->map.rubberBandGC : mw->map.normalGC;
    bool selected = flags & iconSelected, highlighted = flags & iconHighlighted, framed = flags & iconFramed;

    LabelGeometry g = labelGeometry(w, this, text, r);
    // This has to come before the frame, which is drawn along the new bounds.
    computeBounds(this, g, r);
    if (framed && !moving) {
        // Both GCs are made at the first framed icon and then reused. XtGetGC hands out shared,
        // read-only GCs, so each colour needs its own.
        if (!mw->map.frameTopGC) {
            XGCValues v;
            v.foreground = mw->map.symbolInteriorColor;
            v.background = mw->map.mapBackground;
            mw->map.frameTopGC = XtGetGC(w, GCForeground | GCBackground, &v);
            v.foreground = mw->map.symbolEdgeColor;
            mw->map.frameBottomGC = XtGetGC(w, GCForeground | GCBackground, &v);
        }
        XmeDrawShadows(dpy, mw->map.drawWindow, mw->map.frameTopGC, mw->map.frameBottomGC, bounds.x, bounds.y,
                       bounds.width, bounds.height, 2, XmSHADOW_OUT);
    }
    XSetBackground(dpy, gc, mw->map.mapBackground);
    if (selected) {
        int s = static_cast<int>(2 * r * 1.6);
        XSetForeground(dpy, gc, mw->map.selectColor);
        mwFillRectangle(w, gc, x - s / 2, y - s / 2, s, s);
    }
    bool metaConn = shape->kind == 1 && strcmp(shape->name, "metaConn") == 0;
    XSetForeground(dpy, gc, fill);
    fillOutline(w, gc, shape, x, y, r, metaConn);
    XSetForeground(dpy, gc, mw->map.symbolEdgeColor);
    if (shape->kind == 0) {
        XArc* a = shape->scaledArcs(r, x - r, y - r);
        mwDrawArcs(w, gc, a, shape->count);
        delete[] a;
    } else {
        XPoint* p = shape->scaledPoints(r, x - r, y - r);
        if (metaConn) {
            mwDrawLines(w, gc, p, std::min(12, shape->count));
            // Points 12 to 15 are two separate strokes and points 16 to 18 single dots; a shape
            // with fewer than 19 points lacks them and is left at its body.
            if (shape->count >= 19) {
                mwDrawLine(w, gc, p[12].x, p[12].y, p[13].x, p[13].y);
                mwDrawLine(w, gc, p[14].x, p[14].y, p[15].x, p[15].y);
                for (int i = 16; i <= 18; ++i) mwDrawPoint(w, gc, p[i].x, p[i].y);
            }
        } else {
            mwDrawLines(w, gc, p, shape->count);
        }
        delete[] p;
    }
    if (g.any && g.shown) {
        mw->map.currentFontSet = g.font;
        mwDrawRectangle(w, gc, g.box.x, g.box.y, g.box.width, g.box.height);
        // A highlighted label swaps its text and background colours.
        XSetForeground(dpy, gc, highlighted ? mw->map.labelColor : mw->map.labelBackground);
        // Inside the outline just drawn, so the edge stays visible.
        if (g.box.width > 1 && g.box.height > 1) mwFillRectangle(w, gc, g.box.x + 1, g.box.y + 1, g.box.width - 1, g.box.height - 1);
        XSetForeground(dpy, gc, highlighted ? mw->map.labelBackground : mw->map.labelColor);
        mwDrawString(w, gc, g.textX, g.baseline, text);
    }
    if (type)
        mwDrawIconTypePicture(type, w, gc, x, y, r, mw->map.symbolInteriorColor, mw->map.symbolEdgeColor, moving,
                              rootX, rootY);
    notePainted(this, mw, g, r, selected, framed);
}

void IconC::erase(Widget w) {
    MapW mw = mapOf(w);
    if (!XtIsRealized(w)) return;
    // Drawing a second time with the XOR GC removes the image, but only at the same position, so
    // erase must come before setPosition.
    if (moving) {
        draw(w, True, nullptr);
        return;
    }
    setDrawnRadius(mw->map.mapRadius);
    int r = drawnRadius;
    bool shadowed = mw->map.userShadows && shadow;
    const char* text = shownText();
    LabelGeometry g = labelGeometry(w, this, text, r);
    int o = offset;
    // The test is for any text, not for a shown one: a label drawn while the icon was selected is
    // also cleared after the selection has gone.
    if (g.any) {
        mwClearArea(w, g.box.x, g.box.y, g.box.width + 3, g.box.height + 3, True);
        if (shadowed) mwClearArea(w, g.box.x + o, g.box.y + o, g.box.width + 1, g.box.height + 1, True);
    }
    int s = 4 * r;
    if (flags & iconFramed) {
        int L = g.any ? g.box.width : 0;
        int bx = x - s / 2 + 3, by = y - s / 2 + 3;
        // A label wider than the square sets the left edge: with r 10 the square is 40 wide, and a
        // label box of 63 starts at x - 31.
        if (s <= L) bx = x - L / 2;
        mwClearArea(w, bx, by, std::max(L, s) + 3, s + 3, True);
    }
    // The square of side 4r + 5 at the icon's centre covers its outline
    // (radius r) with room to spare.
    mwClearArea(w, x - (s + 5) / 2, y - (s + 5) / 2, s + 5, s + 5, True);
    if (shadowed) mwClearArea(w, x - (s + 5) / 2 + o, y - (s + 5) / 2 + o, s + 5, s + 5, True);
    int sel = static_cast<int>(2 * r * 1.6);
    mwClearArea(w, x - sel / 2, y - sel / 2, sel + 1, sel + 1, True);
}

// Reports the area last painted. False, with box left alone, means nothing is noted, as for an
// icon in the middle of a move.
bool IconC::reach(XRectangle* box) const {
    if (!painted.width || !painted.height) return false;
    *box = painted;
    return true;
}

bool IconC::outlineHit(int px, int py) const {
    Region rg = shape->region(x, y, drawnRadius);
    bool in = XPointInRegion(rg, px, py);
    XDestroyRegion(rg);
    return in;
}

// The bounds are tried first because outlineHit builds a region for each call. A framed icon is
// hit anywhere in its bounds, any other only on its outline. Before the first draw there are no
// bounds and the outline decides alone.
bool IconC::hitPoint(int px, int py) const {
    if (flags & iconHidden) return false;
    if (!bounds.width || !bounds.height) return outlineHit(px, py);
    bool inBounds = px >= bounds.x && px <= bounds.x + bounds.width && py >= bounds.y && py <= bounds.y + bounds.height;
    if (!inBounds) return false;
    if (flags & iconFramed) return true;
    return outlineHit(px, py);
}

// XRectInRegion's answer for a region that is the one rectangle band (not
// empty), told by arithmetic; -1 for an empty box, which the region decides.
int mwRectInBand(const XRectangle& band, const XRectangle& box) {
    if (box.width == 0 || box.height == 0) return -1;
    int bx2 = band.x + band.width, by2 = band.y + band.height;
    int x2 = box.x + box.width, y2 = box.y + box.height;
    // Edges that only touch do not overlap. For a band from 0 to 10, a box from 10 to 15 is out,
    // one from 4 to 10 is in and one from 8 to 12 is partly in.
    if (!(bx2 > box.x && band.x < x2 && by2 > box.y && band.y < y2)) return RectangleOut;
    if (box.x >= band.x && box.y >= band.y && x2 <= bx2 && y2 <= by2) return RectangleIn;
    return RectanglePart;
}

// Uses the quick arithmetic when band is given and falls back to the region otherwise.
// IconIndex::answer follows the same rules on its copies, so a change here must be made there too.
int IconC::hitRegion(Region region, const XRectangle* band) const {
    auto test = [&](const XRectangle& box) {
        int r = band ? mwRectInBand(*band, box) : -1;
        return r >= 0 ? r : XRectInRegion(region, box.x, box.y, box.width, box.height);
    };
    auto outline = [&] { return test(shape->regionBox(x, y, drawnRadius)); };
    if (!bounds.width || !bounds.height) return outline();
    int r = test(bounds);
    if (flags & iconFramed) return r;
    // Without a frame the bounds can only rule the icon out. The outline gives the final answer,
    // so a label sticking out of the band does not keep the icon from being in.
    if (r == RectangleOut) return r;
    return outline();
}
