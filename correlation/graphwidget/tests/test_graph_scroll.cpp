// A scrolled graph repaints only what scrolling needs: after every step the
// view holds exactly what a full repaint of the same view draws, with arcs
// that cross the view over nodes, arcs that leave it and arrowheads at its
// edges.
#include "GraphFixture.h"

#include <Xm/ScrollBar.h>

#include <string>
#include <vector>

namespace {

class GraphScroll : public GraphTest {
protected:
    // The pixels of the view: the part of the graph's window inside the clip window.
    std::vector<unsigned long> view(Widget g) {
        pumpPending();
        Widget clip = XtParent(g);
        XImage* img = XGetImage(display(), XtWindow(g), -g->core.x, -g->core.y, clip->core.width, clip->core.height,
                                AllPlanes, ZPixmap);
        std::vector<unsigned long> px;
        if (!img) return px;
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) px.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
        return px;
    }
    void repaintWhole(Widget g) {
        Widget clip = XtParent(g);
        XClearArea(display(), XtWindow(g), -g->core.x, -g->core.y, clip->core.width, clip->core.height, True);
        pumpPending();
    }
};

TEST_F(GraphScroll, EveryStepShowsWhatAFullRepaintShows) {
    for (Boolean crossing : {False, True}) {
        SCOPED_TRACE(crossing ? "crossing arcs shown" : "crossing arcs hidden");
        XtVaSetValues(topLevel(), XmNwidth, 320, XmNheight, 240, nullptr);
        Widget g = XmCreateScrolledGraph(topLevel(), (String) "scroll", nullptr, 0);
        XtVaSetValues(g, XmNshowCrossingArcs, crossing, XmNwidth, 400, XmNheight, 3000, nullptr);
        XtManageChild(g);
        // Three columns of nodes a row every 60 pixels; arcs to the next row's
        // next column, and long ones over six rows that pass over the middle
        // column's nodes and reach past both ends of the view.
        const int rows = 48;
        std::vector<Widget> n;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c)
                n.push_back(node(g, ("n" + std::to_string(r * 3 + c)).c_str(), 20 + 110 * c, 10 + 60 * r, 50, 20));
        auto at = [&](int r, int c) { return n[size_t(r * 3 + c)]; };
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c < 2; ++c) arc(g, "d", at(r, c), at(r + 1, c + 1), XmDIRECTED);
        for (int r = 0; r + 6 < rows; r += 2) arc(g, "l", at(r, 0), at(r + 6, 2), XmBIDIRECTED);
        show(g);
        Widget vbar = nullptr;
        XtVaGetValues(XtParent(XtParent(g)), XmNverticalScrollBar, &vbar, nullptr);
        ASSERT_NE(nullptr, vbar);
        int min = 0, max = 0, slider = 0, inc = 0, page = 0;
        XtVaGetValues(vbar, XmNminimum, &min, XmNmaximum, &max, XmNsliderSize, &slider, XmNincrement, &inc,
                      XmNpageIncrement, &page, nullptr);
        ASSERT_GT(max - slider - min, 1400) << "the graph is far taller than its view";
        // Odd steps down, then a jump back up past a whole view.
        std::vector<int> steps;
        for (int v = min + 37; v <= min + 37 * 40 && v <= max - slider; v += 37) steps.push_back(v);
        steps.push_back(min + 5);
        int shownSomewhere = 0;
        for (int v : steps) {
            SCOPED_TRACE("scrolled to " + std::to_string(v));
            XmScrollBarSetValues(vbar, v, slider, inc, page, True);
            pumpPending();
            std::vector<unsigned long> scrolled = view(g);
            repaintWhole(g);
            ASSERT_FALSE(scrolled.empty());
            ASSERT_TRUE(scrolled == view(g));
            for (int i = 0; i < GraphPart(g).numArcs; ++i) shownSomewhere += ArcPart(GraphPart(g).arcs[i]).shown;
        }
        EXPECT_GT(shownSomewhere, 100) << "the steps show arcs";
        duringDispatch([&] { XtDestroyWidget(XtParent(XtParent(g))); });
        pumpPending();
    }
}

}  // namespace
