// The graph's public calls on arcs, nodes and the selection, the String
// converters the class registers, and node creation of the default class.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cctype>
#include <functional>
#include <vector>

#include "qzutil.h"

#include "ArcP.h"
#include "GraphP.h"

namespace {

bool isGraph(Widget w, const char* warning) {
    if (w && XmIsGraph(w)) return true;
    XtWarning(warning);
    return false;
}

// The enum name matches with or without a leading "xm", case aside.
bool matchEnumName(const char* lowered, const char* literal) {
    // The input must already be in lower case, since only the literal is folded. For example,
    // "xmdirected" skips two characters and then matches "directed".
    const char* p = lowered;
    if ((p[0] == 'x' || p[0] == 'X') && (p[1] == 'm' || p[1] == 'M')) p += 2;
    for (;; ++p, ++literal) {
        // The terminator is compared like any other character, so a name that is only the
        // beginning of the other one fails.
        if (*p != tolower((unsigned char)*literal)) return false;
        if (*p == '\0') return true;
    }
}

struct EnumName {
    const char* name;
    unsigned char value;
};

// On success the target points at the caller's result byte with size 1. On failure it gets size 0
// and a null address, and a conversion warning is issued.
void convertEnum(XrmValue* from, XrmValue* to, const EnumName* names, int n, unsigned char* result,
                 const char* type) {
    const char* src = (const char*)from->addr;
    // The source string belongs to the caller, so the lower-casing is done on a copy.
    char* copy = XtMalloc((Cardinal)(strlen_new(src) + 1));
    strcpy_new(copy, src);
    for (char* p = copy; *p; ++p) *p = (char)tolower((unsigned char)*p);
    to->size = 1;
    to->addr = (XPointer)result;
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
        if (matchEnumName(copy, names[i].name)) {
            *result = names[i].value;
            found = true;
        }
    if (!found) {
        to->size = 0;
        to->addr = nullptr;
        XtStringConversionWarning(src, type);
    }
    XtFree(copy);
}

// These are static because the converted value is handed back by address and must outlive the
// converter. The next conversion of the same type overwrites it.
unsigned char directionResult, layoutResult, lineStyleResult, capStyleResult, drawModeResult;

void CvtStringToArcDirection(XrmValue*, Cardinal*, XrmValue* from, XrmValue* to) {
    static const EnumName names[] = {{"directed", 1}, {"bidirected", 0}, {"undirected", 2}};
    convertEnum(from, to, names, 3, &directionResult, XmRArcDirection);
}
void CvtStringToAutoLayoutType(XrmValue*, Cardinal*, XrmValue* from, XrmValue* to) {
    // Boolean spellings are accepted too: "false" gives 0 like "never", and "true" gives 1 like
    // "always".
    static const EnumName names[] = {{"never", 0},     {"false", 0},      {"always", 1},  {"true", 1},
                                     {"arcs_only", 2}, {"nodes_only", 3}, {"partial", 4}};
    convertEnum(from, to, names, 7, &layoutResult, XmRAutoLayoutType);
}
void CvtStringToLineStyle(XrmValue*, Cardinal*, XrmValue* from, XrmValue* to) {
    // The values are Xlib's own numbers for its line styles.
    static const EnumName names[] = {{"linesolid", 0}, {"lineonoffdash", 1}, {"linedoubledash", 2}};
    convertEnum(from, to, names, 3, &lineStyleResult, XmRLineStyle);
}
void CvtStringToCapStyle(XrmValue*, Cardinal*, XrmValue* from, XrmValue* to) {
    static const EnumName names[] = {{"capnotlast", 0}, {"capbutt", 1}, {"capround", 2}, {"capprojecting", 3}};
    convertEnum(from, to, names, 4, &capStyleResult, XmRCapStyle);
}
void CvtStringToArcDrawMode(XrmValue*, Cardinal*, XrmValue* from, XrmValue* to) {
    static const EnumName names[] = {{"position_fixed", 0}, {"position_relative", 1}};
    convertEnum(from, to, names, 2, &drawModeResult, XmRArcDrawMode);
}

}  // namespace

// Has to run before string resources of these types are converted, or Xt finds no converter for
// them.
void GraphRegisterConverters() {
    XtAddConverter(XmRString, XmRArcDirection, CvtStringToArcDirection, nullptr, 0);
    XtAddConverter(XmRString, XmRLineStyle, CvtStringToLineStyle, nullptr, 0);
    XtAddConverter(XmRString, XmRCapStyle, CvtStringToCapStyle, nullptr, 0);
    XtAddConverter(XmRString, XmRArcDrawMode, CvtStringToArcDrawMode, nullptr, 0);
    XtAddConverter(XmRString, XmRAutoLayoutType, CvtStringToAutoLayoutType, nullptr, 0);
}

// The node is created but not managed here. Its size is also left in nn_width and nn_height, which
// are shared outside this function.
Widget CreateNodeAt(Widget graph, Position x, Position y) {
    Widget node = XtCreateWidget("Node", GraphPart(graph).defaultNodeClass, graph, nullptr, 0);
    GraphMoveObject(node, x, y);
    MarkNodeArcsStale(node);
    nn_width = node->core.width;
    nn_height = node->core.height;
    return node;
}

void XmGraphDestroyAllArcs(Widget graph) {
    if (!isGraph(graph, "XmGraphDestroyAllArcs requires an XmGraph widget")) return;
    XmGraphPart& g = GraphPart(graph);
    int n = g.numArcs;
    // The loop works on a copy because destroying an arc may change g.arcs. The extra byte keeps
    // the size above zero for a graph without arcs.
    WidgetList copy = (WidgetList)XtMalloc((Cardinal)(n * sizeof(Widget) + 1));
    for (int i = 0; i < n; ++i) copy[i] = g.arcs[i];
    for (int i = 0; i < n; ++i) XtDestroyWidget(copy[i]);
    XtFree((char*)copy);
    XtFree((char*)g.arcs);
    g.arcs = nullptr;
    g.numArcs = g.arcSlots = 0;
}

// Returns the graph's own storage, not a copy, so the caller must not free it and it follows later
// changes. With nothing selected the result is null and the count 0; for a widget that is no graph
// the count is not written.
WidgetList XmGraphGetSelectedArcs(Widget graph, int* count) {
    if (!isGraph(graph, "XmGraphGetSelectedArcs requires an XmGraph widget")) return nullptr;
    XmGraphPart& g = GraphPart(graph);
    *count = g.selectedArcs.count;
    return g.selectedArcs.count ? (WidgetList)g.selectedArcs.items : nullptr;
}

WidgetList XmGraphGetSelectedNodes(Widget graph, int* count) {
    if (!isGraph(graph, "XmGraphGetSelectedNodes requires an XmGraph widget")) return nullptr;
    XmGraphPart& g = GraphPart(graph);
    *count = g.selectedNodes.count;
    if (!g.selectedNodes.count) return nullptr;
    // The selection holds node records, so their widgets are gathered in the shared rootsList. The
    // array is good only until that list is used again.
    rootsList.count = 0;
    for (int i = 0; i < g.selectedNodes.count; ++i) GraphListAppend(&rootsList, NodeListAt(&g.selectedNodes, i)->widget);
    return (WidgetList)rootsList.items;
}

// Erases the arcs of the nodes at their old places, runs the move, then redraws them at the new
// ones. The erasing must come before the move, while the arcs still have their old geometry. An
// arc joining two of the nodes is visited twice, once from each end.
void GraphMoveNodesRedrawingArcs(Widget graph, const std::vector<XmGraphNode>& nodes,
                                 const std::function<void()>& move, bool fit) {
    Region region = ViewportRegion(graph);
    GraphBeginBatch(graph);
    for (XmGraphNode n : nodes)
        for (XmGraphList* l : {&n->fromArcs, &n->toArcs})
            for (int i = 0; i < l->count; ++i) ArcErase(GraphListAt(l, i));
    GraphEndBatch(graph);
    move();
    // The arcs must be marked stale after the move and before the visibility test and redraw
    // below.
    for (XmGraphNode n : nodes) MarkNodeArcsStale(n->widget);
    GraphBeginBatch(graph);
    for (XmGraphNode n : nodes)
        for (XmGraphList* l : {&n->fromArcs, &n->toArcs})
            for (int i = 0; i < l->count; ++i) {
                Widget arc = GraphListAt(l, i);
                // The move may bring an arc into view or out of it, so visibility is worked out
                // again; an arc no longer visible gives up its region instead of being drawn.
                arc->core.visible = ArcIsVisible(graph, arc);
                if (arc->core.visible)
                    ArcRedisplay(arc, nullptr, nullptr);
                else
                    ArcDiscardRegion(arc);
            }
    RedisplayGadgetNodes(graph, region);
    GraphEndBatch(graph);
    GraphRedrawArcs(graph, region);
    if (fit) GraphFitSize(graph);
    XDestroyRegion(region);
}

Boolean XmGraphMoveNode(Widget graph, Widget node, Position x, Position y) {
    if (!isGraph(graph, "XmGraphMoveNode requires an XmGraph widget")) return False;
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return False;
    // No callback, and the graph's size is left as it is.
    GraphMoveNodesRedrawingArcs(graph, {rec}, [&] { GraphMoveObject(node, x, y); }, false);
    return True;
}

Boolean XmGraphMoveArc(Widget graph, Widget arc, Widget from, Widget to) {
    if (!isGraph(graph, " XmGraphMoveArc requires an XmGraph widget")) return False;
    XmArcPart& a = ArcPart(arc);
    // A missing end or one that is no node of this graph would leave the
    // model pointing at nothing: refuse it and change nothing.
    XmGraphNode F = GraphNodeOf(from), T = GraphNodeOf(to);
    if (!F || !T || XtParent(from) != graph || XtParent(to) != graph) return False;
    // The index is read before the arc leaves its twins, because it tells which twins come after
    // it.
    int i = ArcTwinIndex(arc);
    if (from == a.from && to == a.to) return False;
    if (!a.from || !a.to) return True;
    arc->core.visible = True;
    GraphBeginBatch(graph);
    XmGraphList kept = {nullptr, 0, 0};
    // Twins after this arc are erased and, once it has left, drawn again. With four twins and this
    // arc at index 1, those at 2 and 3 are kept. They go into a separate list because leaving
    // changes the twins' own.
    if (a.twins)
        for (int j = i + 1; j < a.twins->count; ++j) {
            GraphListAppend(&kept, GraphListAt(a.twins, j));
            ArcErase(GraphListAt(a.twins, j));
        }
    ArcErase(arc);
    GraphLeaveTwins(arc);
    for (int j = 0; j < kept.count; ++j) ArcRedisplay(GraphListAt(&kept, j), nullptr, nullptr);
    GraphListFree(&kept);
    // The old region is needed to repair what the arc covered, so it is computed if missing. The
    // union makes a separate region, which this function destroys.
    if (!a.region) ArcComputeRegion(arc);
    Region damaged = a.region ? ArcUnionRegion(nullptr, a.region) : nullptr;
    if (damaged) RedisplayGadgetNodes(graph, damaged);
    GraphEndBatch(graph);
    if (damaged) {
        GraphRedrawArcs(graph, damaged);
        XDestroyRegion(damaged);
    }
    if (from != a.from) {
        // The old end is looked up before the field is overwritten, as its lists must lose the arc
        // and the link to the other node.
        XmGraphNode old = GraphNodeOf(a.from);
        a.from = from;
        XmGraphNode t = GraphNodeOf(a.to);
        NodeListRemove(&old->children, t);
        NodeListRemove(&old->treeChildren, t);
        GraphListRemove(&old->fromArcs, arc);
        NodeListRemove(&t->parents, old);
        GraphListAppend(&F->fromArcs, arc);
    }
    if (to != a.to) {
        XmGraphNode old = GraphNodeOf(a.to);
        a.to = to;
        // This reads the from end after the block above, so it is already the new one when both
        // ends change.
        XmGraphNode f = GraphNodeOf(a.from);
        NodeListRemove(&old->parents, f);
        GraphListRemove(&old->toArcs, arc);
        NodeListRemove(&f->treeChildren, old);
        NodeListRemove(&f->children, old);
        GraphListAppend(&T->toArcs, arc);
    }
    // The node links are added once, after both blocks, and so join the final ends even when only
    // one has changed.
    NodeListAppend(&F->children, T);
    NodeListAppend(&F->treeChildren, T);
    NodeListAppend(&T->parents, F);
    // Twins are looked for only now, when both ends are final.
    GraphFindTwins(arc);
    MarkNodeArcsStale(to);
    MarkNodeArcsStale(from);
    int mode = GraphPart(graph).autoLayoutMode;
    // These modes lay out again from the new from node; in the others the arc is simply drawn
    // between its new ends.
    if (mode == XmALWAYS || mode == XmARCS_ONLY || mode == XmPARTIAL) {
        XmGraphRelaySubgraph(graph, from);
    } else {
        ArcRedisplay(arc, nullptr, nullptr);
    }
    return True;
}
