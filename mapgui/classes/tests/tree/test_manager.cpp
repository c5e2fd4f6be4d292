// The navigation tree manager and its tree windows on real widgets: which
// tree is in front as roots come and go, the strip and separator, the
// highlight of the root in front (through the real root buttons on scripted
// strip entries), the measure of the trees, the menu handler, and the
// answers of the window operations. The roots strip, the view nodes and the
// display shell are recording fakes; their behaviour is scripted here.
#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <map>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/PtrList.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/TreeDrawing.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "widgets/XzrBox.h"

namespace {

// The top-level window the manager lives in; it never goes with its children.
struct HolderShell : Relative {
    explicit HolderShell(Widget work) : Relative(nullptr) {
        kind_ = kindShell;
        workWidget_ = work;
        widget_ = work;
    }
    int removeChild(ZrInterface* child) override {
        Relative::removeChild(child);
        return fwDone;
    }
};

// A window of some other kind, for the child answers.
struct OtherWindow : Relative {
    explicit OtherWindow(int k) : Relative(nullptr) { kind_ = k; }
};

bool isMapped(Widget w) {
    if (w == nullptr || XtWindow(w) == 0) return false;
    XWindowAttributes a;
    XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a);
    return a.map_state != IsUnmapped;
}

unsigned char topAttachment(Widget w) {
    unsigned char a = 0;
    XtVaGetValues(w, XmNtopAttachment, &a, nullptr);
    return a;
}

int pushButtonOf(Widget w) {
    int v = 0;
    XtVaGetValues(w, "pushButton", &v, nullptr);
    return v;
}

class NavTreeMgrTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        XtGetApplicationResources(topLevel(), &res, euiResources, eui_resource_num, nullptr, 0);
        adjustResources();
        int error = 0;
        display_ = new DisplayShell(&error);
        _displayShellPtr = display_;
        display_->resources = &res;
        display_->rootNodes = new ObjectLst;
        scriptRootsStrip();

        XtVaSetValues(topLevel(), XmNwidth, 350, XmNheight, 400, nullptr);
        holderForm = XtVaCreateManagedWidget("holder", xmFormWidgetClass, topLevel(), XmNwidth, 350, XmNheight, 400,
                                             nullptr);
        holder = new HolderShell(holderForm);
        int status = -1;
        mgr = new NavTreeMgr(holder, 0, "NavTree", anchorLeft, anchorTop, WindowGeometry{100, 100, 100},
                             Background{const_cast<char*>("gray"), 1}, ColourCode{0, const_cast<char*>("gray")},
                             hasBox(), &status);
        ASSERT_EQ(fwDone, status);
        display_->navTreeMgr_ = mgr;
        ASSERT_TRUE(waitViewable(mgr->form));
    }

    void TearDown() override {
        delete mgr;
        for (ViewNode* n : nodes) delete n;
        delete holder;
        delete display_->rootNodes;
        display_->rootNodes = nullptr;
        _displayShellPtr = nullptr;
        delete display_;
        qzfake::clear();
        qzgui::GuiTest::TearDown();
    }

    virtual bool hasBox() const { return false; }
    virtual void adjustResources() {}

    // The strip as the real one would stand: kind 19, a scrolled window at
    // the top of the manager, one box button per root entry.
    void scriptRootsStrip() {
        qzfake::onCall<int>("ViewRoot::kind", [](const void*) { return int(kindViewRoot); });
        qzfake::onCall<void, ZrInterface*, Cursor, const char*, int, int, WindowGeometry, Background, ColourCode,
                       int*>("ViewRoot::ViewRoot", [this](const void* self, ZrInterface* parent, Cursor, const char*,
                                                          int, int, WindowGeometry, Background, ColourCode, int* st) {
            auto* strip = const_cast<ViewRoot*>(static_cast<const ViewRoot*>(self));
            strip->scrolledWindow = XtVaCreateManagedWidget(
                "rootsStrip", xmScrolledWindowWidgetClass, parent->workWidget(), XmNtopAttachment, XmATTACH_FORM,
                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNheight, 48,
                XmNmappedWhenManaged, False, nullptr);
            strip->setWidget(strip->scrolledWindow);
            *st = parent->addChild(strip);
        });
        qzfake::onCall<int, ViewNode*, IconEntry**>("ViewScrolledBox::findNodeEntry",
                                                    [this](const void*, ViewNode* node, IconEntry** entry) {
                                                        auto it = buttons.find(node);
                                                        if (it == buttons.end()) return int(fwNotFound);
                                                        *entry = &it->second;
                                                        return int(fwDone);
                                                    });
    }

    // A root view node of the display shell with its strip button.
    ViewNode* addRoot(const char* name) {
        ViewNode* node = makeNode(nullptr);
        Widget button = XtVaCreateWidget(name, xzrBoxWidgetClass, mgr->rootStrip->scrolledWindow, nullptr);
        buttons[node] = IconEntry{button, node};
        display_->rootNodes->append(node);
        mgr->addRoot(node);
        return node;
    }

    void removeRoot(ViewNode* node) {
        display_->rootNodes->remove(node);
        mgr->removeRoot(node);
    }

    ViewNode* makeNode(ViewNode* parent) {
        auto* node = new ViewNode(nullptr, nullptr);
        node->width_ = 60;
        node->height_ = 60;
        node->frameThickness_ = 1;
        linkNode(parent, node);
        nodes.push_back(node);
        return node;
    }

    Widget treeWidgetOf(ViewNode* root) {
        NavTree* tree = mgr->treeOf(root);
        return tree != nullptr ? tree->scrolledWindow() : nullptr;
    }

    // The last value the strip was made visible or hidden with; -1 for none.
    int lastStripVisibility() {
        int last = -1;
        for (const qzfake::Call& c : qzfake::callsTo("ScrolledBox::setVisible"))
            if (c.self == mgr->rootStrip) last = c.args[0] == "true" ? 1 : 0;
        return last;
    }

    int placements(ViewNode* node) {
        int n = 0;
        for (const qzfake::Call& c : qzfake::callsTo("ViewNode::place")) n += c.self == node ? 1 : 0;
        return n;
    }

    EuiResources res{};
    DisplayShell* display_ = nullptr;
    Widget holderForm = nullptr;
    HolderShell* holder = nullptr;
    NavTreeMgr* mgr = nullptr;
    std::vector<ViewNode*> nodes;
    std::map<ViewNode*, IconEntry> buttons;
};

TEST_F(NavTreeMgrTest, ConstructionBuildsTheFormStripSeparatorAndMeasuringArea) {
    EXPECT_EQ(kindNavTreeMgr, mgr->kind());
    EXPECT_EQ(mgr->form, mgr->widget());
    EXPECT_EQ(mgr->form, mgr->workWidget());
    EXPECT_STREQ("navigationTreeMgr", XtName(mgr->form));
    ASSERT_NE(nullptr, mgr->rootStrip);
    EXPECT_TRUE(holder->children()->isIn(mgr));
    EXPECT_TRUE(mgr->children()->isIn(mgr->rootStrip));
    ASSERT_NE(nullptr, mgr->separator);
    EXPECT_FALSE(XtIsManaged(mgr->separator));
    Widget top = nullptr;
    XtVaGetValues(mgr->separator, XmNtopWidget, &top, nullptr);
    EXPECT_EQ(mgr->rootStrip->scrolledWindow, top);
    ASSERT_NE(nullptr, mgr->drawingTree);
    EXPECT_TRUE(XtIsManaged(mgr->drawingTree));
    EXPECT_FALSE(isMapped(mgr->drawingTree));
    EXPECT_EQ(nullptr, mgr->boxWidget);
    EXPECT_EQ(nullptr, mgr->clientRecord);
    EXPECT_EQ(nullptr, mgr->currentTree());
}

// The first tree is the one in front, and its layout leaves it mapped.
TEST_F(NavTreeMgrTest, FirstRootIsInFrontAndShown) {
    ViewNode* a = addRoot("A");
    ASSERT_NE(nullptr, treeWidgetOf(a));
    EXPECT_EQ(treeWidgetOf(a), mgr->currentTree());
    pumpPending();
    EXPECT_TRUE(isMapped(treeWidgetOf(a)));
    EXPECT_TRUE(isMapped(mgr->form));
    EXPECT_FALSE(XtIsManaged(mgr->separator));
    EXPECT_EQ(XmATTACH_FORM, topAttachment(treeWidgetOf(a)));
    EXPECT_EQ(1, placements(a));
    EXPECT_EQ(1, mgr->roots()->length());
}

TEST_F(NavTreeMgrTest, SecondRootKeepsTheFirstInFrontAndHighlighted) {
    ViewNode* a = addRoot("A");
    ViewNode* b = addRoot("B");
    pumpPending();
    EXPECT_EQ(treeWidgetOf(a), mgr->currentTree());
    EXPECT_TRUE(XtIsManaged(treeWidgetOf(a)));
    EXPECT_TRUE(isMapped(treeWidgetOf(a)));
    // The new tree is laid out but stays behind.
    EXPECT_FALSE(XtIsManaged(treeWidgetOf(b)));
    EXPECT_LE(1, placements(b));
    EXPECT_EQ(1, pushButtonOf(buttons[a].widget));
    EXPECT_EQ(2, pushButtonOf(buttons[b].widget));
    EXPECT_TRUE(XtIsManaged(mgr->separator));
    EXPECT_EQ(1, lastStripVisibility());
    for (ViewNode* root : {a, b}) {
        Widget top = nullptr;
        XtVaGetValues(treeWidgetOf(root), XmNtopWidget, &top, nullptr);
        EXPECT_EQ(XmATTACH_OPPOSITE_WIDGET, topAttachment(treeWidgetOf(root)));
        EXPECT_EQ(mgr->separator, top);
    }
    EXPECT_EQ(XmATTACH_OPPOSITE_WIDGET, topAttachment(mgr->drawingTree));
    screenshot();
}

TEST_F(NavTreeMgrTest, RemovingTheRootInFrontBringsTheFirstRemainingOne) {
    ViewNode* a = addRoot("A");
    ViewNode* b = addRoot("B");
    ViewNode* c = addRoot("C");
    ASSERT_EQ(treeWidgetOf(a), mgr->currentTree());
    removeRoot(a);
    EXPECT_EQ(nullptr, mgr->treeOf(a));
    EXPECT_EQ(treeWidgetOf(b), mgr->currentTree());
    EXPECT_TRUE(XtIsManaged(treeWidgetOf(b)));
    EXPECT_FALSE(XtIsManaged(treeWidgetOf(c)));
    EXPECT_EQ(1, pushButtonOf(buttons[b].widget));
    EXPECT_EQ(2, pushButtonOf(buttons[c].widget));
    // Two roots remain: the strip and separator stay.
    EXPECT_TRUE(XtIsManaged(mgr->separator));
    // Removing a root behind leaves the front alone and rebuilds the strip.
    qzfake::clear();
    scriptRootsStrip();
    removeRoot(c);
    EXPECT_EQ(treeWidgetOf(b), mgr->currentTree());
    std::vector<qzfake::Call> refreshes = qzfake::callsTo("ViewRoot::refresh");
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ("true", refreshes.front().args[0]);
}

TEST_F(NavTreeMgrTest, TwoToOneRootHidesTheStripAndSeparator) {
    struct Case {
        const char* what;
        bool removeFront;
    } cases[] = {{"the root behind goes", false}, {"the root in front goes", true}};
    for (const Case& c : cases) {
        ViewNode* a = addRoot("A");
        ViewNode* b = addRoot("B");
        ASSERT_TRUE(XtIsManaged(mgr->separator)) << c.what;
        ViewNode* gone = c.removeFront ? a : b;
        ViewNode* stays = c.removeFront ? b : a;
        removeRoot(gone);
        pumpPending();
        EXPECT_FALSE(XtIsManaged(mgr->separator)) << c.what;
        EXPECT_EQ(0, lastStripVisibility()) << c.what;
        EXPECT_EQ(XmATTACH_FORM, topAttachment(mgr->drawingTree)) << c.what;
        EXPECT_EQ(XmATTACH_FORM, topAttachment(treeWidgetOf(stays))) << c.what;
        EXPECT_EQ(treeWidgetOf(stays), mgr->currentTree()) << c.what;
        EXPECT_TRUE(isMapped(treeWidgetOf(stays))) << c.what;
        removeRoot(stays);
        EXPECT_EQ(0, mgr->roots()->length()) << c.what;
        EXPECT_EQ(nullptr, mgr->currentTree()) << c.what;
    }
}

TEST_F(NavTreeMgrTest, NodesFindTheTreeOfTheirRoot) {
    ViewNode* a = addRoot("A");
    ViewNode* a1 = makeNode(a);
    ViewNode* a11 = makeNode(a1);
    ViewNode* loose = makeNode(nullptr);
    ASSERT_NE(nullptr, mgr->treeOf(a));
    EXPECT_EQ(mgr->treeOf(a), mgr->treeOf(a11));
    EXPECT_EQ(nullptr, mgr->treeOf(loose));
    EXPECT_EQ(nullptr, mgr->treeOf(nullptr));
    // A node in no tree: nothing is laid out, erased or forgotten.
    qzfake::clear();
    scriptRootsStrip();
    mgr->layoutTreeOf(loose);
    mgr->clearTreeOf(loose);
    mgr->forgetNode(loose);
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();
    // In the tree: the layout places the whole tree, clearing hides below the root.
    mgr->layoutTreeOf(a11);
    EXPECT_EQ(1, placements(a));
    EXPECT_EQ(1, placements(a11));
    NavTree* tree = mgr->treeOf(a);
    tree->selectedNode = a1;
    tree->selectedBox = mgr->form;
    mgr->forgetNode(a11);
    EXPECT_EQ(a1, tree->selectedNode);
    mgr->forgetNode(a1);
    EXPECT_EQ(nullptr, tree->selectedNode);
    EXPECT_EQ(nullptr, tree->selectedBox);
    // Each clearing hid the two nodes below the root.
    EXPECT_EQ(4u, qzfake::callsTo("ViewNode::hide").size());
}

// A box hidden in a tree on the screen costs the server every other box of
// the tree: clearing the tree in front hides its boxes while the tree is off
// the screen and shows it again after; a tree behind the front stays off.
TEST_F(NavTreeMgrTest, ClearingHidesTheBoxesWhileTheTreeIsOffTheScreen) {
    ViewNode* a = addRoot("A");
    ViewNode* b = addRoot("B");
    for (ViewNode* root : {a, b})
        for (int i = 0; i < 3; ++i) makeNode(makeNode(root));
    struct Case {
        const char* what;
        ViewNode* root;
        bool inFront;
    } cases[] = {{"the tree in front", a, true}, {"a tree behind", b, false}};
    for (const Case& c : cases) {
        NavTree* tree = mgr->treeOf(c.root);
        tree->layout();
        pumpPending();
        ASSERT_EQ(c.inFront, isMapped(tree->scrolledWindow())) << c.what;
        std::vector<bool> shownWhileHiding;
        qzfake::onCall<void>("ViewNode::hide", [&](const void*) {
            shownWhileHiding.push_back(isMapped(tree->scrolledWindow()));
        });
        tree->clear();
        EXPECT_EQ(std::vector<bool>(6, false), shownWhileHiding) << c.what;
        pumpPending();
        EXPECT_EQ(c.inFront, isMapped(tree->scrolledWindow())) << c.what;
        qzfake::onCall<void>("ViewNode::hide", [](const void*) {});
    }
}

TEST_F(NavTreeMgrTest, ChildrenOfOtherKindsAreRefused) {
    struct Case {
        int kind;
        int added, removed;
        bool stays;
    } cases[] = {
        {kindNavTree, fwDone, fwDone, false},
        {kindViewRoot, fwDone, fwInvalid, true},
        {kindMainWindow, fwInvalid, fwInvalid, false},
        {kindShell, fwInvalid, fwInvalid, false},
    };
    for (const Case& c : cases) {
        OtherWindow w(c.kind);
        EXPECT_EQ(c.added, mgr->addChild(&w)) << c.kind;
        EXPECT_EQ(c.removed, mgr->removeChild(&w)) << c.kind;
        EXPECT_EQ(c.stays, bool(mgr->children()->isIn(&w))) << c.kind;
        while (mgr->children()->isIn(&w)) mgr->children()->remove(&w);
    }
    WindowPosition where{10, 10, 0};
    EXPECT_EQ(fwRefused, mgr->acceptDrop(&where, 0, nullptr));
    EXPECT_EQ(fwDone, mgr->drag(&where));
}

TEST_F(NavTreeMgrTest, ChildAttachmentAlignsWithTheSeparatorOnceThereAreRoots) {
    OtherWindow tree(kindNavTree), strip(kindViewRoot), other(kindViewArea);
    Widget parent = nullptr, top = nullptr;
    mgr->childAttachment(&tree, &parent, &top);
    EXPECT_EQ(mgr->form, parent);
    EXPECT_EQ(nullptr, top);
    addRoot("A");
    for (OtherWindow* w : {&tree, &strip}) {
        mgr->childAttachment(w, &parent, &top);
        EXPECT_EQ(mgr->form, parent);
        EXPECT_EQ(mgr->separator, top);
    }
    mgr->childAttachment(&other, &parent, &top);
    EXPECT_EQ(nullptr, parent);
    EXPECT_EQ(nullptr, top);
}

TEST_F(NavTreeMgrTest, DetachOfTheOnlyWindowOfItsShellDoesNothing) {
    WindowPosition where{100, 100, 0};
    EXPECT_EQ(fwDone, mgr->detach(&where));
    EXPECT_TRUE(qzfake::callsTo("DisplayShell::createShell").empty());
    EXPECT_EQ(holder, mgr->parent());
}

TEST_F(NavTreeMgrTest, DetachBesideAnotherWindowAsksForAShellOfItsOwn) {
    OtherWindow sibling(kindMainWindow);
    holder->addChild(&sibling);
    WindowPosition where{120, 130, 0};
    EXPECT_EQ(fwDone, mgr->detach(&where));
    std::vector<qzfake::Call> made = qzfake::callsTo("DisplayShell::createShell");
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ("\"Navigation Tree\"", made[0].args[1]);
    EXPECT_EQ("\"NavTree\"", made[0].args[2]);
    EXPECT_EQ("false", made[0].args[4]);  // not iconic
    EXPECT_EQ("false", made[0].args[7]);  // not closable
    holder->removeChild(&sibling);
}

// Tree windows inside the manager.
TEST_F(NavTreeMgrTest, TreeWindowSizesItsAreaAndCentresTheView) {
    ViewNode* a = addRoot("A");
    NavTree* tree = mgr->treeOf(a);
    pumpPending();
    Widget clip = nullptr;
    XtVaGetValues(tree->scrolledWindow(), XmNclipWindow, &clip, nullptr);
    auto sizeOf = [](Widget w, int* width, int* height) {
        Dimension dw = 0, dh = 0;
        XtVaGetValues(w, XmNwidth, &dw, XmNheight, &dh, nullptr);
        *width = dw, *height = dh;
    };
    // The layout reads the clip window first; what it sees is what counts.
    int clipW = 0, clipH = 0, areaW = 0, areaH = 0;
    sizeOf(clip, &clipW, &clipH);
    tree->layout();
    sizeOf(tree->drawingArea, &areaW, &areaH);
    // A root alone is smaller than the clip window: exactly the clip's size.
    EXPECT_EQ(clipW, areaW);
    EXPECT_EQ(clipH, areaH);
    // Twelve children are wider than the window: the tree's width, the clip's height.
    for (int i = 0; i < 12; ++i) makeNode(a);
    int wantW = 0, wantH = 0;
    tree->drawing->requiredSize(a, &wantW, &wantH);
    sizeOf(clip, &clipW, &clipH);
    ASSERT_GT(wantW, clipW);
    ASSERT_LT(wantH, clipH);
    tree->layout();
    sizeOf(tree->drawingArea, &areaW, &areaH);
    EXPECT_EQ(wantW, areaW);
    EXPECT_EQ(clipH, areaH);
    // The view is centred whatever it was.
    Widget bar = nullptr;
    XtVaGetValues(tree->scrolledWindow(), XmNhorizontalScrollBar, &bar, nullptr);
    ASSERT_NE(nullptr, bar);
    XtVaSetValues(bar, XmNvalue, 0, nullptr);
    tree->layout();
    int value = -1, maximum = 0, slider = 0;
    XtVaGetValues(bar, XmNvalue, &value, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
    EXPECT_LT(0, value);
    EXPECT_EQ((maximum - slider) / 2, value);
    pumpPending();
    EXPECT_TRUE(isMapped(tree->scrolledWindow()));
    screenshot();
}

TEST_F(NavTreeMgrTest, TreeWindowWithoutRootOrBehindTheFront) {
    ViewNode* a = addRoot("A");
    ViewNode* b = addRoot("B");
    NavTree* behind = mgr->treeOf(b);
    behind->layout();
    pumpPending();
    EXPECT_FALSE(isMapped(behind->scrolledWindow()));
    EXPECT_EQ(kindNavTree, behind->kind());
    WindowPosition where{0, 0, 0};
    EXPECT_EQ(fwRefused, behind->acceptDrop(&where, 0, mgr));
    EXPECT_EQ(fwDone, behind->drag(&where));
    // A tree window moves only with its manager.
    EXPECT_EQ(fwInvalid, behind->detach(&where));
    EXPECT_EQ(fwInvalid, behind->attach(holder, WindowGeometry{100, 100, 0}));
    EXPECT_EQ(mgr, behind->parent());
    EXPECT_EQ(mgr->form, XtParent(behind->scrolledWindow()));
    // Forgetting a node that is not the selected one changes nothing.
    behind->selectedNode = b;
    behind->selectedBox = mgr->form;
    behind->forgetNode(a);
    EXPECT_EQ(b, behind->selectedNode);
    EXPECT_EQ(mgr->form, behind->selectedBox);
    // Without a root nothing is laid out, erased or drawn.
    int status = -1;
    NavTree bare(mgr, nullptr, 0, "ignored", anchorLeft, anchorTop, WindowGeometry{100, 100, 0},
                 Background{const_cast<char*>("gray"), 1}, ColourCode{}, 0, &status);
    EXPECT_EQ(fwDone, status);
    qzfake::clear();
    scriptRootsStrip();
    bare.layout();
    bare.clear();
    bare.drawLinks();
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();
}

// A press with the menu's button on empty tree space pops up the selected
// node's menu; other buttons and no selection do nothing.
TEST_F(NavTreeMgrTest, EmptySpacePopsUpTheSelectedBoxsMenu) {
    ViewNode* a = addRoot("A");
    NavTree* tree = mgr->treeOf(a);
    Widget box = XtVaCreateManagedWidget("boxA", xzrBoxWidgetClass, tree->drawingArea, XmNwidth, 60, XmNheight, 60,
                                         nullptr);
    XzrPopupItem item{const_cast<char*>("Close Window")};
    PtrList* items = ptrListCreate();
    ptrListAppend(items, &item);
    XzrBoxCreatePopupMenu(box, "A", items, WhitePixel(display(), DefaultScreen(display())));
    ptrListDestroy(items);
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    ASSERT_NE(nullptr, menu);
    unsigned int menuButton = 0;
    XtVaGetValues(menu, XmNwhichButton, &menuButton, nullptr);
    struct Case {
        const char* what;
        Widget selected;
        unsigned button;
        bool pops;
    } cases[] = {
        {"no box selected", nullptr, menuButton, false},
        {"another button", box, menuButton == 1 ? 2u : 1u, false},
        {"the menu's button", box, menuButton, true},
    };
    // A click's release unposts the menu again: count its pop-ups.
    int popups = 0;
    XtAddCallback(XtParent(menu), XmNpopupCallback,
                  [](Widget, XtPointer count, XtPointer) { ++*static_cast<int*>(count); }, &popups);
    ASSERT_TRUE(waitViewable(tree->drawingArea));
    for (const Case& c : cases) {
        popups = 0;
        tree->selectedBox = c.selected;
        // Empty space of the drawing area, well away from the box.
        Position x = 0, y = 0;
        XtTranslateCoords(tree->drawingArea, 200, 250, &x, &y);
        click(x, y, static_cast<int>(c.button));
        EXPECT_EQ(c.pops ? 1 : 0, popups) << c.what << ", menu button " << menuButton;
    }
    XtUnmanageChild(menu);
    tree->selectedBox = nullptr;
}

// With the title box: it carries the drag and drop and, integrated, the title.
class NavTreeMgrBoxTest : public NavTreeMgrTest {
protected:
    bool hasBox() const override { return true; }
    void adjustResources() override { res.navTreeIntegrated = True; }
};

TEST_F(NavTreeMgrBoxTest, TheTitleBoxCarriesDragAndDrop) {
    ASSERT_NE(nullptr, mgr->boxWidget);
    EXPECT_STREQ("boxNavTree", XtName(mgr->boxWidget));
    ASSERT_NE(nullptr, mgr->clientRecord);
    EXPECT_EQ(mgr->form, mgr->clientRecord->widget);
    EXPECT_EQ(mgr, mgr->clientRecord->window);
    EXPECT_EQ(display_, mgr->clientRecord->shell);
    EXPECT_TRUE(XtHasCallbacks(mgr->boxWidget, "dropCallback") == XtCallbackHasSome);
    EXPECT_TRUE(XtHasCallbacks(mgr->boxWidget, "dragCallback") == XtCallbackHasSome);
    int lines = 0;
    XtVaGetValues(mgr->boxWidget, "labelNum", &lines, nullptr);
    EXPECT_EQ(1, lines);
    EXPECT_TRUE(treeMatchesGolden(TREE_GOLDEN_DIR "/manager_with_box.txt", holderForm));
}

// Detached the title is the shell's; docked again the box shows it. Without
// a box there is no label to set.
TEST_F(NavTreeMgrBoxTest, DetachClearsAndAttachRestoresTheTitle) {
    auto labelLines = [this] {
        int lines = -1;
        XtVaGetValues(mgr->boxWidget, "labelNum", &lines, nullptr);
        return lines;
    };
    OtherWindow sibling(kindMainWindow);
    holder->addChild(&sibling);
    WindowPosition where{120, 130, 0};
    EXPECT_EQ(fwDone, mgr->detach(&where));
    EXPECT_EQ(0, labelLines());
    holder->removeChild(&sibling);
    Widget dockForm = XtVaCreateManagedWidget("dock", xmFormWidgetClass, holderForm, XmNwidth, 200, XmNheight, 200,
                                              nullptr);
    HolderShell dock(dockForm);
    EXPECT_EQ(fwDone, mgr->attach(&dock, WindowGeometry{100, 50, 0}));
    EXPECT_EQ(&dock, mgr->parent());
    EXPECT_EQ(dockForm, XtParent(mgr->form));
    EXPECT_EQ(1, labelLines());
    // Back, so the fixture tears the holder down as it made it.
    EXPECT_EQ(fwDone, mgr->attach(holder, WindowGeometry{100, 100, 0}));
}

TEST_F(NavTreeMgrTest, AttachWithoutABoxMovesTheManagerOnly) {
    Widget dockForm = XtVaCreateManagedWidget("dock", xmFormWidgetClass, holderForm, XmNwidth, 200, XmNheight, 200,
                                              nullptr);
    HolderShell dock(dockForm);
    EXPECT_EQ(fwDone, mgr->attach(&dock, WindowGeometry{100, 50, 0}));
    EXPECT_EQ(&dock, mgr->parent());
    EXPECT_TRUE(dock.children()->isIn(mgr));
    EXPECT_FALSE(holder->children()->isIn(mgr));
    EXPECT_EQ(nullptr, mgr->boxWidget);
    EXPECT_EQ(fwDone, mgr->attach(holder, WindowGeometry{100, 100, 0}));
}

}  // namespace
