// The control desk's menu, its rename and close dialogs, and its part in
// drops: tearing off into a window of its own, moving into another main
// window and taking dropped applications.
#include "DeskFixture.h"

#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"

namespace {

// Expected and actual states are written in this order, so {true, false, false, true} reads as
// rename and close on, maximize and minimize off.
struct Sensitivity {
    bool rename, maximize, minimize, close;
};

}  // namespace

class DeskMenuTest : public DeskTest {
protected:
    Sensitivity menuOf(ControlDesk* desk) {
        Sensitivity s{};
        Widget items[4] = {menuItem(desk->boxWidget, "rename..."), menuItem(desk->boxWidget, "maximize"),
                           menuItem(desk->boxWidget, "minimize"), menuItem(desk->boxWidget, "close")};
        for (Widget w : items) EXPECT_NE(nullptr, w);
        // sensitive() needs a real widget. With an item missing, the expectation above has already
        // failed and the result stays all false.
        if (items[0] && items[1] && items[2] && items[3])
            s = {sensitive(items[0]), sensitive(items[1]), sensitive(items[2]), sensitive(items[3])};
        return s;
    }
    // Compares item by item, so a failure names the one that differs as well as the step it
    // happened in.
    static void expectMenu(const Sensitivity& want, const Sensitivity& got, const char* when) {
        EXPECT_EQ(want.rename, got.rename) << when;
        EXPECT_EQ(want.maximize, got.maximize) << when;
        EXPECT_EQ(want.minimize, got.minimize) << when;
        EXPECT_EQ(want.close, got.close) << when;
    }
    // The dialog's shell mapped and the dialog's own window viewable.
    bool dialogUp(Widget dialog) { return dialog != nullptr && viewable(XtParent(dialog)) && waitViewable(dialog); }
};

// Follows the four items through a desk's life. "rename..." stays on throughout, "close" follows
// whether the column has applications, and "maximize" and "minimize" are never on together.
TEST_F(DeskMenuTest, SensitivityFromCreationToFirstApplication) {
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk);
    expectMenu({true, false, false, false}, menuOf(desk), "new desk");
    // Reaches the column's add, which calls setMenuSensitive(true) on the desk; that is what turns
    // on "maximize" and "close" here.
    desk->addApplication(makeAppl(main));
    expectMenu({true, true, false, true}, menuOf(desk), "first application");
    desk->maximize();
    expectMenu({true, false, true, true}, menuOf(desk), "maximized");
    // While maximized, "maximize" stays off whatever the column asks.
    desk->setMenuSensitive(false);
    expectMenu({true, false, true, false}, menuOf(desk), "maximized, insensitive");
    desk->setMenuSensitive(true);
    expectMenu({true, false, true, true}, menuOf(desk), "maximized, sensitive");
    // The column's last word was sensitive, so leaving the maximized state brings "maximize" back
    // and turns "minimize" off.
    desk->minimize();
    expectMenu({true, true, false, true}, menuOf(desk), "minimized");
}

TEST_F(DeskMenuTest, RenameTypedThroughTheKeyboard) {
    ControlDesk* desk = deskOf(main);
    struct Case {
        const char* typed;
        // An empty entry does not leave an empty label: it becomes a single blank, in the field as
        // well as in the title box. The third case then starts from that blank and shows that a
        // normal name replaces it.
        const char* label;
    } cases[] = {{"Racks", "Racks"}, {"", " "}, {"Floor 2", "Floor 2"}};
    for (const Case& c : cases) {
        // Called as the menu would call it, with the desk as client data; the widget argument is
        // not needed.
        ControlDesk::renameCallbackFunction(nullptr, desk, nullptr);
        Widget dialog = desk->renameDialog;
        ASSERT_TRUE(dialogUp(dialog)) << c.typed;
        // A second "rename..." raises the same dialog.
        ControlDesk::renameCallbackFunction(nullptr, desk, nullptr);
        EXPECT_EQ(dialog, desk->renameDialog);
        Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
        char* shown = XmTextFieldGetString(field);
        EXPECT_STREQ(desk->label, shown) << "the dialog starts from the label";
        XtFree(shown);
        // The field opens with the present label in it. Without clearing, the typed keys would be
        // mixed with the old text.
        XmTextFieldSetString(field, const_cast<char*>(""));
        click(field);
        pumpPending();
        type(c.typed);
        // Keys arrive as events, so the test waits until the field holds the whole text before it
        // presses OK. For the empty case there is nothing to wait for.
        if (*c.typed != '\0') {
            ASSERT_TRUE(pumpUntil([&] {
                char* now = XmTextFieldGetString(field);
                bool done = std::string(now) == c.typed;
                XtFree(now);
                return done;
            }));
        }
        Widget ok = XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON);
        click(ok);
        // The cleared pointer is the sign that the click was handled; before that the label could
        // still be the old one.
        ASSERT_TRUE(pumpUntil([&] { return desk->renameDialog == nullptr; })) << c.typed;
        EXPECT_STREQ(c.label, desk->label);
        EXPECT_EQ(c.label, boxLabel(desk->boxWidget));
    }
    // Cancel keeps the label.
    desk->showRenameDialog();
    ASSERT_TRUE(dialogUp(desk->renameDialog));
    click(XmSelectionBoxGetChild(desk->renameDialog, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([&] { return desk->renameDialog == nullptr; }));
    EXPECT_STREQ("Floor 2", desk->label);
}

// Two embedded applications sit in the column and one standing on its own is parked. Cancel must
// leave all of it as it was, while OK closes the two and ends the desk without closing the third.
TEST_F(DeskMenuTest, CloseWithApplicationsAsksAndOkClosesTheEmbeddedOnes) {
    ControlDesk* desk = deskOf(main);
    ApplShell* a = makeAppl(main);
    ApplShell* b = makeAppl(main);
    ApplShell* standing = makeAppl(main, false);
    desk->addApplication(a);
    desk->addApplication(b);
    desk->parkApplication(standing);
    ASSERT_NE(nullptr, desk->closeClient);
    // The counts of ApplShell::close below start from here, so nothing logged while the desk was
    // filled can disturb them.
    clearLog();

    closeCDCallbackFunction(nullptr, desk->closeClient, nullptr);
    Widget dialog = desk->closeDialog;
    ASSERT_TRUE(dialogUp(dialog));
    EXPECT_STREQ("Close_CD_Dialog", XtName(dialog));
    unsigned char response = 0;
    XtVaGetValues(XtParent(dialog), XmNdeleteResponse, &response, nullptr);
    // With this setting Motif itself does nothing when the window manager asks to close the
    // dialog's shell, neither unmapping nor destroying it.
    EXPECT_EQ(XmDO_NOTHING, response);
    // A second "close" raises the dialog that is up.
    closeCDCallbackFunction(nullptr, desk->closeClient, nullptr);
    EXPECT_EQ(dialog, desk->closeDialog);

    click(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(pumpUntil([&] { return desk->closeDialog == nullptr; }));
    // After Cancel the desk lives on, no application was told to close and both are still in the
    // column.
    EXPECT_TRUE(ZrInterface::isLive(desk));
    EXPECT_EQ(0, count("ApplShell::close"));
    EXPECT_EQ(2, desk->applCache()->count());

    closeCDCallbackFunction(nullptr, desk->closeClient, nullptr);
    ASSERT_TRUE(dialogUp(desk->closeDialog));
    EXPECT_NE(dialog, desk->closeDialog) << "Cancel destroyed the first dialog";
    click(XmMessageBoxGetChild(desk->closeDialog, XmDIALOG_OK_BUTTON));
    // The desk is gone once this holds, so the rest of the test uses its address only for
    // comparison and asks the main window for the outcome.
    ASSERT_TRUE(pumpUntil([&] { return !ZrInterface::isLive(desk); }));
    // With the real application shells each close is a WM_DELETE_WINDOW to
    // the application's window.
    EXPECT_EQ(2, count("ApplShell::close"));
    // A total of two would also come from closing one application twice. Counting by self shows
    // that each embedded one was closed exactly once.
    int closedA = 0, closedB = 0, closedStanding = 0;
    for (const qzfake::Call& c : qzfake::callsTo("ApplShell::close")) {
        closedA += c.self == a;
        closedB += c.self == b;
        closedStanding += c.self == standing;
    }
    EXPECT_EQ(1, closedA);
    EXPECT_EQ(1, closedB);
    EXPECT_EQ(0, closedStanding) << "a window not embedded only forgets its framework windows";
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane));
}

// The column decides whether to ask, not the desk as a whole: a parked application makes
// hasApplications() true, yet no dialog comes up. The desk is deleted within the callback, so
// there is nothing to pump for.
TEST_F(DeskMenuTest, CloseWithAnEmptyColumnClosesAtOnce) {
    ControlDesk* desk = deskOf(main);
    desk->parkApplication(makeAppl(main, false));
    ASSERT_TRUE(desk->hasApplications());
    closeCDCallbackFunction(nullptr, desk->closeClient, nullptr);
    EXPECT_FALSE(ZrInterface::isLive(desk));
    EXPECT_EQ(nullptr, main->findControlDesk());
}

TEST_F(DeskMenuTest, DetachOpensAnOwnShellAtTheDropPoint) {
    ControlDesk* desk = deskOf(main);
    ApplShell* a = makeAppl(main);
    desk->addApplication(a);
    clearLog();
    // The drop point in root coordinates, followed by a flag; 0 shows the new window, and the test
    // with flag 1 covers the hidden one.
    WindowPosition where{300, 200, 0};
    ASSERT_EQ(0, desk->detach(&where));
    // Detaching puts two new parents above the desk, a main window without a view area and a shell
    // around that. The checks below climb this chain from the desk.
    auto* own = static_cast<MainWindow*>(desk->parent());
    ASSERT_NE(main, own);
    ASSERT_EQ(kindMainWindow, own->kind());
    EXPECT_EQ(nullptr, own->findViewArea());
    EXPECT_EQ(desk, own->findControlDesk());
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane));
    auto* shell = static_cast<Shell*>(own->parent());
    ASSERT_EQ(kindShell, shell->kind());
    EXPECT_STREQ("Control Desk", shell->title());
    EXPECT_EQ(std::string(""), boxLabel(desk->boxWidget)) << "the label is the window's title now";
    Widget top = topOf(shell->shellWidget());
    ASSERT_TRUE(viewable(top));
    Position x = 0, y = 0;
    XtVaGetValues(top, XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    int minWidth = 0;
    XtVaGetValues(top, XmNminWidth, &minWidth, nullptr);
    // Room for two boxes of the configured width and 20 pixels more, so a box width of 100 would
    // give a minimum of 220.
    EXPECT_EQ(2 * ds->resources->scrolledBoxBoxWidth + 20, minWidth);
    EXPECT_EQ(2, countWith("ApplScrolledBox::setHomeWindow", own)) << "column and park";
    // The current application is selected again after the move, and its windows are exposed once,
    // as the column holds just this one.
    EXPECT_EQ(1, countWith("ApplCache::switchTo", a));
    EXPECT_EQ(1, count("ApplShell::exposeTree"));

    // Alone in its window it only raises it.
    EXPECT_EQ(2, desk->detach(&where));
    EXPECT_EQ(own, desk->parent());

    // Renamed there, the window's title follows, even for the same text.
    desk->showRenameDialog();
    ASSERT_TRUE(dialogUp(desk->renameDialog));
    // Sets the text directly and calls the apply function by hand; typing and clicking are covered
    // by the rename test.
    XmTextFieldSetString(XmSelectionBoxGetChild(desk->renameDialog, XmDIALOG_TEXT), const_cast<char*>("Lab"));
    ControlDesk::dialogApplyFunction(nullptr, desk, nullptr);
    EXPECT_STREQ("Lab", shell->title());
    EXPECT_EQ(std::string(""), boxLabel(desk->boxWidget));

    // Back into a main window with a view area: the title box shows the
    // label again and the own window goes.
    EXPECT_EQ(0, main->acceptDrop(&where, 0, desk));
    EXPECT_EQ(main, desk->parent());
    EXPECT_EQ("Lab", boxLabel(desk->boxWidget));
    EXPECT_TRUE(XtIsManaged(main->controlDeskPane));
    EXPECT_FALSE(ZrInterface::isLive(own));
    EXPECT_FALSE(ZrInterface::isLive(shell));
}

TEST_F(DeskMenuTest, DetachWithFlagOneLeavesTheShellHidden) {
    ControlDesk* desk = deskOf(main);
    WindowPosition where{300, 200, 1};
    ASSERT_EQ(0, desk->detach(&where));
    auto* shell = static_cast<Shell*>(desk->parent()->parent());
    pumpPending();
    Widget top = topOf(shell->shellWidget());
    ASSERT_NE(nullptr, top);
    // Hidden can mean two things: never realized, or realized but not viewable within the wait.
    // The order matters, as a widget without a window is not to be waited for.
    EXPECT_TRUE(!XtIsRealized(top) || !waitViewable(top, 500));
}

TEST_F(DeskMenuTest, MovesIntoAnotherMainWindow) {
    ControlDesk* desk = deskOf(main);
    MainWindow* other = otherMainWindow();
    ASSERT_NE(nullptr, other);
    // Cleared after the second main window is built, so the two setHomeWindow calls counted below
    // come from the move alone.
    clearLog();
    ASSERT_EQ(0, desk->attach(other, WindowGeometry{100, 100, 100}));
    EXPECT_EQ(other, desk->parent());
    EXPECT_EQ(desk, other->findControlDesk());
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_TRUE(XtIsManaged(other->controlDeskPane));
    EXPECT_FALSE(XtIsManaged(main->controlDeskPane));
    EXPECT_EQ(2, countWith("ApplScrolledBox::setHomeWindow", other)) << "column and park";
    // The new home has a view area, so the label stays in the title box instead of becoming a
    // window title as it does after a detach.
    EXPECT_EQ("Control Desk", boxLabel(desk->boxWidget));
}

TEST_F(DeskMenuTest, DropsOnTheDesk) {
    ControlDesk* desk = deskOf(main);
    ApplShell* current = makeAppl(main);
    ApplShell* other = makeAppl(main);
    desk->addApplication(current);
    // These carry a kind and nothing else, which is enough for a refusal: the desk has to turn
    // them down before it asks for anything more.
    KindWindow otherDesk(kindControlDesk);
    KindWindow tool(kindTool);
    WindowPosition where{10, 10, 0};
    // Status 2 answers another desk and the application that is already current, while 5 answers a
    // kind the desk does not take.
    EXPECT_EQ(2, desk->acceptDrop(&where, 0, &otherDesk));
    EXPECT_EQ(2, desk->acceptDrop(&where, 0, current)) << "its own current application";
    EXPECT_EQ(5, desk->acceptDrop(&where, 0, &tool));
    // A desk dropped on a main window that has one.
    EXPECT_EQ(2, main->acceptDrop(&where, 0, &otherDesk));
    clearLog();
    // This one is not current, so the desk moves it to its own main window and attaches it there.
    // Both calls must name that window as their first argument.
    EXPECT_EQ(0, desk->acceptDrop(&where, 0, other));
    // Has to stop the test when the count is wrong, because the next line reads the first record
    // without looking whether there is one.
    ASSERT_EQ(1, count("ApplShell::moveTo"));
    EXPECT_EQ(qzfake::text(main), qzfake::callsTo("ApplShell::moveTo")[0].args[0]);
    ASSERT_EQ(1, count("ApplShell::attach"));
    EXPECT_EQ(qzfake::text(main), qzfake::callsTo("ApplShell::attach")[0].args[0]);
}

// The title box dragged with the pointer: the display shell's drag and drop
// hands the desk to the desktop, then to another main window.
TEST_F(DeskMenuTest, TitleBoxDraggedToTheDesktopAndOntoAnotherMainWindow) {
    ControlDesk* desk = deskOf(main);
    ApplShell* a = makeAppl(main);
    desk->addApplication(a);
    // The main shell moves out of the way of the drop point.
    Widget mainTop = topOf(main->widget());
    // Moves the shell right of and below 300, 200, which leaves the drop point uncovered. Dropped
    // over the main window, the desk would not be torn off.
    XtVaSetValues(mainTop, XmNx, 420, XmNy, 260, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        Position x = 0, y = 0;
        XtTranslateCoords(mainTop, 0, 0, &x, &y);
        return x >= 420 && y >= 260;
    }));
    ASSERT_TRUE(viewable(desk->boxWidget));
    // The tree's shell need not exist. When it does, it could cover the drop point too, so it goes
    // to the right of it.
    if (ds->navTreeShell != nullptr) {
        Widget treeTop = topOf(ds->navTreeShell->shellWidget());
        XtVaSetValues(treeTop, XmNx, 420, XmNy, 0, nullptr);
        XSync(programDisplay(), False);
        pumpPending();
    }
    ASSERT_TRUE(pumpUntil([&] { return isDesktop(300, 200); })) << "the drop point is on the desktop";
    // The change of parent ends the drag: it tells that the drop was carried out, not merely that
    // the button was released.
    ASSERT_TRUE(dragBoxTo(desk->boxWidget, 300, 200, [&] { return desk->parent() != main; }))
        << "the desk never left the main window";
    auto* own = static_cast<MainWindow*>(desk->parent());
    ASSERT_EQ(kindMainWindow, own->kind());
    EXPECT_EQ(nullptr, own->findViewArea());
    Widget ownTop = topOf(own->widget());
    ASSERT_NE(mainTop, ownTop);
    ASSERT_TRUE(waitViewable(ownTop));
    Position sx = 0, sy = 0;
    XtVaGetValues(ownTop, XmNx, &sx, XmNy, &sy, nullptr);
    // The new window must open exactly where the button was released.
    EXPECT_EQ(300, sx);
    EXPECT_EQ(200, sy);
    EXPECT_EQ(nullptr, main->findControlDesk());
    EXPECT_EQ(nullptr, ds->savedWindow()) << "the main window's desk is gone";
    screenshot("desk-detached");

    // Onto another main window: the desk moves into its pane and its own
    // window goes.
    MainWindow* other = otherMainWindow();
    ASSERT_NE(nullptr, other);
    Widget otherTop = topOf(other->widget());
    // No window manager orders the windows, so the target is raised by hand. dragBoxTo then raises
    // only the shell of the dragged box.
    XRaiseWindow(programDisplay(), XtWindow(otherTop));
    pumpPending();
    Position ox = 0, oy = 0;
    XtTranslateCoords(other->widget(), 40, 40, &ox, &oy);
    ASSERT_TRUE(dragBoxTo(desk->boxWidget, ox, oy, [&] { return desk->parent() == other; }))
        << "the other main window did not take the desk";
    EXPECT_EQ(desk, other->findControlDesk());
    EXPECT_TRUE(XtIsManaged(other->controlDeskPane));
    EXPECT_EQ("Control Desk", boxLabel(desk->boxWidget));
    // The old window may go a little later than the move itself, so this pumps events instead of
    // checking at once.
    EXPECT_TRUE(pumpUntil([&] { return !ZrInterface::isLive(own); })) << "the torn-off window goes when emptied";
    screenshot("desk-in-other-main-window");
}
