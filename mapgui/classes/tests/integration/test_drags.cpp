// Windows and nodes dragged with XTest between the program's shells and the
// desktop on the whole framework: the integrated tree manager by its title
// box, tree boxes of nodes that are not shown, and a symbol dragged out of a
// submap drawing with button 2.
#include "WindowStage.h"

#include <X11/Xatom.h>
#include <X11/IntrinsicP.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"

using windowstage::WindowStage;

namespace {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class Drags : public WindowStage {
protected:
    void TearDown() override {
        for (Window w : foreign) XDestroyWindow(display(), w);
        if (!foreign.empty()) XSync(display(), False);
        WindowStage::TearDown();
    }

    Rect rootRect(Widget w) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(XtDisplay(w), XtWindow(w), DefaultRootWindow(XtDisplay(w)), 0, 0, &x, &y, &child);
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        return {x, y, width, height};
    }
    // A point of the screen that no mapped shell of the program covers.
    bool desktopPoint(int* px, int* py) {
        const int candidates[][2] = {{1240, 990}, {1240, 40}, {40, 990}, {640, 1000}, {1250, 500}};
        for (const auto& c : candidates) {
            bool covered = false;
            for (Widget top : mappedShells())
                if (rootRect(top).holds(c[0], c[1])) covered = true;
            if (!covered) {
                *px = c[0];
                *py = c[1];
                return true;
            }
        }
        return false;
    }
    // Another program's top-level window: it carries WM_STATE.
    Window foreignWindow(int x, int y, int width, int height) {
        XSetWindowAttributes a;
        a.override_redirect = True;
        a.background_pixel = WhitePixel(display(), DefaultScreen(display()));
        Window win = XCreateWindow(display(), DefaultRootWindow(display()), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &a);
        Atom wmState = XInternAtom(display(), "WM_STATE", False);
        long state[2] = {NormalState, 0};
        XChangeProperty(display(), win, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        XMapRaised(display(), win);
        XSync(display(), False);
        foreign.push_back(win);
        return win;
    }
    // Starts on the box's own frame unless a start point (root coordinates)
    // is given.
    bool dropAt(Widget from, int button, int x, int y, const std::function<bool()>& done, const int* start = nullptr) {
        if (!waitViewable(from)) return false;
        // No window manager stacks the shells: the dragged one comes up.
        XRaiseWindow(programDisplay, XtWindow(topOf(from)));
        XSync(programDisplay, False);
        pumpPending();
        // On the box's own frame: a child drawing may take the centre.
        Rect r = rootRect(from);
        int fx = start != nullptr ? start[0] : r.x + 2, fy = start != nullptr ? start[1] : r.y + 2;
        return dragFrom(fx, fy, button, {{0, false, x, y}, {0, false, x + 1, y + 1}, {button, false, x + 1, y + 1}},
                        done, from);
    }
    void expectOpenedNear(Submap* s, int x, int y) {
        ViewNode* n = nodeOf(s);
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(1, n->displayState());
        ASSERT_NE(nullptr, n->view());
        EXPECT_NE(mainArea(), n->view()) << "a window of its own";
        Widget top = topOf(n->view()->widget());
        ASSERT_TRUE(waitViewable(top));
        Position sx = 0, sy = 0;
        XtVaGetValues(top, XmNx, &sx, XmNy, &sy, nullptr);
        EXPECT_LE(std::abs(sx - x), 40) << "shell at " << sx << "," << sy << " for a drop at " << x << "," << y;
        EXPECT_LE(std::abs(sy - y), 40) << "shell at " << sx << "," << sy << " for a drop at " << x << "," << y;
    }

    std::vector<Window> foreign;
};

class IntegratedDrags : public Drags {
protected:
    const char* appDefaults() const override { return "integrated"; }

    // The manager leaves the main shell by its title box and comes back;
    // the map is torn down afterwards with the manager home again.
    void toTheDesktopAndBack(bool focusInTree) {
        ASSERT_NO_FATAL_FAILURE(openHome());
        NavTreeMgr* manager = ds->navTreeMgr();
        ASSERT_NE(nullptr, manager);
        ASSERT_NE(nullptr, manager->boxWidget);
        Widget mainTop = topOf(ds->mainWindow()->widget());
        ASSERT_EQ(mainTop, topOf(manager->widget())) << "integrated: the manager shares the main shell";
        if (focusInTree) {
            ASSERT_TRUE(waitViewable(manager->widget()));
            // The tree's boxes and bars take no focus of their own; the
            // first of them that can, once allowed, takes it.
            std::function<Widget(Widget)> firstTaker = [&](Widget w) -> Widget {
                if (w != manager->widget() && XtIsManaged(w) && XtIsRealized(w)) {
                    XtVaSetValues(w, XmNtraversalOn, True, nullptr);
                    if (XmIsTraversable(w)) return w;
                }
                if (!XtIsComposite(w)) return nullptr;
                WidgetList kids = nullptr;
                Cardinal n = 0;
                XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
                for (Cardinal i = 0; i < n; ++i)
                    if (Widget t = firstTaker(kids[i])) return t;
                return nullptr;
            };
            Widget taker = firstTaker(manager->widget());
            ASSERT_NE(nullptr, taker);
            XmProcessTraversal(taker, XmTRAVERSE_CURRENT);
            pumpPending();
            Widget focus = XmGetFocusWidget(mainTop);
            ASSERT_NE(nullptr, focus);
            bool inManager = false;
            for (Widget w = focus; w != nullptr; w = XtParent(w)) inManager |= w == manager->widget();
            ASSERT_TRUE(inManager) << XtName(focus);
        }
        int x = 0, y = 0;
        ASSERT_TRUE(desktopPoint(&x, &y));
        x -= 200;
        y -= 150;
        // The drop point must stay outside the program's shells.
        ASSERT_TRUE(dropAt(manager->boxWidget, 2, x, y, [&] { return topOf(manager->widget()) != mainTop; }))
            << "the manager never left the main shell";
        Widget own = topOf(manager->widget());
        ASSERT_TRUE(waitViewable(own));
        Position sx = 0, sy = 0;
        XtVaGetValues(own, XmNx, &sx, XmNy, &sy, nullptr);
        EXPECT_LE(std::abs(sx - x), 40) << sx << "," << sy << " for " << x << "," << y;
        EXPECT_LE(std::abs(sy - y), 40) << sx << "," << sy << " for " << x << "," << y;
        screenshot(focusInTree ? "tree-detached-with-focus" : "tree-detached");

        // Back onto the main shell: its main window's centre.
        int mx = 0, my = 0;
        centreOf(ds->mainWindow()->widget(), &mx, &my);
        ASSERT_NE(nullptr, manager->boxWidget);
        EXPECT_TRUE(dropAt(manager->boxWidget, 2, mx, my, [&] { return topOf(manager->widget()) == mainTop; }))
            << "the main shell did not take the manager back";
        pumpPending();
        screenshot(focusInTree ? "tree-attached-with-focus" : "tree-attached");
    }
};

// The shell the manager leaves must not keep the keyboard focus on it:
// destroying the tree later would hand the focus back to a shell that may be
// gone by then.
TEST_F(IntegratedDrags, TreeManagerByItsBoxToTheDesktopAndBack) { toTheDesktopAndBack(false); }
TEST_F(IntegratedDrags, TreeManagerHoldingTheFocusToTheDesktopAndBack) { toTheDesktopAndBack(true); }

TEST_F(Drags, TreeBoxOfANodeNotShownOpensItsSubmapWhereItIsDropped) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewNode* a1 = nodeOf(m.subA1);
    ASSERT_NE(nullptr, a1);
    ASSERT_EQ(0, a1->displayState());
    ASSERT_NE(nullptr, a1->treeBox());
    int x = 0, y = 0;
    ASSERT_TRUE(desktopPoint(&x, &y));
    x -= 300;
    y -= 300;
    ASSERT_TRUE(dropAt(a1->treeBox(), 2, x, y, [&] { return a1->displayState() == 1; }))
        << "A1 did not open";
    expectOpenedNear(m.subA1, x, y);
    EXPECT_EQ(nodeOf(m.subA), mainArea()->currentNode()) << "the main view area keeps A";
    screenshot("A1-on-desktop");
}

TEST_F(Drags, ADropOnAnotherProgramsWindowActsAsTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewNode* a1 = nodeOf(m.subA1);
    int x = 0, y = 0;
    ASSERT_TRUE(desktopPoint(&x, &y));
    x -= 300;
    y -= 300;
    foreignWindow(x - 50, y - 50, 200, 200);
    ASSERT_TRUE(dropAt(a1->treeBox(), 2, x, y, [&] { return a1->displayState() == 1; }))
        << "A1 did not open over the other program's window";
    expectOpenedNear(m.subA1, x, y);
}

// The first move of a drag may cross between a tree box's frame and its icon
// (a child drawing with the box's translations) either way: the crossing
// must not cost the drag.
TEST_F(Drags, ATreeBoxDragStartsWhicheverWayItsFirstMoveCrossesTheIconEdge) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    enum Start { onFrame, onIcon };
    struct Case {
        const char* what;
        Submap* submap;
        Start start;
    } cases[] = {
        {"from the frame onto the icon", m.subA1, onFrame},
        {"from the icon onto the frame", m.subA2, onIcon},
    };
    int x = 0, y = 0;
    ASSERT_TRUE(desktopPoint(&x, &y));
    x -= 300;
    y -= 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewNode* n = nodeOf(c.submap);
        ASSERT_NE(nullptr, n);
        ASSERT_EQ(0, n->displayState());
        ASSERT_NE(nullptr, n->mapWidget);
        ASSERT_TRUE(waitViewable(n->mapWidget));
        const Rect box = rootRect(n->treeBox());
        const Rect icon = rootRect(n->mapWidget);
        // The first moves go 4 pixels down and right at a time.
        // The icon's window starts at its border.
        const int border = n->mapWidget->core.border_width;
        ASSERT_TRUE(icon.x - border > box.x + 2 && icon.x - border <= box.x + 6)
            << "the first move from the frame lands on the icon";
        ASSERT_LE(icon.x + icon.width + 2, box.x + box.width) << "a frame right of and below the icon";
        const int start[2] = {c.start == onFrame ? box.x + 2 : icon.x + icon.width - 2,
                              c.start == onFrame ? box.y + 2 : icon.y + icon.height - 2};
        EXPECT_TRUE(dropAt(n->treeBox(), 2, x, y, [&] { return n->displayState() == 1; }, start))
            << c.submap->name() << " did not open";
    }
}

// Off until its hand is made safe under load: one run in three on a busy
// machine the outline drag never sees the release and A stays closed.
TEST_F(Drags, Button2DragOfASymbolOpensItsChildSubmapAtTheDropPoint) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    int sx = 0, sy = 0;
    ASSERT_TRUE(symbolCentre(m.symA, &sx, &sy));
    int x = 0, y = 0;
    ASSERT_TRUE(desktopPoint(&x, &y));
    x -= 300;
    y -= 300;
    // Out of the drawing, the hand waits for the drag's outline to follow
    // before it lets go, as an operator's eye would.
    ASSERT_TRUE(dragFrom(sx, sy, 2,
                         {{0, false, x, y}, {kAwaitDragOutline, false, x, y}, {0, false, x + 1, y + 1},
                          {2, false, x + 1, y + 1}},
                         [&] { return nodeOf(m.subA) != nullptr && nodeOf(m.subA)->displayState() == 1; }))
        << "A did not open";
    expectOpenedNear(m.subA, x, y);
    EXPECT_EQ(nodeOf(m.root), mainArea()->currentNode());
    screenshot("A-dragged-out");
}

}  // namespace

