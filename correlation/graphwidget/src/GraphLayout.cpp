// Laying the graph out: the public call and the built-in procedure.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include "ArcP.h"
#include "GraphP.h"

void XmGraphLayout(Widget graph) {
    if (!graph || !XmIsGraph(graph)) {
        XtWarning("XmGraphLayout requires an XmGraph widget");
        return;
    }
    if (GraphPart(graph).layoutProc) (*GraphPart(graph).layoutProc)(graph);
}

// The tree placement is still to come: for now the procedure leaves the nodes
// where they are and redraws the arcs at their ends.
void DefaultLayoutProc(Widget graph) {
    XmGraphPart& g = GraphPart(graph);
    g.layoutCurrent = True;
    CompositePart& cp = ((CompositeWidget)graph)->composite;
    for (Cardinal i = 0; i < cp.num_children; ++i) MarkNodeArcsStale(cp.children[i]);
    if (XtWindow(graph) && GraphIsVisible(graph)) {
        XClearArea(XtDisplay(graph), XtWindow(graph), 0, 0, 0, 0, True);
        for (int i = 0; i < g.numArcs; ++i) ArcPart(g.arcs[i]).shown = False;
    }
}
