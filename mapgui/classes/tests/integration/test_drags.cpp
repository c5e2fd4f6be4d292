// Windows and nodes dragged with XTest between the program's shells and the
// desktop on the whole framework: the integrated tree manager by its title
// box, tree boxes of nodes that are not shown, a strip icon dropped on
// another main window, and a symbol dragged out of a submap drawing with
// button 2.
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

// A strip icon of a node that is not shown, dropped on another main window,
// moves the node there: that window shows it (and no longer its own node)
// while the main window keeps showing A with both children in its strip.
TEST_F(Drags, AStripIconOfANodeNotShownDroppedOnAnotherMainWindowShowsItThere) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewArea* main = mainArea();
    ViewNode* a = nodeOf(m.subA);
    ViewNode* a1 = nodeOf(m.subA1);
    ViewNode* a2 = nodeOf(m.subA2);
    ASSERT_NE(nullptr, a1);
    ASSERT_NE(nullptr, a2);
    ASSERT_EQ(0, a2->displayState());
    // The other main window: A1 opened in a window of its own, as a drop on
    // the desktop opens it, away from the main shell.
    int x = 0, y = 0;
    ASSERT_TRUE(desktopPoint(&x, &y));
    a1->setPlacement(WindowPosition{x - 300, y - 300, 0});
    a1->setView(nullptr);
    ds->showViewNode(a1);
    ASSERT_TRUE(waitShown(m.subA1));
    auto* other = dynamic_cast<ViewArea*>(a1->view());
    ASSERT_NE(nullptr, other);
    ASSERT_NE(main, other);
    ASSERT_TRUE(waitViewable(other->widget()));

    // Dropped where the other window is not covered by the main shell, which
    // comes up when its icon is dragged.
    const Rect mainRect = rootRect(topOf(main->widget()));
    const Rect target = rootRect(other->widget());
    int dx = -1, dy = -1;
    for (int py = target.y + 10; dx < 0 && py < target.y + target.height - 10; py += 10)
        for (int px = target.x + 10; dx < 0 && px < target.x + target.width - 10; px += 10)
            if (!mainRect.holds(px, py)) dx = px, dy = py;
    ASSERT_GE(dx, 0) << "the main shell covers the other main window";

    Widget icon = iconIn(main->viewChildren, a2);
    ASSERT_NE(nullptr, icon);
    ASSERT_TRUE(dropAt(icon, 2, dx, dy, [&] { return a2->displayState() == 1 && a2->view() == other; }))
        << "A2 did not come to the other main window";
    ASSERT_TRUE(waitShown(m.subA2));
    EXPECT_EQ(a2, other->currentNode());
    EXPECT_EQ(0, a1->displayState()) << "the other window's own node gives way";
    EXPECT_EQ(other, a1->view());
    // Its drawing stays in that window, out of the layout until shown again.
    ASSERT_NE(nullptr, a1->container());
    EXPECT_EQ(other->applicationWidget(), XtParent(a1->container()));
    EXPECT_FALSE(XtIsManaged(a1->container()));
    ASSERT_NE(nullptr, a2->container());
    EXPECT_EQ(other->applicationWidget(), XtParent(a2->container())) << "the drawing moved with its node";
    EXPECT_TRUE(waitViewable(a2->container()));
    EXPECT_EQ("A2", titleOf(topOf(other->widget())));
    EXPECT_EQ(a, main->currentNode()) << "the main view area keeps A";
    EXPECT_EQ(1, a->displayState());
    EXPECT_EQ((std::vector<std::string>{"A1", "A2"}), stripNames(main->viewChildren));
    screenshot("A2-on-the-other-main-window");
}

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

