// A palette tool used: a click, a double click or a drop runs every action
// of the tool that applies (each starts its application's command, here the
// recorder, with the tool's label and the selection), the drop's window and
// placement go to the display shell with the started process, and a tool
// none of whose actions starts shows the error over the view.
#include "PaletteStage.h"

#include <algorithm>

#include "ToolFixtures.h"
#include "Unauthorized.h"
#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "registration/ToolPalManager.h"

namespace {

class Running : public PaletteStage {
protected:
    void SetUp() override {
        PaletteStage::SetUp();
        setUnauthorizedElements({"Beta->Secret"}, {});
        registerFiles(toolFixtures());
        ASSERT_EQ(0, buildPalette());
        // As the start-up does: started processes belong to the main window.
        appmgr->setMainWindow(shell()->mainWindow());
        showFrontWindow();
        map = new StageMap;
    }
    void selectAndGrey(int count) {
        select(map, count);
        ToolPalManager::toolmgr->updateSensitivity(map);
    }
    // A selection shows once the multi-click time has passed.
    void clickAndSettle(Widget box, int clicks) {
        if (clicks == 2)
            doubleClick(box);
        else
            click(box);
        pumpUntil([] { return false; }, static_cast<int>(XtGetMultiClickTime(XtDisplay(box))) + 300);
    }
    std::vector<std::string> sortedRuns() {
        std::vector<std::string> lines = runLines();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> errors() { return callTexts("showErrorDialog"); }
};

TEST_F(Running, AClickRunsEveryApplicableActionOfTheMergedTool) {
    struct Row {
        int count;
        std::vector<std::string> runs;  // sorted
    };
    const Row rows[] = {
        {0, {"Ping|ping|0", "Ping|pong|0"}},
        {1, {"Ping|pong|1"}},
    };
    size_t total = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        if (!runLog.empty()) unlink(runLog.c_str());
        selectAndGrey(r.count);
        ApplTool* ping = button("Ping");
        ASSERT_NE(nullptr, ping);
        ASSERT_TRUE(ping->sensitive);
        const size_t before = started().size();
        clickAndSettle(ping->widget(), 1);
        EXPECT_EQ(r.runs.size(), started().size() - before);
        for (const StartedProcess& p : started())
            EXPECT_EQ(shell()->mainWindow(), p.window) << "a click's processes go to the main window";
        total += r.runs.size();
        ASSERT_TRUE(waitForRuns(r.runs.size()));
        EXPECT_EQ(r.runs, sortedRuns());
        EXPECT_EQ(0, ToolPalManager::busy) << "the hourglass goes after the run";
    }
    EXPECT_EQ(total, started().size());
    EXPECT_TRUE(errors().empty());
}

TEST_F(Running, ADoubleClickRunsADoubleClickToolAndASingleClickDoesNot) {
    selectAndGrey(0);
    ApplTool* low = button("Low");
    ASSERT_NE(nullptr, low);
    ASSERT_TRUE(low->sensitive);
    clickAndSettle(low->widget(), 1);
    EXPECT_EQ(0u, started().size());
    clickAndSettle(low->widget(), 2);
    EXPECT_EQ(1u, started().size());
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ((std::vector<std::string>{"Low|any|0"}), runLines());
}

TEST_F(Running, ADropHandsItsWindowAndPlacementToTheDisplayShell) {
    selectAndGrey(1);
    ApplTool* high = button("High");
    ASSERT_NE(nullptr, high);
    ASSERT_TRUE(high->sensitive);
    MainWindow* mainWindow = shell()->mainWindow();
    ASSERT_NE(nullptr, mainWindow);
    ASSERT_TRUE(waitViewable(topOf(shell()->mainShell())));
    int x = 0, y = 0;
    centreOf(mainWindow->widget(), &x, &y);
    ASSERT_TRUE(dragBoxTo(high->widget(), x, y, [&] { return !started().empty(); }));
    ASSERT_EQ(1u, started().size());
    EXPECT_EQ(mainWindow, started()[0].window);
    EXPECT_EQ(x, started()[0].x);
    EXPECT_EQ(y, started()[0].y);
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ((std::vector<std::string>{"High|need|1"}), runLines());

    // Straight from the palette manager: a drop on no window of ours goes
    // to the application manager's window.
    int px = 12, py = 34;
    ToolPalManager::toolmgr->runTool(high->widget(), nullptr, tool("High"), &px, &py);
    ASSERT_EQ(2u, started().size());
    EXPECT_EQ(shell()->mainWindow(), started()[0].window);
    EXPECT_EQ(12, started()[0].x);
    EXPECT_EQ(34, started()[0].y);
}

TEST_F(Running, NothingStartedShowsTheErrorAndAToolThatDoesNotApplyDoesNothing) {
    selectAndGrey(0);
    ApplTool* broken = button("Broken");
    ASSERT_NE(nullptr, broken);
    ASSERT_TRUE(broken->sensitive) << "its action applies; its application has no command";
    clickAndSettle(broken->widget(), 1);
    EXPECT_EQ(0u, started().size());
    std::vector<std::string> shown = errors();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("The action(s) associated to this item could not be started."))
        << shown[0];

    // Three objects: neither of Ping's actions applies, so nothing runs and
    // nothing is said.
    selectAndGrey(3);
    EXPECT_FALSE(button("Ping")->sensitive);
    ToolPalManager::toolmgr->runTool(nullptr, nullptr, tool("Ping"), nullptr, nullptr);
    EXPECT_EQ(0u, started().size());
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(0, ToolPalManager::busy);
}

}  // namespace
