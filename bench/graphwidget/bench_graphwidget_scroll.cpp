// A scrolled graph of 10,000 rule-shaped nodes (push-button gadgets, laid
// out by XmGraphLayout): a full expose of the view and 100 scroll steps down
// the whole graph, each until the server is idle, beside raw Xlib doing the
// same job in a window of the view's size in the same run: the full view
// drawn once, then per step the window's content copied up by the step and
// the uncovered strip drawn, clipped to it: the segments of the arcs that
// cross it, their arrowheads, and the node pictures (shadows and label) of
// the nodes in it. Measured in turns, in rounds; peak memory at the end.
//
// usage: bench_graphwidget_scroll [NODES] [ROUNDS]   (defaults 10000 and 7)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Shell.h>
#include <Xm/PushBG.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include "../figures.h"
#include "../x_leaks.h"
#include "../xvfb.h"
#include "ArcP.h"
#include "Graph.h"
#include "rulegraph.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

constexpr int kViewWidth = 1000, kViewHeight = 800, kSteps = 100;
// Passes down the graph in one measurement: one takes tens of milliseconds.
constexpr int kPasses = 10;

qzbench::ScratchXvfb xvfb;
XtAppContext app;
Display* dpy;

void untilIdle() { qzbench::untilIdle(app, dpy); }

// What the graph shows, in graph coordinates, as the raw drawing takes it.
struct Scene {
    struct Node {
        XRectangle box;
        std::string label;
    };
    struct Arc {
        XSegment line;
        XPoint head[3];
        short minX, minY, maxX, maxY;
    };
    std::vector<Node> nodes;
    std::vector<Arc> arcs;
    int height = 0;
};

// The arrowhead of a directed arc: 10 long and 6 wide, its tip at the to end.
void arrowhead(const XSegment& s, XPoint* p) {
    double dx = s.x2 - s.x1, dy = s.y2 - s.y1, len = std::hypot(dx, dy);
    if (len < 1) len = 1;
    double ux = dx / len, uy = dy / len;
    double bx = s.x2 - 10 * ux, by = s.y2 - 10 * uy;
    p[0] = {s.x2, s.y2};
    p[1] = {short(bx - 3 * uy), short(by + 3 * ux)};
    p[2] = {short(bx + 3 * uy), short(by - 3 * ux)};
}

Scene sceneOf(Widget graph) {
    Scene sc;
    int n = 0;
    WidgetList nodes = XmGraphGetNodes(graph, &n);
    for (int i = 0; i < n; ++i) {
        Widget w = nodes[i];
        sc.nodes.push_back({{w->core.x, w->core.y, w->core.width, w->core.height}, XtName(w)});
    }
    WidgetList arcs = XmGraphGetArcs(graph, &n);
    for (int i = 0; i < n; ++i) {
        Scene::Arc a{};
        ArcGetEndPoints(arcs[i], &a.line.x1, &a.line.y1, &a.line.x2, &a.line.y2);
        arrowhead(a.line, a.head);
        a.minX = short(std::min({a.line.x1, a.line.x2, a.head[1].x, a.head[2].x}));
        a.maxX = short(std::max({a.line.x1, a.line.x2, a.head[1].x, a.head[2].x}));
        a.minY = short(std::min({a.line.y1, a.line.y2, a.head[1].y, a.head[2].y}));
        a.maxY = short(std::max({a.line.y1, a.line.y2, a.head[1].y, a.head[2].y}));
        sc.arcs.push_back(a);
    }
    sc.height = graph->core.height;
    return sc;
}

// Raw Xlib: a plain window of the view's size.
class RawView {
public:
    explicit RawView(const Scene& sc) : sc_(sc) {
        int s = DefaultScreen(dpy);
        win_ = XCreateSimpleWindow(dpy, RootWindow(dpy, s), 0, 0, kViewWidth, kViewHeight, 0, BlackPixel(dpy, s),
                                   WhitePixel(dpy, s));
        XSetWindowAttributes wa;
        wa.bit_gravity = NorthWestGravity;
        XChangeWindowAttributes(dpy, win_, CWBitGravity, &wa);
        XMapWindow(dpy, win_);
        font_ = XLoadQueryFont(dpy, "fixed");
        XGCValues v;
        v.foreground = BlackPixel(dpy, s);
        v.graphics_exposures = False;
        line_ = XCreateGC(dpy, win_, GCForeground | GCGraphicsExposures, &v);
        if (font_) XSetFont(dpy, line_, font_->fid);
        v.foreground = WhitePixel(dpy, s) ^ 0x303030;
        light_ = XCreateGC(dpy, win_, GCForeground | GCGraphicsExposures, &v);
        v.foreground = 0x606060;
        dark_ = XCreateGC(dpy, win_, GCForeground | GCGraphicsExposures, &v);
        XSync(dpy, False);
    }
    ~RawView() {
        XFreeGC(dpy, line_);
        XFreeGC(dpy, light_);
        XFreeGC(dpy, dark_);
        if (font_) XFreeFont(dpy, font_);
        XDestroyWindow(dpy, win_);
    }

    // The full view at offset 0, then the steps down to the bottom; kPasses
    // times.
    double run() {
        double ms = 0;
        for (int pass = 0; pass < kPasses; ++pass) ms += pass1();
        return ms;
    }

    double pass1() {
        auto t = Clock::now();
        int at = 0;
        drawStrip(at, 0, kViewHeight);
        XSync(dpy, False);
        for (int k = 1; k <= kSteps; ++k) {
            int next = stepOffset(k, sc_.height);
            int dy = next - at;
            at = next;
            if (dy >= kViewHeight) {
                drawStrip(at, 0, kViewHeight);
            } else if (dy > 0) {
                XCopyArea(dpy, win_, win_, line_, 0, dy, kViewWidth, unsigned(kViewHeight - dy), 0, 0);
                drawStrip(at, kViewHeight - dy, dy);
            }
            XSync(dpy, False);
        }
        return msSince(t);
    }

    // The view's top in graph coordinates after step k of kSteps.
    static int stepOffset(int k, int height) { return int(long(height - kViewHeight) * k / kSteps); }

private:
    // Window rows [y, y + h) while the view's top is at graph row `at`.
    void drawStrip(int at, int y, int h) {
        XRectangle clip{0, short(y), kViewWidth, (unsigned short)h};
        for (GC gc : {line_, light_, dark_}) XSetClipRectangles(dpy, gc, 0, 0, &clip, 1, Unsorted);
        XClearArea(dpy, win_, 0, y, kViewWidth, unsigned(h), False);
        const int top = at + y, bottom = at + y + h;
        segments_.clear();
        for (const Scene::Arc& a : sc_.arcs) {
            if (a.maxY < top || a.minY >= bottom || a.maxX < 0 || a.minX >= kViewWidth) continue;
            segments_.push_back({a.line.x1, short(a.line.y1 - at), a.line.x2, short(a.line.y2 - at)});
            XPoint p[3];
            for (int i = 0; i < 3; ++i) p[i] = {a.head[i].x, short(a.head[i].y - at)};
            XFillPolygon(dpy, win_, line_, p, 3, Convex, CoordModeOrigin);
        }
        for (size_t i = 0; i < segments_.size(); i += 199)
            XDrawSegments(dpy, win_, line_, &segments_[i], int(std::min<size_t>(199, segments_.size() - i)));
        for (const Scene::Node& n : sc_.nodes) {
            const XRectangle& b = n.box;
            if (b.y + b.height < top || b.y >= bottom || b.x >= kViewWidth) continue;
            short x = b.x, y0 = short(b.y - at);
            XRectangle lightSides[2] = {{x, y0, b.width, 2}, {x, y0, 2, b.height}};
            XRectangle darkSides[2] = {{x, short(y0 + b.height - 2), b.width, 2},
                                       {short(x + b.width - 2), y0, 2, b.height}};
            XFillRectangles(dpy, win_, light_, lightSides, 2);
            XFillRectangles(dpy, win_, dark_, darkSides, 2);
            XDrawString(dpy, win_, line_, x + 6, y0 + b.height / 2 + 4, n.label.c_str(), int(n.label.size()));
        }
    }

    const Scene& sc_;
    Window win_;
    XFontStruct* font_;
    GC line_, light_, dark_;
    std::vector<XSegment> segments_;
};

// The widget: the view exposed whole at the top, then the scroll bar moved
// step by step, each step until the server is idle.
double widgetPass(Widget graph, Widget vbar) {
    int min = 0, max = 0, slider = 0, inc = 0, page = 0, value = 0;
    XtVaGetValues(vbar, XmNminimum, &min, XmNmaximum, &max, XmNsliderSize, &slider, XmNincrement, &inc,
                  XmNpageIncrement, &page, XmNvalue, &value, nullptr);
    XmScrollBarSetValues(vbar, min, slider, inc, page, True);
    untilIdle();
    auto t = Clock::now();
    Widget clip = XtParent(graph);
    XClearArea(dpy, XtWindow(graph), -graph->core.x, -graph->core.y, clip->core.width, clip->core.height, True);
    untilIdle();
    for (int k = 1; k <= kSteps; ++k) {
        int v = min + int(long(max - slider - min) * k / kSteps);
        XmScrollBarSetValues(vbar, v, slider, inc, page, True);
        untilIdle();
    }
    return msSince(t);
}

double widgetRun(Widget graph, Widget vbar) {
    double ms = 0;
    for (int pass = 0; pass < kPasses; ++pass) ms += widgetPass(graph, vbar);
    return ms;
}

}  // namespace

int main(int argc0, char** argv0) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int nodes = argc0 > 1 ? std::atoi(argv0[1]) : 10000;
    const int rounds = argc0 > 2 ? std::atoi(argv0[2]) : 7;
    std::string display = xvfb.start("1280x1024x24");
    if (display.empty()) {
        std::fprintf(stderr, "bench_graphwidget_scroll: no Xvfb\n");
        return 1;
    }
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 0;
    dpy = XtOpenDisplay(app, display.c_str(), "bench", "Bench", nullptr, 0, &argc, nullptr);
    if (!dpy) return 1;
    // The layout clamps far positions to the Xt range and says so.
    XtAppSetWarningHandler(app, [](String) {});
    Widget shell = XtVaAppCreateShell("bench", "Bench", applicationShellWidgetClass, dpy, XmNwidth, kViewWidth + 30,
                                      XmNheight, kViewHeight + 30, XmNx, 0, XmNy, 0, nullptr);
    Widget graph = XmCreateScrolledGraph(shell, (String) "graph", nullptr, 0);
    Widget sw = XtParent(XtParent(graph));
    XtVaSetValues(sw, XmNwidth, kViewWidth + 30, XmNheight, kViewHeight + 30, nullptr);
    std::vector<Widget> w;
    for (int i = 0; i < nodes; ++i) {
        std::string name = "n" + std::to_string(i);
        w.push_back(XtVaCreateManagedWidget(name.c_str(), xmPushButtonGadgetClass, graph, XmNwidth, 60, XmNheight, 30,
                                            XmNrecomputeSize, False, nullptr));
    }
    const auto edges = qzbench::ruleEdges(nodes);
    for (auto [a, b] : edges)
        XtVaCreateManagedWidget("a", xmArcWidgetClass, graph, XmNfrom, w[size_t(a)], XmNto, w[size_t(b)],
                                XmNarcDirection, XmDIRECTED, nullptr);
    XtManageChild(graph);
    XtRealizeWidget(shell);
    XmGraphLayout(graph);
    untilIdle();
    Widget vbar = nullptr;
    XtVaGetValues(sw, XmNverticalScrollBar, &vbar, nullptr);
    Widget clip = XtParent(graph);
    if (!vbar || clip->core.width < kViewWidth / 2) {
        std::fprintf(stderr, "bench_graphwidget_scroll: the scrolled window has no vertical bar or no view\n");
        return 1;
    }
    const Scene scene = sceneOf(graph);
    std::printf("%d nodes, %zu arcs in a graph of %dx%d, view %dx%d, %d steps down\n", nodes, edges.size(),
                graph->core.width, graph->core.height, clip->core.width, clip->core.height, kSteps);
    qzbench::Figure anchor, figure;
    {
        RawView raw(scene);
        qzbench::inTurns(rounds, {[&] { anchor.add(raw.run()); }, [&] { figure.add(widgetRun(graph, vbar)); }});
    }
    const qzbench::Figure ratio = figure.over(anchor);
    std::printf("  anchor raw Xlib (copy, strip, segments, arrowheads, node pictures): %s\n",
                anchor.text("%.1f", " ms").c_str());
    std::printf("  graph widget (full expose, %d scroll steps; %d passes): %s\n", kSteps, kPasses, figure.text("%.1f", " ms").c_str());
    std::printf("  ratio widget/raw: %s (goal: 1.5 or less)%s\n", ratio.text("%.2f").c_str(),
                ratio.median() <= 1.5 ? "" : "   goal not met");
    qzbench::warnIfUntrusted("anchor", anchor);
    qzbench::warnIfUntrusted("widget", figure);
    qzbench::goalLine({"graph widget full expose and scroll steps down a graph / raw Xlib", " ms", "%.1f", true, 1.5},
                      anchor, figure, ratio);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory %ld KiB\n", ru.ru_maxrss);
    XtDestroyApplicationContext(app);
    xvfb.stop();
    return 0;
}
