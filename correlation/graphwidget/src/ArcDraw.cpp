// Drawing and erasing an arc in its graph's window (line, loop, twin curve,
// arrowheads, label), the shapes of its hit region, and the line batch.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cmath>
#include <cstring>

#include "ArcP.h"
#include "GraphP.h"

namespace {

struct LineBatch {
    XSegment segments[200];
    int count = 0;
    GC gc = nullptr;
    int vendorMode = 0;
};
LineBatch batch;

void flushBatch(Widget graph) {
    if (batch.count == 0) return;
    Display* dpy = XtDisplay(graph);
    if (batch.vendorMode == 0)
        batch.vendorMode = strcmp(XServerVendor(dpy), "X11/NeWS - Sun Microsystems Inc.") == 0 ? 1 : 2;
    if (batch.vendorMode == 1) {
        for (int i = 0; i < batch.count; ++i) {
            const XSegment& s = batch.segments[i];
            XDrawLine(dpy, XtWindow(graph), batch.gc, s.x1, s.y1, s.x2, s.y2);
            XFlush(dpy);
        }
    } else {
        XDrawSegments(dpy, XtWindow(graph), batch.gc, batch.segments, batch.count);
    }
    batch.count = 0;
}

int roundAway(double v) { return (int)(v >= 0 ? v + 0.5 : v - 0.5); }

bool isLoop(const XmArcPart& a) { return a.from == a.to; }

void drawLabel(Widget w, GC gc, int x, int y) {
    XmArcPart& a = ArcPart(w);
    if (!a.mapLabel || !a.fontList || !a.labelString) return;
    Widget graph = XtParent(w);
    XmStringDraw(XtDisplay(graph), XtWindow(graph), a.fontList, a.labelString, gc, (Position)x, (Position)y,
                 a.labelWidth, XmALIGNMENT_CENTER, XmSTRING_DIRECTION_L_TO_R, nullptr);
}

void fillArrow(Widget w, GC gc, int a, int b, int c, int d) {
    if (a == c && b == d) return;
    XPoint pts[4];
    pts[0].x = (short)c;
    pts[0].y = (short)d;
    ArcArrowBase(ArcPart(w).arcWidth, a, b, c, d, &pts[1], &pts[2]);
    pts[3] = pts[0];
    Widget graph = XtParent(w);
    XFillPolygon(XtDisplay(graph), XtWindow(graph), gc, pts, 4, Convex, CoordModeOrigin);
}

// Draws the figure the arc's fields describe with one GC; erasing draws the
// same with the erase GC.
void drawFigure(Widget w, int twinIndex, bool erase) {
    XmArcPart& a = ArcPart(w);
    Widget graph = XtParent(w);
    Display* dpy = XtDisplay(graph);
    Window win = XtWindow(graph);
    GC gc = erase ? a.eraseGC : a.currentGC;
    auto arrow = [&](int x0, int y0, int x1, int y1) {
        if (erase)
            ArcEraseArrow(w, x0, y0, x1, y1);
        else
            ArcDrawArrow(w, x0, y0, x1, y1);
    };
    if (isLoop(a)) {
        Widget n = a.from;
        ArcLoopFigure L;
        ArcLoopGeometry(n->core.x, n->core.y, n->core.width, n->core.height, twinIndex, &L);
        XDrawArc(dpy, win, gc, L.bx, L.by, (unsigned)L.bw, (unsigned)L.bh, L.angle1, L.angle2);
        if (a.arcDirection != XmUNDIRECTED) arrow(L.ax0, L.ay0, L.ax1, L.ay1);
        if (a.arcDirection == XmBIDIRECTED) arrow(L.bx0, L.by0, L.bx1, L.by1);
        drawLabel(w, gc, L.lx - a.labelWidth / 2, L.ly - a.labelHeight / 2);
        return;
    }
    if (twinIndex == 0) {
        if (GraphPart(graph).arcBatchActive)
            ArcQueueLine(graph, gc, a.from_x, a.from_y, a.to_x, a.to_y);
        else
            XDrawLine(dpy, win, gc, a.from_x, a.from_y, a.to_x, a.to_y);
        if (a.arcDirection != XmUNDIRECTED) arrow(a.from_x, a.from_y, a.to_x, a.to_y);
        if (a.arcDirection == XmBIDIRECTED) arrow(a.to_x, a.to_y, a.from_x, a.from_y);
        drawLabel(w, gc, (int)(((a.from_x + a.to_x) - a.labelWidth) / 2.0),
                  (int)(((a.from_y + a.to_y) - a.labelHeight) / 2.0));
        return;
    }
    float kx, ky;
    ArcCurveControl(a.from_x, a.from_y, a.to_x, a.to_y, twinIndex, &kx, &ky);
    XPoint pts[9];
    ArcCurvePoints(8, pts, a.from_x, a.from_y, kx, ky, a.to_x, a.to_y);
    XDrawLines(dpy, win, gc, pts, 9, CoordModeOrigin);
    if (a.arcDirection != XmUNDIRECTED) arrow((int)kx, (int)ky, a.to_x, a.to_y);
    if (a.arcDirection == XmBIDIRECTED) arrow((int)kx, (int)ky, a.from_x, a.from_y);
    drawLabel(w, gc, pts[4].x - a.labelWidth / 2, pts[4].y - a.labelHeight / 2);
}

}  // namespace

void ArcSetLineVendorMode(int mode) { batch.vendorMode = mode; }
int ArcLineVendorMode() { return batch.vendorMode; }

void ArcQueueLine(Widget graph, GC gc, int x1, int y1, int x2, int y2) {
    if (batch.count > 0 && (batch.count >= 199 || gc != batch.gc)) flushBatch(graph);
    batch.gc = gc;
    batch.segments[batch.count++] = {(short)x1, (short)y1, (short)x2, (short)y2};
}

void ArcFlushLines(Widget graph) {
    flushBatch(graph);
    batch.gc = nullptr;
}

void ArcArrowBase(int arcWidth, int a, int b, int c, int d, XPoint* q1, XPoint* q2) {
    double w = arcWidth != 0 ? arcWidth + 2 : 3;
    double n = std::sqrt((double)(c - a) * (c - a) + (double)(d - b) * (d - b));
    double ux = (c - a) / n, uy = (d - b) / n;
    q1->x = (short)(c - roundAway(10 * ux + w * uy));
    q1->y = (short)(d - roundAway(10 * uy - w * ux));
    q2->x = (short)(c - roundAway(10 * ux - w * uy));
    q2->y = (short)(d - roundAway(10 * uy + w * ux));
}

void ArcDrawArrow(Widget w, int a, int b, int c, int d) { fillArrow(w, ArcPart(w).currentGC, a, b, c, d); }
void ArcEraseArrow(Widget w, int a, int b, int c, int d) { fillArrow(w, ArcPart(w).eraseGC, a, b, c, d); }

void ArcCurvePoints(int count, XPoint* points, float x0, float y0, float x1, float y1, float x2, float y2) {
    float t = 0;
    float step = 1.0f / count;
    for (int i = 0; i <= count; ++i) {
        float u = 1 - t;
        points[i].x = (short)(u * u * x0 + 2 * t * u * x1 + t * t * x2);
        points[i].y = (short)(u * u * y0 + 2 * t * u * y1 + t * t * y2);
        t += step;
    }
}

void ArcCurveControl(float x0, float y0, float x2, float y2, int k, float* kx, float* ky) {
    int mx = (int)(x0 + (x2 - x0) / 2), my = (int)(y0 + (y2 - y0) / 2);
    double s;
    if ((int)y0 == (int)y2)
        s = 0.01;
    else if ((int)x0 == (int)x2)
        s = 100.0;
    else
        s = (y0 - y2) / (x0 - x2);
    int d0 = (int)std::sqrt(900.0 / ((k > 1 ? k : 1) / (s * s)) + 900.0);
    int D = (k % 2) ? -(k + 1) * d0 : k * d0;
    double b = y0 - s * x0 + D;
    double c = mx / s + my;
    double x = (c - b) / (s + 1 / s);
    *kx = (float)x;
    *ky = (float)(s * x + b);
}

void ArcLoopGeometry(int x, int y, int w, int h, int twinIndex, ArcLoopFigure* L) {
    switch (twinIndex % 4) {
        case 0:
            L->bw = w / 2;
            L->bh = (3 * h) / 2;
            L->bx = x + L->bw / 2;
            L->by = y - (2 * L->bh) / 3;
            L->angle1 = -1920;
            L->angle2 = 15360;
            L->lx = L->bx + L->bw / 2;
            L->ly = L->by;
            L->ax0 = L->bx + L->bw; L->ay0 = L->by; L->ax1 = L->bx + L->bw - (w / 2) / 36; L->ay1 = y;
            L->bx0 = L->bx; L->by0 = L->by; L->bx1 = L->bx + (w / 2) / 36; L->by1 = y;
            break;
        case 1:
            L->bw = w;
            L->bh = 2 * h;
            L->bx = (int)(x - 0.6 * w);
            L->by = y - h / 2;
            L->angle1 = 1920;
            L->angle2 = 20864;
            L->lx = L->bx;
            L->ly = L->by + L->bh / 2;
            L->ax0 = L->bx + (2 * L->bw) / 3; L->ay0 = L->by + L->bh;
            L->ax1 = (int)(L->bx + L->bw - L->bw / 18.0); L->ay1 = L->by + L->bh - L->bh / 4;
            L->bx0 = L->bx + (2 * L->bw) / 3; L->by0 = L->by;
            L->bx1 = (int)(L->bx + L->bw - L->bw / 18.0); L->by1 = L->by + L->bh / 4;
            break;
        case 2:
            L->bw = w / 2;
            L->bh = (3 * h) / 2;
            L->bx = x + L->bw / 2;
            L->by = y + L->bh / 3;
            L->angle1 = 1920;
            L->angle2 = -15360;
            L->lx = L->bx + L->bw / 2;
            L->ly = L->by + L->bh;
            L->ax0 = L->bx + L->bw; L->ay0 = L->by + L->bh; L->ax1 = L->bx + L->bw - (w / 2) / 36; L->ay1 = y + h;
            L->bx0 = L->bx; L->by0 = L->by + L->bh; L->bx1 = L->bx + (w / 2) / 36; L->by1 = y + h;
            break;
        default:
            L->bw = w;
            L->bh = 2 * h;
            L->bx = (int)(x + 0.6 * w);
            L->by = y - h / 2;
            L->angle1 = 9600;
            L->angle2 = -19200;
            L->lx = L->bx + L->bw;
            L->ly = L->by + L->bh / 2;
            L->ax0 = L->bx + L->bw / 3; L->ay0 = L->by + L->bh;
            L->ax1 = (int)(L->bx + L->bw / 18.0); L->ay1 = L->by + L->bh - L->bh / 4;
            L->bx0 = L->bx + L->bw / 3; L->by0 = L->by;
            L->bx1 = (int)(L->bx + L->bw / 18.0); L->by1 = L->by + L->bh / 4;
            break;
    }
}

void ArcRedisplay(Widget w, XEvent*, Region region) {
    XmArcPart& a = ArcPart(w);
    a.twinIndex = ArcTwinIndex(w);
    Widget graph = XtParent(w);
    if (!a.to || !a.from || !XtWindow(graph)) return;
    if (!w->core.visible || !XtIsManaged(w) || w->core.being_destroyed) {
        ArcDiscardRegion(w);
        return;
    }
    a.shown = True;
    ArcUpdateEndPoints(w, True);
    if (region) {
        XRectangle box;
        XClipBox(region, &box);
        if (!ArcBoxMeetsRect(w, box)) return;
    }
    if (a.region && !isLoop(a) && a.twinIndex == 0) {
        drawFigure(w, 0, false);
        return;
    }
    drawFigure(w, a.twinIndex, false);
    ArcDiscardRegion(w);
}

void ArcErase(Widget w) {
    XmArcPart& a = ArcPart(w);
    Widget graph = XtParent(w);
    if (!a.to || !a.from || !XtWindow(graph)) return;
    if (!a.shown) return;
    a.shown = False;
    drawFigure(w, a.twinIndex, true);
}

void ArcComputeRegion(Widget w) {
    XmArcPart& a = ArcPart(w);
    a.twinIndex = ArcTwinIndex(w);
    if (!a.to || !a.from) return;
    ArcUpdateEndPoints(w, True);
    if (a.region) return;
    int d = a.delta;
    int x1 = a.from_x, y1 = a.from_y, x2 = a.to_x, y2 = a.to_y;
    XRectangle label = {0, 0, a.labelWidth, a.labelHeight};
    if (isLoop(a)) {
        Widget n = a.from;
        ArcLoopFigure L;
        ArcLoopGeometry(n->core.x, n->core.y, n->core.width, n->core.height, a.twinIndex, &L);
        XPoint p[4] = {{(short)L.bx, (short)L.by},
                       {(short)(L.bx + L.bw), (short)L.by},
                       {(short)(L.bx + L.bw), (short)(L.by + L.bh)},
                       {(short)L.bx, (short)(L.by + L.bh)}};
        a.region = XPolygonRegion(p, 4, EvenOddRule);
        label.x = (short)(L.lx - a.labelWidth / 2);
        label.y = (short)(L.ly - a.labelHeight / 2);
    } else if (a.twinIndex == 0) {
        XPoint p[4];
        if ((x1 - x2) * (y1 - y2) <= 0) {
            p[0] = {(short)(x1 - d), (short)(y1 - d)};
            p[1] = {(short)(x1 + d), (short)(y1 + d)};
            p[2] = {(short)(x2 + d), (short)(y2 + d)};
            p[3] = {(short)(x2 - d), (short)(y2 - d)};
        } else {
            p[0] = {(short)(x1 - d), (short)(y1 + d)};
            p[1] = {(short)(x1 + d), (short)(y1 - d)};
            p[2] = {(short)(x2 + d), (short)(y2 - d)};
            p[3] = {(short)(x2 - d), (short)(y2 + d)};
        }
        a.region = XPolygonRegion(p, 4, EvenOddRule);
        label.x = (short)((x1 + x2 - a.labelWidth) / 2);
        label.y = (short)((y1 + y2 - a.labelHeight) / 2);
    } else {
        float kx, ky;
        ArcCurveControl(x1, y1, x2, y2, a.twinIndex, &kx, &ky);
        XPoint B[9];
        ArcCurvePoints(8, B, x1, y1, kx, ky, x2, y2);
        auto plus = [&](XPoint q, int s) { return XPoint{(short)(q.x + s * d), (short)(q.y + s * d)}; };
        XPoint p[10] = {{(short)(x1 - d), (short)(y1 - d)}, {(short)(x1 + d), (short)(y1 + d)},
                        plus(B[2], 1), plus(B[4], 1), plus(B[6], 1),
                        {(short)(x2 + d), (short)(y2 + d)}, {(short)(x2 - d), (short)(y2 - d)},
                        plus(B[6], -1), plus(B[4], -1), plus(B[2], -1)};
        a.region = XPolygonRegion(p, 10, EvenOddRule);
        label.x = (short)(B[4].x - a.labelWidth / 2);
        label.y = (short)(B[4].y - a.labelHeight / 2);
    }
    if (a.mapLabel) {
        Region lr = XCreateRegion();
        XUnionRectWithRegion(&label, lr, lr);
        a.region = ArcUnionRegion(a.region, lr);
        XDestroyRegion(lr);
    }
}
