// The framework resources as the display shell repairs them: read from the
// app-defaults file of class "QZw" on the program's own display connection,
// then checked against 640x480 and 1280x1024 root windows.
#include "FakeWindows.h"

#include <cstring>
#include <functional>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "layout/TreeLayout.h"
#include "model/Globals.h"
#include "model/Xbase.h"

namespace {

// One row of a repair table: a label for failure messages, a change to the loaded record and the
// check made after the repair. A null set leaves the loaded values untouched.
struct Case {
    const char* what;
    std::function<void(EuiResources&)> set;     // applied to the loaded values
    std::function<void(const EuiResources&)> expect;
};

// The root window's size is part of the type, so every test of one fixture runs on the same screen
// and the expected numbers can be written as constants.
template <int W, int H>
class ResourcesOn : public WindowsTest {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::bare(W, H); }

    // Each case on a fresh copy of the loaded values, repaired by the shell.
    void runCases(const std::vector<Case>& cases) {
        // Needs openProgram and buildShell to have run. The values are read once and copied for
        // each case, so neither a change nor a repair from one case reaches the next.
        EuiResources loaded = loadedResources();
        Window root = DefaultRootWindow(programDisplay());
        for (const Case& c : cases) {
            // Adds the label to every failure reported within this pass of the loop, as the checks
            // sit in lambdas far from it.
            SCOPED_TRACE(c.what);
            EuiResources r = loaded;
            if (c.set) c.set(r);
            // Repairs the local copy directly; the record that the shell checked during its
            // construction is not the one tested here.
            shell()->checkResources(&r, root, programDisplay());
            c.expect(r);
        }
    }
};

using Resources1280 = ResourcesOn<1280, 1024>;
using Resources640 = ResourcesOn<640, 480>;

// Every field but the font lists, which each read converts anew.
#define EUI_VALUE_FIELDS(F) \
    F(shellIconify) F(shellWidth) F(shellHeight) F(shellX) F(shellY) F(toolShellIconify) \
    F(toolShellWidth) F(toolShellHeight) F(toolShellX) F(toolShellY) F(navTreeShellIconify) F(navTreeShellWidth) \
    F(navTreeShellHeight) F(navTreeShellX) F(navTreeShellY) F(toolPalettePresent) F(toolPaletteHasBox) F(toolPaletteIntegrated) \
    F(toolPaletteWidth) F(toolPaletteHeight) F(toolPaletteHReference) F(toolPaletteVReference) F(toolPaletteBoxColor) F(toolPaletteColor) \
    F(toolBoxHeight) F(toolBoxLabelHeight) F(mainWindowHasMenu) F(mainWindowHasMessage) F(mainWindowWidth) F(mainWindowHeight) \
    F(mainWindowMessageHeight) F(mainWindowControlHeight) F(mainWindowVReference) F(mainWindowHReference) F(mainWindowColor) F(mainWindowMenuColor) \
    F(mainWindowStatus1Color) F(mainWindowStatus2Color) F(mainWindowFrameColor) F(viewAreaHasScrolled) F(viewAreaHasControl) F(viewAreaColor) \
    F(controlDeskHasBox) F(controlDeskHasBoxMenu) F(controlDeskHasScrolled) F(controlDeskHasControl) F(controlDeskApplMinWidth) F(controlDeskApplMinHeight) \
    F(controlDeskBoxHeight) F(controlDeskColor) F(controlDeskBoxColor) F(controlDeskDialogColor) F(controlDeskIconName) F(controlDeskIconLabelColor) \
    F(controlDeskDragIconName) F(controlDeskIconType) F(navTreePresent) F(navTreeHasBox) F(navTreeIntegrated) F(navTreeWidth) \
    F(navTreeHeight) F(navTreeDepth) F(navTreeVReference) F(navTreeHReference) F(navTreeBoxColor) F(navTreeColor) \
    F(scrolledBoxBoxWidth) F(scrolledBoxBoxHeight) F(scrolledBoxBoxLabelHeight) F(applShellLabelColor) F(applShellIconColor) F(applToolLabelColor) \
    F(applToolIconColor) F(viewNodeWidth) F(viewNodeHeight) F(treeSiblingSeparation) F(treeLevelSeparation) F(treeMaxLevel) \
    F(treeLineColor) F(replaceView) F(thereAreInternalTools) F(dragCursorShape) F(applicationBoxHeight) F(dialogDisplayShellColor) \
    F(defaultColor) F(defaultLabelColor) F(viewShownColor) F(viewNotShownColor)

// Compares the listed fields one by one rather than the raw memory, so padding plays no part. Each
// difference is a non-fatal failure with the field's name, so a single run shows them all.
bool sameBytes(const EuiResources& a, const EuiResources& b) {
    bool same = true;
#define COMPARE(f)                                         \
    if (a.f != b.f) {                                      \
        ADD_FAILURE() << #f " differs";                    \
        same = false;                                      \
    }
    // Expands to one comparison for each name in the list. A field added to EuiResources goes
    // unchecked until it is added there too.
    EUI_VALUE_FIELDS(COMPARE)
#undef COMPARE
    return same;
}

}  // namespace

// On a screen large enough for the defaults the repair must change nothing, both in the shell's
// own record and in a fresh copy.
TEST_F(Resources1280, DefaultsAreLeftAsTheyAre) {
    openProgram("defaults");
    buildShell();
    // A second read of the same database, which still gives the unrepaired values although the
    // shell has already checked its own record.
    EuiResources loaded = loadedResources();
    // Later sums rest on these two values: 700 is the main shell's width, and 9999 marks a
    // position as unset.
    EXPECT_EQ(700, loaded.shellWidth);
    EXPECT_EQ(9999, loaded.shellX);
    // The shell's own record was read by the loader and checked by the
    // construction; at this size nothing changed.
    ASSERT_NE(nullptr, xbase->euiResources());
    EXPECT_TRUE(sameBytes(loaded, *xbase->euiResources()));
    EXPECT_EQ(100, MAXIMUM_DEPTH);
    // The lambda may hold loaded by reference because runCases finishes before this statement
    // ends.
    runCases({{"defaults", nullptr, [&](const EuiResources& r) { EXPECT_TRUE(sameBytes(loaded, r)); }}});
}

// Each row changes only the fields it names, so the others keep their defaults and enter the
// expected sums. Positions are checked first: 9999 in x unsets y as well, and a negative value or
// one past the screen becomes 0. The limit itself is allowed, so 1280 stays while 1281 does not. A
// shell width of 150 is too narrow and falls back to 700.
TEST_F(Resources1280, RepairsOutOfRangeValues) {
    openProgram("defaults");
    // runCases calls checkResources on this shell, so it has to exist before the table runs.
    buildShell();
    // A bad tool shell x is put 20 pixels right of the main shell: 700 + 20 = 720 when that is
    // unset, or 700 + 100 + 20 = 820 when it stands at 100. The tree shell follows the tools in
    // the same way, and after them: with both at -1 the tools move to 720 first and the tree to
    // 150 + 720 + 20 = 890. The node width likewise depends on the tree shell's repaired width.
    // Cursor shapes must be even and below 154, or 52 is used.
    runCases({
        {"an unset x makes both unset", [](EuiResources& r) { r.shellX = 9999, r.shellY = 100; },
         [](const EuiResources& r) { EXPECT_EQ(9999, r.shellX); EXPECT_EQ(9999, r.shellY); }},
        {"negative x", [](EuiResources& r) { r.shellX = -5, r.shellY = 10; },
         [](const EuiResources& r) { EXPECT_EQ(0, r.shellX); EXPECT_EQ(10, r.shellY); }},
        {"x past the screen", [](EuiResources& r) { r.shellX = 1281, r.shellY = 1025; },
         [](const EuiResources& r) { EXPECT_EQ(0, r.shellX); EXPECT_EQ(0, r.shellY); }},
        {"x at the screen's edge", [](EuiResources& r) { r.shellX = 1280, r.shellY = 1024; },
         [](const EuiResources& r) { EXPECT_EQ(1280, r.shellX); EXPECT_EQ(1024, r.shellY); }},
        {"narrow shell", [](EuiResources& r) { r.shellWidth = 150; },
         [](const EuiResources& r) { EXPECT_EQ(700, r.shellWidth); }},
        {"tools beside an unset main shell", [](EuiResources& r) { r.toolShellX = -1; },
         [](const EuiResources& r) { EXPECT_EQ(700 + 20, r.toolShellX); }},
        {"tools beside a placed main shell", [](EuiResources& r) { r.shellX = 100, r.shellY = 0, r.toolShellX = 2000; },
         [](const EuiResources& r) { EXPECT_EQ(700 + 100 + 20, r.toolShellX); }},
        {"tree beside the tools", [](EuiResources& r) { r.navTreeShellX = -3; },
         [](const EuiResources& r) { EXPECT_EQ(150 + 0 + 20, r.navTreeShellX); }},
        {"tree beside repaired tools of an unset main shell",
         [](EuiResources& r) { r.toolShellX = -1, r.navTreeShellX = -1; },
         [](const EuiResources& r) { EXPECT_EQ(150 + 720 + 20, r.navTreeShellX); }},
        {"no message lines", [](EuiResources& r) { r.mainWindowHasMessage = False, r.mainWindowMessageHeight = 30; },
         [](const EuiResources& r) { EXPECT_EQ(0, r.mainWindowMessageHeight); }},
        {"message lines too high", [](EuiResources& r) { r.mainWindowMessageHeight = 200; },
         [](const EuiResources& r) { EXPECT_EQ(40, r.mainWindowMessageHeight); }},
        {"odd cursor shape", [](EuiResources& r) { r.dragCursorShape = 53; },
         [](const EuiResources& r) { EXPECT_EQ(52, r.dragCursorShape); }},
        {"cursor shape past the font", [](EuiResources& r) { r.dragCursorShape = 154; },
         [](const EuiResources& r) { EXPECT_EQ(52, r.dragCursorShape); }},
        {"cursor shape in the font", [](EuiResources& r) { r.dragCursorShape = 150; },
         [](const EuiResources& r) { EXPECT_EQ(150, r.dragCursorShape); }},
        {"tree reference", [](EuiResources& r) { r.navTreeHReference = 5, r.navTreeVReference = 1; },
         [](const EuiResources& r) { EXPECT_EQ(3, r.navTreeHReference); EXPECT_EQ(1, r.navTreeVReference); }},
        {"tool palette references", [](EuiResources& r) { r.toolPaletteHReference = 1, r.toolPaletteVReference = 3; },
         [](const EuiResources& r) { EXPECT_EQ(4, r.toolPaletteHReference); EXPECT_EQ(1, r.toolPaletteVReference); }},
        {"tree width percent", [](EuiResources& r) { r.navTreeWidth = 0; },
         [](const EuiResources& r) { EXPECT_EQ(70, r.navTreeWidth); }},
        {"control height", [](EuiResources& r) { r.mainWindowControlHeight = 2000; },
         [](const EuiResources& r) { EXPECT_EQ(450, r.mainWindowControlHeight); }},
        {"tree levels", [](EuiResources& r) { r.treeMaxLevel = -1; },
         [](const EuiResources& r) { EXPECT_EQ(25, r.treeMaxLevel); }},
        {"box height over a quarter of the rest", [](EuiResources& r) { r.scrolledBoxBoxHeight = 200; },
         [](const EuiResources& r) { EXPECT_EQ(60, r.scrolledBoxBoxHeight); }},
        {"node width from the repaired tree shell", [](EuiResources& r) { r.navTreeShellWidth = 0, r.viewNodeWidth = 200; },
         [](const EuiResources& r) { EXPECT_EQ(350, r.navTreeShellWidth); EXPECT_EQ(60, r.viewNodeWidth); }},
        {"node width in a small tree shell", [](EuiResources& r) { r.navTreeShellWidth = 90, r.viewNodeWidth = 60; },
         [](const EuiResources& r) { EXPECT_EQ(30, r.viewNodeWidth); EXPECT_EQ(10, r.treeSiblingSeparation); }},
    });
}

// The same defaults file on a smaller screen: the main shell's width of 700 no longer fits and is
// cut to 640, while smaller sizes such as the tool shell's width of 150 stay.
TEST_F(Resources640, DefaultsShrinkToTheScreen) {
    openProgram("defaults");
    buildShell();
    // The later rows show that fallbacks follow the screen. A width of 150 becomes 640 here, not
    // 700, and tools at 700 lie past the edge and move to 640 + 20 = 660, using the main shell's
    // repaired width. A control height of 481 is just one over the screen's 480 and already gives
    // 450.
    runCases({
        {"defaults",
         nullptr,
         [](const EuiResources& r) {
             EXPECT_EQ(640, r.shellWidth);
             EXPECT_EQ(480, r.shellHeight);
             // The unset mark survives although 9999 is far past the screen, so it must be
             // recognized before the range check.
             EXPECT_EQ(9999, r.shellX);
             EXPECT_EQ(9999, r.shellY);
             EXPECT_EQ(0, r.toolShellX);
             EXPECT_EQ(150, r.toolShellWidth);
             EXPECT_EQ(480, r.toolShellHeight);
             EXPECT_EQ(350, r.navTreeShellWidth);
             EXPECT_EQ(400, r.navTreeShellHeight);
             EXPECT_EQ(60, r.toolBoxHeight);
             EXPECT_EQ(40, r.mainWindowMessageHeight);
             EXPECT_EQ(350, r.mainWindowControlHeight);
             EXPECT_EQ(60, r.scrolledBoxBoxWidth);
             EXPECT_EQ(60, r.scrolledBoxBoxHeight);
             EXPECT_EQ(20, r.controlDeskBoxHeight);
         }},
        {"narrow shell", [](EuiResources& r) { r.shellWidth = 150; },
         [](const EuiResources& r) { EXPECT_EQ(640, r.shellWidth); }},
        {"tools beside an unset main shell", [](EuiResources& r) { r.toolShellX = 700; },
         [](const EuiResources& r) { EXPECT_EQ(640 + 20, r.toolShellX); }},
        {"control height past the screen", [](EuiResources& r) { r.mainWindowControlHeight = 500; },
         [](const EuiResources& r) { EXPECT_EQ(450, r.mainWindowControlHeight); }},
        {"control height of the screen", [](EuiResources& r) { r.mainWindowControlHeight = 481; },
         [](const EuiResources& r) { EXPECT_EQ(450, r.mainWindowControlHeight); }},
    });
}

// The file sets a Dimension the check keeps and values it repairs.
TEST_F(Resources1280, AppDefaultsFileIsReadAndRepaired) {
    // Reads the other app-defaults directory, whose file holds its own values for some of the
    // fields.
    openProgram("settings");
    buildShell();
    // Read after the shell was built, yet still raw: -30 and 53 appear here as the file gives
    // them, which shows that the repairs below come from checkResources and not from the loader.
    EuiResources loaded = loadedResources();
    EXPECT_EQ(420, loaded.navTreeShellWidth);
    EXPECT_EQ(1000, loaded.shellWidth);
    EXPECT_EQ(-30, loaded.toolShellX);
    EXPECT_EQ(53, loaded.dragCursorShape);
    // The shell's own record, already repaired by buildShell.
    const EuiResources& r = *xbase->euiResources();
    EXPECT_EQ(420, r.navTreeShellWidth);
    EXPECT_EQ(1000, r.shellWidth);
    EXPECT_EQ(9999, r.shellX);
    EXPECT_EQ(9999, r.shellY);
    // The file's -30 is negative, so the tools go beside the main shell. That shell is unset and
    // adds only its width: 1000 + 20 = 1020.
    EXPECT_EQ(1000 + 20, r.toolShellX);
    EXPECT_EQ(52, r.dragCursorShape);
    EXPECT_EQ(3, r.navTreeHReference);
    // 0 is the height a record without message lines ends up with, whatever was set for it.
    EXPECT_EQ(0, r.mainWindowMessageHeight);
    EXPECT_EQ(60, r.viewNodeWidth);
}

// The same file on the small screen gives other results only where the size matters: the width of
// 1000 is cut to 640, while the tree shell's 420 fits and stays.
TEST_F(Resources640, AppDefaultsFileIsReadAndRepaired) {
    openProgram("settings");
    buildShell();
    const EuiResources& r = *xbase->euiResources();
    EXPECT_EQ(420, r.navTreeShellWidth);
    EXPECT_EQ(640, r.shellWidth);
    // Built from the cut width, not from the file's 1000, so the width has to be repaired before
    // the tool shell's position.
    EXPECT_EQ(640 + 20, r.toolShellX);
    EXPECT_EQ(0, r.navTreeShellX);
}
