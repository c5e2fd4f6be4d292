// What the graph-widget benchmarks share: the rule-shaped graph they build
// and the wait until the X server has nothing left to do.
#pragma once

#include <X11/Intrinsic.h>

#include <utility>
#include <vector>

namespace qzbench {

// Edges of a rule-shaped graph: each node under a parent three to a level,
// every seventh node a second input from its parent's neighbour.
inline std::vector<std::pair<int, int>> ruleEdges(int n) {
    std::vector<std::pair<int, int>> e;
    for (int i = 1; i < n; ++i) {
        e.push_back({(i - 1) / 3, i});
        if (i % 7 == 0 && (i - 1) / 3 + 1 < i) e.push_back({(i - 1) / 3 + 1, i});
    }
    return e;
}

// Until the server has answered everything and no X event waits.
inline void untilIdle(XtAppContext app, Display* dpy) {
    for (;;) {
        XSync(dpy, False);
        if (!(XtAppPending(app) & XtIMXEvent)) return;
        while (XtAppPending(app) & XtIMXEvent) XtAppProcessEvent(app, XtIMXEvent);
    }
}

}  // namespace qzbench
