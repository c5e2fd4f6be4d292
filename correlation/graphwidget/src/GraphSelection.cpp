// The selection calls: selected arcs and nodes, their highlight, and the
// destruction of what is selected.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include <Xm/GadgetP.h>
#include <Xm/PrimitiveP.h>

#include "ArcP.h"
#include "GraphP.h"

namespace {

bool isGraph(Widget w, const char* warning) {
    if (w && XmIsGraph(w)) return true;
    XtWarning(warning);
    return false;
}

}  // namespace

// Primitives and gadgets keep their highlight methods in different class records, so the cast has
// to follow the class test. Other widgets, such as managers, are left as they are, and a class may
// have no such method.
void GraphBorderHighlight(Widget w, bool on) {
    if (XmIsPrimitive(w)) {
        auto* cls = (XmPrimitiveWidgetClass)XtClass(w);
        XtWidgetProc p = on ? cls->primitive_class.border_highlight : cls->primitive_class.border_unhighlight;
        if (p) (*p)(w);
    } else if (XmIsGadget(w)) {
        auto* cls = (XmGadgetClass)XtClass(w);
        XtWidgetProc p = on ? cls->gadget_class.border_highlight : cls->gadget_class.border_unhighlight;
        if (p) (*p)(w);
    }
}

namespace {

// Compares pointers only and never looks inside the arc, so XmGraphDestroySelected can ask about
// an arc that may no longer exist.
bool inArcs(Widget graph, Widget arc) {
    XmGraphPart& g = GraphPart(graph);
    return std::find(g.arcs, g.arcs + g.numArcs, arc) != g.arcs + g.numArcs;
}

}  // namespace

// The selection list and the highlight are kept in step by these calls; code that changes one
// without the other leaves the display disagreeing with XmGraphIsSelectedArc.
void XmGraphSelectArc(Widget graph, Widget arc) {
    if (!isGraph(graph, "XmGraphSelectArc requires an XmGraph widget")) return;
    GraphListAppendUnique(&GraphPart(graph).selectedArcs, arc);
    ArcHighlight(arc);
}

void XmGraphSelectArcs(Widget graph, WidgetList arcs, int n) {
    if (!isGraph(graph, "XmGraphSelectArcs requires an XmGraph widget")) return;
    for (int i = 0; i < n; ++i) {
        ArcHighlight(arcs[i]);
        GraphListAppendUnique(&GraphPart(graph).selectedArcs, arcs[i]);
    }
}

void XmGraphUnselectArc(Widget graph, Widget arc) {
    if (!isGraph(graph, "XmGraphUnselectArc requires an XmGraph widget")) return;
    ArcUnhighlight(arc);
    GraphListRemove(&GraphPart(graph).selectedArcs, arc);
}

void XmGraphUnselectArcs(Widget graph, WidgetList arcs, int n) {
    if (!isGraph(graph, "XmGraphUnselectArcs requires an XmGraph widget")) return;
    for (int i = 0; i < n; ++i) {
        ArcUnhighlight(arcs[i]);
        GraphListRemove(&GraphPart(graph).selectedArcs, arcs[i]);
    }
}

int XmGraphNumSelectedArcs(Widget graph) {
    if (!isGraph(graph, "XmGraphNumSelectedArcs requires an XmGraph widget")) return 0;
    return GraphPart(graph).selectedArcs.count;
}

Boolean XmGraphIsSelectedArc(Widget graph, Widget arc) {
    if (!isGraph(graph, "XmGraphIsSelectedArc requires an XmGraph widget")) return False;
    const XmGraphList& l = GraphPart(graph).selectedArcs;
    return std::find(l.items, l.items + l.count, (XtPointer)arc) != l.items + l.count;
}

// Selected nodes are listed by node record, not by widget as arcs are. A widget without a record
// is neither highlighted nor listed.
void XmGraphSelectNode(Widget graph, Widget node) {
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return;
    GraphBorderHighlight(node, true);
    NodeListAppendUnique(&GraphPart(graph).selectedNodes, rec);
}

void XmGraphSelectNodes(Widget graph, WidgetList nodes, int n) {
    for (int i = 0; i < n; ++i) {
        XmGraphNode rec = GraphNodeOf(nodes[i]);
        // Meeting the super root ends the whole call: nodes before it stay selected and those
        // after it are not reached. A widget without a record is only skipped.
        if (rec == GraphPart(graph).superRoot) return;
        if (!rec) continue;
        GraphBorderHighlight(nodes[i], true);
        NodeListAppendUnique(&GraphPart(graph).selectedNodes, rec);
    }
}

void XmGraphUnselectNode(Widget graph, Widget node) {
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return;
    GraphBorderHighlight(node, false);
    NodeListRemove(&GraphPart(graph).selectedNodes, rec);
}

void XmGraphUnselectNodes(Widget graph, WidgetList nodes, int n) {
    for (int i = 0; i < n; ++i) XmGraphUnselectNode(graph, nodes[i]);
}

// Looks for the widget among the listed records, so a widget that is not a node simply gives
// False.
Boolean XmGraphIsSelectedNode(Widget graph, Widget node) {
    const XmGraphList& l = GraphPart(graph).selectedNodes;
    for (int i = 0; i < l.count; ++i)
        if (NodeListAt(&l, i)->widget == node) return True;
    return False;
}

int XmGraphNumSelectedNodes(Widget graph) { return GraphPart(graph).selectedNodes.count; }

// Destroys the selected nodes first and then those selected arcs that did not go with them.
void XmGraphDestroySelected(Widget graph) {
    XmGraphPart& g = GraphPart(graph);
    // Both selections are copied before anything is destroyed, since destruction can change the
    // lists while they are being read.
    std::vector<Widget> nodes, arcs;
    for (int i = 0; i < g.selectedNodes.count; ++i) nodes.push_back(NodeListAt(&g.selectedNodes, i)->widget);
    for (int i = 0; i < g.selectedArcs.count; ++i) arcs.push_back(GraphListAt(&g.selectedArcs, i));
    for (Widget n : nodes)
        if (n) XtDestroyWidget(n);
    // Destroying a node destroys its arcs, at once outside a dispatch: an arc
    // of the copy may be gone already, so only arcs still in the graph go.
    for (Widget a : arcs)
        if (inArcs(graph, a) && !a->core.being_destroyed) XtDestroyWidget(a);
}
