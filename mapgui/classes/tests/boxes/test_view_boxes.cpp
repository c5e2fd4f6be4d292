// The view strips over hand-linked view nodes: icons and their chains, the
// children strip following its view area, the ancestors stack keeping or
// rebuilding its chain, drops on the stack, the roots strip counting roots,
// and the icons themselves (size, colours, menu, map widget).
#include "BoxFixture.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"
#include "widgets/Qzmap.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrUtil.h"

namespace {

using boxtest::leadOf;

Background grey() { return Background{const_cast<char*>("gray"), 1}; }

class ViewBoxesTest : public boxtest::StripTest {
protected:
    void SetUp() override {
        boxtest::StripTest::SetUp();
        area = newArea();
        // Anything recorded while the view area was built is dropped, so a test counts only its
        // own calls.
        clearLog();
    }
    // Forgets the calls so far; the view areas keep their scripted answers.
    void clearLog() {
        qzfake::clear();
        // The answers are registered after the clear and on each clearLog, because a test may
        // clear in its middle and still needs them.
        qzfake::onCall<int>("ViewArea::kind", [](const void*) { return static_cast<int>(kindViewArea); });
        // The view area shows what it is asked to show.
        qzfake::onCall<void, ViewNode*, ViewScrolledBox*>(
            "ViewArea::showNodeFrom", [](const void* self, ViewNode* node, ViewScrolledBox*) {
                // Without this the fake would only note the call and the strip, which reads the
                // area's current node on refresh, would keep showing the old children.
                static_cast<ViewArea*>(const_cast<void*>(self))->currentNode_ = node;
            });
    }
    void TearDown() override {
        // The areas use the holder's form as work widget, so they go before the base TearDown
        // destroys the holder.
        for (ViewArea* a : areas_) delete a;
        boxtest::StripTest::TearDown();
    }
    ViewArea* newArea() {
        int status = 0;
        auto* a = new ViewArea(nullptr, nullptr, LinkedWindowOptions{}, 0, nullptr, anchorLeft, anchorTop,
                               WindowGeometry{100, 100, 0}, grey(), ColourCode{}, &status);
        a->setWorkWidget(holder()->form);
        areas_.push_back(a);
        return a;
    }
    // A view area's strip: the children along the bottom, the stack at the left.
    template <class Box>
    std::unique_ptr<Box> viewStrip(ViewNode* node, ViewArea* owner, int verticalAnchor, WindowGeometry geometry) {
        // Starts at -1 so the 0 checked below must have been written by the constructor.
        int status = -1;
        auto box = std::make_unique<Box>(owner ? owner : area, 0, "strip", anchorLeft, verticalAnchor, geometry,
                                         grey(), ColourCode{}, node, &status);
        EXPECT_EQ(0, status);
        return box;
    }
    std::unique_ptr<ViewChildren> children(ViewNode* node, ViewArea* owner = nullptr) {
        return viewStrip<ViewChildren>(node, owner, anchorBottom, WindowGeometry{100, 20, 0});
    }
    std::unique_ptr<ViewStack> stack(ViewNode* node, ViewArea* owner = nullptr) {
        return viewStrip<ViewStack>(node, owner, anchorTop, WindowGeometry{20, 100, 0});
    }
    static Widget iconOf(ViewScrolledBox& box, ViewNode* node) {
        IconEntry* entry = nullptr;
        return box.findNodeEntry(node, &entry) == 0 ? entry->widget : nullptr;
    }
    static bool managed(ViewScrolledBox& box, ViewNode* node) {
        Widget w = iconOf(box, node);
        return w != nullptr && XtIsManaged(w);
    }
    static int managedCount(ViewScrolledBox& box) {
        int n = 0;
        ObjectLstIter it(box.entries);
        while (auto* e = static_cast<IconEntry*>(it++)) n += XtIsManaged(e->widget) ? 1 : 0;
        return n;
    }
    // The names of the managed icons, in chain order from the strip's start.
    static std::string chain(ViewScrolledBox& box) {
        bool vertical = box.orientation == stripVertical;
        std::vector<Widget> shown;
        ObjectLstIter it(box.entries);
        while (auto* e = static_cast<IconEntry*>(it++))
            if (XtIsManaged(e->widget)) shown.push_back(e->widget);
        std::string out;
        // Follows attachments instead of list order. Icons A1, A2, A3 with each hung on the one
        // before give "A1 A2 A3"; if A3 were left hanging on an unmanaged A2, the result would be
        // "A1 | broken after A1", which no expectation matches.
        std::string lead = "form";
        // Takes as many steps as there are shown icons, so attachments that form a loop cannot
        // keep it running. Names must be distinct within a strip, since the lead is matched by
        // name.
        for (size_t step = 0; step < shown.size(); ++step) {
            Widget next = nullptr;
            for (Widget w : shown)
                if (leadOf(w, vertical) == lead) next = w;
            if (next == nullptr) return out + " | broken after " + lead;
            out += (out.empty() ? "" : " ") + std::string(XtName(next));
            lead = XtName(next);
        }
        return out;
    }

    boxtest::Nodes nodes;
    ViewArea* area = nullptr;

private:
    std::vector<ViewArea*> areas_;
};

// ---- the children strip ---------------------------------------------------

TEST_F(ViewBoxesTest, ChildrenStripChainsTheChildrenAndRelinksOnRemoval) {
    ViewNode* a = nodes.add("A", nullptr);
    ViewNode* a1 = nodes.add("A1", a);
    ViewNode* a2 = nodes.add("A2", a);
    ViewNode* a3 = nodes.add("A3", a);
    area->currentNode_ = a;
    auto box = children(a);
    EXPECT_EQ(11, box->kind());
    EXPECT_EQ(area, box->owner());
    EXPECT_EQ("A1 A2 A3", chain(*box));
    EXPECT_EQ(3u, qzfake::callsTo("ViewNode::addSymbolWidget").size());
    EXPECT_EQ(1u, qzfake::callsTo("ViewArea::addChild").size());

    // Removing the middle icon must rehang A3 on A1; removing the first then hangs A3 on the form.
    // A node without an icon, as X below, changes nothing.
    box->removeViewNode(a2);
    EXPECT_EQ("A1 A3", chain(*box)) << "the third follows the first";
    EXPECT_FALSE(box->hasNode(a2));
    box->removeViewNode(a1);
    EXPECT_EQ("form", leadOf(iconOf(*box, a3), false)) << "the second takes the strip's start";
    ViewNode* stranger = nodes.add("X", nullptr);
    box->removeViewNode(stranger);
    EXPECT_EQ(1, box->entries->length());
    clearLog();
    box.reset();
    EXPECT_EQ(1u, qzfake::callsTo("ViewNode::removeSymbolWidget").size()) << "the node forgets the icon";
}

TEST_F(ViewBoxesTest, ChildrenStripFollowsTheViewAreaAndReusesItsIcons) {
    ViewNode* a = nodes.add("A", nullptr);
    ViewNode* a1 = nodes.add("A1", a);
    nodes.add("A2", a);
    ViewNode* a11 = nodes.add("A11", a1);
    area->currentNode_ = a;
    auto box = children(a);
    area->currentNode_ = a1;
    box->refresh();
    EXPECT_EQ("A11", chain(*box));
    // A1 and A2 stay from the first fill and A11 is added, which makes 3 entries although one icon
    // is managed.
    EXPECT_EQ(3, box->entries->length()) << "the icons of A's children stay, unmanaged";
    area->currentNode_ = a11;
    box->refresh();
    EXPECT_EQ(0, managedCount(*box)) << "a leaf gives an empty strip";
    area->currentNode_ = nullptr;
    box->refresh();
    EXPECT_EQ(0, managedCount(*box));
    clearLog();
    area->currentNode_ = a;
    box->refresh();
    EXPECT_EQ("A1 A2", chain(*box));
    EXPECT_TRUE(qzfake::callsTo("ViewNode::addSymbolWidget").empty()) << "icons are made once per node";
    box->viewChanged(a1, nullptr);
    EXPECT_EQ("A1 A2", chain(*box));
}

// Three outcomes by node state: a node on display gets its view raised, with replaceView off a
// node opens in a window of its own, and otherwise the strip's own view area shows it.
TEST_F(ViewBoxesTest, SelectingAChildRaisesItOrShowsItHereOrOpensItElsewhere) {
    ViewNode* a = nodes.add("A", nullptr);
    ViewNode* shown = nodes.add("Shown", a);
    ViewNode* other = nodes.add("Other", a);
    nodes.add("Grandchild", other);
    boxtest::RaiseCounter view;
    shown->displayState_ = 1;
    shown->view_ = &view;
    area->currentNode_ = a;
    auto box = children(a);

    box->iconSelected(iconOf(*box, shown), nullptr);
    EXPECT_EQ(1, view.raised);
    EXPECT_TRUE(qzfake::callsTo("ViewArea::showNodeFrom").empty());
    EXPECT_EQ("Shown Other", chain(*box)) << "a raise never changes the strip";

    resources.replaceView = False;
    int dummy = 0;
    // The address only marks the node as having a main window and is not a real one; it is cleared
    // below before the next case.
    other->mainWin_ = reinterpret_cast<Main_win*>(&dummy);
    box->iconSelected(iconOf(*box, other), nullptr);
    EXPECT_EQ(1u, qzfake::callsTo("DisplayShell::showSubmap").size()) << "a window of its own";
    EXPECT_TRUE(qzfake::callsTo("ViewArea::showNodeFrom").empty());
    other->mainWin_ = nullptr;

    resources.replaceView = True;
    box->setVisible(true);
    ASSERT_TRUE(waitViewable(iconOf(*box, other)));
    // Real pointer events are sent this time, so the icon must be viewable first and the callback
    // arrives only once events are pumped.
    doubleClick(iconOf(*box, other));
    ASSERT_TRUE(pumpUntil([] { return !qzfake::callsTo("ViewArea::showNodeFrom").empty(); }));
    pumpPending();
    auto shows = qzfake::callsTo("ViewArea::showNodeFrom");
    ASSERT_EQ(1u, shows.size());
    EXPECT_EQ(area, shows[0].self);
    // The fake has set Other as current node, so the strip's refresh finds Grandchild as its only
    // child.
    EXPECT_EQ("Grandchild", chain(*box)) << "the strip follows the view area";
}

TEST_F(ViewBoxesTest, SixHundredChildrenInOneStrip) {
    ViewNode* parent = nodes.add("P", nullptr);
    std::vector<std::string> names;
    // The names are complete before any c_str() is taken; a growing vector could move short
    // strings and leave earlier pointers dangling.
    for (int i = 0; i < 600; ++i) names.push_back("C" + std::to_string(i));
    for (const std::string& n : names) nodes.add(n.c_str(), parent);
    ViewNode* leaf = nodes.add("leaf", nullptr);
    area->currentNode_ = parent;
    auto box = children(parent);
    EXPECT_EQ(600, managedCount(*box));
    std::string expected;
    for (const std::string& n : names) expected += (expected.empty() ? "" : " ") + n;
    EXPECT_EQ(expected, chain(*box));
    // A separate root without children empties the strip; the icons stay, and going back must
    // manage the 600 again.
    area->currentNode_ = leaf;
    box->refresh();
    EXPECT_EQ(0, managedCount(*box)) << "all 600 unmanaged in one call";
    area->currentNode_ = parent;
    box->refresh();
    EXPECT_EQ(600, managedCount(*box));
}

// ---- the ancestors stack --------------------------------------------------

class StackTest : public ViewBoxesTest {
protected:
    void SetUp() override {
        ViewBoxesTest::SetUp();
        // The tree has root over A and B, and A over A1 over A11, so A11 has three ancestors and B
        // shares only root with them.
        root = nodes.add("root", nullptr);
        a = nodes.add("A", root);
        a1 = nodes.add("A1", a);
        a11 = nodes.add("A11", a1);
        b = nodes.add("B", root);
    }
    ViewNode *root = nullptr, *a = nullptr, *a1 = nullptr, *a11 = nullptr, *b = nullptr;
};

// Counts the unmap notices of a widget's window (an unmanaged icon unmaps).
struct UnmapCounter {
    // The widget must outlive the counter and the counter must not be copied: its address is the
    // closure, and Xt removes a handler only when procedure and closure match those registered.
    explicit UnmapCounter(Widget w) : widget(w) {
        XtAddEventHandler(w, StructureNotifyMask, False, handler, this);
    }
    ~UnmapCounter() { XtRemoveEventHandler(widget, StructureNotifyMask, False, handler, this); }
    static void handler(Widget, XtPointer self, XEvent* event, Boolean*) {
        if (event->type == UnmapNotify) ++static_cast<UnmapCounter*>(self)->unmaps;
    }
    Widget widget;
    int unmaps = 0;
};

TEST_F(StackTest, AMoveToADescendantKeepsTheChainAndAddsTheNewAncestors) {
    // The stack holds the ancestors of the base node but not the node itself: base A gives root,
    // base A11 gives root, A and A1.
    area->currentNode_ = a;
    auto box = stack(a);
    EXPECT_EQ(10, box->kind());
    EXPECT_EQ("root", chain(*box));
    EXPECT_EQ(root, box->topNode);
    box->setVisible(true);
    ASSERT_TRUE(waitViewable(iconOf(*box, root)));
    // Made once the icon is viewable, so only unmaps caused by the moves are counted.
    UnmapCounter rootIcon(iconOf(*box, root));

    box->setBaseNode(a11);
    EXPECT_EQ("root A A1", chain(*box));
    EXPECT_EQ(a11, box->baseNode);
    EXPECT_EQ(a1, box->topNode);
    // Notices come from the server, so they are pumped in first; without this a count of 0 would
    // prove nothing.
    pumpPending();
    EXPECT_EQ(0, rootIcon.unmaps) << "the shown part of the chain stays";

    // B does not lie below A11, so the chain is taken down and built again. Its text is "root", as
    // it could have been without that, and the unmap count of 1 is what tells the two apart.
    box->setBaseNode(b);
    EXPECT_EQ("root", chain(*box));
    pumpPending();
    EXPECT_EQ(1, rootIcon.unmaps) << "a move elsewhere shows the whole chain again";
    EXPECT_FALSE(managed(*box, a));
    EXPECT_TRUE(box->hasNode(a)) << "icons stay in the box";
    screenshot();
}

TEST_F(StackTest, SelectingAnAncestorHidesItAndWhatFollowsIt) {
    area->currentNode_ = a11;
    auto box = stack(a11);
    EXPECT_EQ("root A A1", chain(*box));
    box->setVisible(true);
    Widget aIcon = iconOf(*box, a);
    ASSERT_TRUE(waitViewable(aIcon));
    // One click is enough on the stack. It makes A the current and base node, so A and A1 leave
    // the chain and root becomes the top.
    click(aIcon);
    ASSERT_TRUE(pumpUntil([&] { return !qzfake::callsTo("ViewArea::showNodeFrom").empty(); }));
    EXPECT_EQ("root", chain(*box));
    EXPECT_EQ(a, area->currentNode());
    EXPECT_EQ(a, box->baseNode);
    EXPECT_EQ(root, box->topNode);

    // A displayed ancestor is raised and the stack stays.
    box->setBaseNode(a11);
    boxtest::RaiseCounter view;
    a->displayState_ = 1;
    a->view_ = &view;
    clearLog();
    box->climbTo(a);
    EXPECT_EQ(1, view.raised);
    EXPECT_EQ("root A A1", chain(*box));
    EXPECT_TRUE(qzfake::callsTo("ViewArea::showNodeFrom").empty());
}

TEST_F(StackTest, HideChainAnswersByWhatItFinds) {
    area->currentNode_ = a11;
    auto box = stack(a11);
    // Both ends need an icon, and the second must be the first or one of its ancestors; otherwise
    // the answer is 5.
    EXPECT_EQ(5, box->hideChain(a1, b)) << "B has no icon";
    // Going to B1 and back gives B an icon that stays in the box unmanaged, so the next failure is
    // about ancestry and not a missing icon.
    box->setBaseNode(nodes.add("B1", b));
    box->setBaseNode(a11);
    EXPECT_EQ("root A A1", chain(*box));
    EXPECT_EQ(5, box->hideChain(a1, b)) << "B is no ancestor of A1";
    EXPECT_EQ(5, box->hideChain(a11, root)) << "A11 has no icon";
    EXPECT_EQ(0, box->hideChain(a1, a1));
    EXPECT_EQ("root A", chain(*box));
    EXPECT_TRUE(ViewScrolledBox::isAncestor(a11, root));
    // A node is not its own ancestor, and null on either side gives false.
    EXPECT_FALSE(ViewScrolledBox::isAncestor(a11, a11));
    EXPECT_FALSE(ViewScrolledBox::isAncestor(nullptr, root));
    EXPECT_FALSE(ViewScrolledBox::isAncestor(a11, nullptr));
}

TEST_F(StackTest, AViewChangeRebuildsTheChainUnderTheNewParent) {
    area->currentNode_ = a1;
    auto box = stack(a1);
    EXPECT_EQ("root A", chain(*box));
    // A1's submap moved under B.
    a->firstChild_ = nullptr;
    // Both directions of the link are changed by hand, up from A1 and down from B, before the
    // strip is told; the rebuilt chain follows the parent links as they then stand.
    a1->parent_ = b;
    b->firstChild_ = a1;
    box->viewChanged(a1, b);
    EXPECT_EQ(b, box->topNode);
    EXPECT_EQ("root B", chain(*box));
    EXPECT_FALSE(managed(*box, a));
}

TEST_F(StackTest, DropsOnTheStack) {
    area->currentNode_ = a1;
    auto box = stack(a1);
    // A plain holder window is not a kind the stack takes, and the refusal is 10.
    boxtest::Holder notAView(holder()->form, 10, 10);
    EXPECT_EQ(10, box->acceptDrop(nullptr, 0, &notAView));

    clearLog();
    EXPECT_EQ(0, box->acceptDrop(nullptr, 0, area)) << "its own view area";
    EXPECT_EQ(a1, box->baseNode);
    EXPECT_TRUE(qzfake::callsTo("ViewArea::showNodeFrom").empty());
    EXPECT_TRUE(qzfake::callsTo("ViewArea::attach").empty());
    EXPECT_EQ("root A", chain(*box));

    ViewArea* other = newArea();
    // B1 lives under B, so taking over the other area's node must move the chain from root A to
    // root B.
    other->currentNode_ = nodes.add("B1", b);
    clearLog();
    EXPECT_EQ(0, box->acceptDrop(nullptr, 0, other));
    EXPECT_EQ("root B", chain(*box));
    EXPECT_EQ(other->currentNode(), box->baseNode);
    EXPECT_EQ(b, box->topNode);
    // The node goes to the stack's own area, while the area that was dropped gets attach; checking
    // self tells these apart.
    auto shows = qzfake::callsTo("ViewArea::showNodeFrom");
    ASSERT_EQ(1u, shows.size());
    EXPECT_EQ(area, shows[0].self);
    auto attaches = qzfake::callsTo("ViewArea::attach");
    ASSERT_EQ(1u, attaches.size());
    EXPECT_EQ(other, attaches[0].self);

    // A strip of the other view area brings that area's node.
    other->currentNode_ = a11;
    // The strip built on the other area speaks for it in the drop, so the node comes from that
    // area. Dropping it again finds A11 already shown and only returns 0.
    auto otherStrip = children(a11, other);
    clearLog();
    EXPECT_EQ(0, box->acceptDrop(nullptr, 0, otherStrip.get()));
    EXPECT_EQ("root A A1", chain(*box));
    EXPECT_EQ(1u, qzfake::callsTo("ViewArea::attach").size());
    clearLog();
    EXPECT_EQ(0, box->acceptDrop(nullptr, 0, otherStrip.get())) << "the node it already shows";
    EXPECT_TRUE(qzfake::callsTo("ViewArea::showNodeFrom").empty());
}

// ---- drops of icons ---------------------------------------------------------

TEST_F(ViewBoxesTest, ADroppedIconRaisesAShownNodeOrGoesToTheDropHandling) {
    ViewNode* a = nodes.add("A", nullptr);
    ViewNode* shown = nodes.add("Shown", a);
    ViewNode* hidden = nodes.add("Hidden", a);
    boxtest::RaiseCounter view;
    shown->displayState_ = 1;
    shown->view_ = &view;
    area->currentNode_ = a;
    auto box = children(a);
    XzrDragDropCallbackStruct drop{};
    drop.reason = 4;
    // A node on display is only raised and the drop callback is not called; the hidden one goes
    // there instead. Either way the strip remembers the node as its last one.
    box->iconDropped(iconOf(*box, shown), &drop);
    EXPECT_EQ(1, view.raised);
    EXPECT_EQ(shown, box->lastNode());
    EXPECT_TRUE(qzfake::callsTo("dropCallback").empty());
    // Read after iconDropped has returned, so the client record it points to must live longer than
    // that call.
    const ClientType* client = nullptr;
    qzfake::onCall<void, Widget, XtPointer, XtPointer>("dropCallback", [&](const void*, Widget, XtPointer c, XtPointer d) {
        client = static_cast<const ClientType*>(c);
        EXPECT_EQ(&drop, d);
    });
    box->iconDropped(iconOf(*box, hidden), &drop);
    EXPECT_EQ(hidden, box->lastNode());
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(box.get(), client->window);
    EXPECT_EQ(shell, client->shell);
    EXPECT_EQ(nullptr, client->widget);

    // Dropped on the desktop: the node's submap opens in a window of its own there.
    Submap* submap = new Submap(nullptr, nullptr);
    submap->viewNode_ = hidden;
    hidden->submap_ = submap;
    // The position is copied to the node, but its flag arrives as 0 although 1 was passed in. With
    // no main window the submap is displayed.
    WindowPosition where{120, 80, 1};
    clearLog();
    EXPECT_EQ(0, box->detach(&where));
    EXPECT_EQ(120, hidden->placement_.x);
    EXPECT_EQ(80, hidden->placement_.y);
    EXPECT_EQ(0, hidden->placement_.flag);
    EXPECT_EQ(1u, qzfake::callsTo("Submap::display").size());
    int dummy = 0;
    // With a main window in place detach clears the node's view and shows the node through the
    // shell instead.
    hidden->mainWin_ = reinterpret_cast<Main_win*>(&dummy);
    hidden->view_ = &view;
    clearLog();
    EXPECT_EQ(0, box->detach(&where));
    EXPECT_EQ(nullptr, hidden->view_);
    EXPECT_EQ(1u, qzfake::callsTo("DisplayShell::showViewNode").size());
    // The borrowed pointers are taken off the node before the submap is freed, as nodes deletes
    // the node after the test body.
    hidden->mainWin_ = nullptr;
    hidden->submap_ = nullptr;
    delete submap;
}

// ---- the icons --------------------------------------------------------------

TEST_F(ViewBoxesTest, AnIconIsABoxWithAMapWidgetShowingTheNode) {
    ViewNode* a = nodes.add("A", nullptr);
    ViewNode* shown = nodes.add("Shown", a, 90, 50);
    ViewNode* picture = nodes.add("Picture", a);
    shown->displayState_ = 1;
    picture->iconDescription_.iconType = 0;
    picture->iconDescription_.fileName = const_cast<char*>("/nonexistent/background.gif");
    // The strip's constructor builds its icons, so the answer must be registered before children()
    // is called and after SetUp's clear.
    qzfake::onCall<void, int*, int*, int*, int*, int*, char**, MapSymbol**>(
        "ViewNode::iconParameters", [](const void*, int* shape, int* pic, int*, int*, int* status, char** label,
                                       MapSymbol**) {
            *shape = nodeShapeRootMap;
            *pic = 0;
            *status = 3;
            *label = const_cast<char*>("RootMap");
        });
    area->currentNode_ = a;
    auto box = children(a);
    Widget icon = iconOf(*box, shown);
    Dimension w = 0, h = 0;
    XtVaGetValues(icon, XmNwidth, &w, XmNheight, &h, nullptr);
    // The node asks for 90 x 50 but a strip outside the tree uses the 60 x 60 of the resource
    // record.
    EXPECT_EQ(60, w) << "outside the tree the resource size";
    EXPECT_EQ(60, h);
    Pixel status = 0;
    XtVaGetValues(icon, "statusColor", &status, nullptr);
    // Colours are compared as converted pixels, because the icon's resource gives a pixel and not
    // a name.
    EXPECT_EQ(XzrConvertColor(box->house, "blue"), status) << "shown in its view";
    XtVaGetValues(iconOf(*box, picture), "statusColor", &status, nullptr);
    EXPECT_EQ(XzrConvertColor(box->house, "white"), status);
    String file = nullptr;
    XtVaGetValues(iconOf(*box, picture), "fileName", &file, nullptr);
    EXPECT_STREQ("/nonexistent/background.gif", file);
    XtVaGetValues(icon, "fileName", &file, nullptr);
    EXPECT_TRUE(file == nullptr || *file == '\0') << "a colour icon gets no file name";

    // XmNchildren yields the widget's own list, so it is not freed, and the count is checked
    // before the first child is read.
    WidgetList kids = nullptr;
    Cardinal count = 0;
    XtVaGetValues(icon, XmNchildren, &kids, XmNnumChildren, &count, nullptr);
    ASSERT_GE(count, 1u);
    Widget map = kids[0];
    EXPECT_STREQ("MapWidget", XtName(map));
    EXPECT_TRUE(XtIsSubclass(map, QzmapWidgetClass));
    EXPECT_TRUE(XtIsManaged(map));
    int radius = 0;
    XtVaGetValues(map, "mapRadius", &radius, nullptr);
    EXPECT_EQ(12, radius);
    EXPECT_GE(QzmapSetStatus(map, 0x40000001, 3), 0) << "the node's icon is the map widget's first";
    EXPECT_LT(QzmapSetStatus(map, 0x40000002, 3), 0) << "and its only one";
    auto adds = qzfake::callsTo("ViewNode::addSymbolWidget");
    ASSERT_EQ(2u, adds.size());
    box->setVisible(true);
    ASSERT_TRUE(waitViewable(icon));
    // Compared once the strip is viewable, so the widget tree is read after its layout and not in
    // the middle of it.
    EXPECT_TRUE(treeMatchesGolden(std::string(BOXES_GOLDEN_DIR) + "/children_icons.txt", box->scrolledWindow));
    screenshot();
}

// ---- the roots strip ---------------------------------------------------------

class RootStripTest : public ViewBoxesTest {
protected:
    void SetUp() override {
        ViewBoxesTest::SetUp();
        int status = 0;
        manager = new NavTreeMgr(nullptr, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{100, 100, 0}, grey(),
                                 ColourCode{}, true, &status);
        manager->setWorkWidget(holder()->form);
        // The test owns this list and its entries; TearDown frees the entries, then the list, then
        // unhooks the manager from the shell before deleting it, as the base TearDown deletes the
        // shell.
        manager->roots_ = new ObjectLst;
        shell->navTreeMgr_ = manager;
    }
    void TearDown() override {
        if (manager != nullptr) {
            ObjectLstIter it(manager->roots_);
            while (auto* e = static_cast<RootEntry*>(it++)) delete e;
            delete manager->roots_;
            manager->roots_ = nullptr;
            shell->navTreeMgr_ = nullptr;
            delete manager;
        }
        ViewBoxesTest::TearDown();
    }
    // The entry may carry a null node, which one test uses for a root that gets no icon.
    void addRoot(ViewNode* root) { manager->roots_->append(new RootEntry{nullptr, root}); }
    std::unique_ptr<ViewRoot> strip() {
        int status = -1;
        auto box = std::make_unique<ViewRoot>(manager, 0, "roots", anchorLeft, anchorTop, WindowGeometry{100, 12, 0},
                                              grey(), ColourCode{}, &status);
        EXPECT_EQ(0, status);
        return box;
    }
    NavTreeMgr* manager = nullptr;
};

TEST_F(RootStripTest, RefreshCountsEveryRootAndChainsTheIcons) {
    ViewNode* r1 = nodes.add("R1", nullptr, 70, 50);
    ViewNode* r2 = nodes.add("R2", nullptr, 70, 50);
    ViewNode* r3 = nodes.add("R3", nullptr, 70, 50);
    r1->displayState_ = 1;
    addRoot(r1);
    addRoot(r2);
    auto box = strip();
    EXPECT_EQ(19, box->kind());
    EXPECT_TRUE(box->isTreeBox());
    // An impossible count, so the 2 below must come from this refresh.
    numRootNodes = -1;
    box->refresh(false);
    EXPECT_EQ(2, numRootNodes);
    EXPECT_EQ("R1 R2", chain(*box));
    addRoot(nullptr);  // a root that gets no place
    // R3 comes after the null root, so it is counted (R1, R2, null, R3 make 4) but stays out of
    // the chain, which ends at the gap.
    addRoot(r3);
    box->refresh(true);
    EXPECT_EQ(4, numRootNodes) << "counted, also without a place";
    EXPECT_EQ("R1 R2", chain(*box)) << "the chain stops at the first root without an icon";

    Widget icon = iconOf(*box, r1);
    Dimension w = 0, h = 0;
    XtVaGetValues(icon, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(70, w) << "the node's own size";
    EXPECT_EQ(50, h);
    Pixel status = 0;
    // displayState_ is 1 for this node, which would give blue in a children strip.
    XtVaGetValues(icon, "statusColor", &status, nullptr);
    EXPECT_EQ(XzrConvertColor(box->house, "white"), status) << "roots strip: never the shown colour";

    Widget menu = nullptr;
    XtVaGetValues(icon, "boxMenu", &menu, nullptr);
    ASSERT_NE(nullptr, menu);
    struct Item {
        const char* label;
        bool sensitive;
    } items[] = {{"Show...", true},
                 {"Close Window", false},
                 {"Close Submap, Descendents and Windows", false},
                 {"Close Unnecessary Submaps(Submap and its Descendents)", false}};
    WidgetList kids = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &count, nullptr);
    // Items are looked up by widget name, so their order and other children in the menu do not
    // matter.
    for (const Item& item : items) {
        Widget found = nullptr;
        for (Cardinal i = 0; i < count; ++i)
            if (std::string(XtName(kids[i])) == item.label) found = kids[i];
        ASSERT_NE(nullptr, found) << item.label;
        EXPECT_EQ(item.sensitive, XtIsSensitive(found) != 0) << item.label;
    }
}

TEST_F(RootStripTest, ADoubleClickShowsTheRootAndARemovedRootLeavesTheChainWhole) {
    ViewNode* r1 = nodes.add("R1", nullptr);
    ViewNode* r2 = nodes.add("R2", nullptr);
    ViewNode* r3 = nodes.add("R3", nullptr);
    addRoot(r1);
    addRoot(r2);
    addRoot(r3);
    auto box = strip();
    box->refresh(false);
    box->setVisible(true);
    Widget icon = iconOf(*box, r2);
    ASSERT_TRUE(waitViewable(icon));
    doubleClick(icon);
    ASSERT_TRUE(pumpUntil([] { return !qzfake::callsTo("displayViewNavTreeCallbackFunction").empty(); }));
    auto shows = qzfake::callsTo("displayViewNavTreeCallbackFunction");
    // The fakes log arguments as text, so the expected pointer goes through the same conversion.
    EXPECT_EQ(qzfake::text(static_cast<void*>(r2)), shows[0].args[1]) << "the node is the client data";

    // Roots have no parent node: the strip's own icons are relinked.
    box->removeViewNode(r1);
    // R2 moves to the strip's start when R1 goes; R3 is last, so its removal leaves no icon to
    // rehang.
    EXPECT_EQ("R2 R3", chain(*box));
    box->removeViewNode(r3);
    EXPECT_EQ("R2", chain(*box));
}

TEST_F(RootStripTest, SelectingARootShowsItsTreeAndHighlightsIt) {
    ViewNode* r1 = nodes.add("R1", nullptr);
    ViewNode* r2 = nodes.add("R2", nullptr);
    addRoot(r1);
    addRoot(r2);
    auto box = strip();
    box->refresh(false);
    int status = 0;
    NavTree tree(nullptr, r2, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{}, grey(), ColourCode{}, 0, &status);
    tree.scrolledWindow_ = holder()->form;
    // treeOf is scripted to return null first and the address of the local tree later; only with a
    // tree may showTree and the highlight run.
    qzfake::returns<NavTree*>("NavTreeMgr::treeOf", nullptr);
    box->iconSelected(iconOf(*box, r2), nullptr);
    EXPECT_TRUE(qzfake::callsTo("NavTreeMgr::showTree").empty()) << "no tree, nothing";
    qzfake::returns<NavTree*>("NavTreeMgr::treeOf", &tree);
    box->iconSelected(iconOf(*box, r2), nullptr);
    auto shows = qzfake::callsTo("NavTreeMgr::showTree");
    ASSERT_EQ(1u, shows.size());
    EXPECT_EQ(qzfake::text(holder()->form), shows[0].args[0]);
    auto highlights = qzfake::callsTo("refreshRootButtons");
    ASSERT_EQ(1u, highlights.size());
    EXPECT_EQ(qzfake::text(static_cast<ViewRoot*>(box.get())), highlights[0].args[0]);
    EXPECT_EQ(qzfake::text(r2), highlights[0].args[1]);
    EXPECT_EQ("0", highlights[0].args[2]);
}

}  // namespace
