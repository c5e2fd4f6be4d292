// The display shell's window commands and closing of shells and desks, over
// the map root -> A -> A1, A2 and the second root B, on scripted fakes of the
// windows around it.
#include <gtest/gtest.h>

#include "WindowWorld.h"
#include "appmgr/AppManager.h"
#include "classes/NavTreeMgr.h"
#include "qzguitest_fakes.h"

using drag_test::MainSet;
using drag_test::Opened;
using drag_test::WindowWorld;

namespace {

// Asked about deleted shells and desks as well, so the pointer must not be read here.
bool live(const void* w) { return ZrInterface::isLive(static_cast<const ZrInterface*>(w)); }

class Commands : public ::testing::Test {
protected:
    // Opening a node does not show it. Each test starts with one main window, m1, whose view area
    // is empty, and shows what it needs.
    void SetUp() override {
        ds = world.shell();
        m1 = world.makeMainShell(0x201);
        root = world.open("root", nullptr);
        a = world.open("A", root.node);
        a1 = world.open("A1", a.node);
        a2 = world.open("A2", a.node);
        b = world.open("B", nullptr);
        qzfake::onCall<int, WindowPosition*>("ControlDesk::detach", [this](const void* s, WindowPosition* where) {
            // The flag is copied during the call, since the position belongs to the caller and may
            // be gone afterwards.
            detachFlags.push_back({s, where->flag});
            return 0;
        });
    }

    static int count(const char* name) { return WindowWorld::count(name); }
    // The root shown in the main shell, A in a second main window with a desk.
    MainSet rootHereAndAThere() {
        // The second set has a desk and the first has none. The main pointers keep naming m1,
        // because makeMainSet does not touch them.
        MainSet m2 = world.makeMainSet(0x202, true);
        world.show(root, m1.area);
        world.show(a, m2.area);
        return m2;
    }

    WindowWorld world;
    DisplayShell* ds = nullptr;
    MainSet m1;
    Opened root, a, a1, a2, b;
    // One pair per detach call, in call order: the desk and its flag, where 1 keeps the torn-off
    // desk hidden and 0 does not.
    std::vector<std::pair<const void*, int>> detachFlags;
};

TEST_F(Commands, CloseWindowOnTheOnlyWindowAsksForTheExitAndClosesNothing) {
    world.show(a, m1.area);
    ds->submapWindowCommand(a.submap, submapCloseWindow);
    // This has to stop the test on failure, since the next line takes the first element of the
    // recorded arguments.
    ASSERT_EQ(1, count("confirmExit"));
    EXPECT_EQ(WindowWorld::text(a.mainWin), WindowWorld::argsOf("confirmExit", 2)[0]);
    EXPECT_TRUE(live(m1.shell));
    // Nothing may be taken down before the exit is confirmed: the node is still shown, and its
    // menu bar and the shell's tools are untouched. The search for another view area therefore
    // comes before the teardown.
    EXPECT_EQ(1, a.node->displayState());
    EXPECT_EQ(0, count("Main_win::destroyMenuBar"));
    EXPECT_EQ(0, count("Shell::releaseTools"));
}

TEST(CommandTable, CloseWindowHandsTheNodesToAnotherViewArea) {
    struct Case {
        bool closeMainShell;
        bool desk;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "main " << c.closeMainShell << " desk " << c.desk);
        // A closed shell can't be used again, so every case gets a world of its own.
        WindowWorld w;
        MainSet main = w.makeMainShell(0x201, c.desk);
        MainSet other = w.makeMainSet(0x202, c.desk);
        DisplayShell* d = w.shell();
        // Without desks this is null, and the saved window is then expected to stay null.
        d->savedWindow_ = main.desk;
        Opened r = w.open("root", nullptr);
        Opened x = w.open("A", r.node);
        Opened hidden = w.open("A1", x.node);
        w.show(r, main.area);
        w.show(x, other.area);
        // This hidden node checks that a closing view area gives up all its nodes and not just the
        // one on show; otherwise A1 would point to a deleted area.
        hidden.node->setView(other.area);  // lives there, not shown
        std::vector<int> flags;
        qzfake::onCall<int, WindowPosition*>("ControlDesk::detach", [&flags](const void*, WindowPosition* where) {
            flags.push_back(where->flag);
            return 0;
        });
        AppManager manager;
        // The global names a local object, so it is set back to null at the end of each round
        // before manager goes away.
        appmgr = &manager;

        // The command names a submap, and the shell that goes is the one showing it: the root's
        // for the main shell, A's for the other.
        const Opened& closed = c.closeMainShell ? r : x;
        MainSet& going = c.closeMainShell ? main : other;
        MainSet& staying = c.closeMainShell ? other : main;
        d->submapWindowCommand(closed.submap, submapCloseWindow);

        EXPECT_EQ(0, WindowWorld::count("confirmExit"));
        EXPECT_FALSE(live(going.shell));
        EXPECT_TRUE(live(staying.shell));
        // The shell is deleted by now, but its address is enough to match the recorded call.
        EXPECT_EQ(1, WindowWorld::countOn("Shell::releaseTools", going.shell));
        EXPECT_EQ(1, WindowWorld::countOn("Main_win::destroyMenuBar", closed.mainWin));
        EXPECT_EQ(0, closed.node->displayState());
        EXPECT_EQ(staying.area, closed.node->view());
        if (!c.closeMainShell) {
            EXPECT_EQ(main.area, hidden.node->view());
        }
        // The vector is built from a count and a value: with desks it is one 0, a desk torn off
        // and not kept hidden; without desks it is empty.
        EXPECT_EQ(std::vector<int>(c.desk ? 1 : 0, 0), flags);
        // These hold in all four cases: the pointers move when the main shell closes and stay as
        // they were when the other one does.
        EXPECT_EQ(staying.shell, d->mainShell());
        EXPECT_EQ(staying.main, d->mainWindow());
        EXPECT_EQ(staying.area, d->mainViewArea);
        // The saved window and the application manager follow only if the main shell was the one
        // closed. The saved window then becomes the desk of the staying window, or null without
        // desks.
        if (c.closeMainShell) {
            EXPECT_EQ(staying.desk, d->savedWindow());
            EXPECT_EQ(WindowWorld::text(staying.main), WindowWorld::argsOf("AppManager::setMainWindow")[0]);
        } else {
            EXPECT_EQ(0, WindowWorld::count("AppManager::setMainWindow"));
        }
        // Nodes stay: closing a window only hides them.
        EXPECT_TRUE(WindowWorld::nodeAlive(closed.node));
        EXPECT_EQ(1u, w.roots().size());
        appmgr = nullptr;
    }
}

TEST_F(Commands, WithdrawDuringAMapCloseLeavesAnEmptyMainWindow) {
    m1.desk = world.addDesk(m1.main);
    ds->savedWindow_ = m1.desk;
    // This flag changes the outcome: with no other shown view, the command would otherwise open
    // the next root, here B, or ask for the exit. Now it makes a main window without a submap.
    ds->setClosingMap(true);
    world.show(a, m1.area);
    ds->submapWindowCommand(a.submap, submapWithdraw);

    EXPECT_EQ(0, count("confirmExit"));
    EXPECT_FALSE(live(m1.shell));
    ASSERT_NE(nullptr, ds->mainShell());
    EXPECT_NE(m1.shell, ds->mainShell());
    EXPECT_TRUE(live(ds->mainShell()));
    EXPECT_NE(nullptr, ds->mainViewArea);
    EXPECT_TRUE(ds->creatingMainWindow) << "stays set until a submap is shown";
    // The old desk moves from the saved window to previousSavedWindow, so it can still be found
    // while the new main window is empty.
    EXPECT_EQ(nullptr, ds->savedWindow());
    EXPECT_EQ(static_cast<ZrInterface*>(m1.desk), ds->previousSavedWindow);
    // The desk of the saved window stays hidden when it is torn off.
    ASSERT_EQ(1u, detachFlags.size());
    EXPECT_EQ(1, detachFlags[0].second);
    // Withdrawing A deletes its whole subtree, while its parent and the second root stay although
    // neither is shown.
    EXPECT_FALSE(WindowWorld::nodeAlive(a.node));
    EXPECT_FALSE(WindowWorld::nodeAlive(a1.node));
    EXPECT_FALSE(WindowWorld::nodeAlive(a2.node));
    EXPECT_EQ((std::vector<ViewNode*>{root.node, b.node}), world.roots());
    // Children first, then the node itself.
    EXPECT_EQ((std::vector<std::string>{WindowWorld::text(a1.window), WindowWorld::text(a2.window),
                                        WindowWorld::text(a.window)}),
              [] {
                  std::vector<std::string> selves;
                  // The calls come in the order they were made, so the comparison checks the order
                  // and also that there were exactly three. Texts of the addresses are compared,
                  // as the windows themselves need not exist any more.
                  for (const qzfake::Call& c : qzfake::callsTo("SubmapWin::close"))
                      selves.push_back(qzfake::text(c.self));
                  return selves;
              }());
}

TEST(CommandTable, WithdrawWithoutAnotherShownViewOpensTheNextRootOrAsksForTheExit) {
    struct Case {
        bool otherRoot;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherRoot);
        WindowWorld w;
        MainSet main = w.makeMainShell(0x201);
        DisplayShell* d = w.shell();
        Opened r = w.open("root", nullptr);
        Opened x = w.open("A", r.node);
        Opened other = w.open("B", nullptr);
        // Taking B off the list leaves the node alive but hides it from the search for a next
        // root.
        if (!c.otherRoot) d->removeRootNode(other.node);
        w.show(r, main.area);
        d->submapWindowCommand(r.submap, submapWithdraw);
        if (c.otherRoot) {
            EXPECT_EQ(0, WindowWorld::count("confirmExit"));
            // Unlike the withdrawal during a map close, the new window gets a submap at once, so
            // the flag is down again.
            EXPECT_FALSE(d->creatingMainWindow);
            EXPECT_FALSE(live(main.shell));
            EXPECT_NE(main.shell, d->mainShell());
            // The new main window is made for the other root's submap.
            std::vector<std::string> made = WindowWorld::argsOf("ViewArea::ViewArea", 1);
            // The first entry belongs to the view area of the main set made above, so the new one
            // is at index 1.
            ASSERT_EQ(2u, made.size());
            EXPECT_EQ(WindowWorld::text(other.node), made[1]);
            EXPECT_FALSE(WindowWorld::nodeAlive(x.node));
            EXPECT_FALSE(WindowWorld::nodeAlive(r.node));
            EXPECT_EQ((std::vector<ViewNode*>{other.node}), w.roots());
        } else {
            // With no root to open, the question is put over the window of the withdrawn node, and
            // shell and nodes all stay until it is answered.
            ASSERT_EQ(1, WindowWorld::count("confirmExit"));
            EXPECT_EQ(WindowWorld::text(r.mainWin), WindowWorld::argsOf("confirmExit", 2)[0]);
            EXPECT_TRUE(live(main.shell));
            EXPECT_EQ(main.shell, d->mainShell());
            EXPECT_TRUE(WindowWorld::nodeAlive(x.node));
            EXPECT_TRUE(WindowWorld::nodeAlive(r.node));
        }
    }
}

TEST_F(Commands, WithdrawWithAnotherShownViewMovesThereAndTheMainPointersFollow) {
    MainSet m2 = world.makeMainSet(0x202);
    // The root is shown elsewhere, so the withdrawal has a view to go to and needs neither a new
    // shell nor the exit.
    world.show(root, m2.area);
    world.show(a, m1.area);
    // A hidden child also names the view area that is about to go, so the withdrawal has to deal
    // with more than the node on show.
    a1.node->setView(m1.area);
    ds->submapWindowCommand(a.submap, submapWithdraw);
    EXPECT_EQ(0, count("confirmExit"));
    // The two subtracted calls are those that made m1 and m2.
    EXPECT_EQ(0, count("Shell::Shell") - 2) << "no new shell";
    EXPECT_FALSE(live(m1.shell));
    EXPECT_EQ(m2.shell, ds->mainShell());
    EXPECT_EQ(m2.area, ds->mainViewArea);
    EXPECT_FALSE(WindowWorld::nodeAlive(a.node));
    EXPECT_EQ(m2.area, root.node->view());
}

TEST_F(Commands, CloseWithDescendantsClosesTheirWindowsToo) {
    MainSet m2 = world.makeMainSet(0x202);
    world.show(root, m1.area);
    // A itself is not shown; its child is, in a second window. That window must close with the
    // subtree, while the root in m1 is the other shown view that makes the exit question needless.
    world.show(a1, m2.area);
    ds->submapWindowCommand(a.submap, submapCloseDescendants);
    EXPECT_EQ(0, count("confirmExit"));
    EXPECT_FALSE(live(m2.shell));
    EXPECT_TRUE(live(m1.shell));
    EXPECT_EQ(1, WindowWorld::countOn("Main_win::destroyMenuBar", a1.mainWin));
    for (const Opened* o : {&a, &a1, &a2}) EXPECT_FALSE(WindowWorld::nodeAlive(o->node));
    EXPECT_TRUE(WindowWorld::nodeAlive(root.node));
    EXPECT_EQ((std::vector<ViewNode*>{root.node, b.node}), world.roots());
    // Beyond being deleted, A has to be unlinked from its parent, or the root would keep a dead
    // child.
    EXPECT_EQ(nullptr, root.node->firstChild());
}

TEST_F(Commands, CloseWithDescendantsWithoutAnotherShownViewAsksForTheExit) {
    // Over the node's own window, or, without one, over the window of the
    // node in the first view area.
    world.show(a, m1.area);
    // A is the one node on show, and it belongs to the subtree to be closed, so it does not count
    // as another view. The question goes over A's own window.
    ds->submapWindowCommand(a.submap, submapCloseDescendants);
    Opened bare = world.open("C", nullptr, false);
    // The fields are set by hand: the root becomes the current node of the first view area without
    // being marked as shown, and A is no longer shown. So again no other view is found, and C has
    // no window to ask over.
    m1.area->currentNode_ = root.node;
    a.node->displayState_ = 0;
    ds->submapWindowCommand(bare.submap, submapCloseDescendants);
    // One entry per question: the first over A's window, the second over the root's, taken from
    // the view area because C has none.
    EXPECT_EQ((std::vector<std::string>{WindowWorld::text(a.mainWin), WindowWorld::text(root.mainWin)}),
              WindowWorld::argsOf("confirmExit", 2));
    for (const Opened* o : {&root, &a, &a1, &a2, &b, &bare}) EXPECT_TRUE(WindowWorld::nodeAlive(o->node));
}

TEST(CommandTable, CloseUnnecessaryKeepsShownLeavesAndNodesWithChildren) {
    struct Case {
        const char* name;
        bool showA1;
        // With A1 shown, just A2 is an unshown leaf; A stays for its child A1. With nothing shown,
        // A1 and A2 go first, which turns A into a leaf that goes too, making three closes.
        std::vector<bool> alive;  // root, A, A1, A2, B
    } cases[] = {
        {"A1 shown", true, {true, true, true, false, true}},
        {"nothing shown", false, {true, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWorld w;
        MainSet main = w.makeMainSet(0x201);
        Opened r = w.open("root", nullptr);
        Opened x = w.open("A", r.node);
        Opened x1 = w.open("A1", x.node);
        Opened x2 = w.open("A2", x.node);
        Opened y = w.open("B", nullptr);
        if (c.showA1) w.show(x1, main.area);
        // The command reaches the named node and what is below it: in the second case it runs on
        // A, so the root and B survive although they are not shown.
        w.shell()->submapWindowCommand(c.showA1 ? r.submap : x.submap, submapCloseUnnecessary);
        std::vector<bool> alive;
        for (const Opened* o : {&r, &x, &x1, &x2, &y}) alive.push_back(WindowWorld::nodeAlive(o->node));
        EXPECT_EQ(c.alive, alive);
        EXPECT_EQ(c.showA1 ? 1 : 3, WindowWorld::count("SubmapWin::close"));
        EXPECT_EQ(0, WindowWorld::count("confirmExit"));
    }
}

TEST_F(Commands, CommandsOnNodesBeingDeletedOrUnknownCodesDoNothing) {
    world.show(a, m1.area);
    a.node->beingDestroyed = 1;
    // All four commands are tried on the marked node, and none may start a second deletion of it.
    for (char k : {submapWithdraw, submapCloseWindow, submapCloseDescendants, submapCloseUnnecessary})
        ds->submapWindowCommand(a.submap, k);
    // The mark is lifted so that 'Q' is turned down for its unknown code and not for the node's
    // state.
    a.node->beingDestroyed = 0;
    ds->submapWindowCommand(a.submap, 'Q');
    ds->submapWindowCommand(nullptr, submapCloseWindow);
    EXPECT_EQ(0, count("confirmExit"));
    EXPECT_EQ(0, count("ViewNode::~ViewNode"));
    EXPECT_EQ(0, count("SubmapWin::close"));
    EXPECT_TRUE(live(m1.shell));
}

TEST_F(Commands, RootNodesAreListedOnceAndReachTheTreeManager) {
    world.resources().navTreePresent = True;
    int status = 0;
    auto* tree =
        new NavTreeMgr(nullptr, 0, nullptr, 0, 0, WindowGeometry{}, Background{}, ColourCode{}, false, &status);
    // The test owns the manager and lends it to the display shell, so the pointer is cleared at
    // the end before the manager is deleted.
    ds->navTreeMgr_ = tree;
    Opened c = world.open("C", nullptr);
    EXPECT_EQ(fwAlreadyHeld, ds->addRootNode(c.node));
    EXPECT_EQ((std::vector<ViewNode*>{root.node, b.node, c.node}), world.roots());
    // Root and B were listed before the tree existed, so C is the one root passed on. The refused
    // second listing does not reach the tree, and neither does the second removal.
    EXPECT_EQ(1, WindowWorld::count("NavTreeMgr::addRoot"));
    EXPECT_EQ(fwDone, ds->removeRootNode(c.node));
    EXPECT_EQ(fwNotFound, ds->removeRootNode(c.node));
    EXPECT_EQ(1, WindowWorld::count("NavTreeMgr::removeRoot"));
    // With C off the list two roots are left, so each is the other's answer.
    EXPECT_EQ(root.node, ds->findOtherRootNode(b.node));
    EXPECT_EQ(b.node, ds->findOtherRootNode(root.node));

    // The tree's window is hidden while a command runs.
    world.show(a1, m1.area);
    ds->submapWindowCommand(root.submap, submapCloseUnnecessary);
    EXPECT_EQ((std::vector<std::string>{"false", "true"}), WindowWorld::argsOf("NavTreeMgr::setVisible"));
    ds->navTreeMgr_ = nullptr;
    delete tree;
}

TEST_F(Commands, FindingViewsSkipsTheNodeAndItsSubtree) {
    MainSet m2 = world.makeMainSet(0x202);
    world.show(a1, m2.area);
    EXPECT_EQ(m2.area, ds->findShownView(root.node, nullptr));
    // The second argument cuts out a subtree: A1 is the one shown node and lies under A, so
    // nothing is left to find.
    EXPECT_EQ(nullptr, ds->findShownView(root.node, a.node));
    EXPECT_EQ(nullptr, ds->findOtherShownView(a.node));
    world.show(b, m1.area);
    EXPECT_EQ(m1.area, ds->findOtherShownView(a.node));
    // The search also covers other trees: with B left out, it finds A1 under the first root.
    EXPECT_EQ(m2.area, ds->findOtherShownView(b.node));
    // Shells are met newest first.
    EXPECT_EQ(m2.area, ds->findOtherViewArea(nullptr));
    EXPECT_EQ(m1.area, ds->findOtherViewArea(m2.area));
    EXPECT_EQ(m2.main, ds->findMainWindowByWindow(0x202));
    EXPECT_EQ(nullptr, ds->findMainWindowByWindow(0x999));
}

TEST_F(Commands, ClosingTheMainShellBeforeAnySubmapAsksForTheExitOnly) {
    // No submap has been shown yet, so the close sets exitRequested and nothing more: no question,
    // and the shell stays.
    ClientType client{nullptr, m1.shell, ds};
    closeCallbackFunction(nullptr, &client, nullptr);
    EXPECT_TRUE(ds->exitRequested);
    EXPECT_TRUE(live(m1.shell));
    EXPECT_EQ(0, count("Shell::releaseTools"));
    EXPECT_EQ(0, count("confirmExit"));
}

TEST_F(Commands, ClosingAShellMovesItsNodesOrAsksForTheExit) {
    MainSet m2 = rootHereAndAThere();
    ds->closeShell(m2.shell);
    EXPECT_FALSE(live(m2.shell));
    EXPECT_EQ(m1.area, a.node->view());
    EXPECT_EQ(0, a.node->displayState());
    EXPECT_EQ(1, WindowWorld::countOn("Main_win::destroyMenuBar", a.mainWin));
    ASSERT_EQ(1u, detachFlags.size());
    EXPECT_EQ(0, detachFlags[0].second);
    EXPECT_EQ(m1.shell, ds->mainShell());
    // The last one left asks for the exit and stays.
    ds->closeShell(m1.shell);
    EXPECT_EQ(1, count("confirmExit"));
    EXPECT_TRUE(live(m1.shell));
    EXPECT_FALSE(ds->exitRequested);
}

TEST_F(Commands, ClosingTheMainShellHandsTheMainPointersOn) {
    MainSet m2 = rootHereAndAThere();
    ds->closeShell(m1.shell);
    EXPECT_FALSE(live(m1.shell));
    EXPECT_EQ(m2.shell, ds->mainShell());
    EXPECT_EQ(m2.main, ds->mainWindow());
    EXPECT_EQ(m2.area, ds->mainViewArea);
    // The saved window was not set before, so this shows that the desk of the new main window is
    // taken up along with the other pointers.
    EXPECT_EQ(static_cast<ZrInterface*>(m2.desk), ds->savedWindow());
    EXPECT_EQ(m2.area, root.node->view());
}

TEST(CommandTable, ClosingAShellWithOnlyADeskClosesTheDeskAndKeepsTheShell) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        WindowWorld w;
        MainSet set = w.makeMainSet(0x203, true);
        delete set.area;  // a torn-off desk's main window has no view area
        // Cached applications decide the outcome: with them the desk asks first and stays, without
        // them it is deleted at once. The shell stays in both cases.
        qzfake::returns("ControlDesk::hasCachedApplications", cached);
        w.shell()->closeShell(set.shell);
        EXPECT_TRUE(live(set.shell));
        EXPECT_EQ(cached ? 1 : 0, WindowWorld::count("ControlDesk::confirmClose"));
        EXPECT_EQ(cached, live(set.desk));
        EXPECT_EQ(0, WindowWorld::count("Shell::releaseTools"));
    }
}

TEST_F(Commands, AShellThatIsGoneIsNotRead) {
    MainSet m2 = world.makeMainSet(0x202);
    ClientType client{nullptr, m2.shell, ds};
    delete m2.shell;
    // Counted after the deletion, so the destructors' own calls don't matter. A rise below would
    // mean that a callback acted on the stale shell.
    const size_t before = qzfake::calls().size();
    closeCallbackFunction(nullptr, &client, nullptr);
    ds->closeShell(client.window);
    // The dead shell's address now stands in for a desk, as the desk's close callback also has to
    // check its window before using it.
    ClientType desk{nullptr, client.window, ds};
    closeCDCallbackFunction(nullptr, &desk, nullptr);
    EXPECT_EQ(before, qzfake::calls().size()) << qzfake::log();
}

TEST_F(Commands, DestroyingADeskLetsGoOfItsApplicationsAndTheSavedWindow) {
    m1.desk = world.addDesk(m1.main);
    ds->savedWindow_ = m1.desk;
    ds->previousSavedWindow = m1.desk;
    ApplShell* embedded = new ApplShell(ds, 11, 0x501);
    // Three shells for three outcomes: the embedded one in this main window is closed, the one
    // that is not embedded just forgets its windows, and the one without a home is left alone.
    ApplShell* standing = new ApplShell(ds, 12, 0x502);
    ApplShell* elsewhere = new ApplShell(ds, 13, 0x503);
    embedded->home_ = m1.main;
    embedded->embedded = true;
    standing->home_ = m1.main;
    ControlDesk* desk = m1.desk;
    applyCloseCDFunction(nullptr, desk, nullptr);
    EXPECT_FALSE(live(desk));
    EXPECT_EQ(1, count("ControlDesk::destroyCloseDialog"));
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::close", embedded));
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::forgetWindows", standing));
    EXPECT_EQ(0, WindowWorld::countOn("ApplShell::close", elsewhere));
    EXPECT_EQ(0, WindowWorld::countOn("ApplShell::forgetWindows", elsewhere));
    EXPECT_EQ((std::vector<std::string>{"false"}), WindowWorld::argsOf("MainWindow::showControlDeskPane"));
    // Both pointers named the desk, so both must be cleared or they would name a deleted object.
    EXPECT_EQ(nullptr, ds->savedWindow());
    EXPECT_EQ(nullptr, ds->previousSavedWindow);

    ControlDesk* other = world.addDesk(world.makeMainSet(0x204).main);
    // Cancelling removes the dialog and keeps the desk. The count of 2 below includes the dialog
    // removed by the applied close above.
    cancelCloseCDFunction(nullptr, other, nullptr);
    EXPECT_TRUE(live(other));
    EXPECT_EQ(2, count("ControlDesk::destroyCloseDialog"));
}

TEST_F(Commands, TheSubmapWindowsCloseEntryClosesItsWindow) {
    world.show(a, m1.area);
    // An empty second view area is enough to take the node over, so no exit question arises:
    // closing a window needs another view area, not another shown view.
    MainSet m2 = world.makeMainSet(0x202);
    // The callback gets the drawing object alone, so this script supplies the way back from it to
    // the submap that the close command needs.
    qzfake::onCall<Submap*>("Main_win::submap", [this](const void* s) { return s == a.mainWin ? a.submap : nullptr; });
    closeSubmap_CB(nullptr, a.mainWin, nullptr);
    EXPECT_EQ(0, a.node->displayState());
    EXPECT_EQ(m2.area, a.node->view());
    EXPECT_FALSE(live(m1.shell));
    EXPECT_EQ(m2.shell, ds->mainShell());
}

}  // namespace
