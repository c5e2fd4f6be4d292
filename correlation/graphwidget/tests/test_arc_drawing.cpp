// What arcs put on the screen: pixel probes at computed points, and the
// requests the line batch sends, counted through xtrace.
#include "GraphFixture.h"
#include "XTraceDisplay.h"

#include <X11/Shell.h>

namespace {

// Draws red arcs on a white graph and probes the window's pixels where the geometry says line,
// arrowhead, loop or label must be. Each pixel test creates its nodes and arcs first, then shows
// the graph, and reads positions from the arc's own record or from ArcLoopGeometry. The batch
// tests look at the protocol instead: a second display connection runs through xtrace, and the
// segments in each logged request are counted. They also change the line vendor mode, which is
// shared state outside the widgets.
class ArcDrawing : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        g = makeGraph(500, 400);
        // colour() needs the open display, so the colours are looked up here and not in the member
        // initializers.
        XtVaSetValues(g, XmNbackground, colour("white"), nullptr);
        red = colour("red");
        bg = colour("white");
    }
    // Red is given to arcs alone, so a count of red pixels measures the arc and not its nodes.
    Widget redArc(const char* name, Widget from, Widget to, unsigned char dir = XmUNDIRECTED, int width = 0) {
        return XtVaCreateManagedWidget(name, xmArcWidgetClass, g, XmNfrom, from, XmNto, to, XmNarcDirection, dir,
                                       XmNforeground, red, XmNarcWidth, width, nullptr);
    }
    int redIn(int x, int y, int w, int h) { return countPixels(g, x, y, w, h, red); }
    Widget g = nullptr;
    Pixel red = 0, bg = 0;
};

TEST_F(ArcDrawing, AStraightArcPaintsBetweenItsEndsAndTheEraseLeavesBackground) {
    // Nodes are 60 by 30, so the line runs from x = 20 + 60 = 80 to x = 300 at y = 100 + 15 = 115.
    // The probe at (180, 115) lies on it, and (180, 130) lies 15 pixels below.
    Widget a = node(g, "A", 20, 100), b = node(g, "B", 300, 100);
    Widget arcW = redArc("a", a, b);
    show(g);
    EXPECT_TRUE(pumpUntil([&] { return pixelAt(g, 180, 115) == red; }));
    EXPECT_EQ(80, ArcPart(arcW).from_x);
    EXPECT_EQ(300, ArcPart(arcW).to_x);
    EXPECT_EQ(bg, pixelAt(g, 180, 130)) << "nothing beside the line";
    ArcErase(arcW);
    EXPECT_EQ(bg, pixelAt(g, 180, 115));
    ArcErase(arcW);  // erasing twice erases once
    EXPECT_FALSE(ArcPart(arcW).shown);
    screenshot();
}

TEST_F(ArcDrawing, ArrowheadsByDirectionAndWidth) {
    // Three level arcs, one per direction; the pixels near each end count
    // the heads (a thin line alone gives about one pixel per column).
    struct Case {
        unsigned char dir;
        int width;
        bool headAtTo, headAtFrom;
    } cases[] = {{XmUNDIRECTED, 0, false, false}, {XmDIRECTED, 0, true, false}, {XmBIDIRECTED, 0, true, true},
                 {XmDIRECTED, 4, true, false}};
    // Rows start at 20, 100, 180 and 260, far enough apart that the 17 pixel high probe boxes
    // never reach a neighbouring arc.
    int y = 20;
    std::vector<std::pair<Widget, const Case*>> arcs;
    for (const auto& k : cases) {
        Widget a = node(g, "A", 20, y), b = node(g, "B", 300, y);
        // The address of the case is kept, which works because the loop variable is a reference
        // into the array and not a copy.
        arcs.push_back({redArc("a", a, b, k.dir, k.width), &k});
        y += 80;
    }
    show(g);
    pumpPending();
    int thinHead = 0, wideHead = 0;
    for (auto& [w, k] : arcs) {
        XmArcPart& p = ArcPart(w);
        // This box covers the ten columns just before the to end, eight rows either side of the
        // line; the next one covers the ten columns starting at the from end.
        int atTo = redIn(p.to_x - 10, p.to_y - 8, 10, 17);
        int atFrom = redIn(p.from_x, p.from_y - 8, 10, 17);
        // The most a bare line should fill of a ten column box, with two pixels of slack: 12 for a
        // thin line, 42 for width 4. Width 0 is X's thin line and counts as one pixel.
        int lineOnly = (k->width ? k->width : 1) * 10 + 2;
        EXPECT_EQ(k->headAtTo, atTo > lineOnly) << (int)k->dir << " to end " << atTo;
        EXPECT_EQ(k->headAtFrom, atFrom > lineOnly) << (int)k->dir << " from end " << atFrom;
        if (k->dir == XmDIRECTED && k->width == 0) thinHead = atTo;
        if (k->dir == XmDIRECTED && k->width == 4) wideHead = atTo;
    }
    // 10 long: 6 wide gives about 30 pixels, 12 wide about 60.
    EXPECT_GT(thinHead, 20);
    EXPECT_LT(thinHead, 45);
    EXPECT_GT(wideHead, thinHead + 15);
    screenshot();
}

TEST_F(ArcDrawing, LoopsGoAroundTheFourSidesByTwinIndex) {
    Widget n = node(g, "N", 200, 150, 80, 40);
    std::vector<Widget> loops;
    // Five loops on one node: the fifth has index 4, and 4 % 4 = 0 puts it above the node again,
    // like the first.
    for (int i = 0; i < 5; ++i) loops.push_back(redArc("loop", n, n));
    show(g);
    pumpPending();
    for (int i = 0; i < 5; ++i) {
        ArcLoopFigure L;
        ArcLoopGeometry(200, 150, 80, 40, i, &L);
        EXPECT_EQ(i, ArcTwinIndex(loops[i]));
        // The extreme point of the ellipse on the loop's side.
        int px = 0, py = 0;
        switch (i % 4) {
            case 0: px = L.bx + L.bw / 2; py = L.by; break;
            case 1: px = L.bx; py = L.by + L.bh / 2; break;
            case 2: px = L.bx + L.bw / 2; py = L.by + L.bh; break;
            default: px = L.bx + L.bw; py = L.by + L.bh / 2; break;
        }
        // The 3 by 3 box allows the ellipse to be rounded one pixel off its computed extreme.
        EXPECT_GT(redIn(px - 1, py - 1, 3, 3), 0) << "loop " << i;
    }
    screenshot();
    // Without visible twins every loop is drawn above the node.
    XtVaSetValues(g, XmNtwinsVisible, False, nullptr);
    for (Widget l : loops) EXPECT_EQ(0, ArcTwinIndex(l));
}

TEST_F(ArcDrawing, ALabelIsDrawnWhenMapped) {
    Widget a = node(g, "A", 20, 100), b = node(g, "B", 300, 100);
    Widget arcW = redArc("connects", a, b);
    show(g);
    pumpPending();
    // A reference, so the checks after the label is mapped read the arc's current label size,
    // while lx and ly keep the values computed before.
    XmArcPart& p = ArcPart(arcW);
    int lx = (p.from_x + p.to_x - p.labelWidth) / 2, ly = (p.from_y + p.to_y - p.labelHeight) / 2;
    // The line itself crosses the label's box, so its red pixels are counted first and the label
    // has to add more than ten to them.
    int before = redIn(lx, ly, p.labelWidth, p.labelHeight);
    XtVaSetValues(arcW, XmNmapLabel, True, nullptr);
    pumpPending();
    EXPECT_GT(p.labelWidth, 0);
    EXPECT_GT(redIn(lx, ly, p.labelWidth, p.labelHeight), before + 10);
    screenshot();
}

TEST_F(ArcDrawing, ANewForegroundRepaintsAtOnce) {
    Widget a = node(g, "A", 20, 100), b = node(g, "B", 300, 100);
    Widget arcW = redArc("a", a, b);
    show(g);
    // Red must be on the screen first, or the blue found later would not prove a repaint.
    ASSERT_TRUE(pumpUntil([&] { return pixelAt(g, 180, 115) == red; }));
    Pixel blue = colour("blue");
    XtVaSetValues(arcW, XmNforeground, blue, nullptr);
    EXPECT_EQ(blue, pixelAt(g, 180, 115));
}

class ArcBatch : public GraphTest {};

TEST_F(ArcBatch, FourHundredFiftyArcsGoAsThreeSegmentRequestsOrOneLineEachOnNews) {
    XTraceDisplay trace;
    // The traced connection joins the same application context, so one event loop serves both
    // displays.
    Display* dpy = trace.open(app(), server().display(), "graphtrace");
    ASSERT_NE(nullptr, dpy) << trace.error();
    Widget shell = XtVaAppCreateShell("graphtrace", "GraphTrace", applicationShellWidgetClass, dpy, XmNwidth, 600,
                                      XmNheight, 400, nullptr);
    Widget graph = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, shell, XmNwidth, 600, XmNheight, 400, nullptr);
    std::vector<Widget> nodes;
    // The last node starts at 10 + 18 * 30 = 550, so all 31 fit in the 600 pixel width. Rows
    // alternate between y = 20 and y = 320.
    for (int i = 0; i < 31; ++i)
        nodes.push_back(XtVaCreateManagedWidget("n", xmPushButtonGadgetClass, graph, XmNx, 10 + 18 * i, XmNy,
                                                (i % 2) * 300 + 20, XmNwidth, 12, XmNheight, 12, nullptr));
    std::vector<Widget> arcs;
    // 31 nodes give 31 * 30 / 2 = 465 different pairs, enough for 450 arcs without two sharing a
    // pair, so none is a twin. Both loops test the size, because leaving the inner one alone would
    // go on with the next node.
    for (int i = 0; i < 31 && arcs.size() < 450; ++i)
        for (int j = i + 1; j < 31 && arcs.size() < 450; ++j)
            arcs.push_back(XtVaCreateManagedWidget("a", xmArcWidgetClass, graph, XmNfrom, nodes[i], XmNto, nodes[j],
                                                   nullptr));
    XtRealizeWidget(shell);
    // Xt's pump blocks until the next event, and none may come on this
    // connection: poll the condition between rounds of what is pending.
    auto settled = [&](const std::function<bool()>& pred) {
        // At most 1000 rounds with 10 ms of sleep each, so about ten seconds before giving up.
        // Timers are masked out so that a repeating one cannot keep the inner loop busy.
        for (int round = 0; round < 1000; ++round) {
            XSync(dpy, False);
            while (XtAppPending(app()) & ~XtIMTimer) XtAppProcessEvent(app(), XtIMAll & ~XtIMTimer);
            if (pred()) return true;
            usleep(10000);
        }
        return false;
    };
    ASSERT_TRUE(settled([&] {
        XWindowAttributes attrs;
        return XGetWindowAttributes(dpy, XtWindow(graph), &attrs) && attrs.map_state == IsViewable;
    })) << trace.complaints();
    // One more round handles the exposures that follow mapping, so their drawing is not counted
    // with the batch.
    settled([] { return true; });

    struct Mode {
        int mode;
        // Segments expected per request: mode 2 joins lines up to 199 at a time, and 450 = 199 +
        // 199 + 52; mode 1 sends 450 requests of one segment.
        std::vector<int> segments;
    } modes[] = {{2, {199, 199, 52}}, {1, std::vector<int>(450, 1)}};
    for (const auto& m : modes) {
        ArcSetLineVendorMode(m.mode);
        // Pushes earlier requests through xtrace before the mark, otherwise they would be logged
        // after it and counted.
        XSync(dpy, False);
        trace.mark();
        GraphBeginBatch(graph);
        for (Widget a : arcs) ArcRedisplay(a, nullptr, nullptr);
        GraphEndBatch(graph);
        XSync(dpy, False);
        std::vector<int> got;
        // xtrace logs a request before it passes it on, so the sync's answer
        // comes after every line of the batch.
        for (const auto& line : trace.requests("PolySegment")) got.push_back(XTraceDisplay::countOf(line, "x1="));
        EXPECT_EQ(m.segments, got) << "mode " << m.mode << "\n" << trace.sample();
    }
    // The mode outlives this test, so the forced value is taken back.
    ArcSetLineVendorMode(0);
    // The shell goes while its connection is still open; trace closes the connection and stops
    // xtrace when it leaves scope.
    XtDestroyWidget(shell);
    XSync(dpy, False);
    pumpPending();
}

TEST_F(ArcBatch, TheVendorIsAskedOnceAndAnOrdinaryServerBatches) {
    Widget g = makeGraph();
    Widget a = node(g, "A", 10, 10), b = node(g, "B", 200, 10);
    arc(g, "a", a, b);
    // Zero drops any forced mode, so the mode is worked out anew for this server. The expected 2
    // is the joining mode of the test above.
    ArcSetLineVendorMode(0);
    show(g);
    pumpPending();
    EXPECT_EQ(2, ArcLineVendorMode()) << "Xvfb is no X11/NeWS server";
}

}  // namespace
