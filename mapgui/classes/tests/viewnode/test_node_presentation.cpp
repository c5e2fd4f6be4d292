// The view node on screen: its box in the navigation tree with the map
// widget and the node menu, the status, label and shape of all its icons,
// the shown colours, the tree-box callbacks and the container's moves
// between views.
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <string>
#include <vector>

#include "NodeStage.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrUtil.h"

using namespace nodetest;

namespace {

// The strings serve as widget names too: menuItem() finds an item by XtName. The order matters
// twice, since the placing test compares the whole list with the menu's push buttons from top to
// bottom, and the tests pick items by index, with 1 to 3 the closing ones.
const char* const kMenuLabels[] = {"Show...", "Close Window", "Close Submap, Descendents and Windows",
                                   "Close Unnecessary Submaps(Submap and its Descendents)"};

// Relies on the box's first child being the map widget, which stripIcon() brings about by creating
// nothing else in the box. A box without children gives null, and the child list is not read then.
Widget mapWidgetOf(Widget box) {
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(box, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    return n > 0 ? kids[0] : nullptr;
}

// Asks the server whether the window itself is mapped. XtIsRealized comes first because an
// unrealized widget has no window to ask about. IsUnviewable counts as mapped, so a window that is
// still mapped below an unmapped ancestor gives true, and a false result means the window itself
// was unmapped.
bool mapped(Display* d, Widget w) {
    XWindowAttributes a;
    return XtIsRealized(w) && XGetWindowAttributes(d, XtWindow(w), &a) && a.map_state != IsUnmapped;
}

// The window's parent as the server knows it, which can differ from XtParent: the tests below move
// a window elsewhere while its widget stays under the same parent. The child list that XQueryTree
// allocates has to be freed even though it is not used.
Window xParent(Display* d, Widget w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, XtWindow(w), &root, &parent, &kids, &n);
    if (kids) XFree(kids);
    return parent;
}

// Gives the tests two nodes, r for the map's root and a for submap A below it. Both are made
// through node(), so NodeStage::TearDown deletes them. Neither has a tree box or a container yet;
// a test calls place() or attachToView() for that.
class Presentation : public NodeStage {
protected:
    ViewNode* r = nullptr;
    ViewNode* a = nullptr;

    void SetUp() override {
        NodeStage::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the next line would use a map that may never have been built.
        if (HasFatalFailure()) return;
        map->record_->compoundScheme = 1;
        r = node(root);
        a = node(subA, r);
    }

    // Turns a colour name into the pixel value the screen uses for it, so that it can be compared
    // with what statusColourOf() reads from a box.
    Pixel colour(const char* name) { return XzrConvertColor(topLevel(), name); }
};

// ---- the tree box --------------------------------------------------------------------------

TEST_F(Presentation, PlacingMakesTheBoxWithItsMapWidgetIconAndMenu) {
    // Set before the first place(), as the box's icon takes its shape from the symbol's type when
    // it is made.
    symA->symbolType_ = routerType();
    a->place(drawing, 10, 20, 0);
    Widget box = a->treeBox();
    ASSERT_NE(box, nullptr);
    pumpPending();
    EXPECT_STREQ(XtName(box), "boxTool");
    EXPECT_EQ(XtParent(box), drawing);
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(box, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(statusColourOf(box), colour("white"));
    // These four checks show that callbacks are registered, not what they do. The tests further
    // down cover their effect, mostly by calling the callback functions directly.
    EXPECT_EQ(XtHasCallbacks(box, "buttonUpCallback"), XtCallbackHasSome);
    EXPECT_EQ(XtHasCallbacks(box, "buttonDownUpCallback"), XtCallbackHasSome);
    EXPECT_EQ(XtHasCallbacks(box, "doubleClickCallback"), XtCallbackHasSome);
    EXPECT_EQ(XtHasCallbacks(box, "dropCallback"), XtCallbackHasSome);

    // A 60 x 60 box: map radius 12, the icon at 24, 15.
    Widget m = a->mapWidget;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mapWidgetOf(box), m);
    int radius = 0;
    XtVaGetValues(m, "mapRadius", &radius, nullptr);
    EXPECT_EQ(radius, 12);
    IconC* ic = iconOf(m);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(ic->x, 24);
    EXPECT_EQ(ic->y, 15);
    // An icon holds a pointer to its shape record, not a shape number. shapeOf() looks the number
    // up in the same tables, a negative one among the widget's built-in shapes (-1 is entry 0) and
    // others in the class's list, so comparing pointers is enough.
    EXPECT_EQ(ic->shape, shapeOf(m, routerType()->symbolClass()->shape()));
    EXPECT_EQ(iconLabel(m), "A-label");
    EXPECT_EQ(ic->status, a->status);

    // The node menu: four items in order; a new box never offers closing its window.
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    // Children of other widget classes are passed over, so the list compared below holds just the
    // items a user can choose.
    for (Cardinal i = 0; i < n; ++i)
        if (XtIsSubclass(kids[i], xmPushButtonWidgetClass)) items.push_back(XtName(kids[i]));
    EXPECT_EQ(items, std::vector<std::string>(std::begin(kMenuLabels), std::end(kMenuLabels)));
    EXPECT_FALSE(itemSensitive(box, "Close Window"));
    // The node is not shown, which turns off the item for its own window alone. The two items that
    // work on the submap and its descendants stay available.
    EXPECT_TRUE(itemSensitive(box, kMenuLabels[2]));
    EXPECT_TRUE(itemSensitive(box, kMenuLabels[3]));
    EXPECT_TRUE(treeMatchesGolden(std::string(VIEWNODE_GOLDEN_DIR) + "/tree_box.txt", drawing));
    screenshot();

    // Placed again: the same box moves; hidden, it stays but is unmapped.
    a->place(drawing, 100, 120, 0);
    pumpPending();
    EXPECT_EQ(a->treeBox(), box);
    XtVaGetValues(box, XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_TRUE(mapped(display(), box));
    a->hide();
    pumpPending();
    EXPECT_EQ(a->treeBox(), box);
    EXPECT_FALSE(mapped(display(), box));
    a->place(drawing, 100, 120, 0);
    pumpPending();
    EXPECT_TRUE(mapped(display(), box));
    // routerType() is a function static that outlives the test, so the symbol gives it up before
    // the fixture takes the map down.
    symA->symbolType_ = nullptr;
}

// The tree's layout sizes its drawing area itself, before it places the
// boxes: a box placed again, whether at the area's far edge or near its
// corner, lands where it is placed and leaves the area as large as it was
// made, neither grown to the box nor shrunk to the boxes it holds; a move
// the area itself judged was refused where the area could not grow.
TEST_F(Presentation, PlacingABoxAgainLeavesTheDrawingAreaAsLargeAsItWasMade) {
    a->place(drawing, 10, 20, 0);
    Widget box = a->treeBox();
    ASSERT_NE(box, nullptr);
    pumpPending();
    Dimension boxWidth = 0, boxHeight = 0;
    XtVaGetValues(box, XmNwidth, &boxWidth, XmNheight, &boxHeight, nullptr);
    // The first place() made the box. Setting the size here gives the loop a known 400 x 300 to
    // compare with, whatever the area did when the box was created in it.
    XtVaSetValues(drawing, XmNwidth, 400, XmNheight, 300, nullptr);
    pumpPending();
    // With the 60 x 60 box the first place is 370, 270, so the box reaches to 430, 330 and
    // overhangs the area by 30 both ways, which would tempt the area to grow. At 5, 5 the box
    // needs far less than the area has, which would tempt it to shrink.
    const struct {
        int x, y;
    } places[] = {{400 - boxWidth / 2, 300 - boxHeight / 2}, {5, 5}, {150, 100}};
    for (const auto& p : places) {
        a->place(drawing, p.x, p.y, 0);
        pumpPending();
        Position x = 0, y = 0;
        XtVaGetValues(box, XmNx, &x, XmNy, &y, nullptr);
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
        EXPECT_TRUE(mapped(display(), box));
        // The position is checked on the server as well as in the widget. The two could differ if
        // the widget's fields were set without its window being moved.
        XWindowAttributes shown{};
        ASSERT_NE(XGetWindowAttributes(display(), XtWindow(box), &shown), 0);
        EXPECT_EQ(shown.x, p.x);
        EXPECT_EQ(shown.y, p.y);
        Dimension width = 0, height = 0;
        XtVaGetValues(drawing, XmNwidth, &width, XmNheight, &height, nullptr);
        EXPECT_EQ(width, 400) << "placed at " << p.x << "," << p.y;
        EXPECT_EQ(height, 300) << "placed at " << p.x << "," << p.y;
    }
}

// The node menu of a tree box waits away from the root's children, where the
// server would pass it at every change of the windows under the pointer, and
// is there while it is posted.
TEST_F(Presentation, TheNodeMenuLeavesTheRootsWindowsUntilItIsPosted) {
    a->place(drawing, 10, 10, 0);
    Widget box = a->treeBox();
    ASSERT_NE(box, nullptr);
    // The menu's shell is a popup child, which Xt keeps in popup_list and not among the box's
    // ordinary children. Reading it takes the private core record. The local name shell hides the
    // fixture's display shell in this test.
    ASSERT_EQ(1u, box->core.num_popups);
    Widget shell = box->core.popup_list[0];
    pumpPending();
    // The shell already has a window although the menu was never posted, so there is a parent to
    // ask the server for.
    ASSERT_TRUE(XtIsRealized(shell));
    Window root = RootWindowOfScreen(XtScreen(box));
    EXPECT_NE(xParent(display(), shell), root);

    WidgetList menus = nullptr;
    Cardinal n = 0;
    XtVaGetValues(shell, XmNchildren, &menus, XmNnumChildren, &n, nullptr);
    ASSERT_EQ(1u, n);
    // Stands in for the press of the third button over the box. XmMenuPosition takes the menu's
    // place from the root coordinates, here 40, 40.
    XButtonPressedEvent press{};
    press.type = ButtonPress;
    press.display = display();
    press.window = XtWindow(box);
    press.x_root = 40;
    press.y_root = 40;
    press.button = Button3;
    XmMenuPosition(menus[0], &press);
    // Managing a popup menu is how Motif posts it and unmanaging takes it down again, so no
    // pointer events are needed.
    XtManageChild(menus[0]);
    pumpPending();
    EXPECT_EQ(xParent(display(), shell), root);
    EXPECT_TRUE(mapped(display(), shell));

    XtUnmanageChild(menus[0]);
    pumpPending();
    EXPECT_FALSE(mapped(display(), shell));
    // Being unmapped is not enough: after the menu is taken down its window has to leave the
    // root's children again, or each box whose menu was used once would leave one there.
    EXPECT_NE(xParent(display(), shell), root);
}

// Covers what sets the root apart: its box offers Show... alone, and its icon has a label and
// shape of its own in place of those of a symbol.
TEST_F(Presentation, TheRootNeverOffersClosingAndIsRootMapBesideASecondRoot) {
    numRootNodes = 1;
    r->place(drawing, 170, 10, 0);
    Widget box = r->treeBox();
    ASSERT_NE(box, nullptr);
    for (const char* item : {kMenuLabels[1], kMenuLabels[2], kMenuLabels[3]})
        EXPECT_FALSE(itemSensitive(box, item)) << item;
    EXPECT_TRUE(itemSensitive(box, kMenuLabels[0]));
    EXPECT_EQ(iconLabel(r->mapWidget), "RootMap");
    EXPECT_EQ(iconOf(r->mapWidget)->shape, shapeOf(r->mapWidget, nodeShapeRootMap));
    // For another node this state makes Close Window available, as the shown colours test checks.
    // For the root it must change nothing.
    r->setDisplayState(1);
    EXPECT_FALSE(itemSensitive(box, "Close Window"));

    // A second root (an application's submap of no parent object): the
    // next box of the map's root still names it; a snapshot's root box
    // reads as the snapshot's.
    numRootNodes = 2;
    // The order of the two cases matters. The snapshot flag is set in the second round and stays
    // until it is cleared after the loop, so the plain map has to come first.
    const struct {
        bool snapshot;
        const char* label;
    } boxes[] = {{false, "RootMap"}, {true, "Snapshot"}};
    for (const auto& c : boxes) {
        if (c.snapshot) map->record()->state |= mapSnapshot;
        // place() on a node that has a box just moves it. The old box has to go first, so that the
        // label is worked out anew for the changed map state.
        ViewNode::destroyTreeBoxes(r);
        pumpPending();
        EXPECT_EQ(r->treeBox(), nullptr);
        EXPECT_EQ(a->treeBox(), nullptr);
        r->place(drawing, 170, 10, 0);
        ASSERT_NE(r->treeBox(), nullptr);
        EXPECT_EQ(iconLabel(r->mapWidget), c.label);
    }
    // The flag belongs to the shared map record, so it is taken off again before the fixture
    // destroys the map.
    map->record()->state &= ~static_cast<unsigned>(mapSnapshot);
}

// Uses a chain of three, r -> a -> a1. Destroying from a must take the boxes of a and a1 and spare
// that of r above them.
TEST_F(Presentation, DestroyingTreeBoxesTakesTheWholeSubtreeAndForgettingLeavesTheWidgets) {
    ViewNode* a1 = node(subA1, a);
    r->place(drawing, 170, 10, 0);
    a->place(drawing, 100, 100, 0);
    a1->place(drawing, 100, 200, 0);
    Widget rootBox = r->treeBox();
    ViewNode::destroyTreeBoxes(a);
    pumpPending();
    EXPECT_EQ(a->treeBox(), nullptr);
    EXPECT_EQ(a1->treeBox(), nullptr);
    EXPECT_EQ(r->treeBox(), rootBox);
    // Without the tree nothing is destroyed.
    resources.navTreePresent = False;
    ViewNode::destroyTreeBoxes(r);
    EXPECT_EQ(r->treeBox(), rootBox);
    resources.navTreePresent = True;

    // Forgetting drops the node's pointers to the box and its map widget and leaves the widgets
    // alive. The callbacks must be taken off with them: they carry the node as their client data,
    // and a later click would otherwise still reach a node that no longer knows the box.
    r->forgetTreeBox();
    EXPECT_EQ(r->treeBox(), nullptr);
    EXPECT_EQ(r->mapWidget, nullptr);
    EXPECT_FALSE(rootBox->core.being_destroyed);
    EXPECT_EQ(XtHasCallbacks(rootBox, "doubleClickCallback"), XtCallbackHasNone);
    EXPECT_EQ(XtHasCallbacks(rootBox, "dropCallback"), XtCallbackHasNone);
}

// ---- status, label and shape reach every icon ------------------------------------------------

class EveryIcon : public Presentation {
protected:
    // An icon of node a in an ordinary strip, which follows the node's shown colour.
    Widget plainIcon = nullptr;
    // An icon of the same node in a strip with treeMode set, which takes status, label and shape
    // like the others but stays in the colour for not shown.
    Widget rootsIcon = nullptr;

    void SetUp() override {
        Presentation::SetUp();
        if (HasFatalFailure()) return;
        a->place(drawing, 10, 10, 0);
        plainIcon = stripIcon(a, strip(false));
        rootsIcon = stripIcon(a, strip(true));
        ASSERT_NE(a->treeBox(), nullptr);
    }
    // The three map widgets that must agree. The list is built at each call, so it follows
    // a->mapWidget if the tree box has been made again.
    std::vector<Widget> maps() { return {a->mapWidget, mapWidgetOf(plainIcon), mapWidgetOf(rootsIcon)}; }
};

// Nothing here calls the node. The status is set on object A1, one level below A, and has to come
// up through A's compound status to the node and from there to its three icons.
TEST_F(EveryIcon, AStatusChangeInTheModelReachesTheTreeBoxAndEveryStripIcon) {
    // Makes symbol A take its status from the objects in its submap. Without it a change to A1
    // would not have to show on A.
    symA->record_->statusSource = sourceCompound;
    // Kept to prove that the status really changes; otherwise the comparisons below could hold
    // with nothing having happened.
    const int before = a->status;
    ASSERT_EQ(objA1->setStatus(statusCritical), 0);
    EXPECT_NE(a->status, before);
    EXPECT_EQ(a->status, static_cast<int>(objA->compoundStatus()));
    for (Widget m : maps()) EXPECT_EQ(iconOf(m)->status, a->status);
}

// The widgets are given a status behind the node's back. If setStatus() with the value already
// held wrote to them, that mark would be overwritten, so its survival proves that the call stops
// early. The second call, with a different status, shows that the way to the widgets still works.
TEST_F(EveryIcon, AStatusAlreadyHeldChangesNoWidget) {
    for (Widget m : maps()) QzmapSetStatus(m, kFirstIcon, statusUnreachable);
    a->setStatus(a->status);
    for (Widget m : maps()) EXPECT_EQ(iconOf(m)->status, statusUnreachable);
    a->setStatus(statusMarginal);
    for (Widget m : maps()) EXPECT_EQ(iconOf(m)->status, statusMarginal);
}

TEST_F(EveryIcon, LabelAndEverySpecialShapeReachEveryIcon) {
    a->setLabel("renamed");
    for (Widget m : maps()) EXPECT_EQ(iconLabel(m), "renamed");
    for (int shape : {nodeShapeRootMap, nodeShapeNoSymbol, nodeShapeMetaConnection, nodeShapeConnection}) {
        a->setShape(shape, 0);
        EXPECT_EQ(a->shape, shape);
        EXPECT_EQ(a->picture, 0);
        // The shape is looked up separately for each widget, since the built-in shapes belong to
        // the widget instance and the same number gives a different pointer in another one.
        for (Widget m : maps()) EXPECT_EQ(iconOf(m)->shape, shapeOf(m, shape)) << "shape " << shape;
    }
    screenshot();
}

// Blue for shown and white for not shown are the colours in use when none has been configured by
// the test. The icon in the roots strip must stay white in both states.
TEST_F(EveryIcon, ShownColoursAndTheRootsStripAlwaysNotShown) {
    a->setDisplayState(1);
    EXPECT_EQ(statusColourOf(a->treeBox()), colour("blue"));
    EXPECT_EQ(statusColourOf(plainIcon), colour("blue"));
    EXPECT_EQ(statusColourOf(rootsIcon), colour("white"));
    EXPECT_TRUE(itemSensitive(a->treeBox(), "Close Window"));
    screenshot();
    a->setDisplayState(0);
    for (Widget w : {a->treeBox(), plainIcon, rootsIcon}) EXPECT_EQ(statusColourOf(w), colour("white"));
    EXPECT_FALSE(itemSensitive(a->treeBox(), "Close Window"));

    // Configured colours are used; a new box of a shown node is in the shown
    // colour but waits for the next state change to offer closing.
    resources.viewShownColor = const_cast<char*>("green");
    a->setDisplayState(1);
    // The node stays in state 1 while its box is replaced. This separates what a new box takes
    // from the node at once, its colour, from what waits for setDisplayState(), the Close Window
    // item.
    ViewNode::destroyTreeBoxes(a);
    a->place(drawing, 10, 10, 0);
    ASSERT_NE(a->treeBox(), nullptr);
    EXPECT_EQ(statusColourOf(a->treeBox()), colour("green"));
    EXPECT_FALSE(itemSensitive(a->treeBox(), "Close Window"));
    a->setDisplayState(1);
    EXPECT_TRUE(itemSensitive(a->treeBox(), "Close Window"));
}

// ---- the menu and the box callbacks ---------------------------------------------------------------

TEST_F(Presentation, TheCloseItemsCarryOutTheWindowCommands) {
    a->place(drawing, 10, 10, 0);
    // Puts the node in the state in which a user could choose all three items. XtCallCallbacks
    // itself does not look at an item's sensitivity.
    a->setDisplayState(1);
    const struct {
        const char* item;
        char command;
    } cases[] = {{kMenuLabels[1], 'X'}, {kMenuLabels[2], 'Y'}, {kMenuLabels[3], 'Z'}};
    for (const auto& c : cases) {
        Widget item = menuItem(a->treeBox(), c.item);
        ASSERT_NE(item, nullptr) << c.item;
        // Cleared for each item, so that the count of one below belongs to this item and not to
        // those before it.
        qzfake::clear();
        XmPushButtonCallbackStruct cbs{};
        cbs.reason = XmCR_ACTIVATE;
        XtCallCallbacks(item, XmNactivateCallback, &cbs);
        std::vector<qzfake::Call> calls = qzfake::callsTo("DisplayShell::submapWindowCommand");
        ASSERT_EQ(calls.size(), 1u) << c.item;
        EXPECT_EQ(calls[0].self, shell);
        // The fakes record arguments as text, so the expected submap and command letter go through
        // the same conversion before they are compared.
        EXPECT_EQ(calls[0].args[0], qzfake::text(subA));
        EXPECT_EQ(calls[0].args[1], qzfake::text(c.command));
    }
}

// The callback function is called directly with the node as client data, the way Xt would pass it.
// The strips are told of the node together with its parent node, so without a parent there is
// nothing to tell.
TEST_F(Presentation, ShowingANodeThatIsNotShownTellsTheStripsOnlyWithAParentNode) {
    Widget icon = stripIcon(a, strip(false));
    ASSERT_NE(icon, nullptr);
    qzfake::clear();
    displayViewNavTreeCallbackFunction(nullptr, a, nullptr);
    std::vector<qzfake::Call> told = qzfake::callsTo("ViewScrolledBox::viewChanged");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].args[0], qzfake::text(a));
    EXPECT_EQ(told[0].args[1], qzfake::text(r));
    // The root's submap has no parent submap: nobody is told.
    stripIcon(r, strip(false));
    qzfake::clear();
    displayViewNavTreeCallbackFunction(nullptr, r, nullptr);
    EXPECT_EQ(countOf("ViewScrolledBox::viewChanged"), 0);
}

// A view area stand-in (a fake) whose application widget is a real form.
class WithViews : public Presentation {
protected:
    // The views are not in NodeStage's list of windows; TearDown below deletes them.
    ViewArea* view1 = nullptr;
    ViewArea* view2 = nullptr;
    Widget form1 = nullptr;
    Widget form2 = nullptr;

    // The caller owns the result. The form is put in directly, and it is where a node's container
    // is created or moved to when the node is attached to this view.
    ViewArea* makeView(Widget form) {
        int status = 0;
        auto* v = new ViewArea(nullptr, nullptr, LinkedWindowOptions{}, 0, "view", 0, 0, WindowGeometry{}, Background{},
                               ColourCode{}, &status);
        v->applicationWidget_ = form;
        return v;
    }
    void SetUp() override {
        Presentation::SetUp();
        if (HasFatalFailure()) return;
        // The two forms take the lower part of the 400 x 300 area side by side, x 0 to 180 and 200
        // to 380, from y 150 down. A box placed at y 10 ends at 70, so the forms do not cover it
        // and it can be clicked.
        form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, drawing, XmNx, 0, XmNy, 150, XmNwidth, 180,
                                        XmNheight, 140, nullptr);
        form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, drawing, XmNx, 200, XmNy, 150, XmNwidth, 180,
                                        XmNheight, 140, nullptr);
        pumpPending();
        view1 = makeView(form1);
        view2 = makeView(form2);
    }
    void TearDown() override {
        // The nodes outlive the views, since NodeStage::TearDown deletes them later. Their
        // pointers must be cleared first, or they would refer to deleted views while they are
        // destroyed.
        for (ViewNode* n : nodes) n->setView(nullptr);
        delete view1;
        delete view2;
        Presentation::TearDown();
    }
};

// Having a view is not enough: with display state 0 the view may be showing another node, so a
// double click must not raise it. The state decides, not the pointer.
TEST_F(WithViews, ADoubleClickOnAShownNodesBoxRaisesItsViewAndOnANodeNotShownRaisesNothing) {
    a->place(drawing, 10, 10, 0);
    pumpPending();
    a->setView(view1);
    qzfake::clear();
    doubleClick(a->treeBox());
    EXPECT_EQ(countOf("ViewArea::raise"), 0);
    a->setDisplayState(1);
    qzfake::clear();
    doubleClick(a->treeBox());
    std::vector<qzfake::Call> raised = qzfake::callsTo("ViewArea::raise");
    // A real double click can set off more than one of the box's callbacks, so more than one raise
    // is accepted here. The direct call of the select callback below must give exactly one.
    ASSERT_GE(raised.size(), 1u) << qzfake::log();
    EXPECT_EQ(raised[0].self, view1);
    qzfake::clear();
    selectNavTreeCallbackFunction(a->treeBox(), a, nullptr);
    EXPECT_EQ(countOf("ViewArea::raise"), 1);
}

// Where a box is dropped decides who shows the node: a main window found at the target shows it in
// its view area, and otherwise the display shell does. A node already shown is raised and keeps
// its placement and view.
TEST_F(WithViews, DropsOnTheBox) {
    MainWindow* main = fakeMainWindow();
    Widget icon = stripIcon(a, strip(false));
    ASSERT_NE(icon, nullptr);
    const Window rootWindow = RootWindow(display(), DefaultScreen(display()));
    struct Case {
        const char* what;
        bool shown;
        Window target;
        bool mainWindowThere;
        bool showViewNode;  // else the view area shows it
    };
    // The last two cases have the same target window. What differs is the fake's answer to whether
    // a main window belongs to it, which is what the callback has to go by.
    const Case cases[] = {
        {"shown node: only raised", true, rootWindow, false, false},
        {"desktop", false, rootWindow, false, true},
        {"a shell without main window", false, XtWindow(topLevel()), false, true},
        {"another main window", false, XtWindow(topLevel()), true, false},
    };
    for (const Case& c : cases) {
        // A drop changes the node's view and placement, so each round sets them again. The state
        // is written to the field directly to leave out the effects of setDisplayState().
        a->setView(view1);
        a->displayState_ = c.shown ? 1 : 0;
        a->setPlacement(WindowPosition{1, 2, 1});
        qzfake::clear();
        qzfake::returns<MainWindow*>("DisplayShell::findMainWindowByWindow", c.mainWindowThere ? main : nullptr);
        // A different view from the node's own, so that the recorded self tells which of the two
        // was asked to do what.
        qzfake::returns<ViewArea*>("MainWindow::findViewArea", view2);
        XzrDragDropCallbackStruct drop{};
        drop.reason = 4;
        drop.x = 321;
        drop.y = 123;
        drop.window = c.target;
        dropWidgetNavTreeCallbackFunction(drawing, a, &drop);
        if (c.shown) {
            EXPECT_EQ(countOf("ViewArea::raise"), 1) << c.what;
            // The flag was set to 1 above and a drop that places the node sets it to 0, so a 1
            // here proves that the placement was left alone.
            EXPECT_EQ(a->placement()->flag, 1) << c.what;
            EXPECT_EQ(countOf("DisplayShell::showViewNode"), 0) << c.what;
            EXPECT_EQ(countOf("ViewScrolledBox::viewChanged"), 0) << c.what;
            continue;
        }
        EXPECT_EQ(a->placement()->x, 321) << c.what;
        EXPECT_EQ(a->placement()->y, 123) << c.what;
        EXPECT_EQ(a->placement()->flag, 0) << c.what;
        EXPECT_EQ(countOf("DisplayShell::showViewNode"), c.showViewNode ? 1 : 0) << c.what;
        if (c.showViewNode) {
            // The node must have let go of its old view by now, as the display shell is to find it
            // a new one.
            EXPECT_EQ(a->view(), nullptr) << c.what;
        }
        std::vector<qzfake::Call> shown = qzfake::callsTo("ViewArea::showNode");
        ASSERT_EQ(shown.size(), c.showViewNode ? 0u : 1u) << c.what;
        if (!c.showViewNode) {
            EXPECT_EQ(shown[0].self, view2) << c.what;
            // Moved under its parent submap's node through its own view first.
            std::vector<qzfake::Call> moved = qzfake::callsTo("ViewArea::reparentNode");
            ASSERT_EQ(moved.size(), 1u) << c.what;
            EXPECT_EQ(moved[0].self, view1);
            EXPECT_EQ(moved[0].args[1], qzfake::text(r));
        }
        EXPECT_GE(countOf("ViewScrolledBox::viewChanged"), 1) << c.what;
    }
}

// Follows one container through its moves. It is created at the first attachToView() and then
// reused: the same widget changes its Xt parent and its X parent, and the widgets inside go along
// without being made again.
TEST_F(WithViews, TheContainerMovesBetweenViewsWithItsChildren) {
    a->attachToView(view1);
    Widget container = a->container();
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(XtName(container), "ViewNode");
    EXPECT_EQ(XtParent(container), form1);
    EXPECT_EQ(a->view(), view1);
    EXPECT_EQ(a->displayState(), 1);
    Widget drawn = XtVaCreateManagedWidget("drawn", xmLabelWidgetClass, container, nullptr);
    pumpPending();
    EXPECT_TRUE(mapped(display(), container));

    a->attachToView(view2);
    pumpPending();
    EXPECT_EQ(a->container(), container);
    EXPECT_EQ(XtParent(container), form2);
    EXPECT_EQ(xParent(display(), container), XtWindow(form2));
    EXPECT_EQ(XtParent(drawn), container);
    // The old form must have dropped the container from its child list. If it were still listed,
    // the form would go on laying out, and at its end destroy, a widget that now belongs to form2.
    EXPECT_EQ(reinterpret_cast<CompositeWidget>(form1)->composite.num_children, 0u);
    unsigned char attachment = 0;
    // Attachments are constraint resources, kept for the child by its parent form's class, so a
    // change of form has to leave the container with valid ones. This checks that it is still
    // attached at the bottom.
    XtVaGetValues(container, XmNbottomAttachment, &attachment, nullptr);
    EXPECT_EQ(attachment, XmATTACH_FORM);
    EXPECT_TRUE(mapped(display(), container));

    a->setDisplayState(0);
    pumpPending();
    EXPECT_FALSE(mapped(display(), container));

    // Not shown: moving to another view makes that view show it there.
    qzfake::clear();
    // While the node is not shown, the move does the reparenting at once and then asks the new
    // view to switch to it.
    a->moveToView(view1);
    EXPECT_EQ(XtParent(container), form1);
    EXPECT_EQ(a->view(), view1);
    std::vector<qzfake::Call> switched = qzfake::callsTo("ViewArea::switchTo");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].self, view1);
    // Shown: it is only raised.
    a->setDisplayState(1);
    qzfake::clear();
    a->moveToView(view2);
    // The container stays in form1 although view2 was asked for: a shown node is not taken out of
    // the view it is in.
    EXPECT_EQ(XtParent(container), form1);
    EXPECT_EQ(countOf("ViewArea::raise"), 1);
    // No view: the display shell opens the submap.
    a->setDisplayState(0);
    qzfake::clear();
    a->moveToView(nullptr);
    EXPECT_EQ(countOf("DisplayShell::showSubmap"), 1);
}

// The walk starts at r, which has no view itself, and goes down the tree. The nodes a and a1 are
// in the view being replaced and must move; a2 is already in the other one and must stay as it is.
TEST_F(WithViews, ReplacingAViewMovesTheSubtreesContainersShownThere) {
    ViewNode* a1 = node(subA1, a);
    ViewNode* a2 = node(subA2, a);
    a->attachToView(view1);
    a1->attachToView(view1);
    a2->attachToView(view2);
    ViewNode::replaceView(r, view1, view2);
    EXPECT_EQ(a->view(), view2);
    EXPECT_EQ(a1->view(), view2);
    EXPECT_EQ(XtParent(a->container()), form2);
    EXPECT_EQ(XtParent(a1->container()), form2);
    EXPECT_EQ(XtParent(a2->container()), form2);
    // To no view: the views go, the containers stay.
    ViewNode::replaceView(r, view2, nullptr);
    EXPECT_EQ(a->view(), nullptr);
    EXPECT_EQ(a2->view(), nullptr);
    EXPECT_EQ(XtParent(a->container()), form2);
}

// The arguments are the old parent, the new parent and the child; each is left out once. The
// complete call at the end proves that the child could be moved, so the earlier calls did nothing
// because of the null.
TEST_F(WithViews, ReparentingWithoutOldParentNewParentOrChildChangesNothing) {
    Widget child = XtVaCreateManagedWidget("child", xmLabelWidgetClass, form1, nullptr);
    pumpPending();
    ViewNode::reparentWidget(nullptr, form2, child);
    ViewNode::reparentWidget(form1, nullptr, child);
    ViewNode::reparentWidget(form1, form2, nullptr);
    EXPECT_EQ(XtParent(child), form1);
    EXPECT_EQ(xParent(display(), child), XtWindow(form1));
    ViewNode::reparentWidget(form1, form2, child);
    EXPECT_EQ(XtParent(child), form2);
}

TEST_F(WithViews, DeletingTheNodeDestroysItsContainerAndTreeBox) {
    // Made with new and not through node(), since the test deletes it itself and the fixture would
    // otherwise delete it a second time.
    auto* b = new ViewNode(nullptr, subB);
    b->setParent(r);
    b->attachToView(view1);
    b->place(drawing, 200, 10, 0);
    Widget container = b->container();
    Widget box = b->treeBox();
    ASSERT_TRUE(container && box);
    delete b;
    pumpPending();
    EXPECT_EQ(reinterpret_cast<CompositeWidget>(form1)->composite.num_children, 0u);
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(drawing, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    // The box is gone by now, so its pointer serves as an address to compare and must not be
    // followed.
    for (Cardinal i = 0; i < n; ++i) EXPECT_NE(kids[i], box);
}

// A container not shown keeps its widgets where they are, but its X window
// and its menus' leave the view's and the root's children, where the server
// would pass them at every change of the shown drawing; shown again, they are
// back where Xt made them, so the container maps and its menu pops up.
TEST_F(WithViews, AContainerNotShownLeavesItsViewsAndTheRootsWindowsUntilShownAgain) {
    a->attachToView(view1);
    Widget container = a->container();
    ASSERT_NE(container, nullptr);
    Widget drawn = XtVaCreateManagedWidget("drawn", xmLabelWidgetClass, container, nullptr);
    // XmCreatePopupMenu returns the menu itself; the shell around it is its Xt parent. That shell
    // is a popup child of drawn, so it has to be found below the container and not on it.
    Widget menu = XmCreatePopupMenu(drawn, const_cast<char*>("menu"), nullptr, 0);
    XtVaCreateManagedWidget("item", xmPushButtonWidgetClass, menu, nullptr);
    Widget menuShell = XtParent(menu);
    // Gives the shell a window without posting the menu. Otherwise there would be no window whose
    // parent could be followed.
    XtRealizeWidget(menuShell);
    pumpPending();
    Window root = RootWindowOfScreen(XtScreen(container));
    // Establishes where both windows are to begin with, so the checks for a different parent below
    // show a real move.
    ASSERT_EQ(xParent(display(), container), XtWindow(form1));
    ASSERT_EQ(xParent(display(), menuShell), root);

    a->setDisplayState(0);
    pumpPending();
    // Hiding moves X windows and leaves the widget tree alone, so layout, resources and
    // destruction still go by the form as parent.
    EXPECT_EQ(XtParent(container), form1);
    EXPECT_EQ(XtParent(drawn), container);
    EXPECT_FALSE(mapped(display(), container));
    EXPECT_NE(xParent(display(), container), XtWindow(form1));
    EXPECT_NE(xParent(display(), menuShell), root);
    EXPECT_EQ(xParent(display(), drawn), XtWindow(container)) << "the container's own windows move with it";

    a->setDisplayState(1);
    pumpPending();
    EXPECT_EQ(xParent(display(), container), XtWindow(form1));
    EXPECT_EQ(xParent(display(), menuShell), root);
    EXPECT_TRUE(mapped(display(), container));
    EXPECT_TRUE(mapped(display(), drawn));

    // Moved to another view while not shown, it is shown there.
    a->setDisplayState(0);
    a->attachToView(view2);
    pumpPending();
    // The window was taken out of form1 while hidden, yet it must come back in form2: the place to
    // return to is the present Xt parent, not the one it had when it was hidden.
    EXPECT_EQ(xParent(display(), container), XtWindow(form2));
    EXPECT_EQ(xParent(display(), menuShell), root);
    EXPECT_TRUE(mapped(display(), container));
}

// A view destroyed with a container that is not shown takes the container's
// X windows and its menus' with it: none is left on the server.
TEST_F(WithViews, AViewDestroyedTakesTheWindowsOfItsContainersNotShown) {
    // A form of its own, because the test destroys it; form1 and form2 have to last until
    // TearDown.
    Widget form3 = XtVaCreateManagedWidget("form3", xmFormWidgetClass, drawing, nullptr);
    pumpPending();
    ViewArea* view3 = makeView(form3);
    auto* b = new ViewNode(nullptr, subB);
    b->setParent(r);
    b->attachToView(view3);
    Widget container = b->container();
    ASSERT_NE(container, nullptr);
    Widget menu = XmCreatePopupMenu(container, const_cast<char*>("menu"), nullptr, 0);
    XtVaCreateManagedWidget("item", xmPushButtonWidgetClass, menu, nullptr);
    XtRealizeWidget(XtParent(menu));
    pumpPending();
    // Takes the container's window out of form3's window. The server then no longer destroys it
    // along with the form's, so it has to be destroyed expressly.
    b->setDisplayState(0);
    pumpPending();
    // The window ids are saved now, as the widgets that hold them are gone after the form is
    // destroyed.
    const Window windows[] = {XtWindow(container), XtWindow(XtParent(menu))};

    XtDestroyWidget(form3);
    pumpPending();
    // The container was destroyed with the form as its descendant. The pointer is cleared so that
    // deleting the node does not destroy it again, and the view's pointer to the form is cleared
    // for the same reason.
    b->container_ = nullptr;
    b->setView(nullptr);
    view3->applicationWidget_ = nullptr;
    delete b;
    delete view3;
    // Makes the server carry out all destroy requests first, and lets errors from them go to the
    // usual handler and not to the one installed below.
    XSync(display(), False);
    for (Window w : windows) {
        // Static because the handler has to be a plain function pointer: a lambda with captures
        // would not convert to one. It is reset for each window.
        static bool badWindow;
        badWindow = false;
        XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent* e) {
            // Keeps a BadWindow once seen, so that a further error of another kind from the same
            // query does not undo it.
            badWindow = badWindow || e->error_code == BadWindow;
            return 0;
        });
        XWindowAttributes attributes;
        XGetWindowAttributes(display(), w, &attributes);
        XSync(display(), False);
        XSetErrorHandler(before);
        EXPECT_TRUE(badWindow) << "window " << w << " outlived its view";
    }
}

TEST_F(WithViews, AShownNodeRenamedRetitlesItsShell) {
    auto* holder = new Shell(nullptr);
    // The fake answers that the view's parent is a shell, which is what entitles it to the new
    // title.
    qzfake::onCall<int>("Shell::kind", [](const void*) { return static_cast<int>(kindShell); });
    view1->parent_ = holder;
    // The view and the state are set directly, without attachToView(), so the node counts as shown
    // though it has no container.
    a->setView(view1);
    a->displayState_ = 1;
    // The record owns its name as a heap string, so the old one is freed and the new one comes
    // from strdup, fit to be freed with the record later.
    free(subA->record()->name);
    subA->record()->name = strdup("Renamed");
    a->updateName();
    EXPECT_STREQ(a->iconDescription()->name, "Renamed");
    std::vector<qzfake::Call> titled = qzfake::callsTo("Shell::setTitle");
    ASSERT_EQ(titled.size(), 1u) << qzfake::log();
    EXPECT_EQ(titled[0].self, holder);
    EXPECT_EQ(titled[0].args[0], "\"Renamed\"");
    // view1 lives on until TearDown, so it must let go of the shell before the shell is deleted.
    view1->parent_ = nullptr;
    delete holder;
}

}  // namespace
