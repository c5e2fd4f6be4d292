// The graph model kept beside the children: neighbour lists, twin lists,
// the layout-tree links, the destroy paths and the subtree walk.
#include "GraphFixture.h"

namespace {

// Gives each test a new graph with three nodes and no arcs. The tests add their own arcs and then
// read the lists in the node and arc records, so the counts they expect start from zero.
class GraphModel : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        g = makeGraph();
        n1 = node(g, "N1", 10, 10);
        n2 = node(g, "N2", 200, 10);
        n3 = node(g, "N3", 200, 200);
    }
    Widget g = nullptr, n1 = nullptr, n2 = nullptr, n3 = nullptr;
};

TEST_F(GraphModel, ParallelArcsEitherWayAreTwinsListedOncePerArc) {
    struct Case {
        const char* what;
        bool reversed;
    } cases[] = {{"same direction", false}, {"opposite direction", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Widget a = arc(g, "a", n1, n2);
        Widget b = k.reversed ? arc(g, "b", n2, n1) : arc(g, "b", n1, n2);
        ASSERT_NE(nullptr, ArcPart(a).twins);
        // Twins share one list by pointer, whichever way each arc runs. It holds the arcs in the
        // order they were made, and that order gives a twin its index.
        EXPECT_EQ(ArcPart(a).twins, ArcPart(b).twins);
        EXPECT_EQ(2, ArcPart(a).twins->count);
        EXPECT_EQ(a, GraphListAt(ArcPart(a).twins, 0));
        // With the arcs opposed, N2 is once a child and once a parent of N1, so the counts of two
        // hold for the same direction alone.
        if (!k.reversed) {
            EXPECT_EQ(2, countOf(rec(n1)->children, rec(n2)));
            EXPECT_EQ(2, countOf(rec(n2)->parents, rec(n1)));
        }
        duringDispatch([&] { XtDestroyWidget(b); });
        EXPECT_EQ(nullptr, ArcPart(a).twins) << "the twin list goes with the second twin";
        // Taking out one arc must remove a single entry for the neighbour. If all equal entries
        // went, the arc that remains would have no neighbour link.
        EXPECT_EQ(1, countOf(rec(n1)->children, rec(n2)));
        EXPECT_EQ(1, countOf(rec(n2)->parents, rec(n1)));
        duringDispatch([&] { XtDestroyWidget(a); });
        // Counts are not negative, so a sum of zero means that all four lists are empty. The next
        // case reuses the same two nodes and relies on it.
        EXPECT_EQ(0, rec(n1)->fromArcs.count + rec(n1)->toArcs.count + rec(n2)->fromArcs.count +
                         rec(n2)->toArcs.count);
    }
}

TEST_F(GraphModel, DestroyingTheMiddleOfThreeTwinsKeepsTwoAndMovesTheThird) {
    // The graph must be on screen before the arcs are made, since the test is about what was
    // drawn.
    show(g);
    Widget a = arc(g, "a", n1, n2), b = arc(g, "b", n1, n2), c = arc(g, "c", n1, n2);
    pumpPending();
    EXPECT_EQ(2, ArcTwinIndex(c));
    duringDispatch([&] { XtDestroyWidget(b); });
    ASSERT_NE(nullptr, ArcPart(a).twins);
    EXPECT_EQ(2, ArcPart(a).twins->count);
    // ArcTwinIndex gives the place in the list now: a, b, c were 0, 1, 2, and with b gone c is 1.
    // The twinIndex field checked next is the place c was last drawn at, so it lags until a
    // redraw.
    EXPECT_EQ(1, ArcTwinIndex(c));
    EXPECT_EQ(1, ArcPart(c).twinIndex) << "the third twin was drawn again at its new place";
    EXPECT_TRUE(ArcPart(c).shown);
}

TEST_F(GraphModel, DestroyingANodeTakesItsArcsOutOfTheModelAndTheSelection) {
    // Inside a dispatch (Xt defers the destruction) and outside it (Xt
    // destroys the arcs at once, while the node's arc lists are being walked).
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred" : "immediate");
        Widget mid = node(g, "mid", 100, 100);
        Widget in = arc(g, "in", n1, mid), out = arc(g, "out", mid, n3);
        // The loop both leaves and enters mid, so it is met in both of the node's arc lists but
        // must be destroyed and counted once. That makes three arcs fewer at the end, not four.
        Widget loop = arc(g, "loop", mid, mid);
        // The node is put into the selection and the roots by hand, so that its destruction has
        // entries to clear there. One left behind would point to a freed record.
        NodeListAppend(&GraphPart(g).selectedNodes, rec(mid));
        NodeListAppend(&GraphPart(g).roots, rec(mid));
        int arcsBefore = GraphPart(g).numArcs;
        auto destroy = [&] { XtDestroyWidget(mid); };
        if (deferred)
            duringDispatch(destroy);
        else
            destroy();
        EXPECT_EQ(0, countOf(rec(n1)->children, nullptr) + rec(n1)->children.count);
        EXPECT_EQ(0, rec(n3)->parents.count);
        EXPECT_EQ(0, rec(n1)->fromArcs.count);
        EXPECT_EQ(0, rec(n3)->toArcs.count);
        EXPECT_EQ(0, GraphPart(g).selectedNodes.count);
        EXPECT_EQ(0, GraphPart(g).roots.count);
        EXPECT_EQ(arcsBefore - 3, GraphPart(g).numArcs);
        (void)in;
        (void)out;
        (void)loop;
    }
}

TEST_F(GraphModel, DestroyingTheTreeArcClearsTheChildsTreeParent) {
    Widget a = arc(g, "a", n1, n2);
    // No layout is called here, so the link up to the parent is set by hand. The link down, in
    // treeChildren, is there already once the arc is made, as the next line checks.
    rec(n2)->treeParent = rec(n1);
    ASSERT_EQ(1, countOf(rec(n1)->treeChildren, rec(n2)));
    duringDispatch([&] { XtDestroyWidget(a); });
    EXPECT_EQ(nullptr, rec(n2)->treeParent);
    EXPECT_EQ(0, rec(n1)->treeChildren.count);
}

TEST_F(GraphModel, AnArcWithOneEndIsWarnedOfAndStaysUnlinked) {
    Widget a = XtVaCreateManagedWidget("a", xmArcWidgetClass, g, XmNfrom, n1, nullptr);
    EXPECT_TRUE(warned("You must specify both a to and from widget when creating an XmArcWidget"));
    EXPECT_EQ(0, rec(n1)->fromArcs.count);
    // Cleared so that the check after the second arc sees that arc's messages alone. An arc with
    // neither end given is accepted in silence.
    warnings().clear();
    Widget b = XtVaCreateManagedWidget("b", xmArcWidgetClass, g, nullptr);
    EXPECT_TRUE(warnings().empty());
    duringDispatch([&] {
        XtDestroyWidget(a);
        XtDestroyWidget(b);
    });
    EXPECT_EQ(0, GraphPart(g).numArcs);
}

TEST_F(GraphModel, SubtreeWalkCollectsACycleOnceAndSkipsHiddenNodes) {
    arc(g, "a", n1, n2);
    arc(g, "b", n2, n1);
    arc(g, "c", n2, n3);
    Widget n4 = node(g, "N4", 300, 300);
    arc(g, "d", n3, n4);
    // The walk appends to the shared list and does not empty it, so the count is reset before each
    // walk.
    subtreeList.count = 0;
    GraphSubtreeWalk(rec(n1));
    ASSERT_EQ(4, subtreeList.count);
    EXPECT_EQ(rec(n1), NodeListAt(&subtreeList, 0));
    EXPECT_EQ(rec(n2), NodeListAt(&subtreeList, 1));
    EXPECT_EQ(rec(n3), NodeListAt(&subtreeList, 2));
    EXPECT_EQ(rec(n4), NodeListAt(&subtreeList, 3));

    // Unmanaged N3 hides N4 below it; so does a window node that is not
    // mapped when managed.
    XtUnmanageChild(n3);
    subtreeList.count = 0;
    GraphSubtreeWalk(rec(n1));
    // N1 and N2 remain. The walk stops at the unmanaged N3, and N4 has no other way in.
    EXPECT_EQ(2, subtreeList.count);
    XtManageChild(n3);
    Widget win = XtVaCreateManagedWidget("win", xmPushButtonWidgetClass, g, XmNmappedWhenManaged, False, nullptr);
    arc(g, "e", n1, win);
    subtreeList.count = 0;
    GraphSubtreeWalk(rec(n1));
    EXPECT_FALSE(NodeListContains(&subtreeList, rec(win)));
    // N3 is managed again, so the four nodes of the first walk are back, and the unmapped button
    // adds nothing.
    EXPECT_EQ(4, subtreeList.count);
}

TEST_F(GraphModel, ListsGrowKeepOrderAndIgnoreAbsentItems) {
    XmGraphList l = {nullptr, 0, 0};
    std::vector<Widget> ws = {n1, n2, n3, g};
    for (Widget w : ws) GraphListAppend(&l, w);
    // A full list grows by half its size plus 2: from 0 to 2 at the first append, from 2 to 5 at
    // the third. The fourth item still fits.
    EXPECT_EQ(5, l.slots) << "2, then 2 + 1 + 2";
    EXPECT_FALSE(GraphListAppendUnique(&l, n2));
    GraphListRemove(&l, n2);
    // The shell was not added to the list, so this removal must change nothing.
    GraphListRemove(&l, topLevel());
    ASSERT_EQ(3, l.count);
    EXPECT_EQ(n1, GraphListAt(&l, 0));
    EXPECT_EQ(n3, GraphListAt(&l, 1));
    EXPECT_EQ(g, GraphListAt(&l, 2));
    // The items behind the removed one move up, and the slot they vacate is cleared. Reading index
    // 3 is within bounds, as the list has 5 slots.
    EXPECT_EQ(nullptr, l.items[3]);
    GraphListFree(&l);
    EXPECT_EQ(0, l.count);
    EXPECT_EQ(nullptr, l.items);
}

TEST_F(GraphModel, ADestroyedGraphLeavesTheSharedResultListToTheOthers) {
    Widget other = makeGraph();
    Widget m = node(other, "M", 10, 10);
    NodeListAppend(&GraphPart(other).selectedNodes, rec(m));
    int count = 0;
    // This first call makes the result list exist before the other graph is destroyed. The same
    // question afterwards shows whether that list survived.
    ASSERT_NE(nullptr, XmGraphGetSelectedNodes(other, &count));
    // Twins too: each lets go of their shared list as the graph goes.
    arc(g, "a", n1, n2);
    arc(g, "b", n1, n2);
    arc(g, "c", n2, n1);
    duringDispatch([&] { XtDestroyWidget(g); });
    pumpPending();
    WidgetList sel = XmGraphGetSelectedNodes(other, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(m, sel[0]);
}

}  // namespace
