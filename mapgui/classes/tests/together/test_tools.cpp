// The control-desk tool of the real tool palette opening real desks: flat
// and inert until enabled, then a double click opens a desk window placed
// by the window manager and a drop on a main window gives it a desk.
#include "ApplStage.h"

#include <Xm/Xm.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"

using applstage::ApplStage;

namespace {

// The stage's app-defaults leave the tools out; the user's defaults (read
// when the server holds none) bring the palette back, in its own shell away
// from the drop points.
class DeskTool : public ApplStage {
protected:
    void SetUp() override {
        char dir[] = "/tmp/deskhomeXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        home_ = dir;
        std::ofstream(home_ + "/.Xdefaults") << "QZw*toolPalettePresent: True\n"
                                                "QZw*toolShellX: 20\nQZw*toolShellY: 380\n"
                                                "QZw*toolShellWidth: 150\nQZw*toolShellHeight: 400\n"
                                                "QZw*shellX: 480\nQZw*shellY: 330\n";
        const char* old = getenv("HOME");
        if (old != nullptr) oldHome_ = old;
        setenv("HOME", home_.c_str(), 1);
        ApplStage::SetUp();
    }
    void TearDown() override {
        ApplStage::TearDown();
        if (oldHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome_.c_str(), 1);
    }
    CDTool* tool() const { return ds != nullptr ? ds->controlDeskTool : nullptr; }
    static Shell* shellOf(ZrInterface* window) {
        for (ZrInterface* w = window != nullptr ? window->parent() : nullptr; w != nullptr; w = w->parent())
            if (w->kind() == kindShell) return static_cast<Shell*>(w);
        return nullptr;
    }
    // The main windows in shells of their own holding a desk, made since the start.
    std::vector<MainWindow*> deskWindows() const {
        std::vector<MainWindow*> out;
        ObjectLstIter shells(ds->children());
        while (auto* s = static_cast<ZrInterface*>(shells++)) {
            if (s->kind() != kindShell || s == ds->mainShell()) continue;
            ObjectLstIter it(static_cast<Shell*>(s)->children());
            while (auto* child = static_cast<ZrInterface*>(it++))
                if (child->kind() == kindMainWindow && static_cast<MainWindow*>(child)->findControlDesk() != nullptr)
                    out.push_back(static_cast<MainWindow*>(child));
        }
        return out;
    }
    // Whether the desk's title box menu has the item, sensitive.
    static bool itemSensitive(ControlDesk* desk, const char* name) {
        Widget menu = nullptr;
        XtVaGetValues(desk->boxWidget, "boxMenu", &menu, nullptr);
        Widget item = menu != nullptr ? XtNameToWidget(menu, name) : nullptr;
        return item != nullptr && XtIsSensitive(item);
    }
    // The index of a top-level widget's window among the root's children,
    // bottom first (no window manager: the shell's window is the root's child).
    int stackingIndex(Widget top) const {
        Window root = 0, parent = 0;
        Window* kids = nullptr;
        unsigned count = 0;
        int at = -1;
        XSync(programDisplay, False);
        if (XQueryTree(programDisplay, DefaultRootWindow(programDisplay), &root, &parent, &kids, &count)) {
            for (unsigned i = 0; i < count; ++i)
                if (kids[i] == XtWindow(top)) at = static_cast<int>(i);
            if (kids != nullptr) XFree(kids);
        }
        return at;
    }
    bool dragBoxTo(Widget box, int x, int y, const std::function<bool()>& done) {
        int bx = 0, by = 0;
        centreOf(box, &bx, &by);
        return GuiTest::dragBoxTo(box, bx, by, x, y, done);
    }

private:
    std::string home_;
    std::string oldHome_;
};

TEST_F(DeskTool, InertUntilEnabledThenADoubleClickOpensARealDeskPlacedByTheWindowManager) {
    ASSERT_NE(nullptr, ds->toolPalette());
    ds->toolPalette()->setVisible(true);
    ASSERT_NE(nullptr, tool());
    Widget box = tool()->widget();
    ASSERT_TRUE(waitViewable(box));
    doubleClick(box);
    pumpPending();
    EXPECT_TRUE(deskWindows().empty()) << "not enabled yet";
    int mx = 0, my = 0;
    centreOf(ds->mainWindow()->widget(), &mx, &my);
    dragBoxTo(box, mx, my, [] { return false; });
    pumpPending();
    EXPECT_EQ(nullptr, deskOf(ds->mainWindow())) << "no drag before it is enabled";

    ds->enableControlDeskTool(true);
    doubleClick(box);
    ASSERT_TRUE(pumpUntil([&] { return !deskWindows().empty(); }));
    MainWindow* window = deskWindows().front();
    ControlDesk* desk = window->findControlDesk();
    ASSERT_NE(nullptr, desk);
    EXPECT_NE(nullptr, desk->workArea());
    EXPECT_FALSE(desk->hasApplications());
    Shell* own = shellOf(window);
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Control Desk", own->title());
    EXPECT_EQ(nullptr, own->geometry) << "the window manager places it";
    EXPECT_TRUE(waitViewable(desk->widget()));
    // The tool made the new desk's menu usable.
    EXPECT_TRUE(itemSensitive(desk, "close"));
    EXPECT_TRUE(itemSensitive(desk, "maximize"));
}

TEST_F(DeskTool, TheControlPanesToolsButtonRaisesTheToolsShellAboveADeskWindow) {
    ASSERT_NE(nullptr, ds->toolPalette());
    ds->toolPalette()->setVisible(true);
    ds->enableControlDeskTool(true);
    Widget box = tool()->widget();
    ASSERT_TRUE(waitViewable(box));
    Widget toolsTop = topOf(shellOf(ds->toolPalette())->shellWidget());
    Widget mainTop = topOf(ds->mainWindow()->widget());
    Widget button = XtNameToWidget(mainTop, "*toolPaletteWidget");
    ASSERT_NE(nullptr, button);
    doubleClick(box);
    ASSERT_TRUE(pumpUntil([&] { return !deskWindows().empty(); }));
    Widget deskTop = topOf(shellOf(deskWindows().front())->shellWidget());
    ASSERT_TRUE(waitViewable(deskTop));
    XRaiseWindow(programDisplay, XtWindow(mainTop));
    ASSERT_LT(stackingIndex(toolsTop), stackingIndex(deskTop));
    click(button);
    EXPECT_TRUE(pumpUntil([&] {
        const int tools = stackingIndex(toolsTop);
        return tools > stackingIndex(deskTop) && tools > stackingIndex(mainTop);
    }));
}

TEST_F(DeskTool, DropsGiveTheMainWindowItsOneDeskOrOpenADeskWindowAtThePoint) {
    ASSERT_NE(nullptr, ds->toolPalette());
    ds->toolPalette()->setVisible(true);
    ASSERT_NE(nullptr, tool());
    ds->enableControlDeskTool(true);
    Widget box = tool()->widget();
    ASSERT_TRUE(waitViewable(box));

    MainWindow* main = ds->mainWindow();
    ASSERT_EQ(nullptr, deskOf(main));
    int mx = 0, my = 0;
    centreOf(main->widget(), &mx, &my);
    ASSERT_TRUE(dragBoxTo(box, mx, my, [&] { return deskOf(main) != nullptr; }));
    ControlDesk* desk = deskOf(main);
    EXPECT_EQ(main->paneForKind(kindControlDesk), XtParent(desk->widget()));
    EXPECT_TRUE(pumpUntil([&] { return mapState(desk->widget()) == IsViewable; }));
    EXPECT_TRUE(deskWindows().empty()) << "no window of its own";

    // A second drop keeps the one desk, and its menu usable; an application
    // registered to the main window then lands in that desk.
    centreOf(main->widget(), &mx, &my);
    dragBoxTo(box, mx, my, [] { return false; });
    pumpPending();
    EXPECT_EQ(desk, deskOf(main));
    EXPECT_TRUE(deskWindows().empty());
    ApplPeer* peer = startPeer({"--no-announce", "--title", "InDesk"});
    ds->registerProcess(peer->pid(), main, 0, 0);
    peer->command("announce");
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    EXPECT_EQ(desk, deskOf(main));
    EXPECT_TRUE(desk->hasApplications());
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));

    ASSERT_TRUE(dragBoxTo(box, 300, 200, [&] { return !deskWindows().empty(); }));
    ASSERT_EQ(1u, deskWindows().size());
    Shell* own = shellOf(deskWindows().front());
    ASSERT_NE(nullptr, own);
    Widget top = topOf(own->shellWidget());
    ASSERT_TRUE(waitViewable(top));
    Position x = 0, y = 0;
    XtTranslateCoords(top, 0, 0, &x, &y);
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    EXPECT_EQ(desk, deskOf(main)) << "the main window's desk stays";
    screenshot();
}

}  // namespace
