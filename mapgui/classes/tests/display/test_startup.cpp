// The start-up windows on the real framework, built in-process as the
// program's main builds them: the display shell, then the first message
// line. The tool palette and the control-desk tool are still fakes (with a
// form each, as the real ones will have).
#include "FakeWindows.h"

#include <X11/Shell.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ToolPalette.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "widgets/Dialogs.h"

namespace {

class StartupTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // Either spelling asks for new golden files.
        if (const char* update = getenv("QZ_UPDATE_GOLDEN")) setenv("QZGUI_UPDATE_GOLDEN", update, 1);
    }

    // What main does with the display shell before the work procedure runs.
    DisplayShell* startAsMainDoes(const std::string& appDefaults) {
        openProgram(appDefaults);
        int error = -1;
        DisplayShell* ds = buildShell(&error);
        EXPECT_EQ(0, error);
        toplevel = ds->widget();
        if (MainWindow* window = ds->mainWindow()) {
            window->setLeftMessage("Initializing...");
            window->setRightMessage("");
        }
        return ds;
    }

    static Widget topOf(Shell* shell) {
        Widget w = shell ? shell->shellWidget() : nullptr;
        while (w && !XtIsShell(w)) w = XtParent(w);
        return w;
    }
    static int minimum(Widget top, const char* name) {
        int value = 0;
        XtVaGetValues(top, name, &value, nullptr);
        return value;
    }

    // The dump against its golden file; before the first golden exists (it
    // is made on the integrated tree) the dump is kept as an artefact only.
    void dumpAndShoot(const std::string& name, Widget top) {
        ASSERT_NE(nullptr, top);
        std::string golden = std::string(DISPLAY_TEST_DIR) + "/golden/" + name + ".txt";
        std::string dump = qzgui::dumpWidgetTree(top);
        std::ofstream(qzgui::artifactDir() + "/" + name + ".txt") << dump;
        screenshot(name);
        const char* update = getenv("QZGUI_UPDATE_GOLDEN");
        if (!std::ifstream(golden) && !(update && std::string(update) == "1")) {
            std::cout << "no golden file " << golden << " yet: run with QZ_UPDATE_GOLDEN=1\n";
            return;
        }
        EXPECT_TRUE(qzgui::matchesGolden(golden, dump));
    }
};

}  // namespace

TEST_F(StartupTest, DefaultsOpenMainToolsAndTreeShells) {
    DisplayShell* ds = startAsMainDoes("defaults");
    ASSERT_NE(nullptr, ds->mainShell());
    ASSERT_NE(nullptr, ds->navTreeMgr());
    ASSERT_NE(nullptr, ds->navTreeShell);
    EXPECT_NE(ds->mainShell(), ds->navTreeShell);
    Widget mainTop = topOf(ds->mainShell());
    Widget treeTop = topOf(ds->navTreeShell);
    ASSERT_TRUE(waitViewable(mainTop));
    ASSERT_TRUE(waitViewable(treeTop));
    EXPECT_EQ(140, minimum(mainTop, XmNminWidth));
    EXPECT_EQ(221, minimum(treeTop, XmNminHeight));
    // Neither tool shares the main shell: the main window fills it.
    auto* mainWindow = static_cast<LayoutConstraints*>(ds->mainWindow());
    EXPECT_EQ(100u, mainWindow->geometry.widthPercent);
    EXPECT_EQ(100u, mainWindow->geometry.heightPercent);
    const ShellMade* tools = shellTitled("Tools");
    EXPECT_EQ(nullptr, tools) << "the tools shell is real here, not recorded";
    ASSERT_EQ(1u, windows["ToolPalette"].size());
    auto* toolsShell = static_cast<Shell*>(windows["ToolPalette"][0].parent);
    ASSERT_TRUE(ZrInterface::isLive(toolsShell));
    EXPECT_EQ(90, minimum(topOf(toolsShell), XmNminHeight));
    pumpPending();
    dumpAndShoot("startup-defaults-main", mainTop);
    dumpAndShoot("startup-defaults-tree", treeTop);
    dumpAndShoot("startup-defaults-tools", topOf(toolsShell));
}

TEST_F(StartupTest, IntegratedToolsShareTheMainShellByPercent) {
    DisplayShell* ds = startAsMainDoes("integrated");
    ASSERT_NE(nullptr, ds->mainShell());
    EXPECT_EQ(ds->mainShell(), ds->navTreeShell);
    ASSERT_EQ(1u, windows["ToolPalette"].size());
    EXPECT_EQ(ds->mainShell(), windows["ToolPalette"][0].parent);
    auto* mainWindow = static_cast<LayoutConstraints*>(ds->mainWindow());
    auto* tree = static_cast<LayoutConstraints*>(ds->navTreeMgr());
    // The shell balances its partners from their default percentages.
    WindowGeometry mainDefault{}, treeDefault{};
    mainWindow->getDefaultGeometry(&mainDefault);
    tree->getDefaultGeometry(&treeDefault);
    EXPECT_EQ(75u, mainDefault.widthPercent);
    EXPECT_EQ(70u, mainDefault.heightPercent);
    EXPECT_EQ(75u, treeDefault.widthPercent);
    EXPECT_EQ(30u, treeDefault.heightPercent);
    Widget mainTop = topOf(ds->mainShell());
    ASSERT_TRUE(waitViewable(mainTop));
    EXPECT_EQ(221, minimum(mainTop, XmNminHeight));
    pumpPending();
    dumpAndShoot("startup-integrated-main", mainTop);
}

TEST_F(StartupTest, WithoutToolPaletteOnlyMainAndTree) {
    DisplayShell* ds = startAsMainDoes("nopalette");
    EXPECT_EQ(nullptr, ds->toolPalette());
    EXPECT_EQ(0u, windows["ToolPalette"].size());
    EXPECT_EQ(0u, qzfake::callsTo("CDTool::CDTool").size());
    ASSERT_NE(nullptr, ds->mainShell());
    ASSERT_NE(nullptr, ds->navTreeShell);
    Widget mainTop = topOf(ds->mainShell());
    Widget treeTop = topOf(ds->navTreeShell);
    ASSERT_TRUE(waitViewable(mainTop));
    ASSERT_TRUE(waitViewable(treeTop));
    pumpPending();
    dumpAndShoot("startup-nopalette-main", mainTop);
    dumpAndShoot("startup-nopalette-tree", treeTop);
}
