// The visible part of a graph, arc visibility, gadget repaint, hit tests,
// XOR outlines and the graph's bitmap cursors.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstdlib>

#include "ArcP.h"
#include "GraphP.h"

namespace {

// The visible part in graph coordinates. A scrolled graph has a negative origin, so at (-300,
// -120) with a viewport of 400 by 250 this gives x 300, y 120, 400 by 250.
XRectangle viewRect(Widget g) {
    return XRectangle{(short)-g->core.x, (short)-g->core.y, GraphPart(g).viewportWidth, GraphPart(g).viewportHeight};
}

// Points on any of the four edges count as inside.
bool pointIn(const XRectangle& r, int x, int y) {
    return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// Whether the cheap box test may reject a point: not for labelled arcs,
// loops and curved twins, whose regions reach beyond their end points.
bool boxApplies(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    if (a.labelString && a.mapLabel) return false;
    if (a.to == a.from) return false;
    // While twins are shown, only the first arc of the twin list keeps the box test.
    if (a.twins && GraphPart(XtParent(arc)).twinsVisible && GraphListAt(a.twins, 0) != arc) return false;
    return true;
}

bool outsideBox(Widget arc, int x, int y) {
    // The end points may be stale after a node has moved, so they are brought up to date before
    // the box is built from them.
    ArcUpdateEndPoints(arc, True);
    XmArcPart& a = ArcPart(arc);
    int d = a.delta;
    // The box is widened by delta on each side, as a level or upright arc would otherwise have a
    // box with no thickness. Ends (10,10) and (110,10) with delta 4 give x 6 to 114 and y 6 to 14.
    int left = std::min(a.from_x, a.to_x) - d, top = std::min(a.from_y, a.to_y) - d;
    int w = std::abs(a.to_x - a.from_x) + 2 * d, h = std::abs(a.to_y - a.from_y) + 2 * d;
    return x < left || x > left + w || y < top || y > top + h;
}

bool pointOnArc(Widget arc, int x, int y) {
    if (boxApplies(arc) && outsideBox(arc, x, y)) return false;
    // The region is built on the first hit test that needs it and then stays with the arc. If none
    // can be built, the point counts as a miss.
    if (!ArcPart(arc).region) ArcComputeRegion(arc);
    return ArcPart(arc).region && XPointInRegion(ArcPart(arc).region, x, y);
}

// Draws the queue and empties it, so the next rectangle starts a new batch. The list is shared by
// all graphs, so it must be flushed before another graph queues into it.
void drawRectangles(Widget g) {
    XDrawRectangles(XtDisplay(g), XtWindow(g), GraphPart(g).xorGC, rectangle_list.items, rectangle_list.count);
    rectangle_list.count = 0;
}

void drawSegments(Widget g) {
    XDrawSegments(XtDisplay(g), XtWindow(g), GraphPart(g).xorGC, line_list.items, line_list.count);
    line_list.count = 0;
}

// Puts the left end first, so a segment given from either side compares equal in the queue.
XSegment normalised(int x1, int y1, int x2, int y2) {
    if (x2 < x1) return XSegment{(short)x2, (short)y2, (short)x1, (short)y1};
    return XSegment{(short)x1, (short)y1, (short)x2, (short)y2};
}

}  // namespace

// The part of the graph that can be seen, or the whole graph when it is not scrolled. The region
// is newly made, and the caller must release it with XDestroyRegion.
Region ViewportRegion(Widget g) {
    XPoint p[4];
    if (GraphPart(g).inScrolledWindow) {
        int x = g->core.x, y = g->core.y, w = GraphPart(g).viewportWidth, h = GraphPart(g).viewportHeight;
        p[0] = {(short)-x, (short)-y};
        p[1] = {(short)(w - x), (short)-y};
        p[2] = {(short)(w - x), (short)(h - y)};
        p[3] = {(short)-x, (short)(h - y)};
    } else {
        int w = g->core.width, h = g->core.height;
        p[0] = {0, 0};
        p[1] = {(short)w, 0};
        p[2] = {(short)w, (short)h};
        p[3] = {0, (short)h};
    }
    return XPolygonRegion(p, 4, EvenOddRule);
}

// One end inside the rectangle is enough for False. An arc that crosses it with both ends outside
// gives True.
Boolean ArcEndsOutsideRect(Widget arc, XRectangle r) {
    XmArcPart& a = ArcPart(arc);
    return !(pointIn(r, a.from_x, a.from_y) || pointIn(r, a.to_x, a.to_y));
}

Boolean ArcBoxMeetsRect(Widget arc, XRectangle r) {
    XmArcPart& a = ArcPart(arc);
    // The end points of a loop say nothing about how far it reaches, so it passes and the region
    // test decides.
    if (a.to == a.from) return True;
    int left = std::min(a.from_x, a.to_x - 5);
    int right = std::max(a.from_x, a.to_x + 5) + a.arcWidth;
    int top = std::min(a.from_y, a.to_y - 5);
    int bottom = std::max(a.from_y, a.to_y + 5) + a.arcWidth;
    if (a.mapLabel) {
        // A label wider than the box stretches it around the same middle. From 100 to 120 with a
        // label of 60, right becomes (100 + 120 + 60) / 2 = 140 and left 80. The new right must be
        // worked out before left, which depends on it.
        if (right - left < a.labelWidth) {
            right = (left + right + a.labelWidth) / 2;
            left = right - a.labelWidth;
        }
        if (bottom - top < a.labelHeight) {
            bottom = (top + bottom + a.labelHeight) / 2;
            top = bottom - a.labelHeight;
        }
    }
    return !(left > r.x + r.width || top > r.y + r.height || right < r.x || bottom < r.y);
}

// Goes from cheap to costly: first the end points, then the box, and the exact region only for
// arcs that pass both.
Boolean ArcIsVisible(Widget g, Widget arc) {
    if (arc->core.being_destroyed) return False;
    if (!GraphPart(g).inScrolledWindow) {
        // Without scrolling each living arc counts as visible and no region is needed here;
        // pointOnArc builds one again on demand.
        ArcDiscardRegion(arc);
        return True;
    }
    XRectangle view = viewRect(g);
    ArcUpdateEndPoints(arc, True);
    // With crossing arcs switched off, an arc shows only if at least one end is in view.
    if (!GraphPart(g).showCrossingArcs && ArcEndsOutsideRect(arc, view)) return False;
    if (!ArcBoxMeetsRect(arc, view)) return False;
    // The region stays with the arc until its ends change: scrolling asks
    // again and again, and a polygon region per arc per step is the cost.
    if (!ArcPart(arc).region) ArcComputeRegion(arc);
    return ArcPart(arc).region &&
           XRectInRegion(ArcPart(arc).region, view.x, view.y, view.width, view.height) != RectangleOut;
}

// Only clears the flag on the arcs at both sides of the node; nothing is recomputed or redrawn
// here. A loop may be marked twice, which does no harm.
void MarkNodeArcsStale(Widget node) {
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return;
    for (XmGraphList* l : {&rec->fromArcs, &rec->toArcs})
        for (int i = 0; i < l->count; ++i)
            if (Widget arc = GraphListAt(l, i)) ArcPart(arc).endPointsValid = False;
}

// Gadgets have no window and get no Expose events of their own, so the graph calls their expose
// methods with an event made up from the region's bounding box.
void RedisplayGadgetNodes(Widget g, Region region) {
    if (!GraphIsVisible(g) || g->core.being_destroyed || !XtWindow(g) || !region) return;
    XRectangle clip;
    XClipBox(region, &clip);
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.display = XtDisplay(g);
    ev.xexpose.window = XtWindow(g);
    ev.xexpose.x = clip.x;
    ev.xexpose.y = clip.y;
    ev.xexpose.width = clip.width;
    ev.xexpose.height = clip.height;
    ev.xexpose.count = 0;
    bool scrolled = GraphPart(g).inScrolledWindow;
    XRectangle view = viewRect(g);
    // Unlike pointIn, shared edges do not count: spans 0 to 10 and 10 to 20 do not overlap.
    auto overlaps = [](const XRectangle& a, int x, int y, int w, int h) {
        return a.x < x + w && x < a.x + a.width && a.y < y + h && y < a.y + a.height;
    };
    CompositePart& cp = ((CompositeWidget)g)->composite;
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        // The rectangle tests first: of a large graph, few children are near.
        int x = c->core.x, y = c->core.y, w = c->core.width, h = c->core.height;
        if (scrolled && !(overlaps(view, x, y, w, h) && overlaps(clip, x, y, w, h))) continue;
        if (!XmIsGadget(c) || !XtIsManaged(c)) continue;
        // The bounding box can cover gaps in the region, so the region itself has the last word.
        if (XRectInRegion(region, x, y, (unsigned)w, (unsigned)h) == RectangleOut) continue;
        if (XtClass(c)->core_class.expose) (*XtClass(c)->core_class.expose)(c, &ev, region);
    }
}

// The first visible arc in array order wins where several lie under the point. Null means no hit,
// or a widget that is not a graph.
Widget XmGraphInputOverArc(Widget g, int x, int y) {
    if (!g || !XmIsGraph(g)) {
        XtWarning("XmGraphInputOverArc requires an XmGraph widget");
        return nullptr;
    }
    XmGraphPart& gp = GraphPart(g);
    for (int i = 0; i < gp.numArcs; ++i) {
        Widget arc = gp.arcs[i];
        if (arc->core.visible && pointOnArc(arc, x, y)) return arc;
    }
    return nullptr;
}

Boolean XmGraphPointOnArc(Widget arc, int x, int y) { return arc && XmIsArc(arc) && pointOnArc(arc, x, y); }

// Rectangles are gathered to draw many with one request. A full batch of 199 goes out before the
// new one is stored; the remainder appears only after FlushOutlineRectangles.
void QueueOutlineRectangle(Widget g, int x, int y, int width, int height) {
    if (rectangle_list.count == 199) drawRectangles(g);
    rectangle_list.items[rectangle_list.count++] = {(short)x, (short)y, (unsigned short)width,
                                                    (unsigned short)height};
}

void FlushOutlineRectangles(Widget g) {
    if (rectangle_list.count > 0) drawRectangles(g);
}

// Draws at once, past the queue. X takes unsigned sizes, so a rectangle dragged left or up is
// turned round first: x 50 with width -30 becomes x 20 with width 30.
void DrawOutlineRectangle(Widget g, int x, int y, int width, int height) {
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    XDrawRectangle(XtDisplay(g), XtWindow(g), GraphPart(g).xorGC, x, y, (unsigned)width, (unsigned)height);
}

Boolean OutlineSegmentQueued(Widget, int x1, int y1, int x2, int y2) {
    XSegment s = normalised(x1, y1, x2, y2);
    for (int i = 0; i < line_list.count; ++i) {
        const XSegment& q = line_list.items[i];
        if (q.x1 == s.x1 && q.y1 == s.y1 && q.x2 == s.x2 && q.y2 == s.y2) return True;
    }
    return False;
}

// In XOR a segment drawn twice wipes itself out, so one already waiting is not queued again. The
// check sees only the present batch, not segments already drawn.
void QueueOutlineSegment(Widget g, int x1, int y1, int x2, int y2) {
    if (OutlineSegmentQueued(g, x1, y1, x2, y2)) return;
    if (line_list.count == 199) drawSegments(g);
    line_list.items[line_list.count++] = normalised(x1, y1, x2, y2);
}

void FlushOutlineSegments(Widget g) {
    if (line_list.count > 0) drawSegments(g);
}

Cursor CursorFromBitmaps(Widget g, const unsigned char* bits, const unsigned char* maskBits, int width, int height,
                         int hotX, int hotY) {
    Display* dpy = XtDisplay(g);
    int scr = DefaultScreen(dpy);
    Window root = RootWindow(dpy, scr);
    Pixmap src = XCreateBitmapFromData(dpy, root, (const char*)bits, (unsigned)width, (unsigned)height);
    Pixmap mask = XCreateBitmapFromData(dpy, root, (const char*)maskBits, (unsigned)width, (unsigned)height);
    XColor black, white;
    black.pixel = BlackPixel(dpy, scr);
    white.pixel = WhitePixel(dpy, scr);
    // Cursors are made from RGB values, not pixels, so the server is asked what black and white
    // stand for in the default colormap.
    XQueryColor(dpy, DefaultColormap(dpy, scr), &black);
    XQueryColor(dpy, DefaultColormap(dpy, scr), &white);
    Cursor c = XCreatePixmapCursor(dpy, src, mask, &black, &white, (unsigned)hotX, (unsigned)hotY);
    // The server no longer needs the bitmaps once the cursor exists. The cursor belongs to the
    // caller, who releases it with XFreeCursor.
    XFreePixmap(dpy, src);
    XFreePixmap(dpy, mask);
    return c;
}

// Goes through the arc's class record, so a subclass can bring its own input method. Null,
// insensitive and unmanaged arcs ignore the event.
void DispatchArcInput(Widget arc, XEvent* event, int flags) {
    if (arc && XtIsSensitive(arc) && XtIsManaged(arc))
        (*((XmArcWidgetClass)XtClass(arc))->arc_class.input_dispatch)(arc, event, flags);
}
