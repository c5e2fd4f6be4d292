// The submap window commands and the closing of windows on the whole
// framework over the fixture map: which view nodes, roots and shells stay,
// and when the exit is asked for (the dialog behind it is a recording fake
// that answers Cancel).
#include "WindowStage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Submap.h"
#include "qzobjectlst.h"

using windowstage::WindowStage;

namespace {

class Commands : public WindowStage {
protected:
    void walk() {
        ASSERT_NO_FATAL_FAILURE(walkThroughA());
        qzfake::clear();
    }
    // The submaps that still have a view node, by name.
    std::set<std::string> withNodes() const {
        std::set<std::string> out;
        for (Submap* s : {m.root, m.subA, m.subA1, m.subA2, m.subB})
            if (nodeOf(s) != nullptr) out.insert(s->name());
        return out;
    }
    std::set<std::string> roots() const {
        std::set<std::string> out;
        if (ds->rootNodes == nullptr) return out;
        ObjectLstIter it(ds->rootNodes);
        while (auto* n = static_cast<ViewNode*>(it++)) out.insert(n->submap()->name());
        return out;
    }
    int exitQuestions() const {
        int n = 0;
        for (const qzfake::Call& c : qzfake::callsTo("showWarningDialog"))
            if (!c.args.empty() && c.args[0].find("About to exit") != std::string::npos) ++n;
        return n;
    }
    // The distinct shells holding a view area that shows a node.
    int shellsShowing() const {
        std::set<Widget> tops;
        for (Submap* s : {m.root, m.subA, m.subA1, m.subA2, m.subB}) {
            ViewNode* n = nodeOf(s);
            if (n != nullptr && n->displayState() == 1 && n->view() != nullptr)
                tops.insert(topOf(n->view()->widget()));
        }
        return static_cast<int>(tops.size());
    }
};

struct CommandCase {
    const char* name;
    std::function<Submap*(fixturemap::FixtureMap&)> target;
    char command;
    bool duringMapClose;
    std::set<std::string> nodesAfter;
    std::set<std::string> rootsAfter;
    int exitQuestions;
    int shellsShowingAfter;
};

class CommandTable : public Commands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, NodesRootsShellsAndExit) {
    const CommandCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(walk());
    Submap* target = c.target(m);
    ASSERT_NE(nullptr, nodeOf(target));
    if (c.duringMapClose) ds->setClosingMap(true);
    if (c.command == submapWithdraw)
        target->closeDisplay();  // the model withdraws: the window's end sends 'W'
    else
        ds->submapWindowCommand(target, c.command);
    if (c.duringMapClose) ds->setClosingMap(false);
    pumpPending();
    EXPECT_EQ(c.nodesAfter, withNodes());
    EXPECT_EQ(c.rootsAfter, roots());
    EXPECT_EQ(c.exitQuestions, exitQuestions());
    EXPECT_EQ(c.shellsShowingAfter, shellsShowing());
    screenshot(std::string("command-") + c.name);
}

Submap* home(fixturemap::FixtureMap& f) { return f.root; }
Submap* a(fixturemap::FixtureMap& f) { return f.subA; }
Submap* a1(fixturemap::FixtureMap& f) { return f.subA1; }

INSTANTIATE_TEST_SUITE_P(
    OverTheFixtureMap, CommandTable,
    ::testing::Values(
        // A map close withdraws the shown node with its subtree: an empty main
        // window waits, no question.
        CommandCase{"W_shown_during_map_close", a, submapWithdraw, true, {"Root"}, {"Root"}, 0, 0},
        // Closing the only window asks for the exit; Cancel leaves everything.
        CommandCase{"X_only_window", a, submapCloseWindow, false, {"Root", "A", "A1", "A2"}, {"Root"}, 1, 1},
        // A subtree not shown goes with its windows; the view area keeps A.
        CommandCase{"Y_leaf_not_shown", a1, submapCloseDescendants, false, {"Root", "A", "A2"}, {"Root"}, 0, 1},
        // Closing the shown subtree in the only view area asks for the exit.
        CommandCase{"Y_shown_only_view", a, submapCloseDescendants, false, {"Root", "A", "A1", "A2"}, {"Root"}, 1,
                    1},
        // Unnecessary: the leaves not shown go; nodes with children stay.
        CommandCase{"Z_from_root", home, submapCloseUnnecessary, false, {"Root", "A"}, {"Root"}, 0, 1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(Commands, UnnecessaryKeepsTheShownLeaf) {
    ASSERT_NO_FATAL_FAILURE(walk());
    // Show A1: a shown leaf beside the leaf A2 that is not shown.
    ASSERT_TRUE(selectIn(mainArea()->viewChildren, nodeOf(m.subA1), mainArea()));
    ds->submapWindowCommand(m.root, submapCloseUnnecessary);
    pumpPending();
    EXPECT_EQ((std::set<std::string>{"Root", "A", "A1"}), withNodes());
    EXPECT_EQ(nodeOf(m.subA1), mainArea()->currentNode());
    EXPECT_EQ(0, exitQuestions());
}

TEST_F(Commands, ClosingTheMapAfterAStripSelectionDestroysEveryWindow) {
    ASSERT_NO_FATAL_FAILURE(walk());
    // A1 comes back through the children strip; the map's close (the
    // fixture's tear-down, as the atlas closes a map) destroys its window.
    ASSERT_TRUE(selectIn(mainArea()->viewChildren, nodeOf(m.subA1), mainArea()));
    EXPECT_EQ(nodeOf(m.subA1), mainArea()->currentNode());
}

TEST_F(Commands, WithdrawingTheShownNodeOutsideAMapCloseShowsItsRootAgain) {
    ASSERT_NO_FATAL_FAILURE(walk());
    ViewArea* oldArea = mainArea();
    // The model closes A while nothing else shows a node: the root's submap
    // is still open, so a new main window shows it; A's subtree goes.
    m.subA->closeDisplay();
    pumpPending();
    EXPECT_EQ(0, exitQuestions());
    EXPECT_EQ((std::set<std::string>{"Root"}), withNodes());
    EXPECT_EQ((std::set<std::string>{"Root"}), roots());
    ASSERT_NE(nullptr, mainArea());
    EXPECT_NE(oldArea, mainArea());
    EXPECT_EQ(nodeOf(m.root), mainArea()->currentNode());
    EXPECT_EQ(1, nodeOf(m.root)->displayState());
    EXPECT_EQ(1, shellsShowing());
}

TEST_F(Commands, WithdrawingTheOnlyRootOutsideAMapCloseAsksForTheExit) {
    ASSERT_NO_FATAL_FAILURE(openHome());
    qzfake::clear();
    // The window's end withdraws the node after its Main_win is gone: the
    // question must not go through that window.
    m.root->closeDisplay();
    pumpPending();
    EXPECT_EQ(1, exitQuestions());
}

TEST_F(Commands, ClosingTheMainShellBeforeAnySubmapRequestsTheExit) {
    // No submap is shown yet: the start-up's empty main window.
    Shell* shell = ds->mainShell();
    ASSERT_NE(nullptr, shell);
    Widget top = topOf(ds->mainWindow()->widget());
    ASSERT_TRUE(waitViewable(top));
    EXPECT_FALSE(ds->exitRequested);
    Atom protocols = XInternAtom(display(), "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display(), "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XtWindow(top);
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(deleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    // From the test's own connection, as a window manager sends it.
    XSendEvent(display(), XtWindow(top), False, NoEventMask, &e);
    XFlush(display());
    EXPECT_TRUE(pumpUntil([&] { return ds->exitRequested; }));
    EXPECT_EQ(0, exitQuestions()) << "the start-up asks, not the close";
}

}  // namespace
