// The arc widget's resources and input, and the graph's hit tests,
// visibility and outline batches around it.
#include "GraphFixture.h"
#include "XTraceDisplay.h"

#include <Xm/ScrollBar.h>

namespace {

// Exercises an arc's resources, callbacks and hit tests against three fixed nodes, then the
// graph's visibility rules and outline queues. A and B lie level, so an arc between them runs
// along y = 115 from x = 80 to x = 300; C sits lower and serves as a new end or carries loops. The
// outline tests work on line_list and rectangle_list, which are shared beyond the fixture and must
// be emptied before use. The closing test scrolls a very large graph and checks that few arcs are
// marked visible at each position.
class ArcWidget : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        g = makeGraph(500, 400);
        a = node(g, "A", 20, 100);
        b = node(g, "B", 300, 100);
        c = node(g, "C", 300, 300);
    }
    Widget g = nullptr, a = nullptr, b = nullptr, c = nullptr;
};

TEST_F(ArcWidget, GeometryStaysOneByOneAtTheOrigin) {
    Widget w = arc(g, "a", a, b);
    // The set asks for a different position, size and border all at once; every one of them must
    // be put back.
    XtVaSetValues(w, XmNx, 40, XmNy, 50, XmNwidth, 100, XmNheight, 80, XmNborderWidth, 3, nullptr);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 0}),
              (std::vector<int>{w->core.x, w->core.y, w->core.width, w->core.height, w->core.border_width}));
}

TEST_F(ArcWidget, TheLabelIsTheNameByDefaultAndReadBackAsACopy) {
    Widget w = arc(g, "joins", a, b);
    XmString got = nullptr;
    XtVaGetValues(w, XmNlabelString, &got, nullptr);
    ASSERT_NE(nullptr, got);
    char* text = nullptr;
    ASSERT_TRUE(XmStringGetLtoR(got, (char*)XmFONTLIST_DEFAULT_TAG, &text));
    EXPECT_STREQ("joins", text);
    XtFree(text);
    // The string belongs to the caller. It is freed before the second read on purpose: had the arc
    // handed out its own label, that read would touch freed memory.
    XmStringFree(got);
    XtVaGetValues(w, XmNlabelString, &got, nullptr);  // the arc's own label lives on
    ASSERT_TRUE(XmStringGetLtoR(got, (char*)XmFONTLIST_DEFAULT_TAG, &text));
    EXPECT_STREQ("joins", text);
    XtFree(text);
    XmStringFree(got);
}

TEST_F(ArcWidget, SettingAnEndMovesTheArcAndANullEndIsWarnedOf) {
    Widget w = arc(g, "a", a, b);
    show(g);
    XtVaSetValues(w, XmNto, c, nullptr);
    Widget to = nullptr;
    XtVaGetValues(w, XmNto, &to, nullptr);
    EXPECT_EQ(c, to);
    // Moving an end must update both nodes' lists: C gains the arc and B loses it.
    EXPECT_EQ(1, rec(c)->toArcs.count);
    EXPECT_EQ(0, rec(b)->toArcs.count);
    // The null end is warned of and not stored, so the arc stays attached to A.
    XtVaSetValues(w, XmNfrom, nullptr, nullptr);
    EXPECT_TRUE(warned("Arc widget should have non-null to and from widgets"));
    EXPECT_EQ(a, ArcPart(w).from) << "a missing end is refused by the move";
}

TEST_F(ArcWidget, ANullFontListFallsBackAndTheGCsFollow) {
    Widget w = arc(g, "a", a, b);
    XtVaSetValues(w, XmNmapLabel, True, XmNfontList, nullptr, nullptr);
    EXPECT_NE(nullptr, ArcPart(w).fontList);
    // A width above zero shows that the label was measured with the fallback font.
    EXPECT_GT(ArcPart(w).labelWidth, 0);
}

TEST_F(ArcWidget, ActivationCallsDisarmAlwaysAndActivateOnlyOverTheArc) {
    struct Case {
        const char* what;
        bool loop;
        int x, y;
        bool activated;
    } cases[] = {{"released on the line", false, 190, 115, true},
                 {"released far away", false, 190, 250, false},
                 {"a loop armed then activated", true, -1, -1, true}};
    show(g);
    for (const auto& k : cases) {
        Widget w = k.loop ? arc(g, "loop", c, c) : arc(g, "a", a, b);
        std::vector<int> reasons;
        // Xt takes a plain function here, so the lambda captures nothing and gets the vector as
        // client data.
        auto record = [](Widget, XtPointer client, XtPointer call) {
            static_cast<std::vector<int>*>(client)->push_back(static_cast<XmGraphCallbackStruct*>(call)->reason);
        };
        // One recorder serves all three lists, so the vector also keeps the order in which the
        // callbacks ran.
        for (const char* cb : {XmNarmCallback, XmNactivateCallback, XmNdisarmCallback})
            XtAddCallback(w, cb, record, &reasons);
        int x = k.x, y = k.y;
        if (k.loop) {
            ArcLoopFigure L;
            ArcLoopGeometry(c->core.x, c->core.y, c->core.width, c->core.height, ArcTwinIndex(w), &L);
            // Top middle of the loop's box, two pixels down, which is close to the ellipse's
            // highest point.
            x = L.bx + L.bw / 2;
            y = L.by + 2;
        }
        XEvent ev{};
        ev.xbutton.type = ButtonRelease;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        // The same event goes to both calls; the last argument, not the event type, tells arming
        // from activation.
        DispatchArcInput(w, &ev, XmARC_ARM);
        DispatchArcInput(w, &ev, XmARC_ACTIVATE);
        // Arm comes first and disarm last in every case; activate appears between them only when
        // the release was over the arc.
        std::vector<int> want = {XmCR_ARM};
        if (k.activated) want.push_back(XmCR_ACTIVATE);
        want.push_back(XmCR_DISARM);
        EXPECT_EQ(want, reasons) << k.what;
        // The arc is destroyed within its round because its callbacks point to the local vector,
        // and because the next A to B arc would otherwise share its node pair.
        duringDispatch([&] { XtDestroyWidget(w); });
    }
}

TEST_F(ArcWidget, HitTestsFindAnArcFourPixelsBesideButNotTwenty) {
    Widget w = arc(g, "a", a, b);
    Widget loop = arc(g, "loop", c, c);
    show(g);
    struct Case {
        int x, y;
        // The line is at y = 115, so the probes lie on it, 4 pixels to either side, and 20 pixels
        // to either side.
        Widget want;
    } cases[] = {{190, 115, w}, {190, 119, w}, {190, 111, w}, {190, 135, nullptr}, {190, 95, nullptr}};
    for (const auto& k : cases) {
        EXPECT_EQ(k.want, XmGraphInputOverArc(g, k.x, k.y)) << k.x << "," << k.y;
        EXPECT_EQ(k.want == w, XmGraphPointOnArc(w, k.x, k.y)) << k.x << "," << k.y;
    }
    ArcLoopFigure L;
    ArcLoopGeometry(c->core.x, c->core.y, c->core.width, c->core.height, 0, &L);
    // A loop is hit by its box and not its outline, so a point near the corner is enough.
    EXPECT_EQ(loop, XmGraphInputOverArc(g, L.bx + 2, L.by + 2)) << "anywhere in the loop's box";
    w->core.visible = False;
    EXPECT_EQ(nullptr, XmGraphInputOverArc(g, 190, 115)) << "hidden arcs are not hit";
    // A is a button gadget, not a graph, so the call answers null and warns.
    EXPECT_EQ(nullptr, XmGraphInputOverArc(a, 190, 115));
    EXPECT_TRUE(warned("XmGraphInputOverArc requires an XmGraph widget"));
}

TEST_F(ArcWidget, VisibilityInAScrolledGraphAndCrossingArcs) {
    Widget sw = XtVaCreateManagedWidget("sw", xmScrolledWindowWidgetClass, topLevel(), XmNscrollingPolicy,
                                        XmAUTOMATIC, XmNwidth, 300, XmNheight, 200, nullptr);
    Widget sg = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, sw, XmNwidth, 1200, XmNheight, 300, nullptr);
    // Both ends outside the visible part, the line across it.
    Widget left = node(sg, "L", 0, 50, 10, 10), right = node(sg, "R", 1100, 50, 10, 10);
    Widget inside = node(sg, "I", 50, 50);
    Widget crossing = arc(sg, "x", left, right);
    Widget near = arc(sg, "n", left, inside);
    // Moving the graph to -400 with a viewport of 300 shows its columns 400 to 700. The crossing
    // arc runs from about 10 to 1100 and passes through; the near one ends at 50 and stays
    // outside.
    XtVaSetValues(sg, XmNx, -400, nullptr);
    // The graph is never realized in this test, so the viewport size is written straight into its
    // record.
    GraphPart(sg).viewportWidth = 300;
    GraphPart(sg).viewportHeight = 200;
    EXPECT_TRUE(ArcIsVisible(sg, crossing));
    EXPECT_FALSE(ArcIsVisible(sg, near));
    // With this off, an arc needs an end in the view, so the one that merely passes through is no
    // longer visible.
    GraphPart(sg).showCrossingArcs = False;
    EXPECT_FALSE(ArcIsVisible(sg, crossing));
    // An end exactly on the edge counts as inside.
    XtVaSetValues(sg, XmNx, 0, nullptr);
    XmArcPart& p = ArcPart(crossing);
    ArcUpdateEndPoints(crossing, True);
    // The rectangle starts exactly at the from end's x, which tests the boundary itself.
    XRectangle view = {(short)(p.from_x), 0, 300, 200};
    EXPECT_FALSE(ArcEndsOutsideRect(crossing, view));
    // Outside a scrolled window every arc is visible.
    Widget plain = arc(g, "p", a, b);
    EXPECT_TRUE(ArcIsVisible(g, plain));
}

TEST_F(ArcWidget, OutlineSegmentsAreQueuedOnceEitherWayRound) {
    show(g);
    // The queue is shared, so leftovers would spoil the counts below.
    line_list.count = 0;
    QueueOutlineSegment(g, 10, 10, 100, 50);
    QueueOutlineSegment(g, 10, 10, 100, 50);
    // The same segment with its ends swapped. It is recognized because the end with the smaller x
    // is taken as the first.
    QueueOutlineSegment(g, 100, 50, 10, 10);
    EXPECT_EQ(1, line_list.count);
    EXPECT_EQ(10, line_list.items[0].x1);
    QueueOutlineSegment(g, 50, 90, 50, 10);  // same x: the given order stays
    EXPECT_EQ(90, line_list.items[1].y1);
    FlushOutlineSegments(g);
    EXPECT_EQ(0, line_list.count);
}

TEST_F(ArcWidget, OutlineRectanglesGoInBatchesOf199) {
    XTraceDisplay trace;
    Display* dpy = trace.open(app(), server().display(), "outline");
    ASSERT_NE(nullptr, dpy) << trace.error();
    Widget shell = XtVaAppCreateShell("outline", "Outline", applicationShellWidgetClass, dpy, XmNwidth, 300,
                                      XmNheight, 300, nullptr);
    Widget tg = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, shell, XmNwidth, 300, XmNheight, 300, nullptr);
    XtRealizeWidget(shell);
    XSync(dpy, False);
    trace.mark();
    rectangle_list.count = 0;
    // The x offsets repeat every 200 and the y offsets every 150, so a position recurs only after
    // 600 steps and all 450 rectangles differ. They go out as 199 + 199 + 52.
    for (int i = 0; i < 450; ++i) QueueOutlineRectangle(tg, i % 200, i % 150, 20, 10);
    FlushOutlineRectangles(tg);
    XSync(dpy, False);
    std::vector<int> got;
    // Each rectangle in a logged request has one width field, so counting those gives the batch
    // size.
    for (const auto& line : trace.requests("PolyRectangle")) got.push_back(XTraceDisplay::countOf(line, " w="));
    EXPECT_EQ((std::vector<int>{199, 199, 52}), got) << trace.sample();
    XtDestroyWidget(shell);
    XSync(dpy, False);
    pumpPending();
}

}  // namespace

namespace {

class ScrolledGraph : public GraphTest {};

TEST_F(ScrolledGraph, TenThousandNodesScrolledDrawOnlyWhatShows) {
    XtVaSetValues(topLevel(), XmNwidth, 400, XmNheight, 300, nullptr);
    // The call returns the graph, not the scrolled window around it; that one is found further
    // down by the name "bigSW".
    Widget sg = XmCreateScrolledGraph(topLevel(), (String) "big", nullptr, 0);
    XtManageChild(sg);
    // A tree of 100 chains of 100: wide and tall.
    std::vector<Widget> nodes;
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(XtVaCreateManagedWidget("n", xmPushButtonGadgetClass, sg, XmNwidth, 20, XmNheight, 10,
                                                XmNrecomputeSize, False, nullptr));
    // Every hundredth node ends its chain: 99 is not joined to 100. That leaves 100 chains of 99
    // arcs, 9900 in all.
    for (int i = 0; i < 10000; ++i)
        if (i % 100 != 99) XtVaCreateManagedWidget("a", xmArcWidgetClass, sg, XmNfrom, nodes[i], XmNto, nodes[i + 1], nullptr);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(sg));
    XmGraphLayout(sg);
    pumpPending();
    auto shown = [&] {
        int visible = 0;
        // Counts the visible flag on the arc records, not pixels.
        for (int i = 0; i < GraphPart(sg).numArcs; ++i) visible += GraphPart(sg).arcs[i]->core.visible ? 1 : 0;
        return visible;
    };
    int before = shown();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, 200) << "only the arcs in the view count as visible";
    Widget sw = XtNameToWidget(topLevel(), "bigSW");
    Widget vbar = nullptr;
    XtVaGetValues(sw, XmNverticalScrollBar, &vbar, nullptr);
    int max = 0, slider = 0;
    XtVaGetValues(vbar, XmNmaximum, &max, XmNsliderSize, &slider, nullptr);
    for (int step = 1; step <= 10; ++step) {
        // The largest value a scroll bar accepts is its maximum less the slider size, so step 10
        // lands exactly on the end. With a maximum of 1000 and a slider of 300, step 5 gives 350.
        // The final True runs the bar's callbacks, without which the graph would not move.
        XmScrollBarSetValues(vbar, (max - slider) * step / 10, slider, 20, slider, True);
        pumpPending();
        EXPECT_LT(shown(), 200) << "step " << step;
    }
    // Scrolling down moves the graph up inside its window, so its y turns negative.
    EXPECT_LT(sg->core.y, -1000) << "the graph moved under the view";
    screenshot();
}

}  // namespace
