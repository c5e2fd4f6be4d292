// XmGraphLayout with the first full paint until the server is idle, on
// rule-shaped graphs (trees whose nodes share children, every seventh node
// with two inputs), beside `dot -Tplain` laying out the same graph from a
// DOT file written here. Both are measured in the same run, in turns.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <X11/Shell.h>
#include <Xm/PushBG.h>

#include "../figures.h"
#include "../x_leaks.h"
#include "../xvfb.h"
#include "rulegraph.h"
#include "Arc.h"
#include "Graph.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

qzbench::ScratchXvfb xvfb;

XtAppContext app;
Display* dpy;

void untilIdle() { qzbench::untilIdle(app, dpy); }

using qzbench::ruleEdges;

std::string writeDot(int n, const std::vector<std::pair<int, int>>& edges) {
    std::string path = "/tmp/bench_graphwidget_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".dot";
    std::ofstream out(path);
    out << "digraph rules {\n  rankdir=LR;\n  node [shape=box, width=0.8, height=0.4];\n";
    for (auto [a, b] : edges) out << "  n" << a << " -> n" << b << ";\n";
    out << "}\n";
    return path;
}

double runDot(const std::string& path) {
    auto t = Clock::now();
    std::string cmd = "dot -Tplain " + path + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) return -1;
    return msSince(t);
}

double layoutAndPaint(Widget shell, int n, const std::vector<std::pair<int, int>>& edges) {
    Widget g = XtVaCreateManagedWidget("graph", xmGraphWidgetClass, shell, XmNwidth, 1200, XmNheight, 1000, nullptr);
    std::vector<Widget> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(XtVaCreateManagedWidget("n", xmPushButtonGadgetClass, g, XmNwidth, 60, XmNheight, 30,
                                                XmNrecomputeSize, False, nullptr));
    for (auto [a, b] : edges)
        XtVaCreateManagedWidget("a", xmArcWidgetClass, g, XmNfrom, nodes[a], XmNto, nodes[b], nullptr);
    XtRealizeWidget(shell);
    untilIdle();
    auto t = Clock::now();
    XmGraphLayout(g);
    untilIdle();
    double ms = msSince(t);
    XtDestroyWidget(g);
    untilIdle();
    return ms;
}

}  // namespace

// Sizes on the command line (default 1,000 and 10,000 nodes; dot takes
// about half a minute a round on the larger).
int main(int argc0, char** argv0) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes;
    for (int i = 1; i < argc0; ++i) sizes.push_back(atoi(argv0[i]));
    if (sizes.empty()) sizes = {1000, 10000};
    std::string display = xvfb.start("1280x1024x24");
    if (display.empty()) {
        fprintf(stderr, "bench_graphwidget: no Xvfb\n");
        return 1;
    }
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 0;
    dpy = XtOpenDisplay(app, display.c_str(), "bench", "Bench", nullptr, 0, &argc, nullptr);
    if (!dpy) {
        fprintf(stderr, "bench_graphwidget: cannot open the display %s of its Xvfb\n", display.c_str());
        xvfb.stop();
        return 1;
    }
    Widget shell = XtVaAppCreateShell("bench", "Bench", applicationShellWidgetClass, dpy, XmNwidth, 1200, XmNheight,
                                      1000, nullptr);
    int status = 0;
    // The layout clamps far positions to the Xt range and says so each time.
    XtAppSetWarningHandler(app, [](String) {});
    for (int n : sizes) {
        auto edges = ruleEdges(n);
        std::string dot = writeDot(n, edges);
        qzbench::Figure anchor, figure;
        // Small graphs take milliseconds: more rounds steady their median,
        // up to these, fewer once the figures agree.
        for (qzbench::Rounds r(n <= 2000 ? 9 : 3); r.next();) {
            double d = runDot(dot);
            if (d < 0) {
                fprintf(stderr, "bench_graphwidget: dot failed\n");
                status = 1;
                break;
            }
            anchor.add(d);
            figure.add(layoutAndPaint(shell, n, edges));
        }
        unlink(dot.c_str());
        qzbench::Figure ratio = figure.over(anchor);
        printf("%5d nodes, %5zu arcs: anchor dot -Tplain %s   layout + first paint %s   ratio %s (goal: 0.1 or "
               "less)%s%s\n",
               n, edges.size(), anchor.text("%.1f", " ms").c_str(), figure.text("%.1f", " ms").c_str(),
               ratio.text("%.3f").c_str(), ratio.median() <= 0.1 ? "" : "   goal not met",
               anchor.trusted() && figure.trusted() ? "" : "   not to be trusted");
        const std::string what = "graph widget layout and first paint / dot -Tplain, " + std::to_string(n) + " nodes";
        qzbench::goalLine({what.c_str(), " ms", "%.1f", true, 0.1}, anchor, figure, ratio);
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("peak memory %ld KiB\n", ru.ru_maxrss);
    XtDestroyApplicationContext(app);
    xvfb.stop();
    return status;
}
