// The graph widget's class, instance and constraint records, its node record,
// and the operations the graph's files share.
#pragma once

#include <functional>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/CompositeP.h>
#include <X11/ConstrainP.h>
#include <Xm/XmP.h>
#include <Xm/ManagerP.h>

#include "Graph.h"
#include "GraphList.h"

#define XmGRAPH_LEVEL_RESET 987654321

typedef struct _XmGraphNodeRec {
    Widget widget;
    XmGraphList fromArcs;
    XmGraphList toArcs;
    XmGraphList parents;
    XmGraphList children;
    int visited;
    int level;
    struct _XmGraphNodeRec* treeParent;
    XmGraphList treeChildren;
    // Marks that stand for list membership on the layout's paths: the node is
    // on the walk's current path; the node is among the collected roots.
    Boolean onPath;
    Boolean inRoots;
} XmGraphNodeRec, *XmGraphNode;

typedef struct {
    XtPointer extension;
} XmGraphClassPart;

typedef struct _XmGraphClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmGraphClassPart graph_class;
} XmGraphClassRec;

extern XmGraphClassRec xmGraphClassRec;

typedef struct {
    int interactionState;
    Time lastPressTime;
    int doubleClickInterval;
    Cursor indicateChildCursor, indicateParentCursor, ptrCursor, motionCursor, indicateCursor;
    Cursor topRightCursor, topLeftCursor, bottomRightCursor, bottomLeftCursor;
    int dragX, dragY;
    int lineEndX, lineEndY;
    int dragDX, dragDY;
    int childSpacing, siblingSpacing;
    int givenChildSpacing, givenSiblingSpacing;
    GC xorGC;
    Boolean editable, movableNodes;
    int autoLayoutMode;
    Boolean twinsVisible, reLayout, reorient;
    Boolean layoutCurrent;
    Boolean arcBatchActive;
    unsigned char orientation;
    unsigned char arcDrawMode;
    WidgetList arcs;
    XmGraphList selectedArcs;
    XmGraphList selectedNodes;
    XmGraphList roots;
    int numArcs, arcSlots;
    XmGraphNode superRoot;
    XmGraphNode movingNode;
    XmGraphNode subtreeRoot;
    Widget editedArc;
    Widget enteredArc;
    Widget indicated;
    WidgetClass defaultNodeClass;
    Boolean allowMultipleSelections;
    XmGraphLayoutProc layoutProc;
    unsigned char interactiveArcDirection;
    XtCallbackList newArcCallback, newNodeCallback, nodeMovedCallback, arcMovedCallback, defaultActionCallback,
        selectNodeCallback, deselectCallback, selectArcCallback, selectSubgraphCallback, freeDataCallback,
        initializeDataCallback;
    Boolean inScrolledWindow;
    Boolean showCrossingArcs;
    Dimension viewportWidth, viewportHeight;
    Boolean changeManagedPending;
    Boolean fitPending;
    Boolean snapGridOn;
    Cardinal snapGridSize;
} XmGraphPart;

typedef struct _XmGraphRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmGraphPart graph;
} XmGraphRec;

typedef struct {
    long savedEventMask;
    XmGraphNode node;
    int moveDX, moveDY;
    int moveStartX, moveStartY;
    Boolean positionFixed;
} XmGraphConstraintPart;

typedef struct _XmGraphConstraintRec {
    XmManagerConstraintPart manager;
    XmGraphConstraintPart graph;
} XmGraphConstraintRec, *XmGraphConstraint;

#define GraphPart(w) (((XmGraphWidget)(w))->graph)
#define GraphConstraint(w) (&((XmGraphConstraint)((w)->core.constraints))->graph)

// The node record of a node child; NULL for arcs, non-RectObj children and
// records already freed.
XmGraphNode GraphNodeOf(Widget w);

// Process-wide state shared by every graph of the process.
extern Dimension nn_width, nn_height;
extern XmGraphList subtreeList;
extern XmGraphList rootsList;
struct GraphRectangleList {
    int count;
    XRectangle items[200];
};
struct GraphLineList {
    int count;
    XSegment items[200];
};
extern GraphRectangleList rectangle_list;
extern GraphLineList line_list;

// Core (the widget class itself).
void GraphBeginBatch(Widget graph);
void GraphEndBatch(Widget graph);
void GraphFitSize(Widget graph);
void GraphShiftAll(Widget graph, int dx, int dy);
void GraphRedrawArcs(Widget graph, Region region);
void GraphEditModeMask(Widget graph, Widget child);
void GraphNormalModeMask(Widget graph, Widget child);
Boolean GraphEndsDisplayed(Widget arc);
Boolean GraphIsVisible(Widget graph);

// Structure bookkeeping.
void GraphConstraintInitialize(Widget request, Widget nw, ArgList args, Cardinal* num_args);
void GraphConstraintDestroy(Widget w);
void GraphNodeDestroyed(Widget node, XtPointer graph, XtPointer call);
void GraphArcDestroyed(Widget arc, XtPointer graph, XtPointer call);
Widget GraphCreateLinkedArc(Widget graph, const char* name, XmGraphNode from, XmGraphNode to, ArgList args,
                            Cardinal count);
void GraphLinkArc(Widget arc);
void GraphFindTwins(Widget arc);
void GraphMakeTwins(Widget existing, Widget added);
void GraphLeaveTwins(Widget arc);
void GraphFreeNodeRecord(XmGraphNode rec);
void GraphDropTreeParent(XmGraphList* list, XmGraphNode rec);
void GraphSubtreeWalk(XmGraphNode rec);
void ResetNodeRecord(XmGraphNode rec);

// Motif's border highlight of a node widget or gadget, on or off.
void GraphBorderHighlight(Widget node, bool on);

// Public-call helpers and converters.
void GraphRegisterConverters();
Widget CreateNodeAt(Widget graph, Position x, Position y);
void DefaultLayoutProc(Widget graph);
void XmGraphRelaySubgraph(Widget graph, Widget node);
void XmGraphCenterAll(Widget graph);
void GraphMoveObject(Widget w, int x, int y);
// Erases the arcs of the nodes, runs move, then redraws the arcs that can be
// seen and the gadgets of the view; fit also fits the graph's size.
void GraphMoveNodesRedrawingArcs(Widget graph, const std::vector<XmGraphNode>& nodes,
                                 const std::function<void()>& move, bool fit);

// View, hit testing and outlines.
Region ViewportRegion(Widget graph);
Boolean ArcIsVisible(Widget graph, Widget arc);
Boolean ArcBoxMeetsRect(Widget arc, XRectangle rect);
Boolean ArcEndsOutsideRect(Widget arc, XRectangle rect);
void MarkNodeArcsStale(Widget node);
void RedisplayGadgetNodes(Widget graph, Region region);
void QueueOutlineRectangle(Widget graph, int x, int y, int width, int height);
void FlushOutlineRectangles(Widget graph);
void DrawOutlineRectangle(Widget graph, int x, int y, int width, int height);
Boolean OutlineSegmentQueued(Widget graph, int x1, int y1, int x2, int y2);
void QueueOutlineSegment(Widget graph, int x1, int y1, int x2, int y2);
void FlushOutlineSegments(Widget graph);
Cursor CursorFromBitmaps(Widget graph, const unsigned char* bits, const unsigned char* maskBits, int width,
                         int height, int hotX, int hotY);
void DispatchArcInput(Widget arc, XEvent* event, int flags);
