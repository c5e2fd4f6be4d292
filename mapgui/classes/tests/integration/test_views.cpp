// Submaps opened through the map's windows on the whole framework: double
// clicks in the submap drawings move the main window's view area from node
// to node, the strips and the navigation tree follow, the shell's title is
// the node's name and the menu bar goes along; a status change in the model
// reaches every picture of a node.
#include "WindowStage.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/TreeDrawing.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "mapwidget/MapWidgetP.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

using windowstage::WindowStage;

namespace {

// The icon that iconStatus asks a map widget for, used alike for a tree box and for a strip icon.
constexpr int kFirstIcon = 0x40000001;

using Names = std::vector<std::string>;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};
// Xt writes each value through the pointer in the resource's own size, so the locals have to be
// Position and Dimension, not int; they are widened to int only in the returned Box.
Box boxOf(Widget w) {
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    return {x, y, width, height};
}

// Gives -1 for a null widget or a map without that icon, so a missing picture shows up as a failed
// comparison instead of a null dereference.
int iconStatus(Widget map) {
    IconC* icon = map != nullptr ? mwIconFor(mapOf(map), kFirstIcon) : nullptr;
    return icon != nullptr ? icon->status : -1;
}
// Null for a null widget, a widget that is not composite, or one without children; iconStatus
// turns that null into -1. The child list belongs to the widget and must not be freed.
Widget firstChild(Widget w) {
    WidgetList kids = nullptr;
    Cardinal n = 0;
    if (w == nullptr || !XtIsComposite(w)) return nullptr;
    XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    return n > 0 ? kids[0] : nullptr;
}

class Views : public WindowStage {
protected:
    // Climbs from the view area's widget to its shell, so a main view area must exist; the tests
    // call it only after openHome has succeeded.
    std::string mainTitle() { return titleOf(topOf(mainArea()->widget())); }
};

TEST_F(Views, HomeSubmapShowsInTheMainViewArea) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ASSERT_NE(nullptr, mainArea());
    ViewNode* home = nodeOf(m.root);
    EXPECT_EQ(home, mainArea()->currentNode());
    EXPECT_EQ(mainArea(), home->view());
    EXPECT_EQ(1, home->displayState());
    EXPECT_EQ(m.root->name(), mainTitle());
    EXPECT_EQ(Names{}, stripNames(mainArea()->viewStack));
    EXPECT_EQ(Names{}, stripNames(mainArea()->viewChildren)) << "no child submap has a node yet";
    // The first submap of the main window builds the bar; the window installs it.
    EXPECT_EQ(1, count("buildAppMenuBar"));
    // Processes the server starts from now on are registered with this window.
    EXPECT_EQ(ds->mainWindow(), manager->mainWindow());
    // The comparison above would also hold if both were null; this rules that out.
    EXPECT_NE(nullptr, manager->mainWindow());
    screenshot("home");
}

// The route is home, A, A1, back to A, A2, back to A. After each step the view stack strip is
// expected to hold the ancestors of the shown node, root first and without the node itself: on A1
// it reads root, A.
TEST_F(Views, DoubleClicksWalkTheViewAreaAndTheStripsFollow) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    ViewArea* area = mainArea();
    ViewNode* home = nodeOf(m.root);

    ASSERT_TRUE(openBySymbol(m.symA));
    ViewNode* a = nodeOf(m.subA);
    EXPECT_EQ(a, area->currentNode());
    EXPECT_EQ(home, a->parent());
    EXPECT_EQ(0, home->displayState()) << "one node at a time in a view area";
    EXPECT_EQ("A", mainTitle());
    EXPECT_EQ(Names{m.root->name()}, stripNames(area->viewStack));

    ASSERT_TRUE(openBySymbol(m.symA1));
    EXPECT_EQ(nodeOf(m.subA1), area->currentNode());
    EXPECT_EQ(a, nodeOf(m.subA1)->parent());
    EXPECT_EQ("A1", mainTitle());
    EXPECT_EQ((Names{m.root->name(), "A"}), stripNames(area->viewStack));

    // A has to be showing again before A2 can be opened from it, since the view area holds one
    // submap at a time.
    ASSERT_TRUE(selectIn(area->viewStack, a, area));
    EXPECT_EQ("A", mainTitle());
    ASSERT_TRUE(openBySymbol(m.symA2));
    EXPECT_EQ(nodeOf(m.subA2), area->currentNode());
    EXPECT_EQ("A2", mainTitle());
    screenshot("on-A2");

    ASSERT_TRUE(selectIn(area->viewStack, a, area));
    EXPECT_EQ(a, area->currentNode());
    EXPECT_EQ("A", mainTitle());
    EXPECT_EQ(Names{m.root->name()}, stripNames(area->viewStack));
    // Both children have been opened by now and so have nodes, which is what puts them in this
    // strip; right after openHome it was empty for want of nodes.
    EXPECT_EQ((Names{"A1", "A2"}), stripNames(area->viewChildren));
    // Every submap stays in the same main window: no other shell opened.
    EXPECT_EQ(nullptr, ds->findOtherViewArea(area));
    screenshot("back-on-A");
}

// The route is home, A, A1, back to A. Opening home builds the bar, and each of the three later
// steps is expected to log one takeMenuBar call whose source is the window that held the bar after
// the step before.
TEST_F(Views, MenuBarIsBuiltOnceAndHandedFromNodeToNode) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    Main_win* homeWin = nodeOf(m.root)->mainWin();
    ASSERT_TRUE(openInView(m.symA));
    Main_win* aWin = nodeOf(m.subA)->mainWin();
    ASSERT_TRUE(openInView(m.symA1));
    Main_win* a1Win = nodeOf(m.subA1)->mainWin();
    ASSERT_TRUE(selectIn(mainArea()->viewStack, nodeOf(m.subA), mainArea()));
    EXPECT_EQ(1, count("buildAppMenuBar"));
    std::vector<qzfake::Call> takes = qzfake::callsTo("MenuBarManager::takeMenuBar");
    ASSERT_EQ(3u, takes.size());
    // takeMenuBar(from, to): each step hands the bar from the node left.
    auto text = [](const void* p) { return qzfake::text(p); };
    // The log keeps arguments as text, so the pointers are put through the same conversion before
    // they are compared.
    EXPECT_EQ(text(homeWin), takes[0].args[0]);
    EXPECT_EQ(text(aWin), takes[0].args[1]);
    EXPECT_EQ(text(aWin), takes[1].args[0]);
    EXPECT_EQ(text(a1Win), takes[1].args[1]);
    EXPECT_EQ(text(a1Win), takes[2].args[0]);
    EXPECT_EQ(text(aWin), takes[2].args[1]);
    MainWindow* main = ds->mainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, main->menuBar());
    EXPECT_TRUE(XtIsManaged(main->menuBar()));
}

TEST_F(Views, TreeBoxesSitWhereTheDrawingPutsThemAndLinksAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    NavTreeMgr* manager = ds->navTreeMgr();
    ASSERT_NE(nullptr, manager);
    ViewNode* home = nodeOf(m.root);
    NavTree* tree = manager->treeOf(home);
    ASSERT_NE(nullptr, tree);
    ASSERT_NE(nullptr, tree->drawing);
    // XGetImage further down raises an X error on a window that is not viewable, so the drawing
    // area must be on screen first; the pending events are then run so that it is drawn as well.
    ASSERT_TRUE(waitViewable(tree->drawingArea));
    pumpPending();
    ViewNode* a = nodeOf(m.subA);
    ViewNode* a1 = nodeOf(m.subA1);
    ViewNode* a2 = nodeOf(m.subA2);
    for (ViewNode* n : {home, a, a1, a2}) ASSERT_NE(nullptr, n->treeBox()) << n->submap()->name();
    EXPECT_EQ(nullptr, nodeOf(m.subB)) << "B was never opened";

    Box r = boxOf(home->treeBox()), ba = boxOf(a->treeBox()), b1 = boxOf(a1->treeBox()), b2 = boxOf(a2->treeBox());
    // The distance between the tops of two rows, with home's height standing for every node's.
    // With a separation of 30 and a height of 40 the level is 70, and the rows start at 10, 80 and
    // 150.
    const int level = tree->drawing->levelSeparation + home->height();
    EXPECT_EQ(10, r.y);
    EXPECT_EQ(10 + level, ba.y);
    EXPECT_EQ(10 + 2 * level, b1.y);
    EXPECT_EQ(b1.y, b2.y);
    EXPECT_LT(b1.x + home->width(), b2.x) << "siblings in order, apart";
    // A lone child sits under its parent, a parent over the middle of its children.
    EXPECT_EQ(r.x, ba.x);
    // With A1 at 10 and A2 at 110, A belongs at 60. Left edges are enough for this, as the nodes
    // are taken to be equally wide.
    EXPECT_EQ(ba.x, (b1.x + b2.x) / 2);
    // The tree is centred in the drawing area.
    Dimension drawingWidth = 0;
    XtVaGetValues(tree->drawingArea, XmNwidth, &drawingWidth, nullptr);
    // A2 is left out here and A1 in the maximum below, because A1 was just checked to lie left of
    // A2.
    int left = std::min({r.x, ba.x, b1.x});
    int right = std::max({r.x, ba.x, b2.x}) + home->width();
    // The margins may differ by one pixel, as an odd remainder cannot be halved: a tree 101 wide
    // in an area of 400 leaves 299, split into 149 and 150.
    EXPECT_LE(std::abs((left - 0) - (drawingWidth - right)), 1) << "left " << left << " right " << right << " drawing width " << drawingWidth << " root " << r.x << " A " << ba.x << " A1 " << b1.x << " A2 " << b2.x << " node width " << home->width() << " box width " << r.width;

    // Each link starts one pixel below the parent's box and its frame.
    XSync(XtDisplay(tree->drawingArea), False);
    // The image starts at the drawing area's origin, so box coordinates serve directly as pixel
    // coordinates. It ends two pixels below the lowest row's node height, which covers all the
    // links.
    XImage* image = XGetImage(XtDisplay(tree->drawingArea), XtWindow(tree->drawingArea), 0, 0, drawingWidth,
                              b1.y + home->height() + 2, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    const int frame = home->frameThickness();
    struct Link {
        const char* name;
        Box parent;
    } links[] = {{"root-A", r}, {"A-A1", ba}, {"A-A2", ba}};
    for (const Link& l : links) {
        int x = l.parent.x + home->width() / 2;
        // For a parent at y 10 with a frame of 2 and a height of 40, the pixel read is at 53, in
        // the middle of the node's width.
        int y = l.parent.y + frame + home->height() + 1;
        EXPECT_EQ(tree->drawing->linePixel, XGetPixel(image, x, y)) << l.name << " at " << x << "," << y;
    }
    // The child's end, one pixel above its frame.
    struct End {
        const char* name;
        Box child;
    } ends[] = {{"A", ba}, {"A1", b1}, {"A2", b2}};
    int found = 0;
    for (const End& e : ends) {
        int x = e.child.x + home->width() / 2;
        // Looks at up to three pixels, going upwards: for a child at y 80 with a frame of 2 these
        // are 77, 76 and 75. The break lets a child count once, so 3 is reached only if every link
        // arrives.
        for (int y = e.child.y - frame - 1; y >= e.child.y - frame - 3; --y)
            if (XGetPixel(image, x, y) == tree->drawing->linePixel) {
                ++found;
                break;
            }
    }
    EXPECT_EQ(3, found) << "every link reaches its child (dashes may leave the last pixel out)";
    XDestroyImage(image);
    screenshot("tree");
}

// Sets the status on the model object alone and then reads it back from the symbol, the tree box
// and the strip icons, so it covers the whole way from the model to the widgets.
TEST_F(Views, StatusChangeReachesTheTreeBoxAndEveryStripIcon) {
    ASSERT_NO_FATAL_FAILURE(walkThroughA());
    ViewNode* a1 = nodeOf(m.subA1);
    ASSERT_NE(nullptr, a1->mapWidget);
    ASSERT_NE(nullptr, a1->symbolWidgets());
    ASSERT_GE(a1->symbolWidgets()->length(), 1) << "A1 has its icon in the children strip";
    // The starting value matters: without it, an icon that was critical all along would pass the
    // checks below.
    EXPECT_EQ(statusNormal, iconStatus(a1->mapWidget));

    m.created([&] { return m.objA1->setStatus(statusCritical); });
    pumpPending();
    EXPECT_EQ(statusCritical, static_cast<int>(m.symA1->status()));
    EXPECT_EQ(statusCritical, iconStatus(a1->mapWidget)) << "the tree box";
    ObjectLstIter it(a1->symbolWidgets());
    int icons = 0;
    // The iterator yields untyped pointers, hence the cast. The map widget that holds the icon is
    // the first child of the record's widget.
    while (auto* record = static_cast<SymbolWidget*>(it++)) {
        ++icons;
        EXPECT_EQ(statusCritical, iconStatus(firstChild(record->widget))) << "icon " << icons;
    }
    // A loop over an empty list would check nothing and still pass.
    EXPECT_GE(icons, 1);
    screenshot("critical");
}

class ViewsNotReplacing : public WindowStage {
protected:
    const char* appDefaults() const override { return "noreplace"; }
};

// The counterpart of the double click test in Views: the same click on A leaves home where it is
// and shows A in a second view area under a different shell.
TEST_F(ViewsNotReplacing, ANodeOpenedFromTheViewAreaGetsItsOwnMainWindow) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    size_t before = mappedShells().size();
    ASSERT_TRUE(openBySymbol(m.symA));
    ViewNode* a = nodeOf(m.subA);
    EXPECT_EQ(nodeOf(m.root), mainArea()->currentNode()) << "the main view area keeps the home submap";
    // The cast gives null if the node is shown by something other than a view area, so the result
    // is checked before use.
    auto* other = dynamic_cast<ViewArea*>(a->view());
    ASSERT_NE(nullptr, other);
    EXPECT_NE(mainArea(), other);
    EXPECT_EQ(a, other->currentNode());
    // The shell has to be up before the mapped shells are counted and compared with the number
    // taken before the click.
    ASSERT_TRUE(waitViewable(other->widget()));
    EXPECT_EQ("A", titleOf(topOf(other->widget())));
    EXPECT_NE(topOf(mainArea()->widget()), topOf(other->widget()));
    EXPECT_EQ(before + 1, mappedShells().size());
    EXPECT_EQ(2, count("buildAppMenuBar")) << "each main window's first submap builds its bar";
    screenshot("two-main-windows");
}

}  // namespace
