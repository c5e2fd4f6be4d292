// The display shell's construction and its top-level windows over the
// recording fakes of the other windows: which windows it asks for, with
// which geometry, how a failing window leaves no window behind, and the
// answers of the window tree's root.
#include "FakeWindows.h"

#include <X11/Shell.h>
#include <Xm/Display.h>
#include <Xm/Form.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"

#include "model/Globals.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "widgets/MainWin.h"

// The tree layout's depth limit (its header clashes with the model's layout kinds).
extern int MAXIMUM_DEPTH;


TEST_F(WindowsTest, DefaultsBuildMainToolsAndTreeShells) {
    openProgram("defaults", "/a/b/qzw_binary");
    int error = -1;
    DisplayShell* ds = buildShell(&error);
    ASSERT_EQ(0, error);
    EXPECT_EQ(ds, _displayShellPtr);
    EXPECT_EQ(programDisplay(), _currentDisplay);
    EXPECT_EQ(100, MAXIMUM_DEPTH);
    ASSERT_NE(nullptr, ds->widget());
    EXPECT_STREQ("qzw_binary", XtName(ds->widget()));
    EXPECT_EQ(ds->widget(), ds->workWidget());

    ASSERT_EQ(3u, shells.size());
    const ShellMade& main = shells[0];
    EXPECT_EQ("Zavarov_Oriroro_v", main.title);
    EXPECT_TRUE(main.closable);
    EXPECT_EQ(9999, main.geometry.x);
    EXPECT_EQ(0, main.geometry.noPosition);
    EXPECT_EQ(700, main.geometry.width);
    EXPECT_EQ(550, main.geometry.height);
    EXPECT_EQ(ds->mainShell(), main.shell);
    const ShellMade* tools = shellTitled("Tools");
    ASSERT_NE(nullptr, tools);
    EXPECT_FALSE(tools->closable);
    EXPECT_EQ(150, tools->geometry.width);
    const ShellMade* tree = shellTitled("Navigation Tree");
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(350, tree->geometry.width);
    EXPECT_EQ(400, tree->geometry.height);

    // Neither tool integrated: the main window fills its shell.
    ASSERT_EQ(1u, windows["MainWindow"].size());
    const WindowMade& mw = windows["MainWindow"][0];
    EXPECT_EQ(75u, mw.geometry.widthPercent);
    EXPECT_EQ(100, positionOf(mw.form, XmNrightPosition));
    EXPECT_EQ(100, positionOf(mw.form, XmNbottomPosition));
    EXPECT_EQ(ds->mainWindow(), mw.window);
    ASSERT_EQ(1u, windows["ViewArea"].size());
    EXPECT_EQ(mw.window, windows["ViewArea"][0].parent);

    ASSERT_EQ(1u, windows["ToolPalette"].size());
    EXPECT_EQ(tools->shell, windows["ToolPalette"][0].parent);
    EXPECT_EQ(ds->toolPalette(), windows["ToolPalette"][0].window);
    ASSERT_EQ(1u, windows["NavTreeMgr"].size());
    EXPECT_EQ(tree->shell, windows["NavTreeMgr"][0].parent);
    EXPECT_EQ(ds->navTreeMgr(), windows["NavTreeMgr"][0].window);

    EXPECT_EQ(2 * 60 + 20, resourceOf(main.top, XmNminWidth));
    EXPECT_EQ(60 + 30, resourceOf(tools->top, XmNminHeight));
    EXPECT_EQ(221, resourceOf(tree->top, XmNminHeight));

    EXPECT_EQ(1, count("CDTool::CDTool"));
    EXPECT_EQ(1, count("Communicator::publishConnection"));
    EXPECT_EQ(2, count("Communicator::setHandler"));
    // Each shell is shown once it holds its window.
    EXPECT_EQ(3, count("Shell::setVisible"));
}

TEST_F(WindowsTest, WithoutToolPaletteNoToolsAndNoControlDeskTool) {
    openProgram("nopalette");
    int error = -1;
    DisplayShell* ds = buildShell(&error);
    ASSERT_EQ(0, error);
    EXPECT_EQ(nullptr, shellTitled("Tools"));
    EXPECT_NE(nullptr, shellTitled("Navigation Tree"));
    EXPECT_EQ(0u, windows["ToolPalette"].size());
    EXPECT_EQ(0, count("CDTool::CDTool"));
    EXPECT_EQ(nullptr, ds->toolPalette());
}

TEST_F(WindowsTest, IntegratedToolsShareTheMainShell) {
    openProgram("integrated");
    int error = -1;
    DisplayShell* ds = buildShell(&error);
    ASSERT_EQ(0, error);
    ASSERT_EQ(1u, shells.size());
    const WindowMade& mw = windows["MainWindow"][0];
    // The percent size stays: no full-size geometry was set.
    EXPECT_EQ(75u, mw.geometry.widthPercent);
    EXPECT_EQ(70u, mw.geometry.heightPercent);
    EXPECT_NE(100, positionOf(mw.form, XmNrightPosition));
    EXPECT_EQ(ds->mainShell(), windows["ToolPalette"][0].parent);
    EXPECT_EQ(ds->mainShell(), windows["NavTreeMgr"][0].parent);
    const WindowGeometry& tree = windows["NavTreeMgr"][0].geometry;
    EXPECT_EQ(75u, tree.widthPercent);
    EXPECT_EQ(30u, tree.heightPercent);
    EXPECT_EQ(221, resourceOf(shells[0].top, XmNminHeight));
    EXPECT_EQ(140, resourceOf(shells[0].top, XmNminWidth));
}

// A window that cannot be made leaves the display shell without windows and
// reports the window's own code; the start-up then ends.
TEST_F(WindowsTest, AFailingWindowLeavesNoWindow) {
    struct Failure {
        const char* key;
        int code;
        bool appShellGone;  // the tools and tree failures take the application shell too
    };
    const Failure table[] = {
        {"Shell:Zavarov_Oriroro_v", 2, false}, {"MainWindow", 13, false},   {"ViewArea", 11, false},
        {"Shell:Tools", 2, true},              {"ToolPalette", 11, true},   {"Shell:Navigation Tree", 4, true},
        {"NavTreeMgr", 11, true},
    };
    for (const Failure& f : table) {
        SCOPED_TRACE(f.key);
        TearDown();
        SetUp();
        failures[f.key] = f.code;
        openProgram("defaults");
        int error = -1;
        DisplayShell* ds = buildShell(&error);
        EXPECT_EQ(f.code, error);
        EXPECT_EQ(nullptr, ds->mainShell());
        EXPECT_EQ(nullptr, ds->mainWindow());
        // The shells go (a real shell takes its windows along); the window
        // that failed is deleted by its creator.
        for (const ShellMade& s : shells) EXPECT_FALSE(ZrInterface::isLive(s.shell)) << s.title;
        if (windows.count(f.key)) {
            EXPECT_FALSE(ZrInterface::isLive(windows[f.key].back().window));
        }
        EXPECT_EQ(f.appShellGone, ds->widget() == nullptr);
        EXPECT_EQ(0, count("CDTool::CDTool"));
    }
}

TEST_F(WindowsTest, ChildrenOfTheRoot) {
    openProgram("defaults");
    DisplayShell* ds = buildShell();
    Relative a(nullptr), b(nullptr);
    a.kind_ = kindShell;
    b.kind_ = kindShell;
    EXPECT_EQ(0, ds->addChild(&a));
    EXPECT_EQ(4, ds->addChild(&a));
    EXPECT_EQ(6, ds->removeChild(&b));
    EXPECT_EQ(0, ds->removeChild(&a));
    EXPECT_EQ(6, ds->removeChild(&a));
    EXPECT_EQ(0, ds->drag(nullptr));

    qzfake::onCall<int>("ApplShell::kind", [](const void*) { return static_cast<int>(kindApplShell); });
    ApplShell appl(nullptr, 42, 0x1234);
    EXPECT_EQ(0, ds->addChild(&appl));
    EXPECT_EQ(0, ds->addChild(&appl));
    EXPECT_EQ(0, ds->removeChild(&appl));
    EXPECT_EQ(0, ds->removeChild(&appl));
    EXPECT_FALSE(ds->children()->isIn(&appl));
}

TEST_F(WindowsTest, ShellNameIsTheLastPathComponent) {
    const std::pair<const char*, const char*> table[] = {{"/a/b/c", "c"}, {"plainname", "plainname"}};
    for (auto [argv0, name] : table) {
        SCOPED_TRACE(argv0);
        TearDown();
        SetUp();
        openProgram("defaults", argv0);
        DisplayShell* ds = buildShell();
        ASSERT_NE(nullptr, ds->widget());
        EXPECT_STREQ(name, XtName(ds->widget()));
        char* appName = nullptr;
        char* cls = nullptr;
        XtGetApplicationNameAndClass(programDisplay(), &appName, &cls);
        EXPECT_STREQ("QZw", cls);
    }
}

TEST_F(WindowsTest, OnlyFrameworkWindowKindsAreDeleted) {
    openProgram("defaults");
    DisplayShell* ds = buildShell();
    const std::pair<int, int> table[] = {{kindShell, 0},       {kindToolPalette, 0}, {kindMainWindow, 0},
                                         {kindViewArea, 0},    {kindControlDesk, 0}, {kindNavTreeMgr, 11},
                                         {kindApplShell, 11},  {kindTool, 11}};
    for (auto [kind, answer] : table) {
        SCOPED_TRACE(kind);
        auto* w = new Relative(nullptr);
        w->kind_ = kind;
        EXPECT_EQ(answer, ds->deleteFrameworkWindow(w));
        EXPECT_EQ(answer != 0, ZrInterface::isLive(w));
        if (ZrInterface::isLive(w)) delete w;
    }
}

TEST_F(WindowsTest, SecondMainWindowIsLeftToTheWindowManager) {
    openProgram("defaults");
    DisplayShell* ds = buildShell();
    ASSERT_EQ(1u, shells.size() - 2);
    ds->creatingMainWindow = false;
    Shell* shell = nullptr;
    ViewArea* view = nullptr;
    EXPECT_EQ(0, ds->createMainWindow(nullptr, &shell, &view, nullptr));
    ASSERT_EQ(4u, shells.size());
    EXPECT_EQ(1, shells[3].geometry.noPosition);
    EXPECT_EQ(shells[3].shell, shell);
    EXPECT_EQ(windows["ViewArea"][1].window, view);
    // Not the start's window: neither the program's main window nor shown.
    EXPECT_NE(windows["MainWindow"][1].window, ds->mainWindow());
    WindowPosition at{30, 40, 0};
    EXPECT_EQ(0, ds->createMainWindow(nullptr, &shell, &view, &at));
    EXPECT_EQ(30, shells[4].geometry.x);
    EXPECT_EQ(40, shells[4].geometry.y);
    EXPECT_EQ(0, shells[4].geometry.noPosition);
}

TEST_F(WindowsTest, ShowingTheTreeRaisesItsShell) {
    openProgram("defaults");
    DisplayShell* ds = buildShell();
    const ShellMade* tree = shellTitled("Navigation Tree");
    ASSERT_NE(nullptr, tree);
    qzfake::clear();
    qzfake::onCall<int>("Shell::kind", [](const void*) { return static_cast<int>(kindShell); });
    ds->showNavigationTree(WindowPosition{0, 0, 1});
    auto raised = qzfake::callsTo("Shell::raise");
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(tree->shell, raised[0].self);
    EXPECT_EQ(0, count("NavTreeMgr::NavTreeMgr"));
}

// The product window has an application shell of its own, mapped once the
// start-up windows exist, and switches the Motif drag protocols off; without
// it the protocols keep their defaults. It comes at a user's first start
// only, which it marks: a user who has seen it does not get it again.
TEST_F(WindowsTest, ProductWindowOnlyWhenAskedAndOncePerUser) {
    const struct {
        const char* appDefaults;
        bool seenBefore, shown;
    } table[] = {{"defaults", false, false}, {"product", false, true}, {"product", true, false}};
    for (auto [appDefaults, seenBefore, shown] : table) {
        SCOPED_TRACE(std::string(appDefaults) + (seenBefore ? ", seen before" : ""));
        TearDown();
        SetUp();
        qzfake::returns<bool>("productInfoSeen", seenBefore);
        openProgram(appDefaults);
        int error = -1;
        DisplayShell* ds = buildShell(&error);
        ASSERT_EQ(0, error);
        unsigned char initiator = 0, receiver = 0;
        XtVaGetValues(XmGetXmDisplay(programDisplay()), XmNdragInitiatorProtocolStyle, &initiator,
                      XmNdragReceiverProtocolStyle, &receiver, nullptr);
        EXPECT_EQ(shown, initiator == XmDRAG_NONE);
        EXPECT_EQ(shown, receiver == XmDRAG_NONE);
        // Application shells of the program's display: the display shell's and the product window's.
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        XQueryTree(programDisplay(), DefaultRootWindow(programDisplay()), &root, &parent, &kids, &n);
        int viewableNamed = 0;
        for (unsigned int i = 0; i < n; ++i) {
            Widget w = XtWindowToWidget(programDisplay(), kids[i]);
            XWindowAttributes a;
            if (w && w != ds->widget() && XtIsApplicationShell(w) && strcmp(XtName(w), "qzw_binary") == 0 &&
                XGetWindowAttributes(programDisplay(), kids[i], &a) && a.map_state != IsUnmapped)
                ++viewableNamed;
        }
        if (kids) XFree(kids);
        EXPECT_EQ(shown ? 1 : 0, viewableNamed);
        EXPECT_EQ(shown ? 1u : 0u, qzfake::callsTo("rememberProductInfoSeen").size());
    }
}

// Where a submap opens: in the main window waiting for the map's first
// submap, in the view area that asked (or a new main window when views are
// not replaced), and the node remembers only the configured position after.
TEST_F(WindowsTest, ShowingASubmapPicksItsWindow) {
    struct Row {
        const char* what;
        const char* appDefaults;
        bool creating;      // the start's main window still waits
        bool fromView;      // asked by a view area
        bool newShell;      // a new main window opens
        bool inMainView;    // the main view area shows it
    };
    const Row table[] = {
        {"first submap", "defaults", true, false, false, true},
        {"view replaces", "defaults", false, true, false, false},
        {"view keeps, new window", "noreplace", false, true, true, false},
        {"no view, later", "defaults", false, false, true, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        openProgram(row.appDefaults);
        DisplayShell* ds = buildShell();
        ds->creatingMainWindow = row.creating;
        size_t shellsBefore = shells.size();
        ViewArea* startView = ds->mainViewArea;

        Submap submap(nullptr, nullptr);
        ViewNode node(nullptr, &submap);
        node.submap_ = &submap;  // what the real constructor keeps
        submap.setViewNode(&node);
        node.setPlacement(WindowPosition{33, 44, 1});
        Main_win drawing("sub", 0, 0, 0, 0, &node);
        node.setMainWin(&drawing);
        ViewArea* asking = nullptr;
        int status = 0;
        if (row.fromView) {
            asking = new ViewArea(nullptr, &node, LinkedWindowOptions{}, 0, nullptr, anchorLeft, anchorTop,
                                  WindowGeometry{100, 100, 0}, Background{}, ColourCode{}, &status);
            node.setView(asking);
        }
        qzfake::clear();
        scriptWindows();
        EXPECT_EQ(0, ds->showViewNode(&node));

        EXPECT_EQ(row.newShell ? 1u : 0u, shells.size() - shellsBefore);
        auto shown = qzfake::callsTo("ViewArea::displaySubmap");
        if (row.newShell) {
            const ShellMade& made = shells.back();
            EXPECT_EQ(33, made.geometry.x);
            EXPECT_EQ(44, made.geometry.y);
            EXPECT_EQ(1, made.geometry.noPosition);
            // The submap's drawing builds its menus into the new main window.
            EXPECT_EQ(1u, qzfake::callsTo("Main_win::createMenuBar").size());
            EXPECT_EQ(1u, qzfake::callsTo("MainWindow::installMenuBar").size());
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(1u, shown.size());
            EXPECT_EQ(row.inMainView ? static_cast<void*>(startView) : static_cast<void*>(asking), shown[0].self);
        }
        EXPECT_FALSE(ds->creatingMainWindow);
        EXPECT_EQ(9999, node.placement()->x);
        EXPECT_EQ(9999, node.placement()->y);
        EXPECT_EQ(1, node.placement()->flag);
        delete asking;
    }
}
