// The graph's pointer gestures with button 1: indicate, add, subtree and
// area selection, double clicks, and arming nodes and arcs of a graph that
// is not editable. The button-2 drags share the state machine.
#include <algorithm>
#include <initializer_list>

#include <Xm/GadgetP.h>

#include "ArcP.h"
#include "GraphActions.h"
#include "GraphP.h"

extern "C" {
// The manager's own actions and gadget dispatch, which Motif exports without
// a public declaration.
void _XmManagerEnter(Widget, XEvent*, String*, Cardinal*);
void _XmManagerFocusIn(Widget, XEvent*, String*, Cardinal*);
void _XmManagerFocusOut(Widget, XEvent*, String*, Cardinal*);
void _XmManagerHelp(Widget, XEvent*, String*, Cardinal*);
void _XmDispatchGadgetInput(Widget, XEvent*, Mask);
}

namespace {

XmGraphPart& G(Widget w) { return GraphPart(w); }

// An unrealized widget has no window yet, and XDefineCursor on None would raise an X error.
void setCursor(Widget w, Cursor c) {
    if (XtIsRealized(w)) XDefineCursor(XtDisplay(w), XtWindow(w), c);
}

// Each event type keeps its coordinates in a different member of the union. Types not listed give
// 0,0, so a hit test made with them runs at the graph's origin.
void pointerOf(XEvent* e, int* x, int* y) {
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease: *x = e->xbutton.x; *y = e->xbutton.y; break;
        case MotionNotify: *x = e->xmotion.x; *y = e->xmotion.y; break;
        case KeyPress:
        case KeyRelease: *x = e->xkey.x; *y = e->xkey.y; break;
        default: *x = *y = 0; break;
    }
}

// The subwindow is the child window under the pointer. None means the pointer is in the graph's
// own window, over a gadget, an arc or the background, or that the event is of a type not read
// here.
Window subwindowOf(XEvent* e) {
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease: return e->xbutton.subwindow;
        case MotionNotify: return e->xmotion.subwindow;
        default: return None;
    }
}

// The indicated field may hold a node or an arc, and the two are highlighted by different calls.
void highlight(Widget item, bool on) {
    if (XmIsArc(item)) {
        if (on)
            ArcHighlight(item);
        else
            ArcUnhighlight(item);
    } else {
        GraphBorderHighlight(item, on);
    }
}

// With no callback on the list, nothing is filled in at all. The selection arrays are taken at the
// moment of the call, so callers must change the selection before or after raising according to
// what the handler should see. The structure lives on the stack and must not be kept by a handler.
void raise(Widget g, const char* list, int reason, XEvent* event, Widget widget) {
    if (XtHasCallbacks(g, list) != XtCallbackHasSome) return;
    XmGraphCallbackStruct cb{};
    GraphFillCallback(g, &cb, reason, event, widget);
    XtCallCallbacks(g, list, &cb);
}

// Self-loops and arcs with a missing or unmanaged end do not take part in subtree selection. Of a
// set of twins only the one at index 0 passes, so three twins add one arc to the selection.
bool nodeArcSelectable(Widget arc) {
    XmArcPart& a = ArcPart(arc);
    return a.to && a.from && a.to != a.from && XtIsManaged(a.to) && XtIsManaged(a.from) && ArcTwinIndex(arc) == 0 &&
           GraphEndsDisplayed(arc);
}

// Walking only fromArcs means an arc is handled at the node it starts from, not a second time at
// its far end. The far end is not checked for being in the subtree.
void selectNodeArcs(Widget g, XmGraphNode rec, bool select) {
    for (int i = 0; i < rec->fromArcs.count; ++i) {
        Widget arc = GraphListAt(&rec->fromArcs, i);
        if (!nodeArcSelectable(arc)) continue;
        if (select)
            XmGraphSelectArc(g, arc);
        else
            XmGraphUnselectArc(g, arc);
    }
}

// Works on the indicated node and on subtreeList as the walk in IndicateSubtree left it. The
// indicated node must not be null, and the list must stay filled until the gesture ends, because
// motion and release go through it again.
void selectSubtree(Widget g, bool select) {
    Widget ind = G(g).indicated;
    auto one = [&](Widget n) {
        if (select)
            XmGraphSelectNode(g, n);
        else
            XmGraphUnselectNode(g, n);
        if (XmGraphNode r = GraphNodeOf(n)) selectNodeArcs(g, r, select);
    };
    one(ind);
    for (int i = 0; i < subtreeList.count; ++i) one(NodeListAt(&subtreeList, i)->widget);
}

// Nodes win over arcs where both lie under the pointer, the same order the press and release
// handlers use.
Widget itemAt(Widget g, XEvent* e) {
    if (Widget n = GraphNodeAt(g, e)) return n;
    int x, y;
    pointerOf(e, &x, &y);
    return XmGraphInputOverArc(g, x, y);
}

// --- button 1: indicate -------------------------------------------------------

bool doubleClick(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    Time t = e->xbutton.time;
    // A lastPressTime of 0 means there is no press to pair with. With an interval of 300, presses
    // at 5000 and 5200 make a double click (200 < 300), while 5000 and 5300 do not.
    if (gp.lastPressTime != 0 && (long)(t - gp.lastPressTime) < gp.doubleClickInterval) {
        // Forgetting the time keeps a third quick press from pairing with the second; it starts a
        // new pair instead.
        gp.lastPressTime = 0;
        // In state 0 the release that follows only restores the cursor, so a double click is not
        // also reported as a selection.
        gp.interactionState = 0;
        if (XtHasCallbacks(g, XmNdefaultActionCallback) == XtCallbackHasSome) {
            int x, y;
            pointerOf(e, &x, &y);
            Widget node = GraphNodeAt(g, e);
            Widget arc = node ? nullptr : XmGraphInputOverArc(g, x, y);
            int reason = node ? XmCR_NODE_DOUBLE_CLICK : arc ? XmCR_ARC_DOUBLE_CLICK : XmCR_DOUBLE_CLICK;
            // The hit is held in locals, so the gesture can be dropped before the handler runs.
            gp.indicated = nullptr;
            raise(g, XmNdefaultActionCallback, reason, e, node ? node : arc);
        }
        // The second press is used up even when no callback is set, and Indicate stops there.
        return true;
    }
    gp.lastPressTime = t;
    return false;
}

// Pressing on an item only marks it and picks the state; the selection changes on release. State 1
// is an unselected node, 5 an unselected arc, 16 an item already selected, 26 an area drag and 0
// nothing pending. An editable graph acts here and any other acts in Arm, so one production can
// name both actions.
void Indicate(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    // doubleClick reads the button member of the event, so only a real button press may reach it.
    if (e->type == ButtonPress && doubleClick(g, e)) return;
    int x, y;
    pointerOf(e, &x, &y);
    if (Widget node = GraphNodeAt(g, e)) {
        gp.indicated = node;
        if (XmGraphIsSelectedNode(g, node)) {
            // A selected item needs no highlight. State 16 tells the release to report it without
            // clearing the rest of the selection.
            gp.interactionState = 16;
        } else {
            setCursor(g, gp.indicateCursor);
            gp.interactionState = 1;
            GraphBorderHighlight(node, true);
        }
        return;
    }
    if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        gp.indicated = arc;
        if (XmGraphIsSelectedArc(g, arc)) {
            gp.interactionState = 16;
        } else {
            setCursor(g, gp.indicateCursor);
            gp.interactionState = 5;
            ArcHighlight(arc);
        }
        return;
    }
    gp.interactionState = 0;
    gp.indicated = nullptr;
    // A press on the background with something selected only clears the selection. An area drag
    // therefore always starts from an empty selection, which releaseArea relies on when it counts
    // nodes and arcs.
    if (gp.selectedArcs.count || gp.selectedNodes.count) {
        GraphDeselectEverything(g, e);
    } else if (e->type & 2) {
        // KeyPress is 2 and KeyRelease 3, both with this bit set; ButtonPress is 4 and does not
        // have it. A key on the background reports the graph action, while a button press goes on
        // to the area drag.
        raise(g, XmNdefaultActionCallback, XmCR_GRAPH_ACTION, e, nullptr);
    } else if (gp.allowMultipleSelections) {
        setCursor(g, gp.topLeftCursor);
        gp.interactionState = 26;
        gp.dragDX = gp.dragDY = 0;
        gp.dragX = x;
        gp.dragY = y;
        // The outline is taken away by drawing it again with the same values. This first one, of
        // size zero, gives areaMotion something to remove on its first call.
        DrawOutlineRectangle(g, gp.dragX, gp.dragY, gp.dragDX, gp.dragDY);
    }
}

// Toggles one item and leaves the rest of the selection alone. A selected item is unselected at
// once on the press; an unselected one is only highlighted, in state 3 for a node or 7 for an arc,
// and joins the selection on release.
void AddIndicate(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    if (!gp.editable || !gp.allowMultipleSelections) return;
    int x, y;
    pointerOf(e, &x, &y);
    if (Widget node = GraphNodeAt(g, e)) {
        if (XmGraphIsSelectedNode(g, node)) {
            // State 0 makes the coming release do nothing, or it would select the item again.
            gp.interactionState = 0;
            XmGraphUnselectNode(g, node);
            gp.indicated = nullptr;
        } else {
            setCursor(g, gp.indicateCursor);
            gp.indicated = node;
            gp.interactionState = 3;
            GraphBorderHighlight(node, true);
        }
        return;
    }
    if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        if (XmGraphIsSelectedArc(g, arc)) {
            gp.interactionState = 0;
            XmGraphUnselectArc(g, arc);
            gp.indicated = nullptr;
        } else {
            setCursor(g, gp.indicateCursor);
            gp.indicated = arc;
            gp.interactionState = 7;
            ArcHighlight(arc);
        }
    }
}

void IndicateSubtree(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    // The fields of an earlier gesture are cleared before any test, since a release in state 18
    // resets the state alone and leaves them set.
    gp.movingNode = nullptr;
    gp.editedArc = nullptr;
    gp.subtreeRoot = nullptr;
    // The list has to be empty before the walk, or selectSubtree would also act on nodes of an
    // earlier subtree.
    subtreeList.count = 0;
    if (!gp.editable || !gp.allowMultipleSelections) return;
    Widget node = GraphNodeAt(g, e);
    if (!node) return;
    // Starting on a selected node drops the gesture and leaves the selection as it is.
    if (XmGraphIsSelectedNode(g, node)) {
        gp.interactionState = 0;
        gp.indicated = nullptr;
        return;
    }
    setCursor(g, gp.indicateCursor);
    gp.interactionState = 17;
    gp.indicated = node;
    gp.subtreeRoot = GraphNodeOf(node);
    GraphSubtreeWalk(gp.subtreeRoot);
    // The subtree is really selected during the gesture, not just highlighted. subtreeMotion takes
    // it out again when the pointer leaves, and releaseSubtree settles the final selection.
    selectSubtree(g, true);
}

// Motion in states 1-8: the indicated item shows highlighted only while the
// pointer is over it. `base` is the state of "inside a node" (1 or 3).
void indicateMotion(Widget g, XEvent* e, int base) {
    XmGraphPart& gp = G(g);
    if (!gp.indicated) return;
    Widget item = itemAt(g, e);
    bool isArc = XmIsArc(gp.indicated);
    // With base 1 a node uses states 1 and 2 and an arc 5 and 6; with base 3 a node uses 3 and 4
    // and an arc 7 and 8. The first of each pair is inside, the second outside.
    int inside = isArc ? base + 4 : base, outside = inside + 1;
    if (item == gp.indicated) {
        // The highlight changes only when the pointer crosses the item's edge, so motion within
        // the item redraws nothing.
        if (gp.interactionState == outside) {
            highlight(gp.indicated, true);
            gp.interactionState = inside;
        }
    } else if (gp.interactionState == inside) {
        highlight(gp.indicated, false);
        gp.interactionState = outside;
    }
}

// State 17 is armed and 18 is off the node. Over another node the subtree is unselected and the
// state becomes 18, so a release there cancels. Over the background the state stays 17, and the
// release still passes through releaseSubtree, which finds no indicated node under the pointer and
// only clears up.
void subtreeMotion(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (!gp.indicated) return;
    Widget node = GraphNodeAt(g, e);
    if (node && node != gp.indicated && gp.subtreeRoot) {
        gp.interactionState = 18;
        selectSubtree(g, false);
    } else if (node == gp.indicated) {
        gp.interactionState = 17;
        selectSubtree(g, true);
    } else if (!node && gp.interactionState == 17) {
        selectSubtree(g, false);
    }
}

void areaMotion(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    int x, y;
    pointerOf(e, &x, &y);
    // The old outline must be removed with the old offsets, before they are overwritten below.
    DrawOutlineRectangle(g, gp.dragX, gp.dragY, gp.dragDX, gp.dragDY);
    gp.dragDX = x - gp.dragX;
    gp.dragDY = y - gp.dragY;
    // The cursor shows the corner being dragged. From a press at 100,100, moving to 140,80 gives
    // offsets 40 and -20 and the top right cursor; moving to 80,140 gives -20 and 40 and the
    // bottom left one. A zero offset counts as left or up.
    if (gp.dragDX > 0 && gp.dragDY > 0)
        setCursor(g, gp.bottomRightCursor);
    else if (gp.dragDX <= 0 && gp.dragDY <= 0)
        setCursor(g, gp.topLeftCursor);
    else if (gp.dragDX <= 0)
        setCursor(g, gp.bottomLeftCursor);
    else
        setCursor(g, gp.topRightCursor);
    DrawOutlineRectangle(g, gp.dragX, gp.dragY, gp.dragDX, gp.dragDY);
}

// The state set by the press decides who handles the motion. The base argument separates plain
// indicating (1) from adding (3). States 0 and 12 to 16 ignore motion, so dragging an item that
// was already selected does nothing with button 1.
void HandleMotion(Widget g, XEvent* e, String*, Cardinal*) {
    switch (G(g).interactionState) {
        case 1: case 2: case 5: case 6: if (G(g).editable) indicateMotion(g, e, 1); break;
        case 3: case 4: case 7: case 8: if (G(g).editable) indicateMotion(g, e, 3); break;
        case 9: case 10: case 11: case 23: case 24: case 25: GraphDragMotion(g, e); break;
        case 17: case 18: subtreeMotion(g, e); break;
        case 26: areaMotion(g, e); break;
        default: break;
    }
}

// --- releases -----------------------------------------------------------------

void releaseIndicate(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (!gp.editable) return;
    if (!gp.indicated) {
        gp.interactionState = 0;
        return;
    }
    int x, y;
    pointerOf(e, &x, &y);
    // A release over the node or arc the press indicated, in the state the
    // press left (`armed`: it alone is selected; 16: the selection stays), is
    // reported; anywhere else it ends the gesture.
    auto release = [&](Widget w, int armed, void (*select)(Widget, Widget), int during, const char* list,
                       int reason) {
        // State 2 or 6 never matches here, and a different item under the pointer fails the first
        // test, so both cancel.
        if (w == gp.indicated && gp.interactionState == armed) {
            // Clearing comes first, with its own deselect callback, so that the item ends up as
            // the whole selection.
            GraphDeselectEverything(g, e);
            select(g, w);
        } else if (!(w == gp.indicated && gp.interactionState == 16)) {
            gp.interactionState = 0;
            return;
        }
        // The state is 12 for a node and 14 for an arc while the handler runs, and returns to 0
        // afterwards. The item is passed by value, so the field can be cleared before the call.
        gp.indicated = nullptr;
        gp.interactionState = during;
        raise(g, list, reason, e, w);
        gp.interactionState = 0;
    };
    if (Widget node = GraphNodeAt(g, e)) {
        release(node, 1, XmGraphSelectNode, 12, XmNselectNodeCallback, XmCR_SELECT_NODE);
        return;
    }
    if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        release(arc, 5, XmGraphSelectArc, 14, XmNselectArcCallback, XmCR_SELECT_ARC);
        return;
    }
    gp.interactionState = 0;
}

// Unlike releaseIndicate, this does not clear the selection first; the item is added to what is
// already there. The state is 13 or 15 while the handler runs.
void releaseAddIndicate(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (!gp.editable || !gp.indicated) return;
    int x, y;
    pointerOf(e, &x, &y);
    if (Widget node = GraphNodeAt(g, e)) {
        if (node == gp.indicated && gp.interactionState != 0) {
            XmGraphSelectNode(g, node);
            gp.interactionState = 13;
            raise(g, XmNselectNodeCallback, XmCR_SELECT_NODE, e, node);
        }
        gp.indicated = nullptr;
        return;
    }
    if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        if (arc == gp.indicated) {
            XmGraphSelectArc(g, arc);
            gp.interactionState = 15;
            raise(g, XmNselectArcCallback, XmCR_SELECT_ARC, e, arc);
        }
        gp.indicated = nullptr;
    }
}

void releaseSubtree(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    if (gp.indicated && GraphNodeAt(g, e) == gp.indicated) {
        // The deselect callback goes out before anything is cleared, so its arrays still list the
        // earlier selection together with the subtree selected on the press. Then everything is
        // cleared and the subtree alone is selected again.
        raise(g, XmNdeselectCallback, XmCR_DESELECT, e, nullptr);
        DeselectAllNodes(g);
        DeselectAllArcs(g);
        selectSubtree(g, true);
        raise(g, XmNselectSubgraphCallback, XmCR_SELECT_SUBGRAPH, e, gp.indicated);
    }
    // The fields and the list are cleared only now, because selectSubtree and the callback above
    // still need them.
    gp.movingNode = nullptr;
    gp.editedArc = nullptr;
    gp.indicated = nullptr;
    gp.subtreeRoot = nullptr;
    gp.interactionState = 0;
    subtreeList.count = 0;
}

void releaseArea(Widget g, XEvent* e) {
    XmGraphPart& gp = G(g);
    setCursor(g, gp.ptrCursor);
    gp.interactionState = 0;
    gp.indicated = nullptr;
    // Removes the last outline, so it must use the stored offsets and not the release position.
    DrawOutlineRectangle(g, gp.dragX, gp.dragY, gp.dragDX, gp.dragDY);
    int x, y;
    pointerOf(e, &x, &y);
    // The drag may go in any direction, so the rectangle is normalized. A press at 100,100 and a
    // release at 60,130 give rx 60, ry 100, rw 40 and rh 30.
    int rx = std::min(x, gp.dragX), ry = std::min(y, gp.dragY);
    int rw = std::abs(x - gp.dragX), rh = std::abs(y - gp.dragY);
    for (int i = 0; i < gp.numArcs; ++i) {
        Widget arc = gp.arcs[i];
        XmArcPart& a = ArcPart(arc);
        if (!a.shown) continue;
        auto in = [&](int px, int py) { return rx <= px && px <= rx + rw && ry <= py && py <= ry + rh; };
        // Both ends must lie in the rectangle, edges included; an arc that merely crosses it is
        // not taken.
        if (in(a.from_x, a.from_y) && in(a.to_x, a.to_y)) XmGraphSelectArc(g, arc);
    }
    XPoint corners[4] = {{(short)rx, (short)ry},
                         {(short)(rx + rw), (short)ry},
                         {(short)(rx + rw), (short)(ry + rh)},
                         {(short)rx, (short)(ry + rh)}};
    Region area = XPolygonRegion(corners, 4, EvenOddRule);
    CompositePart& cp = ((CompositeWidget)g)->composite;
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        // RectangleIn means the whole child is inside. A child that only overlaps the area gives
        // RectanglePart and is left out.
        if (XRectInRegion(area, c->core.x, c->core.y, c->core.width, c->core.height) == RectangleIn)
            XmGraphSelectNode(g, c);
    }
    XDestroyRegion(area);
    if (XtHasCallbacks(g, XmNselectNodeCallback) != XtCallbackHasSome) return;
    int nodes = gp.selectedNodes.count, arcs = gp.selectedArcs.count;
    Widget firstNode = nodes ? NodeListAt(&gp.selectedNodes, 0)->widget : nullptr;
    Widget firstArc = arcs ? GraphListAt(&gp.selectedArcs, 0) : nullptr;
    // A mixed selection is reported twice with the same reason, on the node list with the first
    // node and on the arc list with the first arc.
    if (nodes && arcs) {
        raise(g, XmNselectNodeCallback, XmCR_SELECT_NODES_AND_ARCS, e, firstNode);
        raise(g, XmNselectArcCallback, XmCR_SELECT_NODES_AND_ARCS, e, firstArc);
    } else if (nodes == 1) {
        raise(g, XmNselectNodeCallback, XmCR_SELECT_NODE, e, firstNode);
    } else if (nodes > 1) {
        raise(g, XmNselectNodeCallback, XmCR_SELECT_NODES, e, firstNode);
    } else if (arcs == 1) {
        raise(g, XmNselectArcCallback, XmCR_SELECT_ARC, e, firstArc);
    } else if (arcs > 1) {
        raise(g, XmNselectArcCallback, XmCR_SELECT_ARCS, e, firstArc);
    }
}

// The cursor is restored before any callback can run. Odd states up to 7 and states 16, 17 and 26
// have something to complete.
void EndButtonAction(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    setCursor(g, gp.ptrCursor);
    switch (gp.interactionState) {
        case 1: case 5: case 16: releaseIndicate(g, e); break;
        case 3: case 7: releaseAddIndicate(g, e); break;
        case 17: releaseSubtree(g, e); break;
        case 26: releaseArea(g, e); break;
        case 9: case 10: case 11: case 23: case 24: case 25: GraphDragRelease(g, e); break;
        // In 2, 4, 6, 8 and 18 the pointer has left the item, so the release just cancels the
        // gesture.
        case 2: case 4: case 6: case 8: case 12: case 13: case 14: case 15: case 18: gp.interactionState = 0; break;
        default: break;
    }
}

// --- a graph that is not editable: arm and activate -----------------------------

Widget selectedGadget(Widget g) { return (Widget)((XmManagerWidget)g)->manager.selected_gadget; }
// The manager's field is typed for gadgets but holds arcs here as well, so whoever reads it must
// test with XmIsArc before treating it as a gadget.
void setSelectedGadget(Widget g, Widget w) { ((XmManagerWidget)g)->manager.selected_gadget = (XmGadget)w; }

// Arms a gadget node, or else an arc, and remembers it so that motion and release act on what was
// pressed. A press on neither leaves the remembered item unchanged.
void Arm(Widget g, XEvent* e, String*, Cardinal*) {
    if (G(g).editable) return;
    int x, y;
    pointerOf(e, &x, &y);
    Widget gadget = XmObjectAtPoint(g, (Position)x, (Position)y);
    if (gadget && XmIsGadget(gadget) && GraphNodeOf(gadget)) {
        _XmDispatchGadgetInput(gadget, e, XmARM_EVENT);
        setSelectedGadget(g, gadget);
    } else if (Widget arc = XmGraphInputOverArc(g, x, y)) {
        DispatchArcInput(arc, e, XmARC_ARM);
        setSelectedGadget(g, arc);
    }
}

void EnterLeaveMotion(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    // A subwindow means the pointer is over a child with its own window, where no arc is to be
    // tracked.
    if (gp.editable || subwindowOf(e) != None) return;
    int x, y;
    pointerOf(e, &x, &y);
    Widget arc = XmGraphInputOverArc(g, x, y);
    Widget sel = selectedGadget(g);
    // Nothing is tracked until a press has armed something, and arcs other than the armed one get
    // no enter event.
    if (!sel || (arc && arc != sel)) return;
    // The leave goes out before the enter, and enteredArc remembers which arc was told, so
    // repeated motion over one arc sends a single enter.
    if (gp.enteredArc && gp.enteredArc != arc) {
        DispatchArcInput(gp.enteredArc, e, XmARC_LEAVE);
        gp.enteredArc = nullptr;
    }
    if (arc && arc != gp.enteredArc) {
        DispatchArcInput(arc, e, XmARC_ENTER);
        gp.enteredArc = arc;
    }
}

// The activate event goes to whatever the press armed, without looking at what is under the
// pointer now.
void Activate(Widget g, XEvent* e, String*, Cardinal*) {
    XmGraphPart& gp = G(g);
    if (gp.editable) return;
    Widget sel = selectedGadget(g);
    if (!sel) return;
    if (XmIsArc(sel)) {
        DispatchArcInput(sel, e, XmARC_ACTIVATE);
        gp.enteredArc = nullptr;
    } else if (XmIsGadget(sel)) {
        _XmDispatchGadgetInput(sel, e, XmACTIVATE_EVENT);
    }
    // Clearing the armed item makes later motion and a stray release do nothing.
    setSelectedGadget(g, nullptr);
}

}  // namespace

// The names must match those in graphTranslations, since Xt binds actions by name. The bound has
// to be raised along with any new entry.
XtActionsRec graphActions[14] = {
    {(String) "Enter", _XmManagerEnter},
    {(String) "FocusIn", _XmManagerFocusIn},
    {(String) "FocusOut", _XmManagerFocusOut},
    {(String) "Arm", Arm},
    {(String) "Activate", Activate},
    {(String) "Help", _XmManagerHelp},
    {(String) "EnterLeaveMotion", EnterLeaveMotion},
    {(String) "Indicate", Indicate},
    {(String) "AddIndicate", AddIndicate},
    {(String) "IndicateSubtree", IndicateSubtree},
    {(String) "SelectForMotion", GraphSelectForMotion},
    {(String) "StartAddNode", GraphStartAddNode},
    {(String) "HandleMotion", HandleMotion},
    {(String) "EndButtonAction", EndButtonAction},
};

// Xt takes the first production that matches, and one without modifiers
// matches whatever modifiers are held: the Ctrl and Shift productions come
// before the plain ones, or they would never be reached.
const char graphTranslations[] =
    "<EnterWindow>:\t Enter() \n   <FocusIn>:\t         FocusIn() \n   <FocusOut>:\t         FocusOut() \n   "
    "<Key>F1:\t         Help()\n   Ctrl<Btn1Down>:       AddIndicate()\n   "
    "Shift<Btn1Down>:      IndicateSubtree()\n   <Btn1Down>:       Indicate() Arm()\n   "
    "Ctrl<Btn2Down>:       StartAddNode()\n   <Btn2Down>:       "
    "SelectForMotion()\n   <Btn1Motion>:         HandleMotion() EnterLeaveMotion()\n   <Btn2Motion>:         "
    "HandleMotion() \n   Shift<Btn1Up>:        "
    "EndButtonAction()\n   Ctrl<Btn1Up>:         EndButtonAction()\n   <Btn1Up>:         EndButtonAction() Activate()\n   "
    "Shift<Btn2Up>:        EndButtonAction()\n   Ctrl<Btn2Up>:         EndButtonAction()\n   <Btn2Up>:         EndButtonAction()";

// Nodes come in two kinds. A widget node has its own window and is found through the event's
// subwindow; a gadget node has none and is found by position. The parent test accepts only direct
// children of this graph.
Widget GraphNodeAt(Widget g, XEvent* e) {
    Window sub = subwindowOf(e);
    if (sub != None) {
        Widget w = XtWindowToWidget(XtDisplay(g), sub);
        if (w && GraphNodeOf(w) && XtParent(w) == g) return w;
    }
    int x, y;
    pointerOf(e, &x, &y);
    Widget w = XmObjectAtPoint(g, (Position)x, (Position)y);
    // The super root has a node record like the others but must not be picked as a hit by
    // position.
    return (w && GraphNodeOf(w) && w != G(g).superRoot->widget) ? w : nullptr;
}

// The two selection arrays are not copies: the arcs are the graph's own list and the nodes the
// shared rootsList. A handler that changes the selection may change them under itself, and must
// not free them.
void GraphFillCallback(Widget g, XmGraphCallbackStruct* cb, int reason, XEvent* event, Widget widget) {
    cb->reason = reason;
    cb->event = event;
    cb->interactive = True;
    cb->selected_widgets = XmGraphGetSelectedNodes(g, &cb->num_selected_widgets);
    cb->selected_arcs = XmGraphGetSelectedArcs(g, &cb->num_selected_arcs);
    cb->widget = widget;
    cb->doit = True;
}

// Removes the highlights and empties the list without a callback. Only the count is reset, so the
// list's storage is kept for reuse.
void DeselectAllNodes(Widget g) {
    if (!g || !XmIsGraph(g)) {
        XtWarning("DeselectAllNodes requires an XmGraph widget");
        return;
    }
    XmGraphList& l = G(g).selectedNodes;
    for (int i = 0; i < l.count; ++i)
        if (Widget w = NodeListAt(&l, i)->widget) GraphBorderHighlight(w, false);
    l.count = 0;
}

void DeselectAllArcs(Widget g) {
    if (!g || !XmIsGraph(g)) {
        XtWarning("DeselectAllArcs requires an XmGraph widget");
        return;
    }
    XmGraphList& l = G(g).selectedArcs;
    for (int i = 0; i < l.count; ++i) ArcUnhighlight(GraphListAt(&l, i));
    l.count = 0;
}

// The callback comes first, so the handler still sees the selection that is about to go. An empty
// selection raises nothing.
void GraphDeselectEverything(Widget g, XEvent* e) {
    if (!G(g).selectedArcs.count && !G(g).selectedNodes.count) return;
    raise(g, XmNdeselectCallback, XmCR_DESELECT, e, nullptr);
    DeselectAllNodes(g);
    DeselectAllArcs(g);
}
