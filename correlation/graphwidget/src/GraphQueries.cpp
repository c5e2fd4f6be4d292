// Creating graphs and arcs, and the calls that ask for or change the roots,
// the nodes, the arcs, the view, the grid and the pointer cursor.
#include <algorithm>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include "qzutil.h"

#include "ArcP.h"
#include "GraphP.h"

namespace {

// The null test comes first, so XmIsGraph is not asked about a null widget. On a refusal the calls
// below return their own empty value and leave their output arguments untouched.
bool isGraph(Widget w, const char* warning) {
    if (w && XmIsGraph(w)) return true;
    XtWarning(warning);
    return false;
}

// Runs as the graph's destroy callback with the scrolled window as client data, so destroying the
// graph alone also takes down the window that XmCreateScrolledGraph put around it. The clip window
// has to be looked up before the scrolled window goes.
void ScrolledGraphDestroyed(Widget, XtPointer client, XtPointer) {
    Widget sw = (Widget)client;
    Widget clip = nullptr;
    XtVaGetValues(sw, XmNclipWindow, &clip, nullptr);
    if (clip) XtDestroyWidget(clip);
    XtDestroyWidget(sw);
}

// The component of w, arcs taken both ways, appended to rootsList in the
// order a depth-first walk discovers it (each node's "to" ends, then its
// "from" ends). The walk keeps its own stack: a chain of nodes as long as
// the graph must not take one native frame per node.
void collectConnected(Widget w) {
    // A widget without a node record has no arcs to follow; XmGraphGetConnectedNodes then returns
    // just that widget.
    XmGraphNode rec = GraphNodeOf(w);
    if (!rec) return;
    std::unordered_set<Widget> seen;
    // The caller has already put the start node in rootsList. Seeding the set from the list keeps
    // an arc that leads back to the start from adding it a second time.
    for (int i = 0; i < rootsList.count; ++i) seen.insert(GraphListAt(&rootsList, i));
    struct Frame {
        XmGraphNode rec;
        int next;  // the next arc: fromArcs first, then toArcs
    };
    // One frame per node on the current path. With arcs A to B and C to B, a walk from A finds B
    // through A's fromArcs, then C through B's toArcs, and the list reads A, B, C.
    std::vector<Frame> stack{{rec, 0}};
    while (!stack.empty()) {
        // This reference points into the vector, and push_back below may move the storage. The arc
        // index is therefore advanced before the push, and the frame is fetched again on the next
        // turn.
        Frame& f = stack.back();
        const int nFrom = f.rec->fromArcs.count, nTo = f.rec->toArcs.count;
        if (f.next >= nFrom + nTo) {
            stack.pop_back();
            continue;
        }
        // One index runs over both lists. With two fromArcs and one toArc, 0 and 1 pick the
        // fromArcs and 2 picks toArcs entry 0.
        const int i = f.next++;
        Widget other = i < nFrom ? ArcPart(GraphListAt(&f.rec->fromArcs, i)).to
                                 : ArcPart(GraphListAt(&f.rec->toArcs, i - nFrom)).from;
        // The insert fails for a node already found, which is what ends the walk on cycles and
        // parallel arcs. An arc with no widget at its other end is passed over.
        if (!other || !seen.insert(other).second) continue;
        GraphListAppend(&rootsList, other);
        if (XmGraphNode next = GraphNodeOf(other)) stack.push_back({next, 0});
    }
}

}  // namespace

Widget XmCreateGraph(Widget parent, String name, ArgList args, Cardinal n) {
    return XtCreateWidget(name, xmGraphWidgetClass, parent, args, n);
}

Widget XmCreateManagedGraph(Widget parent, String name, ArgList args, Cardinal n) {
    return XtCreateManagedWidget(name, xmGraphWidgetClass, parent, args, n);
}

// Returns the graph, not the scrolled window. The window is managed here but the graph is not, so
// the caller still has to manage it, and should keep the graph as the handle to destroy.
Widget XmCreateScrolledGraph(Widget parent, String name, ArgList args, Cardinal n) {
    // Room for the two letters of the suffix and the terminating zero: "net" needs 3 + 3 = 6 bytes
    // for "netSW".
    char* swName = XtMalloc((Cardinal)(strlen_new(name) + 3));
    strcpy_new(swName, name);
    strcat_new(swName, "SW");
    Widget sw = XtVaCreateManagedWidget(swName, xmScrolledWindowWidgetClass, parent, XmNscrollingPolicy, XmAUTOMATIC,
                                        XmNvisualPolicy, XmCONSTANT, nullptr);
    // The toolkit keeps its own interned copy of a widget's name, so the buffer can go as soon as
    // the widget exists.
    XtFree(swName);
    Widget graph = XtCreateWidget(name, xmGraphWidgetClass, sw, args, n);
    // Without this callback, destroying the graph would leave an empty scrolled window behind.
    XtAddCallback(graph, XmNdestroyCallback, ScrolledGraphDestroyed, (XtPointer)sw);
    return graph;
}

Widget XmCreateArc(Widget graph, String name, ArgList args, Cardinal n) {
    return XtCreateWidget(name, xmArcWidgetClass, graph, args, n);
}

// Both ends are given at creation, so the arc's initialization already sees them. The caller's
// args follow through XtSetValues and can therefore override the ends. The arc is returned
// unmanaged.
Widget XmGraphCreateArc(Widget graph, String name, Widget from, Widget to, ArgList args, Cardinal n) {
    Widget arc = XtVaCreateWidget(name, xmArcWidgetClass, graph, XmNto, to, XmNfrom, from, nullptr);
    if (n) XtSetValues(arc, args, n);
    return arc;
}

// The result lives in the shared rootsList: the caller must not free it, and the next call of this
// function or of XmGraphGetConnectedNodes overwrites it. Copy it to keep it.
WidgetList XmGetRoots(Widget graph, int* count) {
    if (!isGraph(graph, "XmGetRoots requires an XmGraph widget")) return nullptr;
    XmGraphPart& g = GraphPart(graph);
    if (g.roots.count == 0) {
        *count = 0;
        return nullptr;
    }
    rootsList.count = 0;
    // The graph stores node records, while callers expect widgets, hence the translation into a
    // second list.
    for (int i = 0; i < g.roots.count; ++i) GraphListAppend(&rootsList, NodeListAt(&g.roots, i)->widget);
    *count = g.roots.count;
    return (WidgetList)rootsList.items;
}

// Widgets without a node record are skipped silently. The graph itself is not checked, so it must
// be an XmGraph widget.
void XmGraphAddRoots(Widget graph, WidgetList nodes, int n) {
    for (int i = 0; i < n; ++i)
        if (XmGraphNode rec = GraphNodeOf(nodes[i])) NodeListAppendUnique(&GraphPart(graph).roots, rec);
}

void XmGraphRemoveRoots(Widget graph, WidgetList nodes, int n) {
    for (int i = 0; i < n; ++i)
        if (XmGraphNode rec = GraphNodeOf(nodes[i])) NodeListRemove(&GraphPart(graph).roots, rec);
}

int XmGraphNumRoots(Widget graph) { return GraphPart(graph).roots.count; }

// Child 0 is not counted, in step with XmGraphGetNodes, which starts its list at child 1. Four
// children make three nodes.
int XmGraphNumNodes(Widget graph) { return (int)((CompositeWidget)graph)->composite.num_children - 1; }

// Hands out the composite's own child array, one entry in. The caller must not free or change it,
// and it goes stale when a child is added or destroyed.
WidgetList XmGraphGetNodes(Widget graph, int* count) {
    if (!isGraph(graph, "XmGraphGetNodes requires an XmGraph widget")) return nullptr;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    // num_children is unsigned, so this test also keeps the subtraction below from wrapping around
    // on a graph without children.
    if (cp.num_children <= 1) {
        *count = 0;
        return nullptr;
    }
    *count = (int)cp.num_children - 1;
    return cp.children + 1;
}

void XmGraphDestroyAllNodes(Widget graph) {
    if (!isGraph(graph, "XmGraphDestroyAllNodes requires an XmGraph widget")) return;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    // Outside an event dispatch XtDestroyWidget takes the child out of the array at once, so the
    // loop has to run over a copy.
    std::vector<Widget> copy(cp.children, cp.children + cp.num_children);
    // The super root is the graph's own node and must outlive the call; it may be null.
    Widget hidden = GraphPart(graph).superRoot ? GraphPart(graph).superRoot->widget : nullptr;
    for (Widget w : copy)
        if (w != hidden) XtDestroyWidget(w);
}

// Creates a node in the middle of what the user sees, offers it to the newNode callbacks, and
// manages it unless one of them refuses. The layout mode is changed for the duration, so both ways
// out have to restore it.
void XmGraphAddNode(Widget graph) {
    XmGraphPart& g = GraphPart(graph);
    int saved = g.autoLayoutMode;
    int x, y;
    if (g.inScrolledWindow) {
        // Inside a scrolled window the graph's own origin is negative once scrolled, so
        // subtracting it gives graph coordinates. With a viewport 400 wide, the graph at x -300
        // and a new node 60 wide, x is 200 + 300 - 30 = 470.
        x = g.viewportWidth / 2 - graph->core.x - nn_width / 2;
        y = g.viewportHeight / 2 - graph->core.y - nn_height / 2;
    } else {
        x = graph->core.width / 2 - nn_width / 2;
        y = graph->core.height / 2 - nn_height / 2;
    }
    // While the node is added, the arcs-only and partial modes count as never, and nodes-only
    // counts as always.
    if (g.autoLayoutMode == XmARCS_ONLY || g.autoLayoutMode == XmPARTIAL) g.autoLayoutMode = XmNEVER;
    if (g.autoLayoutMode == XmNODES_ONLY) g.autoLayoutMode = XmALWAYS;
    Widget node = CreateNodeAt(graph, (Position)x, (Position)y);
    // The callbacks run while the node is still unmanaged, so they can set it up, or refuse it,
    // before it is managed.
    if (XtHasCallbacks(graph, XmNnewNodeCallback) == XtCallbackHasSome) {
        XmGraphCallbackStruct cb{};
        cb.reason = XmCR_NEW_NODE;
        cb.interactive = True;
        cb.selected_widgets = XmGraphGetSelectedNodes(graph, &cb.num_selected_widgets);
        cb.selected_arcs = XmGraphGetSelectedArcs(graph, &cb.num_selected_arcs);
        cb.widget = node;
        // Set before the call, so a callback that leaves the field alone accepts the node.
        cb.doit = True;
        XtCallCallbacks(graph, XmNnewNodeCallback, &cb);
        if (!cb.doit) {
            XtDestroyWidget(node);
            g.autoLayoutMode = saved;
            return;
        }
    }
    XtManageChild(node);
    // Restored only after XtManageChild, because managing calls the graph's change_managed method,
    // which should still find the temporary mode.
    g.autoLayoutMode = saved;
}

// The constraint record is touched only for a widget that has a node record; other widgets are
// ignored. The graph argument is not used.
void XmFixNodePos(Widget, Widget node, Boolean fixed) {
    if (GraphNodeOf(node)) GraphConstraint(node)->positionFixed = fixed;
}

void XmFixAllNodePos(Widget graph, Boolean fixed) {
    if (!isGraph(graph, "XmFixAllNodePos requires an XmGraph widget")) return;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    for (Cardinal i = 1; i < cp.num_children; ++i) XmFixNodePos(graph, cp.children[i], fixed);
}

// With nothing selected the list may be null, which the loop condition allows for.
void XmFixSelectedNodePos(Widget graph, Boolean fixed) {
    int n = 0;
    WidgetList sel = XmGraphGetSelectedNodes(graph, &n);
    for (int i = 0; sel && i < n; ++i) XmFixNodePos(graph, sel[i], fixed);
}

// The given node comes first in the result, so the count is at least 1. The list is the shared
// rootsList, with the same limits as the result of XmGetRoots, and it must be reset before the
// walk, which takes its contents as already visited.
WidgetList XmGraphGetConnectedNodes(Widget graph, Widget node, int* count) {
    if (!isGraph(graph, "XmGraphGetConnectedNodes requires an XmGraph widget")) return nullptr;
    rootsList.count = 0;
    GraphListAppend(&rootsList, node);
    collectConnected(node);
    *count = rootsList.count;
    return (WidgetList)rootsList.items;
}

int XmGraphNumArcs(Widget graph) {
    if (!isGraph(graph, "XmGraphNumArcs requires an XmGraph widget")) return 0;
    return GraphPart(graph).numArcs;
}

// Returns the graph's own arc array, not a copy. Destroying arcs while going through it changes
// the array underfoot; copy it first.
WidgetList XmGraphGetArcs(Widget graph, int* count) {
    if (!isGraph(graph, "XmGraphGetArcs requires an XmGraph widget")) return nullptr;
    *count = GraphPart(graph).numArcs;
    return *count ? GraphPart(graph).arcs : nullptr;
}

// Both counts stay as the caller left them when the widget has no node record, so set them
// beforehand.
void XmGraphNumNodeArcs(Widget graph, Widget node, int* numFrom, int* numTo) {
    if (!isGraph(graph, " XmGraphNumNodeArcs requires an XmGraph widget")) return;
    if (XmGraphNode rec = GraphNodeOf(node)) {
        *numFrom = rec->fromArcs.count;
        *numTo = rec->toArcs.count;
    }
}

// The two lists are the node record's own arrays: they must not be freed, and they change as arcs
// come and go.
void XmGraphGetNodeArcs(Widget graph, Widget node, WidgetList* fromArcs, WidgetList* toArcs, int* numFrom,
                        int* numTo) {
    if (!isGraph(graph, " XmGraphGetNodeArcs requires an XmGraph widget")) return;
    if (XmGraphNode rec = GraphNodeOf(node)) {
        *fromArcs = (WidgetList)rec->fromArcs.items;
        *toArcs = (WidgetList)rec->toArcs.items;
        *numFrom = rec->fromArcs.count;
        *numTo = rec->toArcs.count;
    }
}

void XmGraphGetArcNodes(Widget, Widget arc, Widget* from, Widget* to) {
    *from = ArcPart(arc).from;
    *to = ArcPart(arc).to;
}

// Direction matters: an arc from "to" back to "from" is not found. Unlike the other list calls,
// this one returns fresh memory that the caller releases with XtFree, or null with a count of 0.
WidgetList XmGraphGetArcsBetweenNodes(Widget, Widget from, Widget to, int* count) {
    *count = 0;
    XmGraphNode f = GraphNodeOf(from);
    if (!f || !GraphNodeOf(to)) return nullptr;
    std::vector<Widget> found;
    for (int i = 0; i < f->fromArcs.count; ++i)
        if (ArcPart(GraphListAt(&f->fromArcs, i)).to == to) found.push_back(GraphListAt(&f->fromArcs, i));
    if (found.empty()) return nullptr;
    auto* out = (WidgetList)XtMalloc((Cardinal)(found.size() * sizeof(Widget)));
    std::copy(found.begin(), found.end(), out);
    *count = (int)found.size();
    return out;
}

// Despite the singular name, it destroys each parallel arc that leads from node1 to node2. Arcs in
// the other direction stay.
void XmGraphRemoveArcBetweenNodes(Widget graph, Widget node1, Widget node2) {
    if (!isGraph(graph, "XmGraphRemoveArcBetweenNodes requires an XmGraph widget")) return;
    XmGraphNode a = GraphNodeOf(node1), b = GraphNodeOf(node2);
    if (!a || !b) return;
    // The arcs are gathered first because destroying one can alter the very lists being walked.
    std::vector<Widget> doomed;
    for (int i = 0; i < a->fromArcs.count; ++i) {
        Widget arc = GraphListAt(&a->fromArcs, i);
        for (int j = 0; j < b->toArcs.count; ++j)
            if (GraphListAt(&b->toArcs, j) == arc) doomed.push_back(arc);
    }
    for (Widget arc : doomed) XtDestroyWidget(arc);
}

// Maps the window and then catches up on work put off while the graph was hidden. The visible flag
// is set first, so the methods called below already find the graph visible.
void XmGraphMap(Widget graph) {
    XmGraphPart& g = GraphPart(graph);
    if (XtIsRealized(graph)) XMapWindow(XtDisplay(graph), XtWindow(graph));
    graph->core.visible = True;
    // A full change_managed pass replaces a waiting size fit, so both flags are cleared before the
    // call. If that pass asks for a fit again, the test after it picks the request up.
    if (g.changeManagedPending) {
        g.changeManagedPending = False;
        g.fitPending = False;
        (*((CompositeWidgetClass)XtClass(graph))->composite_class.change_managed)(graph);
    }
    if (g.fitPending) {
        g.fitPending = False;
        GraphFitSize(graph);
    }
}

void XmGraphUnmap(Widget graph) {
    if (XtIsRealized(graph)) XUnmapWindow(XtDisplay(graph), XtWindow(graph));
    graph->core.visible = False;
}

int XmGraphGetGridSize(Widget graph) {
    if (!isGraph(graph, "XmGraphGetGridSize requires an XmGraph widget")) return 0;
    return (int)GraphPart(graph).snapGridSize;
}

// A size of 0 is ignored and the old grid size stays.
void XmGraphSetGridSize(Widget graph, int size) {
    if (!isGraph(graph, "XmGraphSetGridSize requires an XmGraph widget")) return;
    if (size != 0) GraphPart(graph).snapGridSize = (Cardinal)size;
}

void XmGraphSetSnapGrid(Widget graph, Boolean on) {
    if (!isGraph(graph, "XmGraphSetSnapGrid requires an XmGraph widget")) return;
    GraphPart(graph).snapGridOn = on;
}

// Returns the previous cursor so the caller can put it back; neither cursor is freed here. Before
// the graph is realized there is no window to define it on, and the cursor is only stored. A
// widget that is not a graph yields None without a warning.
Cursor XmGraphSetPtrCursor(Widget graph, Cursor cursor) {
    if (!graph || !XmIsGraph(graph)) return None;
    Cursor old = GraphPart(graph).ptrCursor;
    GraphPart(graph).ptrCursor = cursor;
    if (XtIsRealized(graph)) XDefineCursor(XtDisplay(graph), XtWindow(graph), cursor);
    return old;
}

namespace {

// The scroll-bar records the scroll calls hand to a bar's dragCallback.
XmScrollBarCallbackStruct centerRecord = {XmCR_DRAG, nullptr, 0, 0};
// These records are static and reused: a call refreshes only the value, and the event stays null,
// so a drag callback cannot rely on an event.
XmScrollBarCallbackStruct scaleRecord = {XmCR_DRAG, nullptr, 0, 0};

// Moves a bar and tells its listeners. An increment of 0 keeps the bar's present one.
void scrollBarTo(Widget bar, int v, int increment, XmScrollBarCallbackStruct* record) {
    int value, slider, inc, page, max = 0, min = 0;
    XmScrollBarGetValues(bar, &value, &slider, &inc, &page);
    XtVaGetValues(bar, XmNmaximum, &max, XmNminimum, &min, nullptr);
    v = std::max(v, min);
    // The slider takes up part of the range, so its start can go no further than the maximum less
    // its size. With a range of 0 to 1000 and a slider of 200, 900 becomes 800, and -50 has become
    // 0 above.
    v = std::min(v, max - slider);
    // The last argument makes the bar report a changed value. The drag callbacks are not part of
    // that report, so they are called by hand below.
    XmScrollBarSetValues(bar, v, slider, increment ? increment : inc, page, True);
    record->value = v;
    XtCallCallbacks(bar, XmNdragCallback, record);
}

// With automatic scrolling the clip window sits between the graph and the scrolled window, hence
// two steps up. This holds only when inScrolledWindow is set.
Widget scrolledWindowOf(Widget graph) { return XtParent(XtParent(graph)); }

void ScrollToPoint(Widget graph, int x, int y) {
    if (!GraphPart(graph).inScrolledWindow) return;
    Widget sw = scrolledWindowOf(graph);
    Widget vbar = nullptr, hbar = nullptr;
    XtVaGetValues(sw, XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, nullptr);
    // Turns a point of the graph into a proportional bar position. With a range of 0 to 2000, a
    // slider of 400 and a graph 2000 high, y 500 gives 1600 * 500 / 2000 = 400.
    auto target = [](Widget bar, int p, int size) {
        int value, slider, inc, page, max = 0, min = 0;
        XmScrollBarGetValues(bar, &value, &slider, &inc, &page);
        XtVaGetValues(bar, XmNmaximum, &max, XmNminimum, &min, nullptr);
        return (int)((double)((max - min - slider) * p) / size);
    };
    if (vbar) scrollBarTo(vbar, target(vbar, y, graph->core.height), 0, &scaleRecord);
    if (hbar) scrollBarTo(hbar, target(hbar, x, graph->core.width), 20, &scaleRecord);
}

}  // namespace

// Scrolls so that the node's middle lies in the middle of the clip window. A node at y 900 and 40
// high has its centre at 920; with a clip 400 high the bar goes to 720. Near an edge scrollBarTo
// clamps the value, and the node ends up off centre.
void XmGraphCenterOnNode(Widget graph, Widget node) {
    if (!GraphPart(graph).inScrolledWindow || !node) return;
    Widget sw = scrolledWindowOf(graph), clip = XtParent(graph);
    int cx = node->core.x + node->core.width / 2, cy = node->core.y + node->core.height / 2;
    Widget vbar = nullptr, hbar = nullptr;
    XtVaGetValues(sw, XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, nullptr);
    if (vbar) scrollBarTo(vbar, cy - clip->core.height / 2, 20, &centerRecord);
    if (hbar) scrollBarTo(hbar, cx - clip->core.width / 2, 20, &centerRecord);
}

// A positive factor multiplies the spacings and a negative one divides by its size: from 40, a
// factor of 2 gives 80 and -2 gives 20.
void XmGraphScaleSpacing(Widget graph, float factor) {
    XmGraphPart& g = GraphPart(graph);
    // Once either spacing is above 4096, positive factors are turned away; negative ones still
    // pass, so the graph can be shrunk again.
    if ((g.childSpacing > 4096 || g.siblingSpacing > 4096) && factor > 0) return;
    double cx, cy;
    if (g.inScrolledWindow) {
        cx = g.viewportWidth / 2 - graph->core.x;
        cy = g.viewportHeight / 2 - graph->core.y;
    } else {
        cx = graph->core.width / 2;
        cy = graph->core.height / 2;
    }
    // The centre of the view is kept as a fraction, because setting the spacings can resize the
    // graph. A centre at 250 of 1000 is 0.25; if the width becomes 1800, the view is then scrolled
    // for x 450.
    double fx = cx / graph->core.width, fy = cy / graph->core.height;
    auto scaled = [&](int s) {
        int v = factor < 0 ? (int)(s / -factor) : (int)(s * factor);
        // Truncation may give 0, as with 1 / 2; a spacing is kept at 1 or more so that later
        // multiplying still has an effect.
        return v == 0 ? 1 : v;
    };
    // Set values takes spacings in the unit type: the given ones are scaled.
    XtVaSetValues(graph, XmNchildSpacing, scaled(g.givenChildSpacing), XmNsiblingSpacing,
                  scaled(g.givenSiblingSpacing), nullptr);
    ScrollToPoint(graph, (int)(graph->core.width * fx), (int)(graph->core.height * fy));
}
