// The arc widget's class and instance records, and the operations the graph
// calls on arcs (geometry, hit region, drawing, line batch).
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/XmP.h>

#include "Arc.h"
#include "GraphList.h"

typedef void (*XmArcInputDispatchProc)(Widget arc, XEvent* event, int flags);

typedef struct {
    XmArcInputDispatchProc input_dispatch;
} XmArcClassPart;

typedef struct _XmArcClassRec {
    CoreClassPart core_class;
    XmArcClassPart arc_class;
} XmArcClassRec;

extern XmArcClassRec xmArcClassRec;

typedef struct {
    int from_x, from_y;
    int to_x, to_y;
    int arcWidth;
    int dashes;
    int dashOffset;
    Widget to;
    Widget from;
    unsigned char arcDirection;
    unsigned char style;
    unsigned char capStyle;
    Pixel foreground;
    Pixel highlightColor;
    Boolean highlight;
    Boolean shown;
    XmFontList fontList;
    XmString labelString;
    Dimension labelWidth, labelHeight;
    Boolean mapLabel;
    XmGraphList* twins;
    GC normalGC;
    GC highlightGC;
    GC currentGC;
    GC eraseGC;
    int delta;
    Region region;
    XtCallbackList armCallback;
    XtCallbackList activateCallback;
    XtCallbackList disarmCallback;
    XtCallbackList arcEditedCallback;
    XtPointer userData;
    Boolean armed;
    Boolean endPointsValid;
    int twinIndex;
} XmArcPart;

typedef struct _XmArcRec {
    CorePart core;
    XmArcPart arc;
} XmArcRec;

#define ArcPart(w) (((XmArcWidget)(w))->arc)

// Geometry.
int ArcTwinIndex(Widget arc);
void ArcEndPoints(Widget graph, int a, int b, int c, int d, int e, int f, int g, int h, float* x1, float* y1,
                  float* x2, float* y2);
// Computes stale end points from the nodes; discardRegion drops the hit
// region when they were stale.
void ArcUpdateEndPoints(Widget arc, Boolean discardRegion);
void ArcGetEndPoints(Widget arc, short* fromX, short* fromY, short* toX, short* toY);
void ArcComputeRegion(Widget arc);
void ArcDiscardRegion(Widget arc);
Region ArcUnionRegion(Region first, Region second);
void ArcHighlight(Widget arc);
void ArcUnhighlight(Widget arc);
// Rebuilds the three GCs from the arc's resources; atCreation applies the
// creation rules (not-last caps become butt, the graph's pixmap tiles the
// erase GC).
void ArcBuildGCs(Widget arc, Boolean atCreation);
void ArcReleaseGCs(Widget arc);

// Drawing.
void ArcRedisplay(Widget arc, XEvent* event, Region region);
void ArcErase(Widget arc);
void ArcDrawArrow(Widget arc, int a, int b, int c, int d);
void ArcEraseArrow(Widget arc, int a, int b, int c, int d);
void ArcCurvePoints(int count, XPoint* points, float x0, float y0, float x1, float y1, float x2, float y2);
// The control point of twin k's curve between two end points.
void ArcCurveControl(float x0, float y0, float x2, float y2, int k, float* kx, float* ky);
// The base corners of an arrowhead from (a, b) to its tip (c, d), arcWidth
// giving the half width.
void ArcArrowBase(int arcWidth, int a, int b, int c, int d, XPoint* q1, XPoint* q2);
struct ArcLoopFigure {
    int bx, by, bw, bh;
    int angle1, angle2;
    int lx, ly;
    int ax0, ay0, ax1, ay1;
    int bx0, by0, bx1, by1;
};
void ArcLoopGeometry(int x, int y, int w, int h, int twinIndex, ArcLoopFigure* out);
void ArcQueueLine(Widget graph, GC gc, int x1, int y1, int x2, int y2);
void ArcFlushLines(Widget graph);
// How queued lines reach the server: 0 decides by the server's vendor on the
// first flush, 1 one line per request with a flush, 2 one request per batch.
void ArcSetLineVendorMode(int mode);
int ArcLineVendorMode();
