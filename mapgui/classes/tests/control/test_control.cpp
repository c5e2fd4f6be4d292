// The control pane on a private X server: its buttons by the flags, the ties
// to the neighbours and their release while hidden, put-off managing, and
// "Tree" and "Tools" raising the shell that holds the navigation tree or the
// tool palette (read back from the server's stacking order).
#include "StandIns.h"

#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include <memory>
#include <string>

#include "classes/Control.h"
#include "classes/DisplayShell.h"
#include "classes/NavTreeMgr.h"
#include "classes/ToolPalette.h"
#include "widgets/WidgetShield.h"

#ifndef CONTROL_TEST_DIR
#define CONTROL_TEST_DIR "."
#endif

namespace {

// With the fallback directory this is "./golden/", so the golden file is then found only when the
// test runs from its own source directory.
const std::string kGolden = std::string(CONTROL_TEST_DIR) + "/golden/";

// Which of position and widget counts depends on attachment: position for XmATTACH_POSITION,
// widget for XmATTACH_WIDGET.
struct Edge {
    unsigned char attachment = 0;
    int position = 0;
    Widget widget = nullptr;
};

// XtVaGetValues writes through untyped pointers by the size of the resource, so the field types of
// Edge must match Motif's: unsigned char, int and Widget. The three names have to belong to the
// same side of the widget.
Edge edgeOf(Widget w, const char* attachment, const char* position, const char* widget) {
    Edge e;
    XtVaGetValues(w, attachment, &e.attachment, position, &e.position, widget, &e.widget, nullptr);
    return e;
}

class ControlTest : public qzgui::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        qzfake::clear();
        wsEnableByApp = 1;
        resources = &standin::resourcesFor(topLevel());
        standin::scriptWindowBases(resources);
        int error = 0;
        displayShell = new DisplayShell(&error);
        _displayShellPtr = displayShell;
        holder = std::make_unique<standin::TopShell>(display(), "mainShell", 400, 300, 0, 0);
        // Takes the upper 80 percent of the form. The form below takes the bottom 20 percent from
        // position 20 to the right edge, so the lower left corner, 20 by 20 percent, stays free
        // for the pane.
        upper = XtVaCreateManagedWidget("column", xmFormWidgetClass, holder->form, XmNtopAttachment, XmATTACH_FORM,
                                        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                        XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 80, nullptr);
        right = XtVaCreateManagedWidget("park", xmFormWidgetClass, holder->form, XmNtopAttachment,
                                        XmATTACH_POSITION, XmNtopPosition, 80, XmNrightAttachment, XmATTACH_FORM,
                                        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION,
                                        XmNleftPosition, 20, nullptr);
    }

    void TearDown() override {
        // Panes and windows go before the shells they hang under, and the display shell goes last.
        // Changing this order would leave objects whose parent is already deleted.
        panes.clear();
        windows.clear();
        holder.reset();
        treeShell.reset();
        delete displayShell;
        displayShell = nullptr;
        _displayShellPtr = nullptr;
        GuiTest::TearDown();
    }

    // In the holder's work form, anchored left and bottom, 12 by 12 percent,
    // as the view area and the control desk place it.
    Control* make(ControlFlags flags, int* status, unsigned char manageNow = 1, Widget up = nullptr,
                  Widget side = nullptr, ZrInterface* parent = nullptr) {
        if (!parent) parent = holder.get();
        Background bg{const_cast<char*>("gray"), 1};
        ColourCode code{0, const_cast<char*>("gray")};
        WindowGeometry g{12, 12, 0};
        // The value 1 picks the constructor without a manage argument; anything else is passed on
        // explicitly. A null neighbour is replaced by the fixture's own, so a missing neighbour
        // cannot be tested through this helper.
        Control* c = manageNow == 1 ? new Control(parent, flags, up ? up : upper, side ? side : right, 0, "pane",
                                                  anchorLeft, anchorBottom, g, bg, code, status)
                                    : new Control(parent, flags, up ? up : upper, side ? side : right, 0, "pane",
                                                  anchorLeft, anchorBottom, g, bg, code, manageNow, status);
        // The pane is kept even when construction reported an error, so a test can look at a
        // half-built one. The returned pointer is borrowed and ends with panes.clear().
        panes.emplace_back(c);
        return c;
    }

    // Needed before a test clicks or asks the server about a window: until the holder is realized,
    // its widgets have no window ids.
    void show() {
        holder->realize();
        XtMapWidget(holder->shell);
        ASSERT_TRUE(waitViewable(holder->form));
        pumpPending();
    }

    EuiResources* resources = nullptr;
    DisplayShell* displayShell = nullptr;
    std::unique_ptr<standin::TopShell> holder;
    std::unique_ptr<standin::TopShell> treeShell;
    Widget upper = nullptr;
    Widget right = nullptr;
    // Sole owner of the panes, so clearing it deletes them, which one test uses on purpose.
    std::vector<std::unique_ptr<Control>> panes;
    std::vector<std::unique_ptr<ZrInterface>> windows;
};

TEST_F(ControlTest, TheFlagsChooseTheButtonsAndTheirHalves) {
    // Two buttons split the height at the middle, 1 to 49 and 51 to 99; a single one gets 1 to 99.
    // The zeros for an absent button are never compared, since the loop below skips null widgets.
    struct Case {
        const char* what;
        unsigned char tree, tools;
        bool wantTree, wantTools;
        int treeTop, treeBottom, toolsTop, toolsBottom;
    } cases[] = {
        {"both", 1, 1, true, true, 1, 49, 51, 99},
        {"tree only", 1, 0, true, false, 1, 99, 0, 0},
        {"tools only", 0, 1, false, true, 0, 0, 1, 99},
        {"neither", 0, 0, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1 so that a constructor that never sets the status is noticed.
        int status = -1;
        Control* pane = make(ControlFlags{0, c.tree, c.tools}, &status);
        ASSERT_EQ(0, status);
        EXPECT_EQ(kindControl, pane->kind());
        ASSERT_NE(nullptr, pane->frame);
        EXPECT_EQ(pane->frame, pane->widget());
        EXPECT_STREQ("frameControl", XtName(pane->frame));
        EXPECT_STREQ("formControl", XtName(pane->form));
        EXPECT_TRUE(XtIsManaged(pane->frame));
        EXPECT_EQ(c.wantTree, pane->treeButton != nullptr);
        EXPECT_EQ(c.wantTools, pane->toolsButton != nullptr);
        WidgetList kids = nullptr;
        Cardinal count = 0;
        XtVaGetValues(pane->form, XmNchildren, &kids, XmNnumChildren, &count, nullptr);
        // Counts the form's children, so an extra widget besides the wanted buttons fails too;
        // "neither" must give 0.
        EXPECT_EQ(static_cast<Cardinal>(c.wantTree) + c.wantTools, count);
        struct Button {
            Widget w;
            const char* name;
            const char* label;
            int top, bottom;
        } buttons[] = {{pane->treeButton, "navigationTreeWidget", "Tree", c.treeTop, c.treeBottom},
                       {pane->toolsButton, "toolPaletteWidget", "Tools", c.toolsTop, c.toolsBottom}};
        for (const Button& b : buttons) {
            if (!b.w) continue;
            EXPECT_STREQ(b.name, XtName(b.w));
            EXPECT_EQ(b.label, standin::labelOf(b.w));
            EXPECT_TRUE(XtIsManaged(b.w));
            EXPECT_EQ(b.top, edgeOf(b.w, XmNtopAttachment, XmNtopPosition, XmNtopWidget).position);
            EXPECT_EQ(b.bottom, edgeOf(b.w, XmNbottomAttachment, XmNbottomPosition, XmNbottomWidget).position);
            EXPECT_EQ(1, edgeOf(b.w, XmNleftAttachment, XmNleftPosition, XmNleftWidget).position);
            EXPECT_EQ(99, edgeOf(b.w, XmNrightAttachment, XmNrightPosition, XmNrightWidget).position);
        }
    }
}

TEST_F(ControlTest, AnAttachedPaneSitsBetweenItsNeighboursAndMatchesItsTree) {
    int status = -1;
    // The first flag is 1 here, and both neighbours must then show up as attachment widgets.
    Control* pane = make(ControlFlags{1, 1, 1}, &status);
    ASSERT_EQ(0, status);
    show();
    Edge top = edgeOf(pane->frame, XmNtopAttachment, XmNtopPosition, XmNtopWidget);
    Edge side = edgeOf(pane->frame, XmNrightAttachment, XmNrightPosition, XmNrightWidget);
    EXPECT_EQ(XmATTACH_WIDGET, top.attachment);
    EXPECT_EQ(upper, top.widget);
    EXPECT_EQ(XmATTACH_WIDGET, side.attachment);
    EXPECT_EQ(right, side.widget);
    // Left and bottom come from the percent layout: the form's corner.
    EXPECT_EQ(XmATTACH_FORM, edgeOf(pane->frame, XmNleftAttachment, XmNleftPosition, XmNleftWidget).attachment);
    EXPECT_EQ(XmATTACH_FORM,
              edgeOf(pane->frame, XmNbottomAttachment, XmNbottomPosition, XmNbottomWidget).attachment);
    // The comparison starts at the holder's shell, so changes to the fixture's neighbour forms
    // affect the golden file as well as changes to the pane.
    EXPECT_TRUE(treeMatchesGolden(kGolden + "control_attached.txt", holder->shell));
    screenshot();
}

TEST_F(ControlTest, HidingReleasesTheNeighboursAndShowingTiesThemAgain) {
    int status = -1;
    Control* pane = make(ControlFlags{1, 1, 0}, &status);
    ASSERT_EQ(0, status);
    show();
    XWindowAttributes a;
    pane->setVisible(false);
    pumpPending();
    XGetWindowAttributes(display(), XtWindow(pane->frame), &a);
    EXPECT_EQ(IsUnmapped, a.map_state);
    Edge top = edgeOf(pane->frame, XmNtopAttachment, XmNtopPosition, XmNtopWidget);
    Edge side = edgeOf(pane->frame, XmNrightAttachment, XmNrightPosition, XmNrightWidget);
    // The pane's own percent places: top at 88, right at 12.
    EXPECT_EQ(XmATTACH_POSITION, top.attachment);
    // The pane is 12 percent high and anchored at the bottom, so its top falls at 100 - 12 = 88.
    // Anchored left and 12 wide, it has its right edge at 12.
    EXPECT_EQ(88, top.position);
    EXPECT_EQ(XmATTACH_POSITION, side.attachment);
    EXPECT_EQ(12, side.position);
    pane->setVisible(true);
    pumpPending();
    XGetWindowAttributes(display(), XtWindow(pane->frame), &a);
    // Accepts any mapped state, because the check is about the pane's own mapping and not about
    // whether its ancestors are viewable.
    EXPECT_NE(IsUnmapped, a.map_state);
    EXPECT_EQ(XmATTACH_WIDGET, edgeOf(pane->frame, XmNtopAttachment, XmNtopPosition, XmNtopWidget).attachment);
    EXPECT_EQ(right, edgeOf(pane->frame, XmNrightAttachment, XmNrightPosition, XmNrightWidget).widget);
    pane->setManaged(false);
    EXPECT_FALSE(XtIsManaged(pane->frame));
    pane->setManaged(true);
    EXPECT_TRUE(XtIsManaged(pane->frame));
}

TEST_F(ControlTest, ConstructionStopsAtTheFirstRefusal) {
    // The holder now turns down the new child, and the pane must pass that same code on as its
    // status without having made a frame.
    holder->refuseWith = fwAlreadyHeld;
    int status = -1;
    Control* pane = make(ControlFlags{1, 1, 1}, &status);
    EXPECT_EQ(fwAlreadyHeld, status);
    EXPECT_EQ(nullptr, pane->frame);
    // A pane without frame ignores showing and managing.
    pane->setVisible(true);
    pane->setManaged(true);
    // Lifts the refusal, so that the next failure can come from the missing neighbour alone.
    holder->refuseWith = 0;
    // Tied to a missing neighbour: 11 with the frame made so far.
    Widget missing = nullptr;
    // Calls the constructor directly because make() would replace the null neighbour with the
    // fixture's upper form.
    pane = new Control(holder.get(), ControlFlags{1, 1, 1}, missing, right, 0, "pane", anchorLeft, anchorBottom,
                       WindowGeometry{12, 12, 0}, Background{const_cast<char*>("gray"), 1}, ColourCode{}, &status);
    panes.emplace_back(pane);
    EXPECT_EQ(fwInvalid, status);
    EXPECT_NE(nullptr, pane->frame);
    // Together with the frame above, this pins where construction stops: after the frame is
    // created and before the form.
    EXPECT_EQ(nullptr, pane->form);
}

TEST_F(ControlTest, PutOffManagingCollectsTheWidgetsUntilManageWidgets) {
    int status = -1;
    Control* pane = make(ControlFlags{1, 1, 1}, &status, 0);
    ASSERT_EQ(0, status);
    // The four are the frame, the form and the two buttons. They exist already but are not managed
    // until manageWidgets() runs.
    EXPECT_EQ(4u, pane->managedCount);
    for (Widget w : {pane->frame, pane->form, pane->treeButton, pane->toolsButton}) EXPECT_FALSE(XtIsManaged(w));
    pane->manageWidgets();
    for (Widget w : {pane->frame, pane->form, pane->treeButton, pane->toolsButton}) EXPECT_TRUE(XtIsManaged(w));
}

TEST_F(ControlTest, DeletingThePaneDestroysItsFrameAndLeavesTheParent) {
    int status = -1;
    Control* pane = make(ControlFlags{0, 1, 1}, &status);
    ASSERT_EQ(0, status);
    Widget frame = pane->frame;
    bool destroyed = false;
    // The lambda captures nothing, so it converts to a plain callback pointer and gets the flag
    // through the closure argument. Xt finishes a destroy at once when it is called outside event
    // dispatch, so the flag can be checked without pumping.
    XtAddCallback(
        frame, XmNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; },
        &destroyed);
    // The fixture's two forms are bare widgets and do not count here; the pane is the holder's one
    // child.
    EXPECT_EQ(1, holder->children()->length());
    panes.clear();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(0, holder->children()->length());
}

// "Tree" and "Tools" raise the shell that holds the manager or palette, read
// back from the root window's stacking order; without one they do nothing.
TEST_F(ControlTest, TreeAndToolsRaiseTheShellThatHoldsThem) {
    int status = -1;
    Control* pane = make(ControlFlags{0, 1, 1}, &status);
    ASSERT_EQ(0, status);
    show();
    // A second shell that overlaps the main one. It is kept in the fixture so that it outlives the
    // windows placed under it.
    treeShell = std::make_unique<standin::TopShell>(display(), "navTreeShell", 300, 300, 50, 50);
    treeShell->realize();
    XtMapWidget(treeShell->shell);
    ASSERT_TRUE(waitViewable(treeShell->form));

    // No manager and no palette yet: nothing is raised.
    click(pane->treeButton);
    click(pane->toolsButton);
    EXPECT_EQ(0, holder->raiseCalls + treeShell->raiseCalls);

    // The manager stands in its own shell, below a window of kind 4 there; the
    // palette is integrated in the main shell.
    // (Deleted in this order: each leaves a parent that is still there.)
    auto* between = new standin::Window(kindMainWindow, treeShell.get());
    // Manager and palette are built without a parent, and parent_ is set by hand below. The way up
    // is then manager, between, tree shell for Tree, and palette, main shell for Tools.
    auto* manager = new NavTreeMgr(nullptr, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{}, Background{},
                                   ColourCode{}, false, &status);
    auto* palette = new ToolPalette(nullptr, false, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{},
                                    Background{}, ColourCode{}, &status);
    windows.emplace_back(manager);
    windows.emplace_back(palette);
    windows.emplace_back(between);
    manager->parent_ = between;
    displayShell->navTreeMgr_ = manager;
    palette->parent_ = holder.get();
    displayShell->toolPalette_ = palette;

    // The tree's shell was mapped last: it is on top. Tools brings the main
    // shell up, Tree the tree's shell again.
    XRaiseWindow(display(), XtWindow(treeShell->shell));
    pumpPending();
    // A higher index is nearer the top. The order is fetched anew on each call, so pumpUntil can
    // poll it until the server has carried out the raise.
    auto above = [&](standin::TopShell* a, standin::TopShell* b) {
        auto order = standin::stackingOrder(display());
        return standin::stackIndex(order, XtWindow(a->shell)) > standin::stackIndex(order, XtWindow(b->shell));
    };
    ASSERT_TRUE(above(treeShell.get(), holder.get()));
    click(pane->toolsButton);
    EXPECT_TRUE(pumpUntil([&] { return above(holder.get(), treeShell.get()); }));
    EXPECT_EQ(1, holder->raiseCalls);
    click(pane->treeButton);
    EXPECT_TRUE(pumpUntil([&] { return above(treeShell.get(), holder.get()); }));
    EXPECT_EQ(1, treeShell->raiseCalls);
    EXPECT_EQ(0, between->raiseCalls) << "the walk raises the shell itself";

    // A pane built without the tree button does not act on Tree.
    Control* toolsOnly = make(ControlFlags{0, 0, 1}, &status);
    ASSERT_EQ(0, status);
    // There is no tree button to click on this pane, so the handler is called directly; the count
    // must stay at 1.
    toolsOnly->navigationTreeActivated();
    EXPECT_EQ(1, treeShell->raiseCalls);
    // TearDown deletes the manager and palette before the display shell, so the shell's pointers
    // to them are cleared first. The parent links are removed too, since they were set by hand and
    // not by construction.
    displayShell->navTreeMgr_ = nullptr;
    displayShell->toolPalette_ = nullptr;
    manager->parent_ = nullptr;
    palette->parent_ = nullptr;
}

}  // namespace
