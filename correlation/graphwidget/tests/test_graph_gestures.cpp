// The graph driven by XTest alone: clicks, Ctrl and Shift clicks, area
// selection, double clicks, button-2 moves, arc ends, new nodes and arcs,
// and a graph that is not editable arming its nodes.
#include "GraphFixture.h"
#include "GraphActions.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A copy of what a callback was told, so tests can look at it after the event has been handled.
struct Call {
    const char* list;
    int reason;
    Widget widget;
    int nodes, arcs;
};

// Each test acts on the graph through faked input and then compares the recorded callbacks, in
// order, with the graph's state.
class GraphGestures : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        g = makeGraph(600, 400);
        XtVaSetValues(g, XmNeditable, True, nullptr);
        // All the lists share one recorder, so calls also keeps the order of callbacks raised on
        // different lists.
        for (const char* list : std::initializer_list<const char*>{XmNselectNodeCallback, XmNselectArcCallback, XmNdeselectCallback,
                                 XmNselectSubgraphCallback, XmNdefaultActionCallback, XmNnodeMovedCallback,
                                 XmNarcMovedCallback, XmNnewNodeCallback, XmNnewArcCallback})
            XtAddCallback(g, list, record, (XtPointer)this);
        a = node(g, "A", 50, 50);
        b = node(g, "B", 300, 50);
        c = node(g, "C", 300, 250);
    }
    // Static because Xt takes a plain function; the fixture comes in as client data.
    static void record(Widget w, XtPointer self, XtPointer call) {
        auto* t = static_cast<GraphGestures*>(self);
        auto* cb = static_cast<XmGraphCallbackStruct*>(call);
        (void)w;
        t->calls.push_back({"", cb->reason, cb->widget, cb->num_selected_widgets, cb->num_selected_arcs});
        // doit is only ever cleared here. Without refuse it stays as the graph set it.
        if (t->refuse) cb->doit = False;
    }
    std::vector<int> reasons() const {
        std::vector<int> r;
        for (const auto& k : calls) r.push_back(k.reason);
        return r;
    }
    // Graph coordinates to the root window's.
    void root(int x, int y, int* rx, int* ry) {
        // XTest places the pointer on the screen, so positions within the graph have to be
        // translated first.
        Window child;
        XTranslateCoordinates(display(), XtWindow(g), DefaultRootWindow(display()), x, y, rx, ry, &child);
    }
    void clickAt(int x, int y, int button = 1) {
        int rx, ry;
        root(x, y, &rx, &ry);
        click(rx, ry, button);
    }
    void dragFromTo(int x0, int y0, int x1, int y1, int button) {
        int rx0, ry0, rx1, ry1;
        root(x0, y0, &rx0, &ry0);
        root(x1, y1, &rx1, &ry1);
        drag(rx0, ry0, rx1, ry1, button);
    }
    // The key is pressed and pumped before fn and released after it, so the button events in
    // between carry the modifier. An ASSERT that fails inside fn only leaves fn, and the key still
    // comes up.
    void holding(KeySym key, const std::function<void()>& fn) {
        KeyCode code = XKeysymToKeycode(display(), key);
        XTestFakeKeyEvent(display(), code, True, 0);
        pumpPending();
        fn();
        XTestFakeKeyEvent(display(), code, False, 0);
        pumpPending();
    }
    // Aiming at the centre hits the node whatever size its label gave it. The result is in graph
    // coordinates, as clickAt and dragFromTo expect.
    int centreX(Widget w) { return w->core.x + w->core.width / 2; }
    int centreY(Widget w) { return w->core.y + w->core.height / 2; }

    Widget g = nullptr, a = nullptr, b = nullptr, c = nullptr;
    std::vector<Call> calls;
    bool refuse = false;
};

TEST_F(GraphGestures, ClickSelectsAndAMovedOffReleaseSelectsNothing) {
    // With an interval of 0 no two clicks make a double click, however quickly the test sends
    // them.
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    show(g);
    clickAt(centreX(a), centreY(a));
    EXPECT_TRUE(XmGraphIsSelectedNode(g, a));
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(XmCR_SELECT_NODE, calls[0].reason);
    EXPECT_EQ(a, calls[0].widget);
    EXPECT_EQ(1, calls[0].nodes);
    calls.clear();
    clickAt(centreX(b), centreY(b));
    EXPECT_EQ((std::vector<int>{XmCR_DESELECT, XmCR_SELECT_NODE}), reasons()) << "the old selection goes first";
    EXPECT_FALSE(XmGraphIsSelectedNode(g, a));
    calls.clear();
    // The press is on c but the release is over empty ground. No callback at all is recorded, so
    // the gesture does not even raise a deselect.
    dragFromTo(centreX(c), centreY(c), 500, 380, 1);
    EXPECT_FALSE(XmGraphIsSelectedNode(g, c));
    EXPECT_TRUE(calls.empty());
    // The state has to be back at 0 after an abandoned gesture too, ready for the next press.
    EXPECT_EQ(0, GraphPart(g).interactionState);
}

TEST_F(GraphGestures, CtrlClickTogglesAndAddsArcs) {
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    Widget ab = arc(g, "ab", a, b);
    show(g);
    clickAt(centreX(a), centreY(a));
    calls.clear();
    holding(XK_Control_L, [&] { clickAt(centreX(a), centreY(a)); });
    EXPECT_FALSE(XmGraphIsSelectedNode(g, a));
    EXPECT_TRUE(calls.empty()) << "unselecting by Ctrl raises nothing";
    // A and B stand at the same height, so the arc is level and its from_y is also right at x 200,
    // between the two nodes.
    holding(XK_Control_L, [&] { clickAt(200, ArcPart(ab).from_y); });
    EXPECT_TRUE(XmGraphIsSelectedArc(g, ab));
    // With Ctrl the arc is added to the selection, so no deselect comes before it.
    EXPECT_EQ((std::vector<int>{XmCR_SELECT_ARC}), reasons());
}

TEST_F(GraphGestures, ShiftClickOnACycleSelectsItOnce) {
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    // The two arcs form a cycle, so collecting the subgraph has to stop at nodes it has already
    // met. a and b make 2; c is not connected.
    arc(g, "ab", a, b);
    arc(g, "ba", b, a);
    show(g);
    holding(XK_Shift_L, [&] { clickAt(centreX(a), centreY(a)); });
    EXPECT_EQ(2, XmGraphNumSelectedNodes(g));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(XmCR_SELECT_SUBGRAPH, calls.back().reason);
    EXPECT_EQ(a, calls.back().widget);
    // The deselect comes first even though nothing was selected before the click.
    EXPECT_EQ(XmCR_DESELECT, calls.front().reason);
}

TEST_F(GraphGestures, AreaSelectionEitherWayRound) {
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    Widget ab = arc(g, "ab", a, b);
    Widget bc = arc(g, "bc", b, c);
    show(g);
    // The same rectangle is drawn from its upper left and from its lower right corner, so the
    // second way has a negative width and height until the corners are put in order.
    struct Way {
        int x0, y0, x1, y1;
    } ways[] = {{20, 20, 420, 330}, {420, 330, 20, 20}};
    for (const auto& w : ways) {
        DeselectAllNodes(g);
        DeselectAllArcs(g);
        // Cleared after the deselecting, so only callbacks from the drag are compared.
        calls.clear();
        dragFromTo(w.x0, w.y0, w.x1, w.y1, 1);
        EXPECT_EQ(3, XmGraphNumSelectedNodes(g));
        EXPECT_EQ(2, XmGraphNumSelectedArcs(g));
        // One drag that catches both kinds raises two callbacks with the same reason, whereas the
        // drag below that catches only arcs raises one.
        EXPECT_EQ((std::vector<int>{XmCR_SELECT_NODES_AND_ARCS, XmCR_SELECT_NODES_AND_ARCS}), reasons());
    }
    screenshot();
    // Two arcs and no node: reason 62. The area holds the arcs' ends but no
    // whole node.
    DeselectAllNodes(g);
    DeselectAllArcs(g);
    calls.clear();
    // From above A's right edge, clear of the arcs, to below B's column.
    ASSERT_EQ(110, ArcPart(ab).from_x);
    ASSERT_EQ(250, ArcPart(bc).to_y);
    dragFromTo(105, 40, 335, 300, 1);
    EXPECT_EQ(0, XmGraphNumSelectedNodes(g));
    EXPECT_EQ(2, XmGraphNumSelectedArcs(g));
    EXPECT_EQ((std::vector<int>{XmCR_SELECT_ARCS}), reasons());
}

TEST_F(GraphGestures, DoubleClicksByPlace) {
    Widget ab = arc(g, "ab", a, b);
    show(g);
    struct Case {
        int x, y;
        int reason;
        Widget widget;
    } cases[] = {{centreX(a), centreY(a), XmCR_NODE_DOUBLE_CLICK, a},
                 {200, ArcPart(ab).from_y, XmCR_ARC_DOUBLE_CLICK, ab},
                 {500, 350, XmCR_DOUBLE_CLICK, nullptr}};
    for (const auto& k : cases) {
        calls.clear();
        // Forgets the last press, so the first click of this row cannot pair with one from the row
        // before.
        GraphPart(g).lastPressTime = 0;
        int rx, ry;
        root(k.x, k.y, &rx, &ry);
        doubleClick(rx, ry);
        // An ASSERT because the lines below read the last entry, which an empty list does not
        // have.
        ASSERT_FALSE(calls.empty()) << k.reason;
        EXPECT_EQ(k.reason, calls.back().reason);
        EXPECT_EQ(k.widget, calls.back().widget);
        EXPECT_EQ(0u, GraphPart(g).lastPressTime) << "the next press starts anew";
    }
    // A third press right after a double click is a single press again.
    calls.clear();
    GraphPart(g).lastPressTime = 0;
    int rx, ry;
    root(centreX(c), centreY(c), &rx, &ry);
    moveTo(rx, ry);
    // The three clicks are sent without pumping in between, so they follow closely. The first two
    // make the double click and the third must count as a new single one, leaving a selection as
    // the last callback.
    for (int i = 0; i < 3; ++i) {
        XTestFakeButtonEvent(display(), 1, True, 0);
        XTestFakeButtonEvent(display(), 1, False, 0);
    }
    pumpPending();
    EXPECT_EQ(XmCR_SELECT_NODE, calls.back().reason);
    // Presses further apart than the interval (0 here) are single ones.
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    calls.clear();
    doubleClick(rx, ry);
    for (const auto& k : calls) EXPECT_NE(XmCR_NODE_DOUBLE_CLICK, k.reason);
}

TEST_F(GraphGestures, ButtonTwoMovesANodeOrTheSelection) {
    XtVaSetValues(g, XmNdoubleClickInterval, 0, nullptr);
    arc(g, "ab", a, b);
    show(g);
    // A starts at 50, 50 and is dragged by 40 and 100, which puts it at 90, 150.
    dragFromTo(centreX(a), centreY(a), centreX(a) + 40, centreY(a) + 100, 2);
    EXPECT_EQ(90, a->core.x);
    EXPECT_EQ(150, a->core.y);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(XmCR_NODE_MOVED, calls.back().reason);
    EXPECT_EQ(a, calls.back().widget);
    XmGraphSelectNode(g, b);
    XmGraphSelectNode(g, c);
    calls.clear();
    // Only c is grabbed, but as part of the selection it takes b along by the same -100 and 20: b
    // goes from 300, 50 to 200, 70 and c from 300, 250 to 200, 270.
    dragFromTo(centreX(c), centreY(c), centreX(c) - 100, centreY(c) + 20, 2);
    EXPECT_EQ(200, b->core.x);
    EXPECT_EQ(70, b->core.y);
    EXPECT_EQ(200, c->core.x);
    EXPECT_EQ(270, c->core.y);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(XmCR_NODES_MOVED, calls.back().reason);
    EXPECT_EQ(b, calls.back().widget) << "the first selected node";
    EXPECT_EQ(90, a->core.x) << "an unselected node stays";
    screenshot();
}

TEST_F(GraphGestures, NodesDraggedPastTheOriginAreShiftedBack) {
    show(g);
    // The graph sits at the screen's corner: the pointer stays on screen.
    dragFromTo(centreX(a), centreY(a), centreX(a) - 70, centreY(a) - 60, 2);
    // The drag would put a at -20, -10. All nodes are moved back by 20 and 10, so b, which was not
    // dragged, goes from 300, 50 to 320, 60.
    EXPECT_EQ(0, a->core.x);
    EXPECT_EQ(0, a->core.y);
    EXPECT_EQ(320, b->core.x);
    EXPECT_EQ(60, b->core.y);
}

TEST_F(GraphGestures, AnArcEndReattachesUnlessRefused) {
    Widget ab = arc(g, "ab", a, b);
    show(g);
    // Refusal comes first because it must leave the arc on b, where the second round grabs it
    // again.
    for (bool refused : {true, false}) {
        refuse = refused;
        calls.clear();
        // A reference, so the checks after the drag read the ends the arc has by then.
        XmArcPart& p = ArcPart(ab);
        // Grabbed near its to end: the to end moves.
        dragFromTo(p.to_x - 6, p.to_y, centreX(c), centreY(c), 2);
        EXPECT_EQ(refused ? b : c, p.to) << (refused ? "refused" : "kept");
        EXPECT_EQ(a, p.from);
        ASSERT_FALSE(calls.empty());
        // The callback is raised in both rounds, since it is through it that the application gives
        // its answer.
        EXPECT_EQ(XmCR_ARC_MOVED, calls.back().reason);
    }
    refuse = false;
}

TEST_F(GraphGestures, CtrlButtonTwoMakesNodesAndArcsTheApplicationMayRefuse) {
    show(g);
    for (bool refused : {true, false}) {
        refuse = refused;
        calls.clear();
        int before = XmGraphNumNodes(g);
        // The spot is clear of the three nodes, so Ctrl with button 2 makes a node here and does
        // not start an arc.
        holding(XK_Control_L, [&] { clickAt(450, 300, 2); });
        EXPECT_EQ(before + (refused ? 0 : 1), XmGraphNumNodes(g));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(XmCR_NEW_NODE, calls.back().reason);
    }
    for (bool refused : {true, false}) {
        refuse = refused;
        calls.clear();
        holding(XK_Control_L, [&] { dragFromTo(centreX(a), centreY(a), centreX(c), centreY(c), 2); });
        // No arcs exist before this loop, so the absolute count is enough: 0 after the refusal, 1
        // after the arc is kept.
        EXPECT_EQ(refused ? 0 : 1, XmGraphNumArcs(g));
        // A refused arc must leave no trace in the node records either, so c gets a as a parent
        // only in the second round.
        EXPECT_EQ(refused ? 0 : 1, GraphNodeOf(c)->parents.count);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(XmCR_NEW_ARC, calls.back().reason);
    }
    refuse = false;
    // A release before the line left its node takes the line away.
    holding(XK_Control_L, [&] { dragFromTo(centreX(b) - 5, centreY(b), centreX(b) + 5, centreY(b), 2); });
    // Both the state and the grabbed node have to be reset, or the next gesture would start in the
    // middle of this one.
    EXPECT_EQ(0, GraphPart(g).interactionState);
    EXPECT_EQ(nullptr, GraphPart(g).movingNode);
    Pixel white = colour("white");
    XtVaSetValues(g, XmNbackground, white, nullptr);
    screenshot();
}

TEST_F(GraphGestures, ANotEditableGraphArmsAndActivatesItsGadgets) {
    // Undoes the editable setting made in SetUp, before the graph is shown.
    XtVaSetValues(g, XmNeditable, False, nullptr);
    int activated = 0;
    XtAddCallback(a, XmNactivateCallback, [](Widget, XtPointer n, XtPointer) { ++*(int*)n; }, &activated);
    show(g);
    // The same click that selects a node in an editable graph reaches the gadget here, arming it
    // on the press and activating it on the release.
    clickAt(centreX(a), centreY(a));
    EXPECT_EQ(1, activated);
    EXPECT_EQ(0, XmGraphNumSelectedNodes(g)) << "no selection in a graph that is not editable";
}

}  // namespace
