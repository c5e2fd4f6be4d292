// The palette's tools under XTest input: the control-desk tool before and
// after the start-up enables it (selection, drops on the desktop and on a
// main window), and application tools whose item runs a real action through
// the tool palette manager: each run starts the action's command, which the
// display shell then holds with the window and placement of the run.
#include "ToolStage.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "registration/ToolItem.h"
#include "widgets/XzrDrag.h"

namespace {

// The bevel colours a greyed box paints in its gray. With all three equal, the box has no light or
// dark edge and looks flat.
const char* const kBevel[] = {"shaded3DColor", "lighted3DColor", "borderColor"};

// The variable has to be a Boolean, since Xt stores the value through the pointer in the
// resource's own size. A wider or narrower type could be filled in part or overrun.
Boolean treatDrag(Widget box) {
    Boolean on = False;
    XtVaGetValues(box, "treatDrag", &on, nullptr);
    return on;
}

class DeskToolTest : public ToolStage {};

// Takes the tool through both states: first the start-up state, where a double click must do
// nothing, then the enabled one, where the same double click opens a desk in a shell of its own.
// The shell has no geometry because a selection, unlike a drop, brings no position.
TEST_F(DeskToolTest, FlatAndInertUntilEnabledThenASelectionOpensAnUnplacedDeskWindow) {
    start("defaults");
    CDTool* tool = deskTool();
    ASSERT_NE(nullptr, tool);
    Widget box = tool->widget();
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("Control Desk", XtName(box));
    EXPECT_EQ("Control Desk", labelOf(box));
    XmFontList font = nullptr;
    XtVaGetValues(box, "boxFontList", &font, nullptr);
    EXPECT_NE(nullptr, font);
    // The gray is allocated through the box itself, so the pixel values compared below come from
    // the same widget's colours.
    const Pixel flat = colourFor(box, "gray");
    for (const char* r : kBevel) EXPECT_EQ(flat, pixelOf(box, r)) << r;
    EXPECT_EQ(flat, pixelOf(box, "labelColor"));
    EXPECT_FALSE(treatDrag(box));

    // The pending events are handled before the checks. Otherwise the empty lists would only show
    // that the double click had not arrived yet.
    doubleClick(box);
    pumpPending();
    EXPECT_TRUE(desks().empty());
    EXPECT_TRUE(busyAtDesk.empty());
    EXPECT_EQ(0, ToolPalManager::busy);

    // Enabling goes through the display shell, as in the start-up, and must reach the palette's
    // tool from there. The direct setEnabled call further down covers only the repeated state.
    shell()->enableControlDeskTool(true);
    EXPECT_EQ(tool->savedShaded, pixelOf(box, "shaded3DColor"));
    EXPECT_EQ(tool->savedLighted, pixelOf(box, "lighted3DColor"));
    EXPECT_EQ(tool->savedBorder, pixelOf(box, "borderColor"));
    EXPECT_EQ(colourFor(box, "black"), pixelOf(box, "labelColor"));
    // Without this check the comparisons with the saved colours could pass on a box that had
    // stayed gray, if gray had been what was saved.
    EXPECT_NE(flat, tool->savedShaded);
    EXPECT_TRUE(treatDrag(box));
    // The same state again changes nothing.
    tool->setEnabled(true);
    EXPECT_TRUE(treatDrag(box));
    EXPECT_EQ(tool->savedShaded, pixelOf(box, "shaded3DColor"));

    doubleClick(box);
    ASSERT_TRUE(pumpUntil([&] { return !desks().empty(); }));
    ASSERT_EQ(1u, desks().size());
    auto* mainWindow = static_cast<MainWindow*>(desks()[0].second);
    // The static_cast checks nothing at run time, so the pointer is confirmed as a live object
    // before anything is called on it.
    ASSERT_TRUE(ZrInterface::isLive(mainWindow));
    // A selection makes a second main window for the desk. The program's first one must not be
    // taken over, which is what a drop on it does.
    EXPECT_NE(shell()->mainWindow(), mainWindow);
    EXPECT_EQ(desks()[0].first, mainWindow->findControlDesk());
    Shell* deskShell = shellOf(mainWindow);
    ASSERT_NE(nullptr, deskShell);
    EXPECT_STREQ("Control Desk", deskShell->title());
    EXPECT_EQ(nullptr, deskShell->geometry) << "the window manager places it";
    int minWidth = 0;
    XtVaGetValues(topOf(deskShell), XmNminWidth, &minWidth, nullptr);
    // 2 * 60 + 20 gives a minimum width of 140 pixels.
    EXPECT_EQ(2 * 60 + 20, minWidth);
    // The palette shows the hourglass while the desk is made, and no longer.
    EXPECT_EQ((std::vector<int>{1}), busyAtDesk);
    EXPECT_EQ(0, ToolPalManager::busy);
    auto sensitive = qzfake::callsTo("ControlDesk::setMenuSensitive");
    ASSERT_FALSE(sensitive.empty());
    // Only the last call counts, because the menu may be greyed first and made usable afterwards.
    EXPECT_EQ("true", sensitive.back().args.at(0));
    delete deskShell;
}

// A drop outside the main windows opens a shell like a selection does, but placed: the drop point
// goes into the shell's geometry string, and the mapped window must really lie there.
TEST_F(DeskToolTest, DropOnTheDesktopOpensADeskWindowAtTheDropPoint) {
    start("defaults");
    CDTool* tool = deskTool();
    ASSERT_NE(nullptr, tool);
    shell()->enableControlDeskTool(true);
    ASSERT_TRUE(dragBoxTo(tool->widget(), 300, 200, [&] { return !desks().empty(); }));
    ASSERT_EQ(1u, desks().size());
    Shell* deskShell = shellOf(desks()[0].second);
    ASSERT_NE(nullptr, deskShell);
    ASSERT_NE(nullptr, deskShell->geometry);
    // The geometry string pads each coordinate to four digits, so the drop at 300, 200 reads
    // "+0300+0200".
    EXPECT_NE(std::string::npos, std::string(deskShell->geometry).find("+0300+0200")) << deskShell->geometry;
    Widget top = topOf(deskShell);
    // The position is read only once the window is viewable, since before that the window manager
    // may not have placed it. XtTranslateCoords then turns the widget's corner 0, 0 into root
    // coordinates.
    ASSERT_TRUE(waitViewable(top));
    Position x = 0, y = 0;
    XtTranslateCoords(top, 0, 0, &x, &y);
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    delete deskShell;
}

TEST_F(DeskToolTest, DropOnAMainWindowGivesItADesk) {
    start("defaults");
    CDTool* tool = deskTool();
    ASSERT_NE(nullptr, tool);
    shell()->enableControlDeskTool(true);
    MainWindow* mainWindow = shell()->mainWindow();
    ASSERT_NE(nullptr, mainWindow);
    // The window must be on the screen before its centre is worked out and used as the drop
    // target. A drop on a window not yet mapped would land on whatever lies there instead.
    ASSERT_TRUE(waitViewable(topOf(shell()->mainShell())));
    int x = 0, y = 0;
    centreOf(mainWindow->widget(), &x, &y);
    ASSERT_TRUE(dragBoxTo(tool->widget(), x, y, [&] { return !desks().empty(); }));
    ASSERT_EQ(1u, desks().size());
    // The desk belongs to the main window that was already there, so the drop made no second one.
    EXPECT_EQ(mainWindow, desks()[0].second);
    EXPECT_EQ(desks()[0].first, mainWindow->findControlDesk());
    // The main window greys the new desk's menu; the tool makes it usable.
    auto sensitive = qzfake::callsTo("ControlDesk::setMenuSensitive");
    ASSERT_FALSE(sensitive.empty());
    EXPECT_EQ("true", sensitive.back().args.at(0));
    EXPECT_TRUE(shellsTitled("Control Desk").empty()) << "no window of its own";
}

// ---- application tools -------------------------------------------------------

class ApplToolTest : public ToolStage {
protected:
    // Makes an application tool for the item, with a blue label and a colour icon. The item has to
    // outlive the tool, so the tests declare it first: locals are destroyed in reverse order. The
    // blue is what the tests expect on the label once the tool is sensitive.
    std::unique_ptr<ApplTool> make(ToolItem* item, const char* label, int* status = nullptr) {
        ToolDescription d;
        d.label = const_cast<char*>(label);
        d.labelColor = colourFor(palette()->toolsHouse, "blue");
        d.iconType = 1;
        d.iconColor = colourFor(palette()->toolsHouse, "red");
        int own = -1;
        auto tool = std::make_unique<ApplTool>(palette(), 0, label, &d, item, nullptr, nullptr, status ? status : &own);
        pumpPending();
        return tool;
    }
    // A selection shows once the multi-click time has passed without a
    // second press: the clicks are followed by that time's events.
    void clickAndSettle(Widget box, int clicks) {
        // Two clicks go through doubleClick, because two settled single clicks would lie too far
        // apart to count as one double click.
        if (clicks == 2)
            doubleClick(box);
        else
            click(box);
        // The margin of 300 ms comes on top of the display's multi-click time: with Xt's usual 200
        // ms the wait is 500 ms.
        const int wait = static_cast<int>(XtGetMultiClickTime(XtDisplay(box))) + 300;
        // The condition is never true, so events are pumped for the whole time. This also lets an
        // unwanted run show itself before the caller counts.
        pumpUntil([] { return false; }, wait);
    }
    // An item the manager may run: labelled, permitted, with the scripted
    // action; a view in front to run it on.
    void runnable(ToolItem* item, const char* label, unsigned flags) {
        item->setLabel(label);
        item->setFlags(flags);
        giveScriptedAction(item);
        showFrontWindow();
    }
    // Every run started the action's command once: the display shell holds
    // each started process.
    size_t runCount() const { return started().size(); }
};

// One row of the table below: the item's flags and whether a single and a double click must then
// start a run.
struct Mechanism {
    const char* name;
    unsigned flags;
    bool runsOnClick;
    bool runsOnDoubleClick;
};

// Each case goes through greyed, sensitive and greyed again with the same clicks, and only the
// middle part may start runs. The runs are counted as differences from a fresh baseline, since the
// display shell may still hold processes of earlier cases.
TEST_F(ApplToolTest, GreyedUntilSensitiveThenTheItemsMechanismsRunItOnce) {
    const Mechanism cases[] = {
        {"single", toolSingleClick, true, false},
        {"double", toolDoubleClick, false, true},
        {"both", toolSingleClick | toolDoubleClick, true, true},
        {"drag only", toolDragDrop, false, false},
    };
    start("defaults");
    ASSERT_NE(nullptr, palette());
    // Counts the expected log lines over all cases, as the log is not emptied between them.
    size_t logged = 0;
    for (const Mechanism& m : cases) {
        SCOPED_TRACE(m.name);
        ToolItem item;
        runnable(&item, m.name, m.flags);
        auto tool = make(&item, m.name);
        Widget box = tool->widget();
        ASSERT_NE(nullptr, box);
        // Making the tool also enters it in the item, so the item can reach its tool.
        EXPECT_EQ(tool.get(), item.tool());
        const Pixel flat = colourFor(box, "gray");
        for (const char* r : kBevel) EXPECT_EQ(flat, pixelOf(box, r)) << r;
        EXPECT_EQ(flat, pixelOf(box, "labelColor"));
        EXPECT_FALSE(treatDrag(box));
        size_t before = runCount();
        clickAndSettle(box, 1);
        clickAndSettle(box, 2);
        EXPECT_EQ(before, runCount()) << "greyed";

        tool->setSensitive(true);
        // The second call must be without effect. If it added the callbacks again, one double
        // click would start two runs and the counts of exactly one below would fail.
        tool->setSensitive(true);
        EXPECT_EQ(colourFor(box, "blue"), pixelOf(box, "labelColor"));
        EXPECT_EQ(tool->savedShaded, pixelOf(box, "shaded3DColor"));
        // Dragging depends on the item's flags and not on sensitivity alone: "drag only" gets it,
        // while "single", "double" and "both" stay without it even when sensitive.
        EXPECT_EQ((m.flags & toolDragDrop) != 0, treatDrag(box) == True);
        before = runCount();
        clickAndSettle(box, 1);
        EXPECT_EQ(m.runsOnClick ? 1u : 0u, runCount() - before) << "a click";
        if (runCount() > before) {
            // A selection names no window and no placement.
            StartedProcess p = started().front();
            EXPECT_EQ(nullptr, p.window);
            EXPECT_EQ(0, p.x);
            EXPECT_EQ(0, p.y);
            // The command runs as a process of its own, so its log line can come later than the
            // start that runCount sees.
            ASSERT_TRUE(waitForRuns(++logged));
            EXPECT_EQ(std::string(m.name) + "|record|0", runLines().back()) << "the command ran for this item";
        }
        before = runCount();
        // A double click is no selection of its own.
        clickAndSettle(box, 2);
        EXPECT_EQ(m.runsOnDoubleClick ? 1u : 0u, runCount() - before) << "a double click";
        if (runCount() > before) {
            // Waiting here keeps the log in step. A late line could otherwise end up behind the
            // next run's and be taken for it by runLines().back().
            ASSERT_TRUE(waitForRuns(++logged));
        }
        // Clicks must leave the drop point untouched at 0, since no drop has happened.
        EXPECT_EQ(0, tool->dropPoint().x);

        tool->setSensitive(false);
        EXPECT_EQ(flat, pixelOf(box, "labelColor"));
        EXPECT_FALSE(treatDrag(box));
        before = runCount();
        clickAndSettle(box, 1);
        clickAndSettle(box, 2);
        EXPECT_EQ(before, runCount()) << "greyed again";
        // The tool goes before its item, which ends with this turn of the loop, and the events of
        // the box's removal are handled before the next box is made.
        tool.reset();
        pumpPending();
    }
    // The runs add up to 1 for "single", 1 for "double", 2 for "both" and 0 for "drag only", so
    // the log must hold 4 lines. A fifth would be a run that no case expected.
    EXPECT_EQ(logged, runLines().size());
}

// Two drops with the same tool: one at the centre of the main window, which the run must name, and
// one on the desktop, where the run names no window but still carries the drop's coordinates.
TEST_F(ApplToolTest, ADropRunsTheItemOnTheMainWindowUnderItOrWithNone) {
    start("defaults");
    ASSERT_NE(nullptr, palette());
    ToolItem item;
    runnable(&item, "drop", toolDragDrop);
    auto tool = make(&item, "drop");
    tool->setSensitive(true);
    MainWindow* mainWindow = shell()->mainWindow();
    ASSERT_NE(nullptr, mainWindow);
    ASSERT_TRUE(waitViewable(topOf(shell()->mainShell())));
    int x = 0, y = 0;
    centreOf(mainWindow->widget(), &x, &y);

    ASSERT_TRUE(dragBoxTo(tool->widget(), x, y, [&] { return runCount() > 0; }));
    ASSERT_EQ(1u, runCount());
    EXPECT_EQ(mainWindow, started()[0].window);
    EXPECT_EQ(x, started()[0].x);
    EXPECT_EQ(y, started()[0].y);
    // The tool keeps the drop point itself too, besides handing it to the run.
    EXPECT_EQ(x, tool->dropPoint().x);
    EXPECT_EQ(y, tool->dropPoint().y);
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ("drop|record|0", runLines()[0]);

    // The first process is still held, so the wait is for more than one run. With "> 0" it would
    // end before the drop was handled.
    ASSERT_TRUE(dragBoxTo(tool->widget(), 300, 200, [&] { return runCount() > 1; }));
    ASSERT_EQ(2u, runCount());
    // Index 0 is the newest run: it now shows the second drop, where it showed the first one
    // above.
    EXPECT_EQ(nullptr, started()[0].window);
    EXPECT_EQ(300, started()[0].x);
    EXPECT_EQ(200, started()[0].y);
    EXPECT_TRUE(desks().empty()) << "an application tool opens no desk";
}

// Calls the drop callback directly, without X events, so that reasons can be tried that a real
// drag would not deliver on demand.
TEST_F(ApplToolTest, OnlyADropRunsTheItemFromTheDropCallback) {
    start("defaults");
    ToolItem item;
    runnable(&item, "reasons", toolDragDrop);
    auto tool = make(&item, "reasons");
    tool->setSensitive(true);
    // These are reasons on both sides of 4, the one value that counts as a drop. None of them may
    // start a run.
    for (int reason : {0, 1, 2, 3, 5, 7}) {
        XzrDragDropCallbackStruct data;
        data.reason = reason;
        data.x = 10;
        data.y = 20;
        dropApplCallback(tool->widget(), tool->clientData, &data);
    }
    EXPECT_EQ(0u, runCount());
    XzrDragDropCallbackStruct drop;
    drop.reason = 4;
    drop.x = 10;
    drop.y = 20;
    // The root window belongs to no main window, so the run must name none, yet keep the point 10,
    // 20.
    drop.window = DefaultRootWindow(programDisplay());
    dropApplCallback(tool->widget(), tool->clientData, &drop);
    // No events are pumped in between: the callback has to start the run before it returns.
    ASSERT_EQ(1u, runCount());
    EXPECT_EQ(nullptr, started()[0].window);
    EXPECT_EQ(10, started()[0].x);
    EXPECT_EQ(20, started()[0].y);
}

}  // namespace

namespace {

// ---- the box a description makes ---------------------------------------------

class ToolBoxTest : public ToolStage {};

// The two drag bitmaps of a base name, written as X bitmap files.
std::string writeDragBitmaps() {
    // mkdtemp writes the directory's name over the X's, so this must be a writable array and not a
    // string literal. On failure the empty result makes the caller's assertion stop the test.
    char dir[] = "/tmp/dragiconsXXXXXX";
    if (mkdtemp(dir) == nullptr) return "";
    const std::string base = std::string(dir) + "/arrow";
    for (const char* ending : {".p", ".m"}) {
        std::ofstream f(base + ending);
        // At 8 pixels a row, each of the two rows takes one byte. A change to the width or height
        // needs a matching number of bytes.
        f << "#define arrow_width 8\n#define arrow_height 2\n"
             "static unsigned char arrow_bits[] = {\n   0xff, 0x81};\n";
    }
    return base;
}

// A null resource reads as "(none)", so the tables can expect it like any other value. A
// std::string must not be made from a null pointer.
std::string stringResource(Widget w, const char* name) {
    char* value = nullptr;
    XtVaGetValues(w, name, &value, nullptr);
    return value ? value : "(none)";
}

TEST_F(ToolBoxTest, TheDescriptionChoosesIconResourcesAndDragBitmaps) {
    // The first four fields describe the tool, and the rest are the resources its box must then
    // show. For a tool with drag bitmaps, pressed and mask hold only the endings.
    struct Case {
        const char* label;
        int iconType;
        const char* iconFile;
        const char* dragIcon;
        const char* fileName;
        const char* bitmapFileName;
        const char* pressed;
        const char* mask;
        bool dragIconOn;
    };
    const Case cases[] = {
        {"picture", 0, "tool.gif", "arrow", "tool.gif", "(none)", ".p", ".m", true},
        {"bitmap", 2, "tool.xbm", "", "(none)", "tool.xbm", "(none)", "(none)", false},
        {"colour", 1, "unused", nullptr, "(none)", "(none)", "(none)", "(none)", false},
        {"no icon", 3, "unused", nullptr, "(none)", "(none)", "(none)", "(none)", false},
    };
    const std::string bitmaps = writeDragBitmaps();
    ASSERT_FALSE(bitmaps.empty());
    start("defaults");
    ASSERT_NE(nullptr, palette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Null and the empty string both mean no drag bitmaps. The "bitmap" case has the one and
        // the colour case the other, and both are passed on unchanged so the tool meets each.
        const bool withBitmaps = c.dragIcon != nullptr && *c.dragIcon != '\0';
        ToolDescription d;
        d.label = const_cast<char*>(c.label);
        d.iconType = c.iconType;
        d.iconFile = const_cast<char*>(c.iconFile);
        d.dragIcon = const_cast<char*>(withBitmaps ? bitmaps.c_str() : c.dragIcon);
        ToolItem item;
        // All three mechanisms are allowed, because the callback lists checked below are expected
        // to fill for each of them.
        item.setFlags(toolSingleClick | toolDoubleClick | toolDragDrop);
        int status = -1;
        auto tool = std::make_unique<ApplTool>(palette(), 0, c.label, &d, &item, &status);
        ASSERT_EQ(fwDone, status);
        Widget box = tool->widget();
        ASSERT_NE(nullptr, box);
        int iconType = -1;
        XtVaGetValues(box, "iconType", &iconType, nullptr);
        EXPECT_EQ(c.iconType, iconType);
        EXPECT_EQ(c.fileName, stringResource(box, "fileName"));
        EXPECT_EQ(c.bitmapFileName, stringResource(box, "bitmapFileName"));
        // The two names differ only in their endings.
        EXPECT_EQ(withBitmaps ? bitmaps + c.pressed : c.pressed, stringResource(box, "fBitmapFile"));
        EXPECT_EQ(withBitmaps ? bitmaps + c.mask : c.mask, stringResource(box, "mBitmapFile"));
        // Starts as True, so a False can only have come from the box.
        Boolean dragIcon = True;
        XtVaGetValues(box, "dragIcon", &dragIcon, nullptr);
        EXPECT_EQ(c.dragIconOn, dragIcon == True);
        // An application tool's box has no callbacks of its own before it is usable.
        for (const char* list : {"doubleClickCallback", "dropCallback", "dragCallback"})
            EXPECT_EQ(XtCallbackHasNone, XtHasCallbacks(box, list)) << list;
        EXPECT_FALSE(treatDrag(box));
        tool->setSensitive(true);
        for (const char* list : {"doubleClickCallback", "dropCallback", "dragCallback"})
            EXPECT_EQ(XtCallbackHasSome, XtHasCallbacks(box, list)) << list;
        // Greying must take the callbacks off again, not just repaint the box, or the lists would
        // still report some.
        tool->setSensitive(false);
        for (const char* list : {"doubleClickCallback", "dropCallback", "dragCallback"})
            EXPECT_EQ(XtCallbackHasNone, XtHasCallbacks(box, list)) << list;
    }
}

}  // namespace
