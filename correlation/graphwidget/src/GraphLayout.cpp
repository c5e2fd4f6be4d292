// Laying the nodes out as a forest of trees: roots, the spanning tree over
// the arcs, the placement, the subtree relayout and centring.
//
// The walk and the placement keep their own stacks: a chain of thousands of
// nodes is as deep as it is long, too deep for native recursion. Positions
// are computed in 32 bits and clamped to the range of Xt positions.
#include <algorithm>
#include <climits>
#include <vector>

#include "ArcP.h"
#include "GraphP.h"

namespace {

// Lays out the graph by resetting the layout fields of the node records, joining the roots under
// the graph's superRoot, reducing the child lists to a spanning tree and placing that tree with
// each parent centred beside its children. XmGraphRelaySubgraph runs the same tree building and
// placement from a single node, then shifts the result so that this node stays where it was. The
// steps pass their results through treeChildren, treeParent and level, which must be reset before
// buildLayoutTree runs. While layoutCurrent is set, DefaultLayoutProc returns at once.
const int kReached = XmGRAPH_LEVEL_RESET - 1;
const int kEdge = 40;

// Gadgets have no mapped-when-managed flag; they stay drawn.
void setMapped(Widget w, bool mapped) {
    if (XtIsWidget(w)) XtSetMappedWhenManaged(w, mapped);
}

bool dying(XmGraphNode n) { return !n->widget || n->widget->core.being_destroyed; }

// The tree list starts as a full copy of the children, and buildLayoutTree then strikes out those
// already reached by another way. Setting only the count to zero keeps the storage for reuse.
void copyChildrenToTree(XmGraphNode n) {
    n->treeChildren.count = 0;
    for (int i = 0; i < n->children.count; ++i) NodeListAppend(&n->treeChildren, NodeListAt(&n->children, i));
}

// The visited mark ends the walk on cycles and shared children. Children are pushed last to first
// so that they are popped in list order.
void markReachable(XmGraphNode start) {
    std::vector<XmGraphNode> stack{start};
    while (!stack.empty()) {
        XmGraphNode n = stack.back();
        stack.pop_back();
        if (!n || n->visited != 0) continue;
        n->visited = 1;
        for (int i = n->children.count - 1; i >= 0; --i) stack.push_back(NodeListAt(&n->children, i));
    }
}

// A depth-first walk in which a node belongs to the first parent that reaches it. If A has the
// children B and C, and B also has C, then C is entered through B at level 2 and later struck from
// A's treeChildren.
void buildLayoutTree(XmGraphNode root) {
    struct Frame {
        XmGraphNode node;
        int next;
    };
    std::vector<Frame> path;
    auto enter = [&](XmGraphNode n, XmGraphNode parent, int depth) {
        n->treeParent = parent;
        n->level = depth;
        if (n->onPath || dying(n)) return;
        n->onPath = True;
        path.push_back({n, 0});
    };
    enter(root, nullptr, 0);
    while (!path.empty()) {
        // This reference dies when enter pushes a frame and the vector reallocates, so f.next is
        // advanced before that and n is a copy.
        Frame& f = path.back();
        XmGraphNode n = f.node;
        if (f.next < n->children.count) {
            XmGraphNode c = NodeListAt(&n->children, f.next++);
            if (dying(c)) continue;
            // Any level below the reset value means the child was reached before, by another
            // parent, through a cycle or by a parallel arc. One entry is removed at a time: a
            // child listed twice is entered at the first and loses one entry at the second, so one
            // remains.
            if (c->level <= kReached)
                NodeListRemove(&n->treeChildren, c);
            else
                enter(c, n, (int)path.size());
            continue;
        }
        n->onPath = False;
        path.pop_back();
    }
}

struct Placer {
    Widget graph;
    bool horizontal;
    bool clamped = false;

    // The flag only records that something was cut off, so that warnClamped can warn once for the
    // whole layout.
    void move(Widget w, int x, int y) {
        int cx = std::clamp(x, SHRT_MIN, SHRT_MAX), cy = std::clamp(y, SHRT_MIN, SHRT_MAX);
        if (cx != x || cy != y) clamped = true;
        GraphMoveObject(w, cx, cy);
    }

    // Places the subtree under root with its band starting at (x, y); answers
    // the far edge of the band.
    int place(XmGraphNode root, int x, int y) {
        struct Frame {
            XmGraphNode node;
            // Here x and y are the start of the band, childPos is where the level of the children
            // begins, next is where the following child's band starts, last is the far edge of the
            // latest child and i counts the tree children taken.
            int x, y, childPos, next, last, i;
        };
        std::vector<Frame> stack;
        int result = 0;
        bool returned = false;
        auto push = [&](XmGraphNode n, int px, int py) {
            // A dying root takes no room: its start is also its far edge.
            if (dying(n)) {
                result = horizontal ? py : px;
                returned = true;
                return;
            }
            Widget w = n->widget;
            int across = horizontal ? px + w->core.width : py + w->core.height;
            // In a horizontal layout a node at x 40 with width 50, border 2 and child spacing 30
            // puts its children at 40 + 50 + 4 + 30 = 124.
            int childPos = across + 2 * w->core.border_width + GraphPart(graph).childSpacing;
            int start = horizontal ? py : px;
            stack.push_back({n, px, py, childPos, start, start, 0});
        };
        push(root, x, y);
        if (returned) return result;
        while (!stack.empty()) {
            Frame& f = stack.back();
            // A finished child hands its far edge to the parent's frame here, one turn of the loop
            // later. An edge at 70 with sibling spacing 20 starts the next child at 90.
            if (returned) {
                f.last = result;
                f.next = f.last + GraphPart(graph).siblingSpacing;
                returned = false;
            }
            XmGraphNode n = f.node;
            if (f.i < n->treeChildren.count) {
                XmGraphNode c = NodeListAt(&n->treeChildren, f.i++);
                // A node is placed only below its treeParent, so an entry left in another node's
                // list does not place it again.
                if (c->treeParent != n || dying(c)) continue;
                int cx = horizontal ? f.childPos : f.next, cy = horizontal ? f.next : f.childPos;
                push(c, cx, cy);
                continue;
            }
            Widget w = n->widget;
            int B2 = 2 * w->core.border_width;
            int extent;
            if (horizontal) {
                // The band reaches to the node's own edge or to that of its last child, whichever
                // is farther, and the node is centred in it. From 40, with height 20, no border
                // and children ending at 120, the extent is 120 and the node goes to 80 - 10 = 70.
                extent = std::max(f.y + w->core.height + B2, f.last);
                move(w, f.x, (f.y + extent) / 2 - w->core.height / 2);
            } else {
                extent = std::max(f.x + w->core.width + B2, f.last);
                move(w, (f.x + extent) / 2 - w->core.width / 2, f.y);
            }
            MarkNodeArcsStale(w);
            stack.pop_back();
            result = extent;
            returned = true;
        }
        return result;
    }
};

void warnClamped(Placer& p) {
    if (p.clamped) XtWarning("XmGraph layout: node positions beyond the window coordinate range were clamped");
}

}  // namespace

void XmGraphLayout(Widget graph) {
    if (!graph || !XmIsGraph(graph)) {
        XtWarning("XmGraphLayout requires an XmGraph widget");
        return;
    }
    XmGraphPart& g = GraphPart(graph);
    g.layoutCurrent = False;
    // Zero width and height clear to the far edges of the window, and the last argument asks for
    // Expose events, so the contents are drawn again.
    if (XtWindow(graph)) XClearArea(XtDisplay(graph), XtWindow(graph), 0, 0, 0, 0, True);
    if (g.layoutProc) (*g.layoutProc)(graph);
    // Without a window the positions are still computed, but the arcs get no visibility or region
    // update.
    if (!XtWindow(graph)) return;
    for (int i = 0; i < g.numArcs; ++i) {
        Widget arc = g.arcs[i];
        arc->core.visible = ArcIsVisible(graph, arc);
        if (arc->core.visible)
            ArcComputeRegion(arc);
        else
            ArcDiscardRegion(arc);
    }
}

void DefaultLayoutProc(Widget graph) {
    XmGraphPart& g = GraphPart(graph);
    if (g.layoutCurrent) return;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        XmGraphNode n = GraphNodeOf(c);
        if (!n || c->core.being_destroyed) continue;
        n->visited = 0;
        n->treeParent = nullptr;
        n->level = XmGRAPH_LEVEL_RESET;
        copyChildrenToTree(n);
    }
    g.layoutCurrent = True;
    XmGraphNode R = g.superRoot;
    // This drops the super root's lists without freeing them; the lists filled during this layout
    // are freed at the end of the function.
    ResetNodeRecord(R);

    XmGraphList L = {nullptr, 0, 0};
    auto addRoot = [&](XmGraphNode n) {
        if (!n->inRoots) {
            n->inRoots = True;
            NodeListAppend(&L, n);
        }
        markReachable(n);
    };
    // Roots named in the graph's list come first, which gives them the first bands.
    for (int i = 0; i < g.roots.count; ++i) addRoot(NodeListAt(&g.roots, i));
    // The first pass adds nodes without parents, the second whatever is still unreached, such as a
    // closed cycle. With only A to B and B to A, A becomes a root, marks B as visited, and B is
    // not added.
    for (int pass = 0; pass < 2; ++pass)
        for (Cardinal i = 0; i < cp.num_children; ++i) {
            Widget c = cp.children[i];
            XmGraphNode n = GraphNodeOf(c);
            if (!n || c->core.being_destroyed || n == R) continue;
            if (pass == 0 ? n->parents.count == 0 : !n->visited) addRoot(n);
        }
    for (int i = 0; i < L.count; ++i) {
        XmGraphNode r = NodeListAt(&L, i);
        if (dying(r)) continue;
        // The link to the super root is temporary, and it may be made only now because the search
        // above takes an empty parents list as the sign of a root.
        NodeListAppend(&r->parents, R);
        NodeListAppend(&R->children, r);
        NodeListAppend(&R->treeChildren, r);
    }
    buildLayoutTree(R);
    Placer p{graph, g.orientation == XmHORIZONTAL};
    Widget rw = R->widget;
    if (p.horizontal)
        p.place(R, kEdge - g.childSpacing - rw->core.width, kEdge);
    else
        p.place(R, kEdge, kEdge - g.siblingSpacing - rw->core.height);
    for (int i = 0; i < L.count; ++i) {
        XmGraphNode r = NodeListAt(&L, i);
        r->inRoots = False;
        if (dying(r)) continue;
        // If the super root stayed among the parents, this node would no longer count as
        // parentless at the next layout.
        NodeListRemove(&r->parents, R);
        r->treeParent = nullptr;
        NodeListRemove(&R->children, r);
        NodeListRemove(&R->treeChildren, r);
    }
    GraphListFree(&L);
    for (XmGraphList* l : {&R->treeChildren, &R->parents, &R->children}) NodeListFree(l);
    warnClamped(p);
    GraphFitSize(graph);
}

void XmGraphRelaySubgraph(Widget graph, Widget node) {
    if (!graph || !XmIsGraph(graph)) {
        XtWarning("XmGraphRelaySubgraph requires an XmGraph widget");
        return;
    }
    XmGraphNode rec = GraphNodeOf(node);
    if (!rec) return;
    XmGraphPart& g = GraphPart(graph);
    int x0 = node->core.x, y0 = node->core.y;
    XmGraphNode savedRoot = g.superRoot;
    g.layoutCurrent = False;
    // The list is shared by the whole module and GraphSubtreeWalk only appends to it, so it has to
    // be empty here.
    subtreeList.count = 0;
    GraphSubtreeWalk(rec);
    for (int i = 0; i < subtreeList.count; ++i) {
        XmGraphNode n = NodeListAt(&subtreeList, i);
        // The arcs are erased while their nodes are still at the old places. An arc is in the
        // toArcs of one node only, so it is handled once.
        for (int j = 0; j < n->toArcs.count; ++j) ArcErase(GraphListAt(&n->toArcs, j));
    }
    for (int i = 0; i < subtreeList.count; ++i) {
        XmGraphNode n = NodeListAt(&subtreeList, i);
        n->visited = 0;
        n->treeParent = nullptr;
        n->level = XmGRAPH_LEVEL_RESET;
        copyChildrenToTree(n);
        // Unmapping hides the moves in between. It must come after the walk, which passes over
        // widgets that are not mapped when managed.
        setMapped(n->widget, false);
    }
    g.superRoot = rec;
    setMapped(node, false);
    buildLayoutTree(rec);
    Placer p{graph, g.orientation == XmHORIZONTAL};
    p.place(rec, x0, y0);
    g.superRoot = savedRoot;
    // Placement centres the node in its band and so pushes it sideways. If it started at y 40 and
    // ended at 70, dy is 30 and the whole subtree goes back by 30.
    int dx = p.horizontal ? 0 : (short)(node->core.x - x0);
    int dy = p.horizontal ? (short)(node->core.y - y0) : 0;
    for (int i = 0; i < subtreeList.count; ++i) {
        Widget w = NodeListAt(&subtreeList, i)->widget;
        p.move(w, w->core.x - dx, w->core.y - dy);
        setMapped(w, true);
    }
    MarkNodeArcsStale(node);
    setMapped(node, true);
    GraphBeginBatch(graph);
    for (int i = 0; i < subtreeList.count; ++i) {
        XmGraphNode n = NodeListAt(&subtreeList, i);
        for (int j = 0; j < n->toArcs.count; ++j) ArcRedisplay(GraphListAt(&n->toArcs, j), nullptr, nullptr);
    }
    GraphEndBatch(graph);
    // The shared list outlives this call, so no pointers to node records are left in it.
    for (int i = 0; i < subtreeList.count; ++i) subtreeList.items[i] = nullptr;
    subtreeList.count = 0;
    warnClamped(p);
    GraphFitSize(graph);
}

// Shifts the children by one common offset, so that the mean of their upper left corners falls on
// the middle of the reference widget and their distances to each other stay the same.
void XmGraphCenterAll(Widget graph) {
    if (!graph || !XmIsGraph(graph)) {
        XtWarning("XmGraphCenterAll requires an XmGraph widget");
        return;
    }
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    // The first child is left out of the count, as it is in both loops below.
    long n = cp.num_children > 1 ? (long)cp.num_children - 1 : 0;
    // Without nodes there is no mean position to move: nothing to do.
    if (n == 0) return;
    long sx = 0, sy = 0;
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        sx += cp.children[i]->core.x;
        sy += cp.children[i]->core.y;
    }
    int mx = (int)(sx / n), my = (int)(sy / n);
    // Inside a scrolled window the parent's size is what counts, not that of the graph. For a
    // width of 200 and children at x 10 and 30, the mean is 20, dx is 80 and they move to 90 and
    // 110.
    Widget ref = GraphPart(graph).inScrolledWindow ? XtParent(graph) : graph;
    int dx = ref->core.width / 2 - mx, dy = ref->core.height / 2 - my;
    if (dx == 0 && dy == 0) return;
    GraphBeginBatch(graph);
    for (Cardinal i = 1; i < cp.num_children; ++i) {
        Widget c = cp.children[i];
        XmGraphMoveNode(graph, c, (Position)(c->core.x + dx), (Position)(c->core.y + dy));
    }
    GraphEndBatch(graph);
}
