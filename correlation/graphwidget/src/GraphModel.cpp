// The graph model: node records, the destroy handlers on every child, the
// linking of arcs, twin lists and the subtree walk.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include "ArcP.h"
#include "GraphP.h"

// Gives each node widget a record and keeps the records' parent, child, tree and arc lists in step
// as arcs are created, linked and destroyed. The constraint handlers create and free the record,
// while the destroy handlers unlink nodes and arcs from each other. Arcs between the same two
// nodes, in either direction, share one twin list that they own together. The subtree walk
// collects its nodes in the list below, which its callers must empty.
XmGraphList subtreeList = {nullptr, 0, 0};

// Answers null for arcs, for objects without geometry and for widgets outside a graph, so callers
// can use it as the test for being a node. The constraints are read only after these checks have
// shown that they are the graph's own.
XmGraphNode GraphNodeOf(Widget w) {
    if (!w || !XtIsRectObj(w) || XmIsArc(w)) return nullptr;
    Widget parent = XtParent(w);
    if (!parent || !XmIsGraph(parent) || !w->core.constraints) return nullptr;
    return GraphConstraint(w)->node;
}

void GraphConstraintInitialize(Widget, Widget nw, ArgList, Cardinal*) {
    if (XmIsArc(nw) || !XtIsRectObj(nw)) return;
    // XtMalloc does not clear memory, so the record's fields are filled before the callback below
    // can look at them.
    auto* rec = (XmGraphNode)XtMalloc(sizeof(XmGraphNodeRec));
    rec->widget = nw;
    XmGraphConstraintPart* c = GraphConstraint(nw);
    c->node = rec;
    c->moveDX = c->moveDY = c->moveStartX = c->moveStartY = 0;
    c->positionFixed = False;
    c->savedEventMask = 0;
    ResetNodeRecord(rec);
    Widget graph = XtParent(nw);
    if (XtHasCallbacks(graph, XmNinitializeDataCallback) == XtCallbackHasSome)
        XtCallCallbacks(graph, XmNinitializeDataCallback, (XtPointer)nw);
}

// Arcs have no node record, so for them only the pointer of a running drag is dropped. For nodes
// the application's callback runs first, while the record still exists.
void GraphConstraintDestroy(Widget w) {
    Widget graph = XtParent(w);
    if (XmIsArc(w)) {
        GraphPart(graph).editedArc = nullptr;
        return;
    }
    if (!XtIsRectObj(w)) return;
    if (XtHasCallbacks(graph, XmNfreeDataCallback) == XtCallbackHasSome)
        XtCallCallbacks(graph, XmNfreeDataCallback, (XtPointer)w);
    GraphPart(graph).movingNode = nullptr;
    XmGraphConstraintPart* c = GraphConstraint(w);
    if (c->node) {
        GraphFreeNodeRecord(c->node);
        c->node = nullptr;
    }
}

void GraphFreeNodeRecord(XmGraphNode rec) {
    GraphListFree(&rec->treeChildren);
    GraphListFree(&rec->parents);
    GraphListFree(&rec->children);
    GraphListFree(&rec->fromArcs);
    GraphListFree(&rec->toArcs);
    XtFree((char*)rec);
}

namespace {

// Takes one arc out of the model at a node being destroyed. The arc's end at
// that node is cleared before the arc is destroyed: outside a dispatch Xt
// destroys at once and the arc's own handler then runs inside this loop, and
// must find nothing left to undo at this node.
void unlinkArcAtDyingNode(Widget arc, XmGraphList* list, int i, bool atFrom) {
    XmArcPart& a = ArcPart(arc);
    XmGraphNode fromNode = GraphNodeOf(a.from);
    XmGraphNode toNode = GraphNodeOf(a.to);
    if (fromNode && toNode) {
        // The tree link is undone only if the layout had made this parent the child's treeParent;
        // the plain parent and child entries go in either case.
        if (toNode->treeParent == fromNode) {
            NodeListRemove(&fromNode->treeChildren, toNode);
            toNode->treeParent = nullptr;
        }
        NodeListRemove(&toNode->parents, fromNode);
        NodeListRemove(&fromNode->children, toNode);
    }
    // The slot is emptied, not removed, because the caller is looping over this list by index and
    // the later entries must stay in place.
    list->items[i] = nullptr;
    if (atFrom)
        a.from = nullptr;
    else
        a.to = nullptr;
    XtDestroyWidget(arc);
}

}  // namespace

// The arcs go first, while the record can still be found from the widget. The cleared widget
// pointer at the end marks the record as dead for code that still holds it, such as the subtree
// walk.
void GraphNodeDestroyed(Widget node, XtPointer client, XtPointer) {
    Widget graph = (Widget)client;
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return;
    for (int i = 0; i < rec->fromArcs.count; ++i)
        if (Widget arc = GraphListAt(&rec->fromArcs, i)) unlinkArcAtDyingNode(arc, &rec->fromArcs, i, true);
    rec->fromArcs.count = 0;
    for (int i = 0; i < rec->toArcs.count; ++i)
        if (Widget arc = GraphListAt(&rec->toArcs, i)) unlinkArcAtDyingNode(arc, &rec->toArcs, i, false);
    rec->toArcs.count = 0;
    NodeListRemove(&GraphPart(graph).selectedNodes, rec);
    NodeListRemove(&GraphPart(graph).roots, rec);
    rec->widget = nullptr;
    rec->treeParent = nullptr;
}

// Parallel arcs enter the same child several times, so the parent link may go only when the last
// entry has gone.
void GraphDropTreeParent(XmGraphList* list, XmGraphNode rec) {
    if (list->items && !NodeListContains(list, rec)) rec->treeParent = nullptr;
}

void GraphArcDestroyed(Widget arc, XtPointer client, XtPointer) {
    Widget graph = (Widget)client;
    XmArcPart& a = ArcPart(arc);
    if (!graph->core.being_destroyed) {
        // The index has to be read before the arc leaves its twins. Twins behind it move up one
        // place and need new end points, while those before it keep theirs: of three twins with
        // the second removed, only the third is redrawn.
        int i = ArcTwinIndex(arc);
        Region region = ViewportRegion(graph);
        GraphBeginBatch(graph);
        ArcErase(arc);
        XmGraphList later = {nullptr, 0, 0};
        if (a.twins) {
            XmGraphList* twins = a.twins;
            for (int j = i + 1; j < twins->count; ++j) {
                Widget twin = GraphListAt(twins, j);
                ArcPart(twin).endPointsValid = False;
                ArcErase(twin);
                if (!ArcPart(twin).region) ArcComputeRegion(twin);
                region = ArcUnionRegion(region, ArcPart(twin).region);
                // The later twins are collected in a list of their own because GraphLeaveTwins may
                // free the shared one before they are redrawn.
                GraphListAppend(&later, twin);
            }
            GraphLeaveTwins(arc);
            for (int j = 0; j < later.count; ++j) ArcRedisplay(GraphListAt(&later, j), nullptr, nullptr);
            GraphListFree(&later);
        }
        RedisplayGadgetNodes(graph, region);
        GraphEndBatch(graph);
        GraphRedrawArcs(graph, region);
        XDestroyRegion(region);
    } else {
        // The twins go down with the graph; each must let go of the shared
        // list, or every one of them would free it.
        GraphLeaveTwins(arc);
    }
    GraphListRemove(&GraphPart(graph).selectedArcs, arc);
    XmGraphNode fromNode = GraphNodeOf(a.from);
    XmGraphNode toNode = GraphNodeOf(a.to);
    // When a node's destruction brought the arc down, that end is already null and the links were
    // undone there, so this part is skipped.
    if (a.from && a.to && fromNode && toNode) {
        NodeListRemove(&fromNode->children, toNode);
        if (toNode->treeParent == fromNode) {
            NodeListRemove(&fromNode->treeChildren, toNode);
            GraphDropTreeParent(&fromNode->treeChildren, toNode);
        }
        NodeListRemove(&toNode->parents, fromNode);
    }
    if (fromNode) GraphListRemove(&fromNode->fromArcs, arc);
    if (toNode) GraphListRemove(&toNode->toArcs, arc);
}

// Enters the arc in the arc lists and twin lists only; linking the two nodes as parent and child
// is left to the caller. Neither record may be null.
Widget GraphCreateLinkedArc(Widget graph, const char* name, XmGraphNode from, XmGraphNode to, ArgList args,
                            Cardinal count) {
    Widget arc = XtCreateWidget(name, xmArcWidgetClass, graph, args, count);
    ArcPart(arc).from = from->widget;
    ArcPart(arc).to = to->widget;
    GraphFindTwins(arc);
    GraphListAppend(&from->fromArcs, arc);
    GraphListAppend(&to->toArcs, arc);
    return arc;
}

// Makes the full set of links for an arc that already has its ends: arc lists, children, tree
// children and parents. If either end is not a node of a graph, nothing is linked at all.
void GraphLinkArc(Widget arc) {
    XmGraphNode fromNode = GraphNodeOf(ArcPart(arc).from);
    XmGraphNode toNode = GraphNodeOf(ArcPart(arc).to);
    if (!fromNode || !toNode) return;
    GraphFindTwins(arc);
    GraphListAppend(&fromNode->fromArcs, arc);
    GraphListAppend(&toNode->toArcs, arc);
    NodeListAppend(&fromNode->children, toNode);
    NodeListAppend(&fromNode->treeChildren, toNode);
    NodeListAppend(&toNode->parents, fromNode);
}

// Looks for an arc in the same direction first and then for one in the opposite direction. The
// first match is enough, because arcs that are already twins share one list.
void GraphFindTwins(Widget arc) {
    XmGraphNode fromNode = GraphNodeOf(ArcPart(arc).from);
    XmGraphNode toNode = GraphNodeOf(ArcPart(arc).to);
    if (!fromNode || !toNode) return;
    for (int i = 0; i < fromNode->fromArcs.count; ++i) {
        Widget other = GraphListAt(&fromNode->fromArcs, i);
        if (other && other != arc && ArcPart(other).to == toNode->widget) {
            GraphMakeTwins(other, arc);
            return;
        }
    }
    for (int i = 0; i < toNode->fromArcs.count; ++i) {
        Widget other = GraphListAt(&toNode->fromArcs, i);
        if (other && other != arc && ArcPart(other).to == fromNode->widget) {
            GraphMakeTwins(other, arc);
            return;
        }
    }
}

// The list is made only when a second arc appears, with the existing arc in front, so the older
// arc has index 0. Both lose their stored end points, since the place of each now depends on the
// other.
void GraphMakeTwins(Widget existing, Widget added) {
    XmArcPart& e = ArcPart(existing);
    if (!e.twins) {
        e.twins = (XmGraphList*)XtCalloc(1, sizeof(XmGraphList));
        GraphListAppend(e.twins, existing);
    }
    e.endPointsValid = False;
    ArcPart(added).endPointsValid = False;
    GraphListAppendUnique(e.twins, added);
    ArcPart(added).twins = e.twins;
}

void GraphLeaveTwins(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    if (a.twins) {
        XmGraphList* twins = a.twins;
        // A list of two is dissolved when one leaves: the remaining arc becomes a single arc
        // again, and the list is freed once, after both have let go of it. A longer list only
        // loses this entry.
        if (twins->count == 2) {
            for (int i = 0; i < 2; ++i) ArcPart(GraphListAt(twins, i)).twins = nullptr;
            GraphListFree(twins);
            XtFree((char*)twins);
        } else {
            GraphListRemove(twins, arc);
        }
    }
    a.twins = nullptr;
    a.endPointsValid = False;
}

// Appends to subtreeList every node that can be reached from start through managed and mapped
// nodes, with start itself first.
void GraphSubtreeWalk(XmGraphNode start) {
    // An explicit stack, so that a chain of any depth walks without deep
    // native recursion; children are visited in the order a recursive walk
    // would take.
    XmGraphList stack = {nullptr, 0, 0};
    NodeListAppend(&stack, start);
    while (stack.count > 0) {
        XmGraphNode rec = NodeListAt(&stack, --stack.count);
        // An unmanaged node is left out and the walk does not go on through it, though its
        // children may still be reached another way.
        if (!rec || !rec->widget || !XtIsManaged(rec->widget)) continue;
        Widget w = rec->widget;
        if (!XmIsGadget(w) && !(XtIsWidget(w) && w->core.mapped_when_managed)) continue;
        // This test ends the walk on cycles and keeps a node with several parents from being
        // listed twice. It looks at the list and not at visited, so old marks do no harm.
        if (NodeListContains(&subtreeList, rec)) continue;
        rec->visited = 1;
        NodeListAppend(&subtreeList, rec);
        for (int i = rec->children.count - 1; i >= 0; --i) NodeListAppend(&stack, NodeListAt(&rec->children, i));
    }
    NodeListFree(&stack);
}
