// The graph widget class: creation defaults, sizing, scrolled windows,
// trigger resources, converters and the public move calls.
#include "GraphFixture.h"

#include <Xm/ScrollBar.h>

namespace {

// The fixture sets nothing up, since the tests need graphs with different sizes, parents and
// creation arguments.
class GraphCore : public GraphTest {};

TEST_F(GraphCore, CreationDefaults) {
    std::vector<Widget> initialized;
    // The list must end with a null entry. It is passed at creation because the hidden child is
    // made along with the graph, before a callback could be added afterwards.
    XtCallbackRec cb[] = {{[](Widget, XtPointer client, XtPointer call) {
                               static_cast<std::vector<Widget>*>(client)->push_back((Widget)call);
                           },
                           (XtPointer)&initialized},
                          {nullptr, nullptr}};
    Arg args[] = {{(String)XmNinitializeDataCallback, (XtArgVal)cb}};
    Widget g = XtCreateManagedWidget("graph", xmGraphWidgetClass, topLevel(), args, 1);
    EXPECT_EQ(50, g->core.width);
    EXPECT_EQ(50, g->core.height);
    CompositePart& cp = ((CompositeWidget)g)->composite;
    ASSERT_GE(cp.num_children, 1u);
    EXPECT_STREQ("dummy", XtName(cp.children[0]));
    EXPECT_FALSE(XtIsManaged(cp.children[0]));
    // The graph's superRoot is the node record of the hidden child, the same record that
    // GraphNodeOf finds through the widget.
    EXPECT_EQ(GraphNodeOf(cp.children[0]), GraphPart(g).superRoot);
    ASSERT_EQ(1u, initialized.size()) << "the hidden child gets the callback too";
    EXPECT_EQ(cp.children[0], initialized[0]);

    WidgetClass cls = nullptr;
    XtVaGetValues(g, XmNdefaultNodeClass, &cls, nullptr);
    EXPECT_EQ(xmPushButtonGadgetClass, cls);
    // The class pointer survives whole: its upper half matters on 64 bits.
    XtVaSetValues(g, XmNdefaultNodeClass, xmPushButtonWidgetClass, nullptr);
    XtVaGetValues(g, XmNdefaultNodeClass, &cls, nullptr);
    EXPECT_EQ(xmPushButtonWidgetClass, cls);
    // The new node takes the class just set, a push button widget where the default would have
    // given a gadget.
    Widget n = CreateNodeAt(g, 20, 30);
    EXPECT_EQ(xmPushButtonWidgetClass, XtClass(n));
    EXPECT_EQ(20, n->core.x);
    EXPECT_EQ(n->core.width, nn_width);
}

TEST_F(GraphCore, TriggerResourcesReadBackFalse) {
    Widget g = makeGraph();
    unsigned char orientation = 0;
    // Starts out True, so the False expected below must have been written by the graph.
    Boolean flag = True;
    XtVaGetValues(g, XmNorientation, &orientation, nullptr);
    EXPECT_EQ(XmHORIZONTAL, orientation);
    // Setting the trigger turns the orientation over and the trigger falls back to False. That is
    // why the same True set again further down counts as a change and turns it back.
    XtVaSetValues(g, XmNreorient, True, nullptr);
    XtVaGetValues(g, XmNorientation, &orientation, XmNreorient, &flag, nullptr);
    EXPECT_EQ(XmVERTICAL, orientation);
    EXPECT_FALSE(flag);
    XtVaSetValues(g, XmNreorient, True, nullptr);
    XtVaGetValues(g, XmNorientation, &orientation, nullptr);
    EXPECT_EQ(XmHORIZONTAL, orientation);
    // Cleared by hand, so that finding it True afterwards shows that the trigger really ran a
    // layout.
    GraphPart(g).layoutCurrent = False;
    XtVaSetValues(g, XmNreLayout, True, nullptr);
    XtVaGetValues(g, XmNreLayout, &flag, nullptr);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(GraphPart(g).layoutCurrent);
}

TEST_F(GraphCore, ConvertersAcceptNamesInAnyCaseWithOrWithoutXm) {
    Widget g = makeGraph();
    // The names must match in full once case and a leading Xm are set aside: XmBiDirected gives 0,
    // while the shortened direct and never with a trailing blank are refused.
    struct Case {
        const char* type;
        const char* text;
        int value;  // -1: refused
    } cases[] = {
        {XmRArcDirection, "directed", 1},      {XmRArcDirection, "XmBiDirected", 0},
        {XmRArcDirection, "UNDIRECTED", 2},    {XmRArcDirection, "direct", -1},
        {XmRAutoLayoutType, "always", 1},      {XmRAutoLayoutType, "TRUE", 1},
        {XmRAutoLayoutType, "Partial", 4},     {XmRAutoLayoutType, "xmNodes_Only", 3},
        {XmRAutoLayoutType, "never ", -1},     {XmRLineStyle, "LineSolid", 0},
        {XmRLineStyle, "lineonoffdash", 1},    {XmRCapStyle, "CapNotLast", 0},
        {XmRCapStyle, "capprojecting", 3},     {XmRArcDrawMode, "position_fixed", 0},
        {XmRArcDrawMode, "Position_Relative", 1}, {XmRArcDrawMode, "fixed", -1},
    };
    for (const auto& k : cases) {
        warnings().clear();
        // The size counts the terminating null byte, as Xt expects of a string value.
        XrmValue from{(unsigned)strlen(k.text) + 1, (XPointer)k.text};
        // None of the rows expects 0xee, so a converter that reported success without storing
        // would be noticed.
        unsigned char out = 0xee;
        // The target offers one byte, the size of these resource values.
        XrmValue to{1, (XPointer)&out};
        Boolean ok = XtConvertAndStore(g, XmRString, &from, k.type, &to);
        if (k.value < 0) {
            EXPECT_FALSE(ok) << k.text;
            EXPECT_TRUE(warned(k.type)) << k.text << " names the type in its warning";
        } else {
            EXPECT_TRUE(ok) << k.text;
            EXPECT_EQ(k.value, out) << k.text;
        }
    }
}

TEST_F(GraphCore, InsideAScrolledWindowIncrementsAre20AndTheViewportFollowsTheClip) {
    // Under the automatic policy the scrolled window makes the clip window and both scroll bars
    // itself, so they can be asked for below.
    Widget sw = XtVaCreateManagedWidget("sw", xmScrolledWindowWidgetClass, topLevel(), XmNscrollingPolicy,
                                        XmAUTOMATIC, XmNwidth, 300, XmNheight, 200, nullptr);
    Widget g = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, sw, XmNwidth, 800, XmNheight, 600, nullptr);
    EXPECT_TRUE(GraphPart(g).inScrolledWindow);
    Widget clip = nullptr, vbar = nullptr, hbar = nullptr;
    XtVaGetValues(sw, XmNclipWindow, &clip, XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, nullptr);
    // The graph sets them when it is made; the scrolled window's own layout
    // may set its own later.
    for (Widget bar : {vbar, hbar}) {
        int inc = 0;
        XtVaGetValues(bar, XmNincrement, &inc, nullptr);
        EXPECT_EQ(20, inc);
    }
    show(g);
    EXPECT_EQ(clip->core.width, GraphPart(g).viewportWidth);
    EXPECT_EQ(clip->core.height, GraphPart(g).viewportHeight);
    // The viewport already equals the clip before the resize, so the wait must also see the clip
    // grow; otherwise it would end at once and prove nothing.
    int before = clip->core.width;
    XtVaSetValues(topLevel(), XmNwidth, 400, XmNheight, 260, nullptr);
    // The new shell size reaches the clip and the graph through events, hence a wait and not a
    // direct check.
    EXPECT_TRUE(pumpUntil([&] {
        return GraphPart(g).viewportWidth == clip->core.width && GraphPart(g).viewportHeight == clip->core.height &&
               clip->core.width > before;
    })) << "clip " << clip->core.width << "x" << clip->core.height << ", viewport " << GraphPart(g).viewportWidth
        << "x" << GraphPart(g).viewportHeight;
}

TEST_F(GraphCore, NodesPastTheOriginShiftEveryChildBack) {
    Widget g = makeGraph(400, 300);
    Widget a = node(g, "A", 100, 100), b = node(g, "B", 200, 150);
    show(g);
    // The node ends up 30 left of and 20 above the origin, so every child moves by (30, 20): a
    // lands on 0, 0 and b goes from 200, 150 to 230, 170.
    XtVaSetValues(a, XmNx, -30, XmNy, -20, nullptr);
    pumpPending();
    EXPECT_EQ(0, a->core.x);
    EXPECT_EQ(0, a->core.y);
    EXPECT_EQ(230, b->core.x);
    EXPECT_EQ(170, b->core.y);
}

// The node fills the full height, leaving slack only in the width. With 40 pixels spare the graph
// stays 400 wide; with 60 it shrinks to 340.
TEST_F(GraphCore, TheGraphShrinksOnlyPastFiftyPixelsOfSlack) {
    struct Case {
        int spare;
        bool shrinks;
    } cases[] = {{40, false}, {60, true}};
    for (const auto& k : cases) {
        Widget g = makeGraph(400, 300);
        // The shell must be allowed to resize, or the graph's wish for a smaller width could be
        // turned down above it.
        XtVaSetValues(topLevel(), XmNallowShellResize, True, nullptr);
        Widget n = node(g, "N", 0, 0, 400 - k.spare, 300);
        show(g);
        GraphFitSize(g);
        pumpPending();
        EXPECT_EQ(k.shrinks ? 400 - k.spare : 400, g->core.width) << k.spare << " pixels spare";
        // Takes this round's graph away so that the next one does not share the shell with it.
        duringDispatch([&] { XtDestroyWidget(g); });
        pumpPending();
        (void)n;
    }
}

TEST_F(GraphCore, ChildrenManagedBeforeRealizeAreDrawnAtTheFirstExpose) {
    Widget g = makeGraph();
    Widget a = node(g, "A", 10, 10), b = node(g, "B", 200, 10);
    Widget arcW = arc(g, "a", a, b);
    // Before the graph is realized there is no window to draw in, so the arc is managed but not
    // yet shown.
    EXPECT_FALSE(ArcPart(arcW).shown);
    show(g);
    EXPECT_TRUE(pumpUntil([&] { return ArcPart(arcW).shown; }));
    EXPECT_FALSE(GraphPart(g).changeManagedPending);
}

TEST_F(GraphCore, AQueryOnlyRequestOfANodeChangesNothing) {
    Widget g = makeGraph();
    Widget a = node(g, "A", 10, 10);
    show(g);
    XtWidgetGeometry req{}, reply{};
    // With the query flag Xt only asks whether the geometry would be granted. The answer is yes,
    // and the node must still be at 10 afterwards.
    req.request_mode = CWX | CWY | XtCWQueryOnly;
    req.x = 100;
    req.y = 100;
    EXPECT_EQ(XtGeometryYes, XtMakeGeometryRequest(a, &req, &reply));
    EXPECT_EQ(10, a->core.x);
}

TEST_F(GraphCore, AChildThatIsNoRectObjIsNeitherListedNorDrawn) {
    Widget g = makeGraph();
    Cardinal before = ((CompositeWidget)g)->composite.num_children;
    // A plain object has no geometry. The child count stays the same and no node record is made,
    // so code that walks the children can rely on rectangles.
    Widget obj = XtCreateWidget("obj", objectClass, g, nullptr, 0);
    EXPECT_EQ(before, ((CompositeWidget)g)->composite.num_children);
    EXPECT_EQ(nullptr, GraphNodeOf(obj));
    EXPECT_EQ(0, GraphPart(g).numArcs);
}

TEST_F(GraphCore, MoveArcRefusesAMissingOrForeignEnd) {
    Widget g = makeGraph();
    // A second graph supplies a node that is valid in itself but belongs elsewhere.
    Widget other = makeGraph();
    Widget a = node(g, "A", 10, 10), b = node(g, "B", 200, 10), c = node(g, "C", 200, 200);
    Widget foreign = node(other, "F", 10, 10);
    Widget arcW = arc(g, "a", a, b);
    show(g);
    struct Case {
        const char* what;
        Widget from, to;
        Boolean result;
    } cases[] = {
        {"null to", a, nullptr, False},         {"null from", nullptr, b, False},
        {"foreign to", a, foreign, False},      {"same ends", a, b, False},
        {"a real move", a, c, True},
    };
    // The real move has to come last: the rows before it expect the arc still to run from a to b.
    // Asking for the ends it already has counts as no move and returns False.
    for (const auto& k : cases) {
        EXPECT_EQ(k.result, XmGraphMoveArc(g, arcW, k.from, k.to)) << k.what;
        if (!k.result) {
            EXPECT_EQ(a, ArcPart(arcW).from) << k.what;
            EXPECT_EQ(b, ArcPart(arcW).to) << k.what;
        }
    }
    EXPECT_EQ(c, ArcPart(arcW).to);
    // A move has to update both sides of the graph's bookkeeping: the arc leaves b's incoming list
    // for c's, and a's children hold c once and b no more.
    EXPECT_EQ(0, GraphNodeOf(b)->toArcs.count);
    EXPECT_EQ(1, GraphNodeOf(c)->toArcs.count);
    EXPECT_EQ(1, countOf(GraphNodeOf(a)->children, GraphNodeOf(c)));
    EXPECT_EQ(0, countOf(GraphNodeOf(a)->children, GraphNodeOf(b)));
    // Here the node a stands in for the graph; the call returns False and warns, with a blank at
    // the start of the text.
    EXPECT_FALSE(XmGraphMoveArc(a, arcW, a, b));
    EXPECT_TRUE(warned(" XmGraphMoveArc requires an XmGraph widget"));
}

}  // namespace
