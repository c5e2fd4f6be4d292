// The view area: its strips, control pane and layout by options, failing
// constructions, the child slots, maximizing, moving between nodes with the
// menu bar handed over, the making of ancestor nodes, drops and giving up the
// node, and re-parenting. Neighbouring framework windows are recording fakes
// scripted as ViewAreaFixture describes; the widgets are real.
#include "ViewAreaFixture.h"

#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <cstring>

#include "classes/Control.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "widgets/MainWin.h"

using viewareatest::ViewAreaTest;
using qzfake::text;

namespace {

// Renders a C string in the form the call log keeps its arguments in, so expected titles can be
// compared directly with recorded ones.
std::string quoted(const char* s) { return text(s); }

// The push button labelled `label` in the popup menu of a box, or null.
Widget menuItem(Widget box, const char* label) {
    // Xt leaves the variable alone when the widget has no such resource, so this null is what the
    // test after the call depends on; without it a box lacking a menu would hand back a garbage
    // widget.
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    if (menu == nullptr) return nullptr;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    // The children array belongs to the menu and is not a copy: it must not be freed, and it holds
    // good just as long as no child is added or removed. The match below is on the widget's name,
    // not on its label resource, and children of other classes are passed over even when they bear
    // the name.
    XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i)
        if (XmIsPushButton(kids[i]) && std::string(XtName(kids[i])) == label) return kids[i];
    return nullptr;
}

}  // namespace

// ---- construction ----------------------------------------------------------

TEST_F(ViewAreaTest, OptionsDecideStripsControlPaneAndTheDrawingsPlace) {
    // Each row pairs options with what they must produce. The second and third flags make and show
    // the strips, the last two make and show the control pane. The children strip begins at the
    // form's edge when no shown pane needs the corner, so "strips, hidden pane" expects true
    // although a pane is made. An area that has neither strips nor pane has nothing to hide and
    // counts as maximized from the start.
    struct Case {
        const char* what;
        LinkedWindowOptions options;
        bool strips, pane, paneShown, childrenFromFormEdge, maximized;
    } cases[] = {
        {"strips and shown pane", {true, true, true, false, false, true, true}, true, true, true, false, false},
        {"strips, no pane", {true, true, true, false, false, false, false}, true, false, false, true, false},
        {"strips, hidden pane", {true, true, true, false, false, true, false}, true, true, false, true, false},
        {"strips made hidden", {true, true, false, false, false, false, false}, true, false, false, true, false},
        {"pane only", {true, false, false, false, false, true, true}, false, true, true, false, false},
        {"nothing", {true, false, false, false, false, false, false}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and both lists are emptied per row because the checks below use absolute counts
        // and indexes: with the entries of an earlier row left in, strips[0] would be the stack of
        // another view area.
        resetLog();
        strips.clear();
        controls.clear();
        MainWindow* holder = newMainWindow();
        // Starts at a value that is not the success code, so a 0 below proves that the constructor
        // wrote it.
        int status = -1;
        ViewArea* area = newArea(holder, nullptr, c.options, &status);
        ASSERT_EQ(0, status);
        EXPECT_EQ(kindViewArea, area->kind());
        EXPECT_EQ(c.maximized, area->maximized);
        EXPECT_EQ(1, countCalls("MainWindow::addChild", holder));
        Widget app = area->applicationWidget();
        if (c.strips) {
            ASSERT_NE(nullptr, area->viewStack);
            ASSERT_NE(nullptr, area->viewChildren);
            ASSERT_EQ(2u, strips.size());
            // The stack at the left, 12 % wide; the children strip 12 % high at the bottom.
            EXPECT_EQ(area->viewStack, strips[0].self);
            // The order of the entries is the order of construction: the stack is made first, then
            // the children strip. Their percentages fit together, since 88 for the stack's height
            // and 12 for the children strip's add up to 100.
            EXPECT_EQ(anchorLeft, strips[0].horizontalAnchor);
            EXPECT_EQ(anchorTop, strips[0].verticalAnchor);
            EXPECT_EQ(12u, strips[0].geometry.widthPercent);
            EXPECT_EQ(88u, strips[0].geometry.heightPercent);
            EXPECT_EQ(anchorRight, strips[1].horizontalAnchor);
            EXPECT_EQ(anchorBottom, strips[1].verticalAnchor);
            EXPECT_EQ(100u, strips[1].geometry.widthPercent);
            EXPECT_EQ(12u, strips[1].geometry.heightPercent);
            // A strip that is to start hidden gets no setVisible call at all, rather than one with
            // false. The row "strips made hidden" therefore expects 0 calls on both strips.
            int shown = c.options.scrolledShown ? 1 : 0;
            EXPECT_EQ(shown, countCalls("ScrolledBox::setVisible", area->viewStack));
            EXPECT_EQ(shown, countCalls("ScrolledBox::setVisible", area->viewChildren));
            // The stack ends on the children strip; the drawing sits right of
            // the stack and ends where the children strip begins (66 = 60 + 6).
            Widget stackW = area->viewStack->workWidget();
            // The attachments are read from the outer widgets of the strips, because those are the
            // form's children and carry the constraint resources.
            Widget childrenW = area->viewChildren->workWidget();
            viewareatest::Edge e = viewareatest::bottomEdge(stackW);
            EXPECT_EQ(XmATTACH_WIDGET, e.attachment);
            EXPECT_EQ(childrenW, e.widget);
            e = viewareatest::leftEdge(app);
            EXPECT_EQ(XmATTACH_WIDGET, e.attachment);
            EXPECT_EQ(stackW, e.widget);
            EXPECT_EQ(0, e.offset);
            e = viewareatest::bottomEdge(app);
            EXPECT_EQ(XmATTACH_FORM, e.attachment);
            EXPECT_EQ(66, e.offset);
            // The offset for a shown pane is the same 66 the drawing keeps free below itself, so
            // the pane gets a square corner of 66 by 66 pixels.
            e = viewareatest::leftEdge(childrenW);
            if (c.childrenFromFormEdge) {
                EXPECT_EQ(XmATTACH_FORM, e.attachment);
                EXPECT_EQ(0, e.offset);
            } else {
                EXPECT_EQ(66, e.offset);  // leaves the corner to the pane
            }
        } else {
            EXPECT_EQ(nullptr, area->viewStack);
            EXPECT_EQ(nullptr, area->viewChildren);
            EXPECT_TRUE(strips.empty());
        }
        if (c.pane) {
            ASSERT_EQ(1u, controls.size());
            EXPECT_EQ(area->control, controls[0].self);
            EXPECT_EQ(c.paneShown ? 1 : 0, controls[0].attached);
            EXPECT_EQ(1, controls[0].hasTree);
            EXPECT_EQ(1, controls[0].hasTools);
            EXPECT_EQ(12u, controls[0].geometry.widthPercent);
            EXPECT_EQ(12u, controls[0].geometry.heightPercent);
            // The pane is handed the widgets it borders on, the stack above it and the children
            // strip to its right. Without strips the drawing takes both places, so neither pointer
            // is ever null here.
            EXPECT_EQ(c.strips ? area->viewStack->workWidget() : app, controls[0].upper);
            EXPECT_EQ(c.strips ? area->viewChildren->workWidget() : app, controls[0].right);
            EXPECT_EQ(c.paneShown ? 1 : 0, countCalls("Control::setVisible", area->control));
        } else {
            EXPECT_EQ(nullptr, area->control);
            EXPECT_TRUE(controls.empty());
        }
        delete area;
    }
}

// Checks the outcome of the attachments rather than their resources: the form is really laid out
// and the positions are compared. With a 400 pixel pane and a 66 pixel strip, the children strip
// must begin at y = 334, and the stack and the drawing must both end exactly there.
TEST_F(ViewAreaTest, LaidOutTheDrawingFillsTheSpaceBetweenTheStackAndTheChildrenStrip) {
    ViewArea* area = areaShowing(nullptr);
    Widget app = area->applicationWidget();
    Widget stackW = area->viewStack->workWidget();
    Widget childrenW = area->viewChildren->workWidget();
    // The geometry is settled only once the widgets are realized and the form has done its layout,
    // so the test waits for the window and drains the event queue before it reads any position.
    ASSERT_TRUE(waitViewable(app));
    pumpPending();
    struct Box {
        // The field types must be exactly Xt's own. XtVaGetValues writes as many bytes as the
        // resource has, so an int here would be filled only in part.
        Position x = 0, y = 0;
        Dimension width = 0, height = 0, border = 0;
    };
    auto box = [](Widget w) {
        Box b;
        // XmNwidth and XmNheight leave the border out, while x and y give the outer corner. That
        // is why the sums below add the border twice, once for each side, to reach the neighbour's
        // edge.
        XtVaGetValues(w, XmNx, &b.x, XmNy, &b.y, XmNwidth, &b.width, XmNheight, &b.height, XmNborderWidth, &b.border,
                      nullptr);
        return b;
    };
    Box drawing = box(app), stack = box(stackW), children = box(childrenW);
    // The pane is 400 x 400; both strips are 66 pixels (60 + 6) across.
    EXPECT_EQ(66, stack.width + 2 * stack.border);
    EXPECT_EQ(stack.x + stack.width + 2 * stack.border, drawing.x);
    EXPECT_EQ(children.y, drawing.y + drawing.height + 2 * drawing.border);
    EXPECT_EQ(400 - 66, static_cast<int>(children.y));
    EXPECT_EQ(children.y, stack.y + stack.height + 2 * stack.border) << "the stack ends on the children strip";
    EXPECT_EQ(66, children.x) << "the corner is left to the control pane";
    // Tinted for the artefact: the drawing white, the strips blue.
    auto tint = [](Widget w, const char* colour) {
        // A typed argument takes four values after XtVaTypedArg: name, type, value and size. Xt
        // converts the colour name to a pixel itself, and the size has to count the terminating
        // null of the string.
        XtVaSetValues(w, XtVaTypedArg, XmNbackground, XmRString, colour, static_cast<int>(strlen(colour) + 1),
                      nullptr);
    };
    tint(app, "white");
    tint(stackW, "steelblue");
    tint(childrenW, "lightsteelblue");
    // Lets the widgets repaint in their new colours before the picture is taken.
    pumpPending();
    screenshot();
}

// Fails the construction at each of its three child-making steps in turn. The constructor must
// report the child's own code and leave the children made so far alive; deleting the half-built
// view area must then take all of them along, the failing one included.
TEST_F(ViewAreaTest, AFailedConstructionLeavesEveryMadeChildToTheDestructor) {
    struct Case {
        const char* what;
        // Points at the fixture member that the scripted constructor reads, so a row can choose
        // which child fails without a branch in the loop.
        int* failing;
        int status;
        // The counts include the child that fails, because it has been recorded by then. A failing
        // stack gives 1 strip and no pane, a failing children strip 2 and none, and only a failing
        // control pane shows that both strips came before it.
        int stripsMade, panesMade;
    } cases[] = {
        {"stack fails", &stackStatus, 4, 1, 0},
        {"children strip fails", &childrenStatus, 11, 2, 0},
        {"control pane fails", &controlStatus, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three codes are cleared before one is set, otherwise the stack failure of the first
        // row would still stop the construction in the later ones.
        stackStatus = childrenStatus = controlStatus = 0;
        strips.clear();
        controls.clear();
        *c.failing = c.status;
        int status = 0;
        ViewArea* area = newArea(nullptr, &status);
        EXPECT_EQ(c.status, status);
        ASSERT_EQ(static_cast<size_t>(c.stripsMade), strips.size());
        ASSERT_EQ(static_cast<size_t>(c.panesMade), controls.size());
        // The addresses are copied out before the delete, since the view area's own members cannot
        // be read afterwards. Once the area is gone they serve only as arguments to isLive and
        // must not be dereferenced.
        std::vector<ZrInterface*> made;
        for (const viewareatest::StripMade& s : strips) made.push_back(s.self);
        for (const viewareatest::ControlMade& p : controls) made.push_back(p.self);
        for (ZrInterface* w : made) EXPECT_TRUE(ZrInterface::isLive(w));
        delete area;
        for (ZrInterface* w : made) EXPECT_FALSE(ZrInterface::isLive(w)) << "a made child outlived the view area";
    }
}

TEST_F(ViewAreaTest, RefusedByTheMainWindowOrWithoutOneNothingIsMade) {
    // The script makes the main window refuse the view area. The constructor has to stop right
    // there: the code is passed on as it is, and neither strip nor pane may be created for an area
    // that nobody holds.
    qzfake::returns("MainWindow::addChild", static_cast<int>(fwAlreadyHeld));
    int status = 0;
    ViewArea* area = newArea(nullptr, &status);
    EXPECT_EQ(fwAlreadyHeld, status);
    EXPECT_TRUE(strips.empty());
    EXPECT_TRUE(controls.empty());
    delete area;

    // A parent that is no main window: the linked window's 11 comes back unchanged.
    Shell* holder = new Shell(nullptr);
    status = 0;
    // Built by hand because newArea takes a MainWindow, whereas this case needs a parent of
    // another kind.
    area = new ViewArea(holder, nullptr, standard(), 0, nullptr, anchorLeft, anchorTop, WindowGeometry{100, 100, 0},
                        Background{const_cast<char*>("gray"), 1}, ColourCode{0, const_cast<char*>("gray")},
                        &status);
    EXPECT_EQ(fwInvalid, status);
    // The wrong kind of parent is detected before any registration, so the shell never hears of
    // the view area.
    EXPECT_EQ(0, countCalls("Shell::addChild", holder));
    delete area;
    delete holder;
}

TEST_F(ViewAreaTest, HoldsOneChildOfEachKindAndAnswersForStrangers) {
    int status = 0;
    // The options ask for neither strips nor pane, which leaves the slots empty for the children
    // that the test adds itself.
    ViewArea* area = newArea(main, nullptr, {true, false, false, false, false, false, false}, &status);
    ASSERT_EQ(0, status);
    int st = 0;
    // A strip registers with its parent while it is constructed, so this line alone fills the
    // slot. The same registration makes the second stack fail with fwAlreadyHeld below and leaves
    // the first one in place.
    auto* stack = new ViewStack(area, 0, nullptr, anchorLeft, anchorTop, {12, 88, 0}, {}, {}, nullptr, &st);
    EXPECT_EQ(0, st);
    EXPECT_EQ(stack, area->viewStack);
    auto* second = new ViewStack(area, 0, nullptr, anchorLeft, anchorTop, {12, 88, 0}, {}, {}, nullptr, &st);
    EXPECT_EQ(fwAlreadyHeld, st);
    EXPECT_EQ(stack, area->viewStack);
    // A roots strip is a kind the view area has no slot for. Adding it is refused as invalid,
    // while removing it gives the answer for something that is not held.
    auto* root = new ViewRoot(nullptr, 0, nullptr, 0, 0, {}, {}, {}, &st);
    EXPECT_EQ(fwInvalid, area->addChild(root));
    EXPECT_EQ(fwNotInList, area->removeChild(root));
    // Removal goes by the object and not by its kind: the second stack is a ViewStack too, but it
    // is not the one in the slot.
    EXPECT_EQ(fwNotInList, area->removeChild(second));
    // The last child leaving a live view area empties its list.
    EXPECT_EQ(fwChildListEmpty, area->removeChild(stack));
    // The answer fwChildListEmpty reports the state after a successful removal and is no refusal,
    // so the slot is empty and the same stack can be added again.
    EXPECT_EQ(nullptr, area->viewStack);
    EXPECT_EQ(0, area->addChild(stack));
    EXPECT_EQ(stack, area->viewStack);
    // The refused stack is not in the area's slot, so its link to the area is cut before it is
    // deleted and its destruction does not involve the area.
    second->parent_ = nullptr;
    delete second;
    delete root;
    delete area;  // deletes the stack; its removal answers 0 while destroying
    EXPECT_FALSE(ZrInterface::isLive(stack));
}

// Each button is usable only when its action would change something. With strips the area starts
// unmaximized, so just "maximize" is live. Without strips or pane it starts maximized but has
// nothing to bring back, so both are insensitive.
TEST_F(ViewAreaTest, BoxMenuSensitivityFollowsWhetherTheAreaStartsMaximized) {
    struct Case {
        const char* what;
        LinkedWindowOptions options;
        bool maximizeSensitive, minimizeSensitive;
    } cases[] = {
        {"with strips", {true, true, true, true, true, false, false}, true, false},
        {"without strips or pane", {true, false, false, true, true, false, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow* holder = newMainWindow();
        int status = 0;
        ViewArea* area = newArea(holder, nullptr, c.options, &status);
        ASSERT_EQ(0, status);
        ASSERT_NE(nullptr, area->boxWidget);
        // The client record leads back from the widgets to the framework window, so it has to
        // point at this view area.
        EXPECT_EQ(area, area->client->window);
        Widget maximize = menuItem(area->boxWidget, "maximize");
        Widget minimize = menuItem(area->boxWidget, "minimize");
        ASSERT_NE(nullptr, maximize);
        ASSERT_NE(nullptr, minimize);
        EXPECT_EQ(c.maximizeSensitive, XtIsSensitive(maximize) == True);
        EXPECT_EQ(c.minimizeSensitive, XtIsSensitive(minimize) == True);
        if (c.options.hasScrolled) {
            // The box strip starts right of the stack.
            viewareatest::Edge e = viewareatest::leftEdge(area->boxWidget);
            EXPECT_EQ(XmATTACH_WIDGET, e.attachment);
            EXPECT_EQ(area->viewStack->workWidget(), e.widget);
            // The items reach the view area.
            XtCallCallbacks(maximize, XmNactivateCallback, nullptr);
            // XtCallCallbacks runs the callback list directly, with no event and without looking
            // at the sensitivity. The callbacks get null call data here, so they must manage
            // without it.
            EXPECT_TRUE(area->maximized);
            XtCallCallbacks(minimize, XmNactivateCallback, nullptr);
            EXPECT_FALSE(area->maximized);
        }
        delete area;
    }
}

// ---- maximize and minimize ---------------------------------------------------

TEST_F(ViewAreaTest, MaximizeHidesStripsAndPaneAndMinimizeBringsThemBack) {
    ViewArea* area = areaShowing(nullptr);
    Widget app = area->applicationWidget();
    Widget maxButton = XmCreatePushButton(panes, const_cast<char*>("max"), nullptr, 0);
    Widget minButton = XmCreatePushButton(panes, const_cast<char*>("min"), nullptr, 0);
    // The two buttons stand in for any pair outside the box menu; updateMaximizeButtons sets them
    // from the area's present state and has to be called again after each change, as is done
    // below.
    area->updateMaximizeButtons(maxButton, minButton);
    EXPECT_TRUE(XtIsSensitive(maxButton));
    EXPECT_FALSE(XtIsSensitive(minButton));

    // The count is taken over the whole log, which works because construction shows the pane
    // through setVisible and leaves setManaged to maximize and minimize.
    area->minimize();  // not maximized: nothing
    EXPECT_EQ(0, countCalls("Control::setManaged"));

    area->maximize();
    EXPECT_TRUE(area->maximized);
    auto hidden = callsOn("ScrolledBox::setVisible", area->viewStack);
    // The first of the two calls comes from construction, which showed the strip; the second, at
    // index 1, is the one maximize made. The strips are hidden with setVisible, but the pane with
    // setManaged.
    ASSERT_EQ(2u, hidden.size());
    EXPECT_EQ("false", hidden[1].args.at(0));
    EXPECT_EQ("false", callsOn("ScrolledBox::setVisible", area->viewChildren).back().args.at(0));
    ASSERT_EQ(1, countCalls("Control::setManaged", area->control));
    EXPECT_EQ("false", callsOn("Control::setManaged", area->control)[0].args.at(0));
    viewareatest::Edge left = viewareatest::leftEdge(app);
    viewareatest::Edge bottom = viewareatest::bottomEdge(app);
    // Both edges must go to the form with offset 0. If the drawing stayed attached to the hidden
    // stack, or kept the 66 pixel offset at the bottom, the space would remain blank.
    EXPECT_EQ(XmATTACH_FORM, left.attachment);
    EXPECT_EQ(0, left.offset);
    EXPECT_EQ(XmATTACH_FORM, bottom.attachment);
    EXPECT_EQ(0, bottom.offset);
    area->updateMaximizeButtons(maxButton, minButton);
    EXPECT_FALSE(XtIsSensitive(maxButton));
    EXPECT_TRUE(XtIsSensitive(minButton));

    // The length of the log shows that nothing happened: a repeated maximize may not call any of
    // the fakes, whatever the name of the call.
    size_t before = qzfake::calls().size();
    area->maximize();  // already maximized: nothing
    EXPECT_EQ(before, qzfake::calls().size());

    area->minimize();
    EXPECT_FALSE(area->maximized);
    EXPECT_EQ("true", callsOn("ScrolledBox::setVisible", area->viewStack).back().args.at(0));
    EXPECT_EQ("true", callsOn("ScrolledBox::setVisible", area->viewChildren).back().args.at(0));
    EXPECT_EQ("true", callsOn("Control::setManaged", area->control).back().args.at(0));
    left = viewareatest::leftEdge(app);
    bottom = viewareatest::bottomEdge(app);
    EXPECT_EQ(XmATTACH_WIDGET, left.attachment);
    EXPECT_EQ(area->viewStack->workWidget(), left.widget);
    // After a minimize the bottom edge hangs on the children strip itself, whereas construction
    // attached it to the form with an offset of 66.
    EXPECT_EQ(XmATTACH_WIDGET, bottom.attachment);
    EXPECT_EQ(area->viewChildren->workWidget(), bottom.widget);
}

// Covers areas without strips. With only a pane, minimize has no strip widgets to attach to and
// uses fixed form offsets of 60 on both edges. With neither, the area is maximized for good, and
// minimize must not clear the flag.
TEST_F(ViewAreaTest, WithoutStripsMinimizeLeavesTheStripMarginsAndWithNothingBothStay) {
    int status = 0;
    ViewArea* pane = newArea(main, nullptr, {true, false, false, false, false, true, true}, &status);
    ASSERT_EQ(0, status);
    pane->maximize();
    EXPECT_TRUE(pane->maximized);
    pane->minimize();
    viewareatest::Edge left = viewareatest::leftEdge(pane->applicationWidget());
    viewareatest::Edge bottom = viewareatest::bottomEdge(pane->applicationWidget());
    EXPECT_EQ(XmATTACH_FORM, left.attachment);
    EXPECT_EQ(60, left.offset);
    EXPECT_EQ(XmATTACH_FORM, bottom.attachment);
    EXPECT_EQ(60, bottom.offset);
    // One call from maximize and one from minimize; showing the pane during construction does not
    // count here.
    EXPECT_EQ(2, countCalls("Control::setManaged", pane->control));

    ViewArea* bare = newArea(newMainWindow(), nullptr, {true, false, false, false, false, false, false}, &status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(bare->maximized);
    bare->minimize();
    EXPECT_TRUE(bare->maximized);
    Widget maxButton = XmCreatePushButton(panes, const_cast<char*>("max"), nullptr, 0);
    Widget minButton = XmCreatePushButton(panes, const_cast<char*>("min"), nullptr, 0);
    bare->updateMaximizeButtons(maxButton, minButton);
    EXPECT_FALSE(XtIsSensitive(maxButton));
    EXPECT_FALSE(XtIsSensitive(minButton));
}

// ---- moving between nodes ------------------------------------------------------

// The fixture map: root -> A -> A1, A2; every node open with a submap window.
class ViewAreaMoves : public ViewAreaTest {
protected:
    // The base class has to run first, as it sets up what newSubmap and newNode work with. The
    // parent links of the nodes are then set by hand, separately from those of the submaps, so
    // that the tests start from a tree that is already linked.
    void SetUp() override {
        ViewAreaTest::SetUp();
        sRoot = newSubmap(nullptr);
        sA = newSubmap(sRoot);
        sA1 = newSubmap(sA);
        sA2 = newSubmap(sA);
        root = newNode(sRoot, "root", true);
        a = newNode(sA, "A", true);
        a1 = newNode(sA1, "A1", true);
        a2 = newNode(sA2, "A2", true);
        a->parent_ = root;
        a1->parent_ = a;
        a2->parent_ = a;
    }
    // A node for a new child submap of parent's, linked under it.
    ViewNode* childOf(ViewNode* parent, const char* name, bool withWindow) {
        ViewNode* node = newNode(newSubmap(parent->submap()), name, withWindow);
        node->parent_ = parent;
        return node;
    }
    // The menu bar calls of the test so far, in order.
    std::vector<std::string> menuBarCalls() const {
        std::vector<std::string> out;
        // The three kinds of call are gathered in one list, in log order, so a test can check how
        // they interleave and not merely how often each occurs.
        for (const qzfake::Call& c : qzfake::calls()) {
            if (c.name == "Main_win::takeMenuBar" || c.name == "Main_win::createMenuBar" ||
                c.name == "MainWindow::installMenuBar")
                out.push_back(c.text());
        }
        return out;
    }
    static std::string take(Main_win* to, ViewNode* from) {
        // Builds the call that the log is expected to hold and renders it with the log's own
        // text(), so that a change in the format cannot make the two sides differ.
        return qzfake::Call{"Main_win::takeMenuBar", to, {text(from)}}.text();
    }
    static std::string create(Main_win* w) { return qzfake::Call{"Main_win::createMenuBar", w, {}}.text(); }
    std::string install() const { return qzfake::Call{"MainWindow::installMenuBar", main, {}}.text(); }

    Submap *sRoot = nullptr, *sA = nullptr, *sA1 = nullptr, *sA2 = nullptr;
    ViewNode *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr;
};

// Goes through the different ways of changing the node in one sequence. There is one menu bar per
// main window: it is created for the first node shown, and from then on each new window takes it
// from the node shown just before.
TEST_F(ViewAreaMoves, EverySwitchHandsTheMenuBarOnAndTitlesTheShell) {
    ViewArea* area = areaShowing(nullptr);  // the first main window waits for its submap
    EXPECT_EQ(nullptr, area->currentNode());
    EXPECT_TRUE(titles(mainShell).empty());
    resetLog();

    area->displaySubmap(sRoot);
    // Of the five moves below, only this one may raise the main window; the count of 1 at the end
    // covers them all.
    area->showNode(a);
    a1->view_ = area;  // moveToView has moved A1's drawing here
    area->switchTo(a1);
    area->showNodeFrom(a2, area->viewChildren);
    area->showNodeFrom(a, area->viewStack);

    // Traced through: nothing is shown before root, so its window creates the bar and the main
    // window installs it. A takes it from root, A1 from A, A2 from A1, and finally A from A2. A
    // second create or install would mean two bars in one main window.
    std::vector<std::string> want = {create(root->mainWin()), install(),      take(a->mainWin(), root),
                                     take(a1->mainWin(), a),  take(a2->mainWin(), a1), take(a->mainWin(), a2)};
    EXPECT_EQ(want, menuBarCalls());
    std::vector<std::string> wantTitles = {quoted("root"), quoted("A"), quoted("A1"), quoted("A2"), quoted("A")};
    EXPECT_EQ(wantTitles, titles(mainShell));
    EXPECT_EQ(a, area->currentNode());
    // Exactly the current node is shown, in this view.
    for (ViewNode* n : {root, a1, a2}) EXPECT_EQ(0, n->displayState());
    // The three other nodes must be back at state 0, although each of them was shown for a while;
    // a switch hides the node it leaves.
    EXPECT_EQ(1, a->displayState());
    EXPECT_EQ(area, a->view());
    // showNode raises the window through the main window.
    EXPECT_EQ(1, countCalls("MainWindow::raise", main));
}

TEST_F(ViewAreaMoves, StripsFollowEachKindOfMove) {
    ViewArea* area = areaShowing(root);
    ViewStack* stack = area->viewStack;
    ViewChildren* children = area->viewChildren;
    // The steps build on one another, each starting from the node the last one left. The strip in
    // which a move began is not updated, the other one is: from the children strip the stack gets
    // a new base and there is no refresh, from the stack it is the other way round. After the move
    // from the stack the current node is A, so the plain refreshStack bases the stack on A.
    struct Step {
        const char* what;
        std::function<void()> act;
        int setBaseNodes, refreshes, climbs;
        ViewNode* base;  // the node the stack was last based on, when it was
    } steps[] = {
        {"displaySubmap", [&] { area->displaySubmap(sA); }, 1, 1, 0, a},
        {"showNode", [&] { area->showNode(a1); }, 1, 1, 0, a1},
        {"switchTo", [&] { a2->view_ = area, area->switchTo(a2); }, 1, 1, 0, a2},
        {"from the children strip", [&] { area->showNodeFrom(a1, children); }, 1, 0, 0, a1},
        {"from the stack", [&] { area->showNodeFrom(a, stack); }, 0, 1, 0, nullptr},
        {"refreshStack", [&] { area->refreshStack(nullptr); }, 1, 0, 0, a},
        {"refreshChildren", [&] { area->refreshChildren(nullptr); }, 0, 1, 0, nullptr},
        {"refreshBoxes", [&] { area->refreshBoxes(); }, 1, 1, 0, a},
        {"climbTo", [&] { area->climbTo(root); }, 0, 0, 1, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Remembers where the log stood, so that only the calls of this step are counted although
        // the log keeps growing.
        size_t from = qzfake::calls().size();
        s.act();
        int bases = 0, refreshes = 0, climbs = 0;
        std::string lastBase;
        for (size_t i = from; i < qzfake::calls().size(); ++i) {
            const qzfake::Call& c = qzfake::calls()[i];
            // The comma joins both actions under the one if, so the base is noted only when the
            // call was made on this stack.
            if (c.name == "ViewStack::setBaseNode" && c.self == stack) ++bases, lastBase = c.args.at(0);
            if (c.name == "ViewChildren::refresh" && c.self == children) ++refreshes;
            if (c.name == "ViewStack::climbTo" && c.self == stack) {
                ++climbs;
                EXPECT_EQ(text(root), c.args.at(0));
            }
        }
        EXPECT_EQ(s.setBaseNodes, bases);
        EXPECT_EQ(s.refreshes, refreshes);
        EXPECT_EQ(s.climbs, climbs);
        // Where base is null the step is expected to leave the stack's base alone, and lastBase is
        // empty.
        if (s.base != nullptr) {
            EXPECT_EQ(text(s.base), lastBase);
        }
    }
}

TEST_F(ViewAreaMoves, ANodeWithoutWindowIsDisplayedFirstAndTheMoveCompletesThroughDisplaySubmap) {
    ViewArea* area = areaShowing(a);
    // Made without a window, so the view area has no Main_win to which it could hand the menu bar
    // and must have the submap opened first.
    ViewNode* b1 = childOf(a, "B1", false);
    resetLog();
    // The display shell with replaceView set: the submap window appears and
    // the view area is asked to show the submap.
    qzfake::onCall<void, ZrInterface*>("Submap::display", [&](const void* self, ZrInterface* view) {
        auto* s = const_cast<Submap*>(static_cast<const Submap*>(self));
        // At this moment the view area has been told to show B1 but must still stand on A. If the
        // submap were to open elsewhere, nothing would have to be undone.
        EXPECT_EQ(a, static_cast<ViewArea*>(view)->currentNode()) << "back on the previous node meanwhile";
        EXPECT_EQ(1, a->displayState());
        // The window is made before displaySubmap is called, so that the view area finds a node
        // that has its window and can pass the menu bar to it.
        newWindow(s->viewNode());
        static_cast<ViewArea*>(view)->displaySubmap(s);
    });
    // The script calls back from inside Submap::display, so the whole move is complete when
    // showNode returns.
    EXPECT_EQ(0, area->showNode(b1));
    ASSERT_EQ(1, countCalls("Submap::display", b1->submap()));
    // The fake received the view as a ZrInterface*, so the expected pointer is cast to that type
    // before it is rendered.
    EXPECT_EQ(text(static_cast<ZrInterface*>(area)), qzfake::callsTo("Submap::display")[0].args.at(0));
    EXPECT_EQ(b1, area->currentNode());
    EXPECT_EQ(0, a->displayState());
    EXPECT_EQ(1, b1->displayState());
    ASSERT_EQ(1, countCalls("Main_win::takeMenuBar", b1->mainWin()));
    EXPECT_EQ(text(a), callsOn("Main_win::takeMenuBar", b1->mainWin())[0].args.at(0));
    EXPECT_EQ(quoted("B1"), titles(mainShell).back());
}

TEST_F(ViewAreaMoves, WhenTheSubmapOpensInANewMainWindowThisOneKeepsShowingItsNode) {
    // replaceView false: the display shell opens a new main window and never
    // comes back to this view area.
    ViewArea* area = areaShowing(a);
    ViewNode* b1 = childOf(a, "B1", false);
    resetLog();
    // Submap::display has no script in this test, so the call is merely recorded and never leads
    // back here. The view area answers 0 all the same.
    EXPECT_EQ(0, area->showNode(b1));
    EXPECT_EQ(1, countCalls("Submap::display", b1->submap()));
    EXPECT_EQ(a, area->currentNode());
    EXPECT_EQ(1, a->displayState());
    // It is not enough for A to be shown at the end: a brief hide and show would leave the same
    // state behind, but it would appear in the log.
    EXPECT_EQ(0, countCalls("ViewNode::setDisplayState", a));
    EXPECT_EQ(0, countCalls("Main_win::takeMenuBar"));
    EXPECT_EQ(quoted("A"), titles(mainShell).back());
    // The strips stay on the node still shown.
    EXPECT_EQ(text(a), qzfake::callsTo("ViewStack::setBaseNode").back().args.at(0));
}

TEST_F(ViewAreaMoves, SetBusyAndVisibilityGoToTheHoldingWindows) {
    ViewArea* area = areaShowing(root);
    // The value 77 merely has to arrive unchanged as the second argument. The busy cursor belongs
    // to the shell, so the call goes past the main window, while visibility and raising stop at
    // it.
    area->setBusy(true, 77);
    auto busy = callsOn("Shell::setCursor", mainShell);
    ASSERT_EQ(1u, busy.size());
    EXPECT_EQ("true", busy[0].args.at(0));
    EXPECT_EQ("77", busy[0].args.at(1));
    area->setVisible(false);
    area->raise();
    ASSERT_EQ(1, countCalls("MainWindow::setVisible", main));
    EXPECT_EQ("false", callsOn("MainWindow::setVisible", main)[0].args.at(0));
    EXPECT_EQ(1, countCalls("MainWindow::raise", main));
    // Without a shell above, the title goes nowhere.
    main->parent_ = nullptr;
    size_t before = titles(mainShell).size();
    area->updateTitle();
    EXPECT_EQ(before, titles(mainShell).size());
    // Puts back the link that was cut for the check, so the fixture finds its windows connected as
    // it made them.
    main->parent_ = mainShell;
}

// ---- ancestor nodes ------------------------------------------------------------

TEST_F(ViewAreaMoves, LinkAncestorsMakesTheMissingNodesAndTheTopmostBecomesARoot) {
    // Only A1 is open: A's and root's nodes are made, not shown, and linked
    // like the submaps; root's node is handed to the display shell as a root.
    Submap* s0 = newSubmap(nullptr);
    Submap* s1 = newSubmap(s0);
    Submap* s2 = newSubmap(s1);
    ViewNode* leaf = newNode(s2, "leaf", true);
    // Cleared after the leaf has been made, so the two ViewNode constructions counted below are
    // those of the ancestors, for s1 and s0.
    resetLog();
    ViewArea* area = areaShowing(leaf);
    ASSERT_NE(nullptr, s1->viewNode());
    ASSERT_NE(nullptr, s0->viewNode());
    EXPECT_EQ(2, countCalls("ViewNode::ViewNode"));
    EXPECT_EQ(s1->viewNode(), leaf->parent());
    EXPECT_EQ(s0->viewNode(), s1->viewNode()->parent());
    EXPECT_EQ(nullptr, s0->viewNode()->parent());
    // Exactly one setDisplayState call with 0 each: the new ancestors are marked as not shown once
    // and are not touched again when the leaf is displayed.
    for (ViewNode* made : {s0->viewNode(), s1->viewNode()}) {
        auto states = callsOn("ViewNode::setDisplayState", made);
        ASSERT_EQ(1u, states.size());
        EXPECT_EQ("0", states[0].args.at(0));
    }
    auto roots = qzfake::callsTo("DisplayShell::addRootNode");
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(text(s0->viewNode()), roots[0].args.at(0));
    // The tree is laid out for the node, which is attached and shown.
    ASSERT_EQ(1, countCalls("NavTreeMgr::layoutTreeOf", manager));
    EXPECT_EQ(text(leaf), qzfake::callsTo("NavTreeMgr::layoutTreeOf")[0].args.at(0));
    EXPECT_EQ(area, leaf->view());
    EXPECT_EQ(1, leaf->displayState());
    EXPECT_EQ(quoted("leaf"), titles(mainShell).back());
}

TEST_F(ViewAreaMoves, LinkAncestorsStopsAtAnExistingNodeOrTakesTheDisplayShellsAnchor) {
    // Three ways in which no ancestor has to be made. The parent submap sA already has the node A;
    // or the display shell offers an anchor, which wins even though A exists; or the submap has no
    // parent, so the node itself is added as a root.
    struct Case {
        const char* what;
        bool anchor;
        bool rootNode;  // the new node's submap is the map's root submap
        int nodesMade;
        int rootsAdded;
    } cases[] = {
        {"parent has a node", false, false, 0, 0},
        {"anchor given", true, false, 0, 0},
        {"root submap", false, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewNode* anchor = c.anchor ? newNode(newSubmap(nullptr), "anchor", false) : nullptr;
        ViewNode* fresh = newNode(newSubmap(c.rootNode ? nullptr : sA), "fresh", true);
        // Has to be set before the view area is made, because the construction links the node and
        // uses the anchor up. In the rows without one this passes null.
        shell->setCurrentViewNode(anchor);
        resetLog();
        MainWindow* holder = newMainWindow();
        ViewArea* area = areaShowing(fresh, holder);
        EXPECT_EQ(c.nodesMade, countCalls("ViewNode::ViewNode"));
        EXPECT_EQ(c.rootsAdded, static_cast<int>(qzfake::callsTo("DisplayShell::addRootNode").size()));
        EXPECT_EQ(nullptr, shell->currentViewNode()) << "the anchor is used once";
        if (c.anchor)
            EXPECT_EQ(anchor, fresh->parent());
        else if (!c.rootNode)
            EXPECT_EQ(a, fresh->parent());
        else
            EXPECT_EQ(nullptr, fresh->parent());
        delete area;
    }
}

TEST_F(ViewAreaMoves, LinkAncestorsRefreshesTheChildrenStripOfTheNearestShownAncestor) {
    MainWindow* other = newMainWindow();
    ViewArea* showingA = areaShowing(a, other);
    ASSERT_EQ(1, a->displayState());
    ViewNode* fresh = newNode(newSubmap(sA1), "fresh", true);
    // Makes sure the link found at the end was set by the new view area and not left by the setup.
    fresh->parent_ = nullptr;
    resetLog();
    areaShowing(fresh);
    EXPECT_EQ(a1, fresh->parent());
    // A1 is not shown; A is, in the other view: its children strip follows.
    EXPECT_EQ(1, countCalls("ViewChildren::refresh", showingA->viewChildren));
}

// ---- drops and giving the node up ---------------------------------------------

TEST_F(ViewAreaMoves, DropsTakeTheNodeOfAViewAreaOrStripAndAnswerForOthers) {
    ViewArea* area = areaShowing(root);
    int st = 0;
    auto* foreignStack = new ViewStack(nullptr, 0, nullptr, 0, 0, {}, {}, {}, nullptr, &st);
    auto* foreignChildren = new ViewChildren(nullptr, 0, nullptr, 0, 0, {}, {}, {}, nullptr, &st);
    auto* foreignRoots = new ViewRoot(nullptr, 0, nullptr, 0, 0, {}, {}, {}, &st);
    // The strips and the shell have no parent, so the view area cannot know them as children of
    // its own; it has to judge a source by its kind and by the node it offers.
    auto* other = new Shell(nullptr);
    struct Case {
        const char* what;
        ZrInterface* source;
        ViewNode* lastNode;
        int kind;
        int answer;
        ViewNode* shownAfter;
        const char* attachCall;
    } cases[] = {
        {"children strip", foreignChildren, a, kindViewChildren, 0, a, "ViewChildren::attach"},
        {"stack", foreignStack, a1, kindViewStack, 0, a1, "ViewStack::attach"},
        {"roots strip", foreignRoots, root, kindViewRoot, 0, root, "ViewRoot::attach"},
        {"strip without a dropped node", foreignStack, nullptr, kindViewStack, 5, root, nullptr},
        {"a shell", other, nullptr, kindShell, 5, root, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shell is not a ViewScrolledBox, so the cast must not be made for it; the kind in the
        // table is there for this check alone.
        if (c.kind != kindShell) static_cast<ViewScrolledBox*>(c.source)->lastNode_ = c.lastNode;
        // The log is not cleared between rows and foreignStack appears in two of them, so the
        // count before the drop is the basis for "one more".
        size_t attaches = c.attachCall ? qzfake::callsTo(c.attachCall).size() : 0;
        WindowPosition where{10, 10, 0};
        EXPECT_EQ(c.answer, area->acceptDrop(&where, 0, c.source));
        EXPECT_EQ(c.shownAfter, area->currentNode());
        if (c.attachCall) {
            auto calls = qzfake::callsTo(c.attachCall);
            ASSERT_EQ(attaches + 1, calls.size());
            EXPECT_EQ(c.source, calls.back().self);
            EXPECT_EQ("null", calls.back().args.at(0));
        }
        // A successful drop changes the current node. Going back to root gives each row the same
        // start, and the refused ones depend on it, since they expect root to be still shown.
        if (c.answer == 0) area->showNode(root);
    }
    // A view area dropped on itself, or one showing the same node: 0, nothing.
    size_t before = qzfake::calls().size();
    EXPECT_EQ(0, area->acceptDrop(nullptr, 0, area));
    EXPECT_EQ(before, qzfake::calls().size());
    for (ZrInterface* w : {static_cast<ZrInterface*>(foreignStack), static_cast<ZrInterface*>(foreignChildren),
                           static_cast<ZrInterface*>(foreignRoots), static_cast<ZrInterface*>(other)})
        delete w;
}

TEST_F(ViewAreaMoves, AViewAreaDroppedGivesItsNodeUpAndShowsItsNearestHiddenAncestor) {
    // Two views: `dropped` shows A1 (A is not shown anywhere), `target` shows A2.
    ViewArea* target = areaShowing(a2);
    MainWindow* other = newMainWindow();
    ViewArea* dropped = areaShowing(a1, other);
    // Sets the states the search depends on. Going up from A1, the first ancestor is A with state
    // 0, so A is taken.
    a->displayState_ = 0;
    root->displayState_ = 1;  // shown elsewhere: skipped
    resetLog();
    EXPECT_EQ(0, target->acceptDrop(nullptr, 0, dropped));
    EXPECT_EQ(a1, target->currentNode());
    EXPECT_EQ(target, a1->view());
    EXPECT_EQ(1, a1->displayState()) << "the given node stays shown in its new view";
    EXPECT_EQ(0, a2->displayState());
    EXPECT_EQ(a, dropped->currentNode());
    EXPECT_EQ(1, a->displayState());
    EXPECT_EQ(dropped, a->view());
    // Both views pass their own menu bar on. In the target A1's window takes it from A2, and in
    // the dropped view A's window takes it from A1, the node just given away.
    EXPECT_EQ(text(a2), callsOn("Main_win::takeMenuBar", a1->mainWin()).at(0).args.at(0));
    EXPECT_EQ(text(a1), callsOn("Main_win::takeMenuBar", a->mainWin()).at(0).args.at(0));
    EXPECT_EQ(quoted("A"), titles(static_cast<Shell*>(other->parent_)).back());
    // The dropped view found another node to show, so its window stays open.
    EXPECT_EQ(0, countCalls("DisplayShell::deleteFrameworkWindow"));
}

// Combines giving up a node with the detour through Submap::display. By the time the dropped view
// changes to A, the node it leaves, A1, already belongs to the target, so the hiding that goes
// with an ordinary switch must not take place.
TEST_F(ViewAreaMoves, GivingUpANodeWhoseHiddenAncestorHasNoWindowDisplaysItWithoutHidingTheGivenNode) {
    ViewArea* target = areaShowing(a2);
    MainWindow* other = newMainWindow();
    ViewArea* dropped = areaShowing(a1, other);
    a->displayState_ = 0;
    a->mainWin_ = nullptr;  // A's window was closed: only its node is left
    resetLog();
    qzfake::onCall<void, ZrInterface*>("Submap::display", [&](const void* self, ZrInterface* view) {
        auto* s = const_cast<Submap*>(static_cast<const Submap*>(self));
        newWindow(s->viewNode());
        static_cast<ViewArea*>(view)->displaySubmap(s);
    });
    EXPECT_EQ(0, target->acceptDrop(nullptr, 0, dropped));
    EXPECT_EQ(1, countCalls("Submap::display", sA));
    EXPECT_EQ(a, dropped->currentNode());
    EXPECT_EQ(1, a->displayState());
    EXPECT_EQ(target, a1->view());
    EXPECT_EQ(1, a1->displayState()) << "the node now shown in the other view was hidden";
    // The final state of 1 would also result from hiding A1 and showing it again; the missing call
    // rules that out.
    EXPECT_EQ(0, countCalls("ViewNode::setDisplayState", a1));
}

TEST_F(ViewAreaMoves, GivingUpTheLastHiddenNodeMovesTheTreeAndDeletesTheShell) {
    ViewArea* area = areaShowing(a1);
    // Both ancestors count as shown elsewhere, which leaves no hidden node for this view area to
    // fall back on.
    root->displayState_ = 1;
    a->displayState_ = 1;
    MainWindow* other = newMainWindow();
    ViewArea* otherArea = areaShowing(a2, other);
    resetLog();
    // Without this script there would be no answer from the fake that names a view; the tree needs
    // another view area to move to before the window can go.
    qzfake::returns("DisplayShell::findOtherViewArea", otherArea);
    EXPECT_EQ(0, area->attach(nullptr, WindowGeometry{0, 0, 0}));
    EXPECT_EQ(1, countCalls("Main_win::destroyMenuBar", a1->mainWin()));
    auto find = qzfake::callsTo("DisplayShell::findOtherViewArea");
    ASSERT_EQ(1u, find.size());
    EXPECT_EQ(text(area), find[0].args.at(0));
    auto moved = qzfake::callsTo("ViewNode::replaceView");
    ASSERT_EQ(1u, moved.size());
    // The move starts at root, the top of the tree, and not at A1, the node given up. The
    // arguments are the node, the view it leaves and the view it goes to.
    EXPECT_EQ((std::vector<std::string>{text(root), text(static_cast<ZrInterface*>(area)),
                                        text(static_cast<ZrInterface*>(otherArea))}),
              moved[0].args);
    auto deleted = qzfake::callsTo("DisplayShell::deleteFrameworkWindow");
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ(text(static_cast<ZrInterface*>(mainShell)), deleted[0].args.at(0));
}

// ---- re-parenting --------------------------------------------------------------

TEST_F(ViewAreaMoves, ReparentingRefusesAMoveUnderTheNodesOwnDescendant) {
    ViewArea* area = areaShowing(a);
    ViewNode* grandchild = childOf(a1, "A1x", false);
    resetLog();
    // Both moves would close a ring: with A under A1x, going up from A would lead to A1x, A1 and A
    // again without end. The refusal has to come before any change, so the log must still be empty
    // afterwards.
    EXPECT_FALSE(area->reparentNode(sA, grandchild));
    EXPECT_FALSE(area->reparentNode(sA, a1));
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();
    // Under its present parent: true, nothing changes.
    EXPECT_TRUE(area->reparentNode(sA1, a));
    EXPECT_TRUE(qzfake::calls().empty()) << qzfake::log();
}

// Moves A1 from under A to its sibling A2, with A and A2 shown in two different views, so that the
// refreshes for the old and the new parent can be told apart.
TEST_F(ViewAreaMoves, ReparentingMovesTheNodeAndRefreshesBothParentsStrips) {
    ViewArea* area = areaShowing(a2);  // shows A2, a sibling of A1
    MainWindow* other = newMainWindow();
    ViewArea* showingA = areaShowing(a, other);
    resetLog();
    EXPECT_TRUE(area->reparentNode(sA1, a2));
    EXPECT_EQ(a2, a1->parent());
    // The boxes of the moved node are discarded once and the tree is laid out again for it,
    // because its place in the tree has changed.
    ASSERT_EQ(1u, qzfake::callsTo("ViewNode::destroyTreeBoxes").size());
    EXPECT_EQ(text(a1), qzfake::callsTo("ViewNode::destroyTreeBoxes")[0].args.at(0));
    EXPECT_EQ(1, countCalls("ViewChildren::refresh", showingA->viewChildren));  // the old parent's view
    EXPECT_EQ(2, countCalls("ViewChildren::refresh", area->viewChildren));      // the new parent's, then its own
    EXPECT_EQ(1, countCalls("ViewStack::setBaseNode", area->viewStack));
    EXPECT_EQ(text(a1), qzfake::callsTo("NavTreeMgr::layoutTreeOf").at(0).args.at(0));
    // The node received a new parent, so it must not be entered as a root.
    EXPECT_TRUE(qzfake::callsTo("DisplayShell::addRootNode").empty());
}
