// The graph's public calls: misuse warnings, selection, roots, arcs between
// nodes, destroying what is selected, the scrolled graph and new nodes.
#include "GraphFixture.h"

#include <Xm/Screen.h>
#include <pthread.h>

#include <functional>
#include <vector>

namespace {

// The fixture gives three nodes and no arcs, so the arc counts a test expects come from the arcs
// it adds itself, and node counts start at three. The graph is not shown here; tests that need it
// on screen call show themselves.
class GraphCalls : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        g = makeGraph(400, 300);
        a = node(g, "A", 10, 10);
        b = node(g, "B", 200, 10);
        c = node(g, "C", 200, 200);
    }
    Widget g = nullptr, a = nullptr, b = nullptr, c = nullptr;
};

TEST_F(GraphCalls, EveryCheckedCallWarnsOnANonGraphAndReturnsItsDefault) {
    // Both counts start at 7, which fits neither the one arc nor the three nodes of this graph, so
    // a 7 read back means the refused call left its outputs alone.
    int n = 7, m = 7;
    WidgetList wl = nullptr;
    // A real arc is passed where one is asked for, so the graph argument is the only thing wrong
    // with each call.
    Widget arcW = arc(g, "x", a, b);
    // Each row hands the node a in place of the graph. Calls without a result simply return true,
    // so those rows test the warning alone. The texts are compared whole, including the leading
    // blank some of them have.
    struct Case {
        const char* text;
        std::function<bool()> call;  // true when the default came back
    } cases[] = {
        {"XmGetRoots requires an XmGraph widget", [&] { return !XmGetRoots(a, &n) && n == 7; }},
        {"XmGraphGetSelectedNodes requires an XmGraph widget", [&] { return !XmGraphGetSelectedNodes(a, &n); }},
        {"XmGraphDestroyAllArcs requires an XmGraph widget", [&] { XmGraphDestroyAllArcs(a); return true; }},
        {"XmGraphDestroyAllNodes requires an XmGraph widget", [&] { XmGraphDestroyAllNodes(a); return true; }},
        {"XmGraphRemoveArcBetweenNodes requires an XmGraph widget",
         [&] { XmGraphRemoveArcBetweenNodes(a, a, b); return true; }},
        {"XmGraphMoveNode requires an XmGraph widget", [&] { return !XmGraphMoveNode(a, b, 1, 1); }},
        {" XmGraphMoveArc requires an XmGraph widget", [&] { return !XmGraphMoveArc(a, arcW, a, c); }},
        {" XmGraphNumNodeArcs requires an XmGraph widget",
         [&] { XmGraphNumNodeArcs(a, a, &n, &m); return n == 7 && m == 7; }},
        {" XmGraphGetNodeArcs requires an XmGraph widget",
         [&] { XmGraphGetNodeArcs(a, a, &wl, &wl, &n, &m); return n == 7; }},
        {"XmGraphSelectArc requires an XmGraph widget", [&] { XmGraphSelectArc(a, arcW); return true; }},
        {"XmGraphSelectArcs requires an XmGraph widget", [&] { XmGraphSelectArcs(a, &arcW, 1); return true; }},
        {"XmGraphUnselectArc requires an XmGraph widget", [&] { XmGraphUnselectArc(a, arcW); return true; }},
        {"XmGraphUnselectArcs requires an XmGraph widget", [&] { XmGraphUnselectArcs(a, &arcW, 1); return true; }},
        {"XmGraphNumSelectedArcs requires an XmGraph widget", [&] { return XmGraphNumSelectedArcs(a) == 0; }},
        {"XmGraphGetSelectedArcs requires an XmGraph widget", [&] { return !XmGraphGetSelectedArcs(a, &n); }},
        {"XmGraphIsSelectedArc requires an XmGraph widget", [&] { return !XmGraphIsSelectedArc(a, arcW); }},
        {"XmGraphNumArcs requires an XmGraph widget", [&] { return XmGraphNumArcs(a) == 0; }},
        {"XmGraphGetArcs requires an XmGraph widget", [&] { return !XmGraphGetArcs(a, &n); }},
        {"XmGraphGetNodes requires an XmGraph widget", [&] { return !XmGraphGetNodes(a, &n); }},
        {"XmGraphGetGridSize requires an XmGraph widget", [&] { return XmGraphGetGridSize(a) == 0; }},
        {"XmGraphSetGridSize requires an XmGraph widget", [&] { XmGraphSetGridSize(a, 5); return true; }},
        {"XmFixAllNodePos requires an XmGraph widget", [&] { XmFixAllNodePos(a, True); return true; }},
        {"XmGraphSetSnapGrid requires an XmGraph widget", [&] { XmGraphSetSnapGrid(a, True); return true; }},
        {"XmGraphGetConnectedNodes requires an XmGraph widget",
         [&] { return !XmGraphGetConnectedNodes(a, a, &n); }},
        {"XmGraphRelaySubgraph requires an XmGraph widget", [&] { XmGraphRelaySubgraph(a, a); return true; }},
    };
    for (const auto& k : cases) {
        // Emptied for each row, so that a size of one below means this call warned exactly once.
        warnings().clear();
        EXPECT_TRUE(k.call()) << k.text;
        // This has to be an ASSERT: the next line reads the first warning and must not run on an
        // empty list.
        ASSERT_EQ(1u, warnings().size()) << k.text;
        EXPECT_EQ(k.text, warnings()[0]);
    }
    // The table also ran the destroy and remove calls on a, a child of g, so the single arc and
    // the three nodes must still be there.
    EXPECT_EQ(1, XmGraphNumArcs(g)) << "nothing was changed";
    EXPECT_EQ(3, XmGraphNumNodes(g));
    // Kept out of the table because only the returned None is checked here, not a warning.
    EXPECT_EQ(None, XmGraphSetPtrCursor(a, None));
}

TEST_F(GraphCalls, SelectionKeepsOrderAndTheSharedResultIsOverwritten) {
    Widget ab = arc(g, "ab", a, b);
    show(g);
    XmGraphSelectNode(g, c);
    XmGraphSelectNode(g, a);
    // Selecting c a second time neither adds an entry nor moves it to the end: the selection stays
    // c, a.
    XmGraphSelectNode(g, c);
    EXPECT_EQ(2, XmGraphNumSelectedNodes(g));
    EXPECT_TRUE(XmGraphIsSelectedNode(g, a));
    XmGraphSelectArc(g, ab);
    EXPECT_TRUE(ArcPart(ab).highlight);
    EXPECT_TRUE(XmGraphIsSelectedArc(g, ab));
    // b is chosen as the root because it is not selected, which lets the shared result below be
    // told apart by its first entry.
    XmGraphAddRoots(g, &b, 1);
    int n = 0;
    // The returned list is only good until the next call that fills the same storage, so roots[0]
    // is checked before the selection is asked for.
    WidgetList roots = XmGetRoots(g, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(b, roots[0]);
    WidgetList sel = XmGraphGetSelectedNodes(g, &n);
    ASSERT_EQ(2, n);
    EXPECT_EQ(c, sel[0]);
    EXPECT_EQ(a, sel[1]);
    EXPECT_EQ(c, roots[0]) << "the roots' result now holds the selection";
    XmGraphUnselectArc(g, ab);
    EXPECT_FALSE(ArcPart(ab).highlight);
    // The hidden child is a real child of the graph but not a node that can be selected.
    Widget hidden = GraphPart(g).superRoot->widget;
    Widget list[] = {b, hidden, c};
    // The list passed in is the shared result itself, still holding c and a. This empties the node
    // selection, so the count below starts from zero.
    XmGraphUnselectNodes(g, sel, 2);
    // The list is worked through in order: b is selected, the hidden child ends the call, and c
    // after it is never reached, which leaves 1.
    XmGraphSelectNodes(g, list, 3);
    EXPECT_EQ(1, XmGraphNumSelectedNodes(g)) << "the hidden child stops the selection";
}

TEST_F(GraphCalls, ArcsBetweenNodesAndTheirRemoval) {
    Widget ab1 = arc(g, "ab1", a, b), ab2 = arc(g, "ab2", a, b);
    // These two arcs must not be found between a and b: one runs the other way, the other ends at
    // a different node.
    arc(g, "ba", b, a);
    arc(g, "ac", a, c);
    int n = 0;
    WidgetList between = XmGraphGetArcsBetweenNodes(g, a, b, &n);
    ASSERT_EQ(2, n);
    EXPECT_EQ(ab1, between[0]);
    EXPECT_EQ(ab2, between[1]);
    // Unlike the lists of roots and selected nodes, this one belongs to the caller, who has to
    // free it with XtFree.
    XtFree((char*)between);
    // Direction counts: the only arc between these two runs from a to c. Since n was 2 before, the
    // 0 below was written by this call and not left over.
    EXPECT_EQ(nullptr, XmGraphGetArcsBetweenNodes(g, c, a, &n));
    EXPECT_EQ(0, n);
    // Inside a dispatch Xt puts off the final phase of a destroy until the dispatch is over, as
    // happens when an application calls this from a callback. Of the four arcs, ab1 and ab2 go.
    duringDispatch([&] { XmGraphRemoveArcBetweenNodes(g, a, b); });
    EXPECT_EQ(2, XmGraphNumArcs(g)) << "b -> a and a -> c stay";
    // c has only an incoming arc, so the walk must follow arcs backwards to get to a, and again
    // along b -> a to get to b. The start node itself comes first.
    WidgetList conn = XmGraphGetConnectedNodes(g, c, &n);
    ASSERT_EQ(3, n);
    EXPECT_EQ(c, conn[0]);
    EXPECT_EQ(a, conn[1]);
    EXPECT_EQ(b, conn[2]);
}

TEST_F(GraphCalls, DestroySelectedSurvivesArcsThatWentWithTheirNodes) {
    // The selected arc also dies with the selected node: outside a dispatch
    // it is freed before the arc list of the copy is reached.
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred" : "immediate");
        // Fresh nodes are made in each round, since n1 does not survive the round before.
        Widget n1 = node(g, "N1", 10, 100), n2 = node(g, "N2", 100, 100);
        // withNode hangs on the selected n1 and is doomed twice over, by its own selection and by
        // its node. The ends of alone are not selected, so it goes only because it is selected
        // itself.
        Widget withNode = arc(g, "w", n1, n2), alone = arc(g, "o", a, b);
        XmGraphSelectNode(g, n1);
        XmGraphSelectArc(g, withNode);
        XmGraphSelectArc(g, alone);
        // Counted with both arcs in place, so two fewer means each went once, although one of them
        // was due on two grounds.
        int before = XmGraphNumArcs(g);
        if (deferred)
            duringDispatch([&] { XmGraphDestroySelected(g); });
        else
            XmGraphDestroySelected(g);
        pumpPending();
        EXPECT_EQ(before - 2, XmGraphNumArcs(g));
        // The selection must not keep entries for widgets that are gone, whichever way the destroy
        // was carried out.
        EXPECT_EQ(0, XmGraphNumSelectedNodes(g));
        EXPECT_EQ(0, XmGraphNumSelectedArcs(g));
    }
}

TEST_F(GraphCalls, DestroyAllNodesKeepsTheHiddenChild) {
    arc(g, "ab", a, b);
    duringDispatch([&] { XmGraphDestroyAllNodes(g); });
    EXPECT_EQ(0, XmGraphNumNodes(g));
    EXPECT_EQ(0, XmGraphNumArcs(g));
    // The count of nodes leaves the hidden child out, so it reads 0 while the composite still has
    // its first child.
    EXPECT_STREQ("dummy", XtName(((CompositeWidget)g)->composite.children[0]));
}

TEST_F(GraphCalls, AScrolledGraphIsNamedAfterItAndGoesWithIt) {
    Widget sg = XmCreateScrolledGraph(topLevel(), (String) "rules", nullptr, 0);
    // The scrolled window around the graph takes the graph's name with SW added, so it can be
    // looked up by name from the shell.
    Widget sw = XtNameToWidget(topLevel(), "rulesSW");
    ASSERT_NE(nullptr, sw);
    EXPECT_TRUE(GraphPart(sg).inScrolledWindow);
    EXPECT_TRUE(XmIsScrolledWindow(sw));
    // As with Motif's own create functions, the caller still has to manage what was made.
    EXPECT_FALSE(XtIsManaged(sg));
    bool gone = false;
    // A lambda without captures is needed to convert to an Xt callback, so the flag travels as
    // client data. It must outlive the scrolled window.
    XtAddCallback(sw, XmNdestroyCallback, [](Widget, XtPointer p, XtPointer) { *(bool*)p = true; }, &gone);
    // Only the graph is destroyed here; the scrolled window made along with it has to follow by
    // itself.
    duringDispatch([&] { XtDestroyWidget(sg); });
    EXPECT_TRUE(gone);
}

TEST_F(GraphCalls, AddNodeAsksTheApplicationAndARefusalLeavesNoNode) {
    struct Case {
        bool accept;
        int nodesAfter;
    } cases[] = {{false, 3}, {true, 4}};
    for (const auto& k : cases) {
        // Without this the second round would run the first row's callback as well, and both would
        // write doit.
        XtRemoveAllCallbacks(g, XmNnewNodeCallback);
        XtAddCallback(g, XmNnewNodeCallback,
                      [](Widget, XtPointer accept, XtPointer call) {
                          auto* cb = (XmGraphCallbackStruct*)call;
                          EXPECT_EQ(XmCR_NEW_NODE, cb->reason);
                          EXPECT_NE(nullptr, cb->widget);
                          // The answer is given through doit; the client data points into cases,
                          // which lives as long as the loop.
                          cb->doit = *(bool*)accept;
                      },
                      (XtPointer)&k.accept);
        duringDispatch([&] { XmGraphAddNode(g); });
        EXPECT_EQ(k.nodesAfter, XmGraphNumNodes(g));
    }
    // Child 0 is the hidden one and A, B and C are 1 to 3, so index 4 is the accepted node,
    // provided the refused one left no entry behind.
    Widget added = ((CompositeWidget)g)->composite.children[4];
    EXPECT_TRUE(XtIsManaged(added));
    // The graph is 400 wide, so its middle is 200, and half the node's width is taken off to get
    // its left edge.
    EXPECT_EQ(200 - added->core.width / 2, added->core.x) << "in the middle of the graph";
}

TEST_F(GraphCalls, GridAndFixedPositions) {
    // A size of 0 is not taken over: 10 is read back instead.
    XmGraphSetGridSize(g, 0);
    EXPECT_EQ(10, XmGraphGetGridSize(g));
    XmGraphSetGridSize(g, 25);
    EXPECT_EQ(25, XmGraphGetGridSize(g));
    XmFixAllNodePos(g, True);
    EXPECT_TRUE(GraphConstraint(b)->positionFixed);
    XmGraphSelectNode(g, b);
    // Only b is selected, so b is released while a keeps the fixed position it got from the call
    // for all nodes.
    XmFixSelectedNodePos(g, False);
    EXPECT_FALSE(GraphConstraint(b)->positionFixed);
    EXPECT_TRUE(GraphConstraint(a)->positionFixed);
}

}  // namespace

namespace {

class GraphView : public GraphTest {};

TEST_F(GraphView, CenterOnNodeScrollsItIntoTheMiddleAndScalingSpacesTheLayout) {
    // The shell is far smaller than the graph, and the node lies well inside the graph's edges, so
    // scrolling can really bring it to the middle.
    XtVaSetValues(topLevel(), XmNwidth, 300, XmNheight, 200, nullptr);
    Widget g = XmCreateScrolledGraph(topLevel(), (String) "view", nullptr, 0);
    XtVaSetValues(g, XmNwidth, 2000, XmNheight, 1500, nullptr);
    XtManageChild(g);
    Widget far = node(g, "far", 1500, 1000);
    Widget r = node(g, "r", 10, 10), leaf = node(g, "leaf", 10, 10);
    arc(g, "rl", r, leaf);
    show(g);
    XmGraphCenterOnNode(g, far);
    pumpPending();
    Widget clip = XtParent(g);
    // A scrolled graph has a negative position within its clip window, so adding it turns graph
    // coordinates into view coordinates. For instance, a centre at 1550 in a graph placed at -1400
    // appears at 150.
    int cx = far->core.x + far->core.width / 2 + g->core.x, cy = far->core.y + far->core.height / 2 + g->core.y;
    EXPECT_NEAR(clip->core.width / 2, cx, 2) << "the node's centre is the view's";
    EXPECT_NEAR(clip->core.height / 2, cy, 2);

    XmGraphLayout(g);
    // The layout runs across, so the child spacing is the gap from the parent's right edge to the
    // child's left edge.
    int gap = leaf->core.x - r->core.x - r->core.width;
    EXPECT_EQ(40, gap);
    XmGraphScaleSpacing(g, 2.0f);
    EXPECT_EQ(80, GraphPart(g).childSpacing);
    EXPECT_EQ(80, leaf->core.x - r->core.x - r->core.width) << "laid out again with the new spacing";
    // A negative factor divides by its size: the child spacing went from 40 to 80 and now becomes
    // 80 / 4 = 20.
    XmGraphScaleSpacing(g, -4.0f);
    EXPECT_EQ(20, GraphPart(g).childSpacing);
    EXPECT_EQ(15, GraphPart(g).siblingSpacing);
}

}  // namespace

namespace {

class GraphCallsMore : public GraphTest {};

TEST_F(GraphCallsMore, ConnectedNodesComeInTheOrderOfADepthFirstWalkBothWays) {
    Widget g = makeGraph();
    Widget r = node(g, "r", 0, 0), x = node(g, "x", 0, 0), y = node(g, "y", 0, 0), z = node(g, "z", 0, 0),
           w = node(g, "w", 0, 0), alone = node(g, "alone", 0, 0);
    arc(g, "rx", r, x);
    arc(g, "xy", x, y);
    arc(g, "rz", r, z);
    arc(g, "wx", w, x);  // reached from x against its direction
    int n = 0;
    // From r the walk takes x, then goes on from x to y and, against the arc, to w; only then does
    // it return to r and take z. The node without arcs is not reached, so five come back.
    WidgetList got = XmGraphGetConnectedNodes(g, r, &n);
    ASSERT_EQ(5, n);
    EXPECT_EQ(std::vector<Widget>({r, x, y, w, z}), std::vector<Widget>(got, got + n))
        << "x's own ends before r's next arc";
    // The earlier result was copied into a vector before this call, so it does not matter if its
    // storage is used again. A node without arcs still yields itself.
    got = XmGraphGetConnectedNodes(g, alone, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(alone, got[0]);
}

// The walk of a chain as long as a large rule graph, on a thread whose stack
// holds far fewer frames than the chain has nodes.
TEST_F(GraphCallsMore, ConnectedNodesOfAChainLongerThanTheStackHolds) {
    Widget g = makeGraph();
    std::vector<Widget> chain;
    for (int i = 0; i < 10000; ++i) chain.push_back(node(g, "c", 0, 0, 20, 10));
    for (int i = 0; i + 1 < 10000; ++i) arc(g, "l", chain[i], chain[i + 1]);
    // A thread function takes a single pointer, so the arguments and the results share one struct.
    struct Call {
        Widget g, from;
        int n = 0;
        WidgetList got = nullptr;
    } call{g, chain[0]};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB shared among 10000 nodes is about 26 bytes each, too little for a stack frame per
    // node, so a walk that recursed along the chain would overflow.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    ASSERT_EQ(0, pthread_create(
                     &t, &attr,
                     [](void* p) -> void* {
                         auto* c = static_cast<Call*>(p);
                         c->got = XmGraphGetConnectedNodes(c->g, c->from, &c->n);
                         return nullptr;
                     },
                     &call));
    // Nothing touches the widgets between the create and this join, so they are used by one thread
    // at a time. The join also has to come before the results are read, because the thread writes
    // them into this function's call.
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(10000, call.n);
    EXPECT_EQ(chain, std::vector<Widget>(call.got, call.got + call.n));
}

// Spacings are given and read in the manager's unit type and kept in pixels
// along the axis each lies on: the child spacing along the orientation, the
// sibling spacing across it. Font units of 10 across and 20 down tell the
// axes apart.
TEST_F(GraphCallsMore, SpacingsInTheUnitTypeFollowTheOrientation) {
    // The font units belong to the screen object and are set before the graph exists, so its
    // creation values are already converted with them.
    XtVaSetValues(XmGetXmScreen(XtScreen(topLevel())), XmNhorizontalFontUnit, 10, XmNverticalFontUnit, 20, nullptr);
    Arg args[] = {{(String)XmNunitType, Xm100TH_FONT_UNITS},
                  {(String)XmNorientation, XmHORIZONTAL},
                  {(String)XmNchildSpacing, 400},
                  {(String)XmNsiblingSpacing, 300}};
    Widget g = XtCreateManagedWidget("graph", xmGraphWidgetClass, topLevel(), args, XtNumber(args));
    // Each step starts from the state the one before it left, so their order matters. It lists the
    // pixels kept inside the graph and the values read back in the current unit type.
    struct Step {
        const char* what;
        std::function<void()> change;
        int childPixels, siblingPixels, childGiven, siblingGiven;
    } steps[] = {
        {"created across", [] {}, 40, 60, 400, 300},
        {"turned upright", [&] { XtVaSetValues(g, XmNorientation, XmVERTICAL, nullptr); }, 80, 30, 400, 300},
        {"new spacings upright", [&] { XtVaSetValues(g, XmNchildSpacing, 200, XmNsiblingSpacing, 100, nullptr); },
         40, 10, 200, 100},
        {"scaled by 2", [&] { XmGraphScaleSpacing(g, 2.0f); }, 80, 20, 400, 200},
        {"the same spacing again, in units", [&] { XtVaSetValues(g, XmNchildSpacing, 80, nullptr); }, 16, 20, 80,
         200},
        {"in pixels", [&] { XtVaSetValues(g, XmNunitType, XmPIXELS, nullptr); }, 80, 200, 80, 200},
    };
    // Created across, 400 hundredths of a unit are 4 * 10 = 40 pixels and 300 are 3 * 20 = 60.
    // Upright the axes swap, giving 4 * 20 = 80 and 3 * 10 = 30. Later, with 80 pixels kept, 80
    // units are given: that is a change to 16 pixels, although the numbers are equal. Switching to
    // pixels keeps the numbers 80 and 200 and reads them as pixels.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(s.childPixels, GraphPart(g).childSpacing);
        EXPECT_EQ(s.siblingPixels, GraphPart(g).siblingSpacing);
        int child = 0, sibling = 0;
        XtVaGetValues(g, XmNchildSpacing, &child, XmNsiblingSpacing, &sibling, nullptr);
        EXPECT_EQ(s.childGiven, child);
        EXPECT_EQ(s.siblingGiven, sibling);
    }
}

TEST_F(GraphCallsMore, UnmapDefersTheLayoutAndMapCatchesUp) {
    // With this mode a change of the managed children leads to a layout, which is what the
    // unmapped graph has to put off.
    Arg args[] = {{(String)XmNautoLayoutMode, XmALWAYS}};
    Widget g = makeGraph(400, 300, args, XtNumber(args));
    Widget r = node(g, "r", 300, 200);
    show(g);
    // The node was made at x 300, so 40 can only come from a layout.
    EXPECT_EQ(40, r->core.x) << "laid out while visible";
    XmGraphUnmap(g);
    XWindowAttributes wa;
    // This asks the X server and waits for the reply, so the state seen is the one after the unmap
    // request.
    XGetWindowAttributes(display(), XtWindow(g), &wa);
    EXPECT_EQ(IsUnmapped, wa.map_state);
    EXPECT_FALSE(g->core.visible);
    // The node stays where it was made, and the pending flag records that a layout is owed.
    Widget late = node(g, "late", 300, 200);
    EXPECT_TRUE(GraphPart(g).changeManagedPending) << "no layout without a window to show it";
    EXPECT_EQ(300, late->core.x);
    XmGraphMap(g);
    XGetWindowAttributes(display(), XtWindow(g), &wa);
    // Only unmapped is ruled out, since a mapped window may also be reported as not viewable.
    EXPECT_NE(IsUnmapped, wa.map_state);
    EXPECT_TRUE(g->core.visible);
    EXPECT_FALSE(GraphPart(g).changeManagedPending);
    EXPECT_NE(300, late->core.x) << "the deferred change of the managed set laid the new node out";
}

}  // namespace
