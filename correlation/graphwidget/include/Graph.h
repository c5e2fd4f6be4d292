// XmGraph: a Motif manager that holds node widgets and XmArc children, draws
// the arcs, lays the nodes out and turns pointer gestures into callbacks.
#pragma once

#include <Xm/Xm.h>

// The class pointer that clients hand to Xt's creation calls and to XtIsSubclass. The record
// behind it, xmGraphClassRec, is declared in GraphP.h, so code including only this header can hold
// graphs but not reach their fields.
extern WidgetClass xmGraphWidgetClass;

typedef struct _XmGraphClassRec* XmGraphWidgetClass;
typedef struct _XmGraphRec* XmGraphWidget;

// True for subclasses of the graph as well. XtIsSubclass reads the widget's class, so w must be a
// live widget and not NULL.
#define XmIsGraph(w) XtIsSubclass((w), xmGraphWidgetClass)

// Reason codes of the graph's callbacks.
#define XmCR_NEW_ARC 41
// The codes have gaps (45, 50 to 52, 57 and 58 are not defined here), so handlers should switch on
// the names rather than index a table by reason.
#define XmCR_NEW_NODE 42
#define XmCR_NODE_MOVED 43
#define XmCR_ARC_MOVED 44
#define XmCR_ARC_EDITED 46
#define XmCR_SELECT_NODE 47
#define XmCR_SELECT_ARC 48
#define XmCR_SELECT_SUBGRAPH 49
#define XmCR_GRAPH_ACTION 53
#define XmCR_NODE_DOUBLE_CLICK 54
#define XmCR_ARC_DOUBLE_CLICK 55
#define XmCR_DOUBLE_CLICK 56
#define XmCR_DESELECT 59
#define XmCR_NODES_MOVED 60
#define XmCR_SELECT_NODES 61
#define XmCR_SELECT_ARCS 62
#define XmCR_SELECT_NODES_AND_ARCS 63

// The call data of every graph callback and of an arc's arcEditedCallback.
typedef struct {
    // reason and event come first, in the order of Motif's XmAnyCallbackStruct, so a general
    // handler can read both through that type. Keep them at the front.
    int reason;
    XEvent* event;
    Boolean interactive;
    WidgetList selected_widgets;
    // The length of selected_widgets; num_selected_arcs does the same for selected_arcs.
    int num_selected_widgets;
    WidgetList selected_arcs;
    int num_selected_arcs;
    Widget widget;
    // Here the to end stands before the from end, while XmGraphMoveArc and XmGraphCreateArc take
    // from before to. All are plain Widgets, so the compiler does not notice a swap.
    Widget old_to, old_from;
    Widget new_to, new_from;
    Boolean doit;
} XmGraphCallbackStruct;

// Resource names and classes the toolkit does not define already.
#ifndef XmNptrCursor
#define XmNptrCursor "ptrCursor"
#endif
#ifndef XmNmotionCursor
#define XmNmotionCursor "motionCursor"
#endif
#ifndef XmNindicateCursor
#define XmNindicateCursor "indicateCursor"
#endif
#ifndef XmNindicateChildCursor
#define XmNindicateChildCursor "indicateChildCursor"
#endif
#ifndef XmNindicateParentCursor
#define XmNindicateParentCursor "indicateParentCursor"
#endif
#ifndef XmNallowMultipleSelections
#define XmNallowMultipleSelections "allowMultipleSelections"
#endif
#ifndef XmNshowCrossingArcs
#define XmNshowCrossingArcs "showCrossingArcs"
#endif
#ifndef XmNmovableNodes
#define XmNmovableNodes "movableNodes"
#endif
#ifndef XmNautoLayoutMode
// The instance record keeps this mode in an int but arcDrawMode in an unsigned char. XtGetValues
// writes as many bytes as the resource has, so the variable receiving each must have the matching
// type.
#define XmNautoLayoutMode "autoLayoutMode"
#endif
#ifndef XmNreLayout
#define XmNreLayout "reLayout"
#endif
#ifndef XmNreorient
#define XmNreorient "reorient"
#endif
#ifndef XmNtwinsVisible
#define XmNtwinsVisible "twinsVisible"
#endif
#ifndef XmNarcDrawMode
#define XmNarcDrawMode "arcDrawMode"
#endif
#ifndef XmNchildSpacing
// The instance record has two ints for this spacing, childSpacing and givenChildSpacing, and
// siblingSpacing is paired the same way.
#define XmNchildSpacing "childSpacing"
#endif
#ifndef XmNsiblingSpacing
#define XmNsiblingSpacing "siblingSpacing"
#endif
#ifndef XmNnewArcCallback
#define XmNnewArcCallback "newArcCallback"
#endif
#ifndef XmNnewNodeCallback
#define XmNnewNodeCallback "newNodeCallback"
#endif
#ifndef XmNnodeMovedCallback
#define XmNnodeMovedCallback "nodeMovedCallback"
#endif
#ifndef XmNarcMovedCallback
#define XmNarcMovedCallback "arcMovedCallback"
#endif
#ifndef XmNlayoutProc
// The value is a single XmGraphLayoutProc, not a callback list, so it is set as an ordinary
// resource and not through XtAddCallback.
#define XmNlayoutProc "layoutProc"
#endif
#ifndef XmNdefaultActionCallback
#define XmNdefaultActionCallback "defaultActionCallback"
#endif
#ifndef XmNselectNodeCallback
#define XmNselectNodeCallback "selectNodeCallback"
#endif
#ifndef XmNdeselectCallback
#define XmNdeselectCallback "deselectCallback"
#endif
#ifndef XmNselectArcCallback
#define XmNselectArcCallback "selectArcCallback"
#endif
#ifndef XmNselectSubgraphCallback
#define XmNselectSubgraphCallback "selectSubgraphCallback"
#endif
#ifndef XmNdefaultNodeClass
#define XmNdefaultNodeClass "defaultNodeClass"
#endif
#ifndef XmNinitializeDataCallback
#define XmNinitializeDataCallback "initializeDataCallback"
#endif
#ifndef XmNfreeDataCallback
#define XmNfreeDataCallback "freeDataCallback"
#endif
#ifndef XmNsnapGridOn
#define XmNsnapGridOn "snapGridOn"
#endif
#ifndef XmNsnapGridSize
// Held as an unsigned Cardinal in the instance record, although XmGraphSetGridSize and
// XmGraphGetGridSize pass it as an int.
#define XmNsnapGridSize "snapGridSize"
#endif
#ifndef XmNinteractiveArcDirection
#define XmNinteractiveArcDirection "interactiveArcDirection"
#endif

#ifndef XmRArcDirection
// Xt picks a converter by this type string, so the name a converter is registered under must match
// the one in the resource's declaration, or text from a resource file is not converted.
#define XmRArcDirection "ArcDirection"
#endif
#ifndef XmRLineStyle
#define XmRLineStyle "LineStyle"
#endif
#ifndef XmRCapStyle
#define XmRCapStyle "CapStyle"
#endif
#ifndef XmRArcDrawMode
#define XmRArcDrawMode "ArcDrawMode"
#endif
#ifndef XmRAutoLayoutType
#define XmRAutoLayoutType "AutoLayoutType"
#endif

// autoLayoutMode values.
#define XmNEVER 0
// These are separate choices, not bits to combine: XmALWAYS | XmARCS_ONLY is 1 | 2 = 3, which is
// XmNODES_ONLY.
#define XmALWAYS 1
#define XmARCS_ONLY 2
#define XmNODES_ONLY 3
#define XmPARTIAL 4

// arcDrawMode values.
#define XmPOSITION_FIXED 0
#define XmPOSITION_RELATIVE 1

// The procedure gets only the graph and returns nothing, so it has to fetch the nodes and arcs
// itself. DefaultLayoutProc in GraphP.h has this same signature.
typedef void (*XmGraphLayoutProc)(Widget graph);

// Public calls; each takes the graph first and warns through the toolkit's
// warning handler when given anything else.
void XmGraphLayout(Widget graph);
// GraphP.h declares this call and XmGraphCenterAll again. Change both headers together: in C++ a
// differing parameter list would declare an overload instead of raising an error.
void XmGraphRelaySubgraph(Widget graph, Widget node);
void XmGraphCenterAll(Widget graph);
Boolean XmGraphMoveArc(Widget graph, Widget arc, Widget from, Widget to);
void XmGraphDestroyAllArcs(Widget graph);
WidgetList XmGraphGetSelectedNodes(Widget graph, int* count);
WidgetList XmGraphGetSelectedArcs(Widget graph, int* count);
// Position is a 16-bit short in Xt, so a larger int is narrowed on the way in: 40000 arrives as
// -25536. The hit tests below take full ints.
Boolean XmGraphMoveNode(Widget graph, Widget node, Position x, Position y);
Widget XmGraphInputOverArc(Widget graph, int x, int y);
// Takes the arc itself as its first argument, not the graph as XmGraphInputOverArc does.
Boolean XmGraphPointOnArc(Widget arc, int x, int y);

// Selection.
void XmGraphSelectArc(Widget graph, Widget arc);
void XmGraphSelectArcs(Widget graph, WidgetList arcs, int n);
void XmGraphUnselectArc(Widget graph, Widget arc);
void XmGraphUnselectArcs(Widget graph, WidgetList arcs, int n);
int XmGraphNumSelectedArcs(Widget graph);
Boolean XmGraphIsSelectedArc(Widget graph, Widget arc);
void XmGraphSelectNode(Widget graph, Widget node);
void XmGraphSelectNodes(Widget graph, WidgetList nodes, int n);
void XmGraphUnselectNode(Widget graph, Widget node);
void XmGraphUnselectNodes(Widget graph, WidgetList nodes, int n);
Boolean XmGraphIsSelectedNode(Widget graph, Widget node);
int XmGraphNumSelectedNodes(Widget graph);
void XmGraphDestroySelected(Widget graph);

// Creation, roots, nodes and arcs.
Widget XmCreateGraph(Widget parent, String name, ArgList args, Cardinal n);
Widget XmCreateManagedGraph(Widget parent, String name, ArgList args, Cardinal n);
Widget XmCreateScrolledGraph(Widget parent, String name, ArgList args, Cardinal n);
// Has no parameters for the end nodes, so they can only come in args, as the XmNfrom and XmNto
// resources. XmGraphCreateArc takes them as arguments.
Widget XmCreateArc(Widget graph, String name, ArgList args, Cardinal n);
Widget XmGraphCreateArc(Widget graph, String name, Widget from, Widget to, ArgList args, Cardinal n);
WidgetList XmGetRoots(Widget graph, int* count);
void XmGraphAddRoots(Widget graph, WidgetList nodes, int n);
void XmGraphRemoveRoots(Widget graph, WidgetList nodes, int n);
int XmGraphNumRoots(Widget graph);
int XmGraphNumNodes(Widget graph);
WidgetList XmGraphGetNodes(Widget graph, int* count);
void XmGraphDestroyAllNodes(Widget graph);
void XmGraphAddNode(Widget graph);
void XmFixNodePos(Widget graph, Widget node, Boolean fixed);
void XmFixAllNodePos(Widget graph, Boolean fixed);
void XmFixSelectedNodePos(Widget graph, Boolean fixed);
WidgetList XmGraphGetConnectedNodes(Widget graph, Widget node, int* count);
int XmGraphNumArcs(Widget graph);
WidgetList XmGraphGetArcs(Widget graph, int* count);
void XmGraphNumNodeArcs(Widget graph, Widget node, int* numFrom, int* numTo);
// Both lists come before both counts, and within each pair from precedes to. The node record
// likewise keeps fromArcs and toArcs as separate lists.
void XmGraphGetNodeArcs(Widget graph, Widget node, WidgetList* fromArcs, WidgetList* toArcs, int* numFrom,
                        int* numTo);
void XmGraphGetArcNodes(Widget graph, Widget arc, Widget* from, Widget* to);
WidgetList XmGraphGetArcsBetweenNodes(Widget graph, Widget from, Widget to, int* count);
void XmGraphRemoveArcBetweenNodes(Widget graph, Widget node1, Widget node2);

// View, grid and cursor.
void XmGraphMap(Widget graph);
void XmGraphUnmap(Widget graph);
int XmGraphGetGridSize(Widget graph);
void XmGraphSetGridSize(Widget graph, int size);
void XmGraphSetSnapGrid(Widget graph, Boolean on);
Cursor XmGraphSetPtrCursor(Widget graph, Cursor cursor);
void XmGraphCenterOnNode(Widget graph, Widget node);
// The record stores its spacings as ints, so fractions from the factor cannot be kept there.
void XmGraphScaleSpacing(Widget graph, float factor);
