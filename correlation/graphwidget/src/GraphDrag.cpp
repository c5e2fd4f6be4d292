// The button-2 drags: moving one node or all selected ones, re-attaching an
// arc end, and, with Ctrl, placing a new node or drawing a new arc. Only XOR
// outlines are drawn until the release.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "ArcP.h"
#include "GraphActions.h"
#include "GraphP.h"

namespace {

// Each drag is a small state machine kept in the graph's interactionState. A press handler records
// what was grabbed and draws a first outline, GraphDragMotion moves the outline, and
// GraphDragRelease erases it and commits the change. The drag position, the grabbed node or arc
// and the free end of the rubber line live in the graph part and are shared by all three phases.
// XOR drawing vanishes only when repeated with the same coordinates, so the old outline is drawn
// again before those fields change. Several releases raise callbacks that can refuse the change
// through doit.
XmGraphPart& G(Widget w) { return GraphPart(w); }

// An unrealized widget has no window yet on which a cursor could be defined.
void setCursor(Widget w, Cursor c) {
    if (XtIsRealized(w)) XDefineCursor(XtDisplay(w), XtWindow(w), c);
}

// Whatever is not a motion event is read as a button event, so callers may pass only these two
// kinds.
void pointerOf(XEvent* e, int* x, int* y) {
    if (e->type == MotionNotify) {
        *x = e->xmotion.x;
        *y = e->xmotion.y;
    } else {
        *x = e->xbutton.x;
        *y = e->xbutton.y;
    }
}

// Twins join the same two nodes and would give the same line, and under XOR an even number of
// equal lines cancels out. Only the twin with index 0 is therefore drawn. Arcs from a node to
// itself and arcs with an unmanaged end get no line.
bool outlineArc(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    return a.to && a.from && a.to != a.from && XtIsManaged(a.to) && XtIsManaged(a.from) && ArcTwinIndex(arc) == 0 &&
           GraphEndsDisplayed(arc);
}

// Positions come in apart from the widgets, so a line can be computed for a place where the node
// does not stand yet. Sizes count the border on both sides: width 50 with border 2 gives 54.
void endPointsFor(Widget g, Widget from, int fx, int fy, Widget to, int tx, int ty, XSegment* s) {
    float x1, y1, x2, y2;
    ArcEndPoints(g, fx, fy, from->core.width + 2 * from->core.border_width,
                 from->core.height + 2 * from->core.border_width, tx, ty, to->core.width + 2 * to->core.border_width,
                 to->core.height + 2 * to->core.border_width, &x1, &y1, &x2, &y2);
    *s = {(short)x1, (short)y1, (short)x2, (short)y2};
}

// Draws the first frame of a single-node drag from the arcs' own end points, refreshed just
// before. The first motion event erases that frame through movingLines, so both have to yield the
// same segments while the node is at its starting place.
void storedLines(Widget g, XmGraphNode n) {
    for (XmGraphList* l : {&n->fromArcs, &n->toArcs})
        for (int i = 0; i < l->count; ++i) {
            Widget arc = GraphListAt(l, i);
            if (!outlineArc(arc)) continue;
            ArcUpdateEndPoints(arc, True);
            XmArcPart& a = ArcPart(arc);
            QueueOutlineSegment(g, a.from_x, a.from_y, a.to_x, a.to_y);
        }
}

// The dragged widget keeps its old core position until the release, so (x, y) stands in for it at
// whichever end of the arc it is; the other end is read from its widget.
void movingLines(Widget g, XmGraphNode n, int x, int y) {
    Widget self = n->widget;
    for (XmGraphList* l : {&n->fromArcs, &n->toArcs})
        for (int i = 0; i < l->count; ++i) {
            Widget arc = GraphListAt(l, i);
            if (!outlineArc(arc)) continue;
            Widget f = ArcPart(arc).from, t = ArcPart(arc).to;
            XSegment s;
            endPointsFor(g, f, f == self ? x : f->core.x, f == self ? y : f->core.y, t, t == self ? x : t->core.x,
                         t == self ? y : t->core.y, &s);
            QueueOutlineSegment(g, s.x1, s.y1, s.x2, s.y2);
        }
}

// Here dragX and dragY are the proposed upper left corner of the node. An X rectangle outline
// covers one pixel more than its width, hence the minus one; the press handler draws the first
// frame with the same sizes, and the two must stay equal for the erase to work.
void singleOutline(Widget g) {
    XmGraphPart& gp = G(g);
    Widget w = gp.movingNode->widget;
    QueueOutlineRectangle(g, gp.dragX, gp.dragY, w->core.width - 1, w->core.height - 1);
    movingLines(g, gp.movingNode, gp.dragX, gp.dragY);
    FlushOutlineRectangles(g);
    FlushOutlineSegments(g);
}

// In a group drag the trial positions are written into the widgets' core fields, so the outline is
// read straight from there. Calling this before and after those fields change erases the old frame
// and draws the new one.
void groupOutline(Widget g) {
    XmGraphList& sel = G(g).selectedNodes;
    for (int i = 0; i < sel.count; ++i) {
        XmGraphNode n = NodeListAt(&sel, i);
        Widget w = n->widget;
        QueueOutlineRectangle(g, w->core.x, w->core.y, w->core.width, w->core.height);
        auto line = [&](Widget arc) {
            Widget f = ArcPart(arc).from, t = ArcPart(arc).to;
            XSegment s;
            endPointsFor(g, f, f->core.x, f->core.y, t, t->core.x, t->core.y, &s);
            QueueOutlineSegment(g, s.x1, s.y1, s.x2, s.y2);
        };
        for (int j = 0; j < n->toArcs.count; ++j)
            if (outlineArc(GraphListAt(&n->toArcs, j))) line(GraphListAt(&n->toArcs, j));
        for (int j = 0; j < n->fromArcs.count; ++j) {
            Widget arc = GraphListAt(&n->fromArcs, j);
            if (!outlineArc(arc)) continue;
            // An arc between two selected nodes is in the toArcs of one and the fromArcs of the
            // other. If A and B are both selected, the arc from A to B is drawn while B is handled
            // and skipped while A is; drawn twice, it would vanish.
            bool bothSelected = NodeListContains(&sel, GraphNodeOf(ArcPart(arc).from)) &&
                                NodeListContains(&sel, GraphNodeOf(ArcPart(arc).to));
            if (!bothSelected) line(arc);
        }
    }
    FlushOutlineRectangles(g);
    FlushOutlineSegments(g);
}

// dragX and dragY hold the fixed end and lineEndX and lineEndY the end that follows the pointer.
void rubberLine(Widget g) {
    XmGraphPart& gp = G(g);
    XDrawLine(XtDisplay(g), XtWindow(g), gp.xorGC, gp.dragX, gp.dragY, gp.lineEndX, gp.lineEndY);
}

// While a new node is being placed, dragX and dragY are the pointer position itself, with no grab
// offset.
void newNodeOutline(Widget g) { DrawOutlineRectangle(g, G(g).dragX, G(g).dragY, nn_width, nn_height); }

// With no callback on the list the structure stays as GraphFillCallback left it, so doit then
// keeps its initial value.
void raise(Widget g, Widget on, const char* list, XmGraphCallbackStruct* cb) {
    if (XtHasCallbacks(on, list) == XtCallbackHasSome) XtCallCallbacks(on, list, cb);
    (void)g;
}

// The outline has to be erased while movingNode is still set, because singleOutline reads the node
// from there. The callback comes after the move and its doit is not looked at, so it reports the
// move and cannot refuse it.
void releaseSingle(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    XmGraphNode n = gp.movingNode;
    singleOutline(g);
    Widget w = n->widget;
    GraphMoveNodesRedrawingArcs(g, {n}, [&] { GraphMoveObject(w, gp.dragX, gp.dragY); }, true);
    gp.movingNode = nullptr;
    gp.interactionState = 1;
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, XmCR_NODE_MOVED, e, w);
    raise(g, g, XmNnodeMovedCallback, &cb);
}

void releaseGroup(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    groupOutline(g);
    // The steps below work on this copy, so the set of moved nodes stays fixed even if the
    // selection changes on the way.
    std::vector<XmGraphNode> nodes;
    for (int i = 0; i < gp.selectedNodes.count; ++i) nodes.push_back(NodeListAt(&gp.selectedNodes, i));
    for (XmGraphNode n : nodes) {
        XmGraphConstraintPart* c = GraphConstraint(n->widget);
        // Motion overwrote core.x and core.y without moving anything on the screen. Putting the
        // positions from the press back makes the fields agree with the display again before the
        // real move starts from them.
        n->widget->core.x = (Position)c->moveStartX;
        n->widget->core.y = (Position)c->moveStartY;
    }
    gp.movingNode = nullptr;
    gp.interactionState = 1;
    GraphMoveNodesRedrawingArcs(
        g, nodes,
        [&] {
            for (XmGraphNode n : nodes) {
                XmGraphConstraintPart* c = GraphConstraint(n->widget);
                // dragX and dragY are the last motion position, so each node lands where its last
                // outline was drawn.
                GraphMoveObject(n->widget, gp.dragX - c->moveDX, gp.dragY - c->moveDY);
            }
        },
        true);
    // A group move is reported once, on the same callback list as a single move, with its own
    // reason and the first selected node as the widget.
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, XmCR_NODES_MOVED, e, nodes.empty() ? nullptr : nodes[0]->widget);
    raise(g, g, XmNnodeMovedCallback, &cb);
}

void releaseArcEnd(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    Widget arc = gp.editedArc;
    if (!arc) return;
    Widget target = GraphNodeAt(g, e);
    rubberLine(g);
    gp.editedArc = nullptr;
    if (!target) return;
    XmArcPart& a = ArcPart(arc);
    Widget newFrom = a.from, newTo = a.to;
    // The press stored the end that stays fixed in dragX and dragY. If that is the to end, the
    // from end was dragged and gets the new node; otherwise the to end does. This relies on the
    // arc's end points being the same as at the press.
    if (gp.dragX == a.to_x && gp.dragY == a.to_y)
        newFrom = target;
    else
        newTo = target;
    // Dropping the end back on its own node changes nothing and raises no callback.
    if (newFrom == a.from && newTo == a.to) return;
    // Two rounds of callbacks come before the change: first those of the arc itself, then those of
    // the graph. Either can refuse through doit, and the arc is re-attached only after both.
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, XmCR_ARC_EDITED, e, arc);
    cb.old_from = a.from;
    cb.old_to = a.to;
    cb.new_from = newFrom;
    cb.new_to = newTo;
    raise(g, arc, XmNarcEditedCallback, &cb);
    if (!cb.doit) return;
    cb.reason = XmCR_ARC_MOVED;
    cb.doit = True;
    raise(g, g, XmNarcMovedCallback, &cb);
    if (!cb.doit) return;
    XmGraphMoveArc(g, arc, newFrom, newTo);
    gp.interactionState = 5;
}

void releaseNewNode(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    int saved = gp.autoLayoutMode;
    // While the node is created and managed, ARCS_ONLY and PARTIAL act as NEVER and NODES_ONLY
    // acts as ALWAYS. Each way out of the function must put the saved mode back.
    if (saved == XmARCS_ONLY || saved == XmPARTIAL) gp.autoLayoutMode = XmNEVER;
    if (saved == XmNODES_ONLY) gp.autoLayoutMode = XmALWAYS;
    gp.interactionState = 0;
    // The outline is erased at the last motion position, while the node is created at the position
    // of the release event.
    newNodeOutline(g);
    int x, y;
    pointerOf(e, &x, &y);
    Widget node = CreateNodeAt(g, (Position)x, (Position)y);
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, XmCR_NEW_NODE, e, node);
    raise(g, g, XmNnewNodeCallback, &cb);
    // The node is managed only once the callback has accepted it; a refused one is destroyed
    // without having been managed.
    if (!cb.doit) {
        XtDestroyWidget(node);
        gp.autoLayoutMode = saved;
        return;
    }
    XtManageChild(node);
    gp.autoLayoutMode = saved;
}

void releaseNewArc(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    int saved = gp.autoLayoutMode;
    // The mapping mirrors the one for new nodes: ARCS_ONLY now acts as ALWAYS, while NODES_ONLY
    // and PARTIAL act as NEVER until the saved mode is restored.
    if (saved == XmARCS_ONLY) gp.autoLayoutMode = XmALWAYS;
    if (saved == XmNODES_ONLY || saved == XmPARTIAL) gp.autoLayoutMode = XmNEVER;
    gp.interactionState = 0;
    // The line must be erased before the next statement overwrites its free end.
    rubberLine(g);
    pointerOf(e, &gp.lineEndX, &gp.lineEndY);
    Widget target = GraphNodeAt(g, e);
    XmGraphNode source = gp.movingNode;
    if (!target || !source) {
        gp.autoLayoutMode = saved;
        return;
    }
    gp.movingNode = nullptr;
    XmGraphNode t = GraphNodeOf(target);
    Arg args[1];
    XtSetArg(args[0], (String)XmNarcDirection, gp.interactiveArcDirection);
    Widget arc = GraphCreateLinkedArc(g, "", source, t, args, 1);
    ArcPart(arc).endPointsValid = False;
    arc->core.visible = ArcIsVisible(g, arc);
    // GraphCreateLinkedArc enters the arc only in the arc lists of both nodes, so the parent and
    // child links are made here.
    NodeListAppend(&source->children, t);
    NodeListAppend(&source->treeChildren, t);
    NodeListAppend(&t->parents, source);
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, XmCR_NEW_ARC, e, arc);
    cb.new_from = source->widget;
    cb.new_to = target;
    raise(g, g, XmNnewArcCallback, &cb);
    if (!cb.doit) {
        XtDestroyWidget(arc);
        gp.autoLayoutMode = saved;
        return;
    }
    XtManageChild(arc);
    gp.autoLayoutMode = saved;
    // In partial mode only the tree below the source node is laid out again, and only after the
    // real mode is back in place.
    if (saved == XmPARTIAL) XmGraphRelaySubgraph(g, source->widget);
}

}  // namespace

// A node under the pointer wins over an arc. A press on neither starts no drag and leaves the
// state as it was.
void GraphSelectForMotion(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    int x, y;
    pointerOf(e, &x, &y);
    if (Widget node = GraphNodeAt(g, e)) {
        if (!gp.movableNodes) return;
        // A group drag needs a press on a node that is itself selected along with others; a press
        // on an unselected node drags that one alone.
        if (XmGraphIsSelectedNode(g, node) && gp.selectedNodes.count > 1) {
            gp.interactionState = 11;
            setCursor(g, gp.motionCursor);
            gp.movingNode = nullptr;
            gp.editedArc = nullptr;
            gp.subtreeRoot = nullptr;
            gp.dragX = x;
            gp.dragY = y;
            gp.dragDX = gp.dragDY = 0;
            for (int i = 0; i < gp.selectedNodes.count; ++i) {
                Widget w = NodeListAt(&gp.selectedNodes, i)->widget;
                XmGraphConstraintPart* c = GraphConstraint(w);
                // The grab offset keeps each node at its distance from the pointer. A node at x
                // 100 pressed at 120 gets moveDX 20, and with the pointer at 170 it goes to 150.
                // The start position is kept for releaseGroup to restore.
                c->moveDX = x - w->core.x;
                c->moveDY = y - w->core.y;
                c->moveStartX = w->core.x;
                c->moveStartY = w->core.y;
            }
            groupOutline(g);
            return;
        }
        gp.dragDX = x - node->core.x;
        gp.dragDY = y - node->core.y;
        gp.dragX = node->core.x;
        gp.dragY = node->core.y;
        gp.movingNode = GraphNodeOf(node);
        QueueOutlineRectangle(g, gp.dragX, gp.dragY, node->core.width - 1, node->core.height - 1);
        storedLines(g, gp.movingNode);
        FlushOutlineRectangles(g);
        FlushOutlineSegments(g);
        gp.interactionState = 9;
        setCursor(g, gp.motionCursor);
        return;
    }
    if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        ArcUpdateEndPoints(arc, True);
        XmArcPart& a = ArcPart(arc);
        // Squared distances are enough to find the nearer end, which is the one to be dragged; the
        // other becomes the fixed end. With from at (0, 0), to at (100, 0) and a press at (80, 0),
        // dTo is 400 and dFrom 6400, so the to end moves. A tie moves the from end.
        long dTo = (long)(x - a.to_x) * (x - a.to_x) + (long)(y - a.to_y) * (y - a.to_y);
        long dFrom = (long)(x - a.from_x) * (x - a.from_x) + (long)(y - a.from_y) * (y - a.from_y);
        if (dTo < dFrom) {
            gp.dragX = a.from_x;
            gp.dragY = a.from_y;
            setCursor(g, gp.indicateChildCursor);
        } else {
            gp.dragX = a.to_x;
            gp.dragY = a.to_y;
            setCursor(g, gp.indicateParentCursor);
        }
        gp.lineEndX = x;
        gp.lineEndY = y;
        rubberLine(g);
        gp.editedArc = arc;
        gp.interactionState = 10;
    }
}

// Over a node this starts a new arc from that node, over empty space the outline of a new node.
void GraphStartAddNode(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    if (Widget node = GraphNodeAt(g, e)) {
        setCursor(g, gp.indicateParentCursor);
        gp.movingNode = GraphNodeOf(node);
        // The line starts with no length at the middle of the node: x 100 and width 50 give 125.
        gp.dragX = gp.lineEndX = node->core.x + node->core.width / 2;
        gp.dragY = gp.lineEndY = node->core.y + node->core.height / 2;
        rubberLine(g);
        // State 25 lasts until a motion event finds no node under the pointer. A release before
        // that gives the arc up, so a mere click creates nothing.
        gp.interactionState = 25;
        return;
    }
    setCursor(g, gp.motionCursor);
    pointerOf(e, &gp.dragX, &gp.dragY);
    newNodeOutline(g);
    gp.interactionState = 23;
}

void GraphDragMotion(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    int x, y;
    pointerOf(e, &x, &y);
    switch (gp.interactionState) {
        case 9:
            singleOutline(g);
            gp.dragX = x - gp.dragDX;
            gp.dragY = y - gp.dragDY;
            singleOutline(g);
            break;
        case 10:
            rubberLine(g);
            gp.lineEndX = x;
            gp.lineEndY = y;
            rubberLine(g);
            break;
        case 11:
            groupOutline(g);
            for (int i = 0; i < gp.selectedNodes.count; ++i) {
                Widget w = NodeListAt(&gp.selectedNodes, i)->widget;
                XmGraphConstraintPart* c = GraphConstraint(w);
                // Only the fields change here; the widgets themselves are moved at the release.
                w->core.x = (Position)(x - c->moveDX);
                w->core.y = (Position)(y - c->moveDY);
            }
            gp.dragX = x;
            gp.dragY = y;
            groupOutline(g);
            break;
        case 23:
            newNodeOutline(g);
            gp.dragX = x;
            gp.dragY = y;
            newNodeOutline(g);
            break;
        case 24:
        case 25:
            // The step to state 24 is not taken back when the pointer returns to the source node,
            // so leaving it and coming back can end in an arc from the node to itself.
            if (gp.interactionState == 25 && !GraphNodeAt(g, e)) {
                setCursor(g, gp.indicateChildCursor);
                gp.interactionState = 24;
            }
            rubberLine(g);
            gp.lineEndX = x;
            gp.lineEndY = y;
            rubberLine(g);
            break;
        default: break;
    }
}

// States without a case here end the call with nothing done.
void GraphDragRelease(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    switch (gp.interactionState) {
        case 9: releaseSingle(g, e); break;
        case 10: releaseArcEnd(g, e); break;
        case 11: releaseGroup(g, e); break;
        case 23: releaseNewNode(g, e); break;
        case 24: releaseNewArc(g, e); break;
        case 25:
            // The line never left its node: take it away and go back to idle.
            rubberLine(g);
            gp.movingNode = nullptr;
            gp.interactionState = 0;
            break;
        default: break;
    }
}
