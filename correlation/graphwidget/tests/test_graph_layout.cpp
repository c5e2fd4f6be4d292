// The layout, to the pixel: single nodes, a root with leaves, cycles, twins,
// the diamond, designated roots, subtree relayout, centring, deep chains.
#include "GraphFixture.h"

#include <climits>

namespace {

class GraphLayout : public GraphTest {
protected:
    // Nodes start at 0, 0, so a position a test finds was set by the layout. The default 60 by 30
    // gives the steps used below: a column is 60 + 40 = 100 pixels wide, a row 30 + 30 = 60 high.
    Widget n(Widget g, const char* name, int w = 60, int h = 30) { return node(g, name, 0, 0, w, h); }
    static std::pair<int, int> at(Widget w) { return {w->core.x, w->core.y}; }
    using P = std::pair<int, int>;
};

TEST_F(GraphLayout, ASingleNodeByOrientation) {
    struct Case {
        unsigned char orientation;
        P where;
    } cases[] = {{XmHORIZONTAL, {40, 40}}, {XmVERTICAL, {40, 50}}};
    for (const auto& k : cases) {
        Widget g = makeGraph();
        XtVaSetValues(g, XmNorientation, k.orientation, nullptr);
        Widget a = n(g, "A");
        XmGraphLayout(g);
        EXPECT_EQ(k.where, at(a)) << (int)k.orientation;
        duringDispatch([&] { XtDestroyWidget(g); });
    }
}

TEST_F(GraphLayout, ARootIsCentredOnItsLeaves) {
    Widget g = makeGraph();
    Widget r = n(g, "R"), a = n(g, "A"), b = n(g, "B");
    arc(g, "ra", r, a);
    arc(g, "rb", r, b);
    XmGraphLayout(g);
    // The leaves stand one column right of the root, at 40 + 100 = 140, in rows 40 and 100. The
    // root takes the mean of those rows, (40 + 100) / 2 = 70.
    EXPECT_EQ(P(40, 70), at(r));
    EXPECT_EQ(P(140, 40), at(a));
    EXPECT_EQ(P(140, 100), at(b));
}

TEST_F(GraphLayout, CyclesTwinsAndTheDiamond) {
    {
        Widget g = makeGraph();
        Widget a = n(g, "N1"), b = n(g, "N2");
        arc(g, "ab", a, b);
        arc(g, "ba", b, a);
        XmGraphLayout(g);
        EXPECT_EQ(P(40, 40), at(a)) << "the earlier child of a cycle is its root";
        // Both nodes have a parent here, so there is no natural root. The tree keeps the link N1
        // to N2, and the arc back to N1 changes no position.
        EXPECT_EQ(rec(a), rec(b)->treeParent);
        EXPECT_EQ(P(140, 40), at(b));
        duringDispatch([&] { XtDestroyWidget(g); });
    }
    {
        Widget g = makeGraph();
        Widget a = n(g, "N1"), b = n(g, "N2");
        arc(g, "t1", a, b);
        arc(g, "t2", a, b);
        XmGraphLayout(g);
        // The model lists a child once per arc, so N2 is twice among N1's children. The layout
        // tree must hold it once, which leaves the two nodes side by side in row 40.
        EXPECT_EQ(1, rec(a)->treeChildren.count) << "twins place their node once";
        EXPECT_EQ(P(140, 40), at(b));
        duringDispatch([&] { XtDestroyWidget(g); });
    }
    {
        Widget g = makeGraph();
        Widget n1 = n(g, "N1"), n2 = n(g, "N2"), n3 = n(g, "N3"), n4 = n(g, "N4");
        arc(g, "12", n1, n2);
        arc(g, "13", n1, n3);
        Widget a24 = arc(g, "24", n2, n4);
        arc(g, "34", n3, n4);
        XmGraphLayout(g);
        // N4 has two parents and goes under the one whose arc came first. It stands in the third
        // column, 40 + 100 + 100 = 240, level with N2 in the first row.
        EXPECT_EQ(rec(n2), rec(n4)->treeParent);
        EXPECT_EQ(P(240, 40), at(n4));
        duringDispatch([&] { XtDestroyWidget(a24); });
        XmGraphLayout(g);
        EXPECT_EQ(rec(n3), rec(n4)->treeParent) << "N4 goes under N3 once N2 -> N4 is gone";
        // As N3's one tree child, N4 shares its row. The second layout has to rebuild the tree
        // links, since the arc that held N4 under N2 is gone.
        EXPECT_EQ(at(n3).second, at(n4).second);
    }
}

TEST_F(GraphLayout, DesignatedRootsComeFirstAndLoneNodesAfterTheTrees) {
    Widget g = makeGraph();
    Widget a = n(g, "A"), b = n(g, "B"), lone = n(g, "lone");
    arc(g, "ab", a, b);
    // The roots list is filled directly in the graph's record. B has a parent, so without this
    // entry A would be the root and B its child in the second column.
    NodeListAppend(&GraphPart(g).roots, rec(b));
    XmGraphLayout(g);
    EXPECT_EQ(P(40, 40), at(b)) << "a designated root stands first, though it has a parent";
    // The three nodes each start a tree of their own, so they share x = 40 and go down by 60: 40,
    // 100, 160.
    EXPECT_EQ(P(40, 100), at(a));
    EXPECT_EQ(P(40, 160), at(lone));
    EXPECT_EQ(0, rec(a)->treeChildren.count) << "b's subtree is not repeated under a";
}

TEST_F(GraphLayout, RelaySubgraphKeepsItsNodeAndMovesOnlyItsSubtree) {
    Widget g = makeGraph(600, 400);
    // B and C start left of A and must end up right of it, at A's 200 + 100 = 300. Neither can
    // pass by having stayed where it was.
    Widget a = node(g, "A", 200, 150), b = node(g, "B", 10, 10), c = node(g, "C", 20, 300);
    Widget other = node(g, "other", 400, 350);
    arc(g, "ab", a, b);
    arc(g, "ac", a, c);
    show(g);
    XmGraphRelaySubgraph(g, a);
    EXPECT_EQ(P(200, 150), at(a));
    EXPECT_EQ(300, b->core.x);
    EXPECT_EQ(300, c->core.x);
    // The children spread about A's row, in the order of their arcs: B above, C below. A itself is
    // the fixed point, unlike in a full layout, where the first tree starts at 40.
    EXPECT_LT(b->core.y, a->core.y);
    EXPECT_GT(c->core.y, a->core.y);
    EXPECT_EQ(P(400, 350), at(other));
    // The subtree walk collects into this one shared list, so the relayout has to leave it empty
    // for its next user.
    EXPECT_EQ(0, subtreeList.count);
}

TEST_F(GraphLayout, CenterAllMovesTheMeanToTheMiddleAndLeavesAnEmptyGraph) {
    Widget g = makeGraph(400, 300);
    XmGraphCenterAll(g);  // no nodes: nothing, and no division by zero
    Widget a = node(g, "A", 0, 0), b = node(g, "B", 100, 100);
    XmGraphCenterAll(g);
    // The mean is taken over the top left corners, not the nodes' centres: (0 + 100) / 2 = 50 both
    // ways. The middle of a 400 by 300 graph is 200, 150, so both nodes shift by 150, 100.
    EXPECT_EQ(P(150, 100), at(a));
    EXPECT_EQ(P(250, 200), at(b));
    // The shell is a valid widget of the wrong class. Both calls must answer with a warning
    // instead of reading it as a graph.
    XmGraphCenterAll(topLevel());
    EXPECT_TRUE(warned("XmGraphCenterAll requires an XmGraph widget"));
    XmGraphLayout(topLevel());
    EXPECT_TRUE(warned("XmGraphLayout requires an XmGraph widget"));
}

TEST_F(GraphLayout, AutoLayoutModeDecidesWhoLaysOut) {
    // Row by row: whether managing a child, a new arc's move, lays out.
    struct Case {
        const char* mode;
        bool onManage;
        bool onMoveArc;
    } cases[] = {{"never", false, false},    {"always", true, true},  {"arcs_only", false, true},
                 {"nodes_only", false, false}, {"partial", false, true}};
    // A typed argument is converted before the widget is made: the class
    // (and with it its converters) must be initialized first.
    XtInitializeWidgetClass(xmGraphWidgetClass);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        Widget g = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, topLevel(), XtVaTypedArg, XmNautoLayoutMode,
                                           XmRString, k.mode, strlen(k.mode) + 1, XmNwidth, 500, XmNheight, 400,
                                           nullptr);
        Widget a = node(g, "A", 300, 300);
        show(g);
        pumpPending();
        // Of the five modes, "always" alone is expected to bring A from 300, 300 to the layout's
        // first place.
        EXPECT_EQ(k.onManage, at(a) == P(40, 40));
        Widget b = node(g, "B", 300, 100), c = node(g, "C", 10, 300);
        pumpPending();
        // The mode under test may have moved A by now, so it is put back before the arc is made.
        XmGraphMoveNode(g, a, 300, 300);
        Widget w = arc(g, "ab", a, b);
        pumpPending();
        XmGraphMoveNode(g, b, 10, 10);
        XmGraphMoveArc(g, w, a, c);
        // C is compared with A's place, not with fixed numbers, because a mode may move A as well.
        // With A at 300, 300, C has to stand at 400, 300. It starts at 10, 300, in that row
        // already, so x tells the cases apart.
        EXPECT_EQ(k.onMoveArc, c->core.x == a->core.x + 100 && c->core.y == a->core.y)
            << "the from node's subtree laid out to its right";
        duringDispatch([&] { XtDestroyWidget(g); });
        pumpPending();
    }
}

TEST_F(GraphLayout, AChainOfTenThousandNodesLaysOutAndFarNodesAreClamped) {
    Widget g = makeGraph();
    std::vector<Widget> chain;
    for (int i = 0; i < 10000; ++i) chain.push_back(n(g, "c", 20, 10));
    for (int i = 0; i + 1 < 10000; ++i) arc(g, "l", chain[i], chain[i + 1]);
    XmGraphLayout(g);
    EXPECT_EQ(P(40, 40), at(chain[0]));
    EXPECT_EQ(P(100, 40), at(chain[1]));
    // The last node would stand at 40 + 9999 * 60 = 599980, but Xt keeps a position in a short.
    // The first node past 32767 is chain[546], at 40 + 546 * 60 = 32800.
    EXPECT_EQ(SHRT_MAX, chain.back()->core.x) << "60 pixels a step runs past the Xt range";
    // The trailing underscore keeps this counter from hiding the fixture's warnings(), which the
    // loop below calls.
    int warnings_ = 0;
    for (const auto& w : warnings())
        if (w.find("clamped") != std::string::npos) ++warnings_;
    // Thousands of nodes are clamped in this one layout, yet the user is told once, not once per
    // node.
    EXPECT_EQ(1, warnings_);
}

}  // namespace
