// The map program on the smallest screen an operator has, 1024 x 768, under
// the station's window manager: the windows a step needs stand where the
// operator can use them, read back as the window manager framed them and
// kept as screenshots beside the test's results.
#include "menus_stage.h"
#include "qzguitest_geometry.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kPalette = "Add Object : Palette";
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

qzgui::Box boxOf(const qzgui::TopLevel& t) { return {t.x, t.y, t.width, t.height}; }
qzgui::Box boxOf(const RemoteWidget& w) { return {w.x, w.y, w.width, w.height}; }

std::string describe(const qzgui::Box& b) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) + "+" +
           std::to_string(b.y);
}

class SmallScreen : public MenuStation {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(kScreenWidth, kScreenHeight); }

    void shot(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/small-screen-" + step + ".png"));
    }

    // The framed window of that title once the window manager has placed it
    // and it holds still.
    ::testing::AssertionResult framed(const std::string& title, qzgui::TopLevel* out) {
        qzgui::Box before{-1, -1, -1, -1};
        const bool still = qztest::eventually(
            [&] {
                for (const qzgui::TopLevel& t : qzgui::topLevelWindows(input_))
                    if (t.title == title) {
                        const bool same = boxOf(t) == before;
                        before = boxOf(t);
                        *out = t;
                        return same;
                    }
                return false;
            },
            30000);
        if (still) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no settled window \"" << title << "\"";
    }
};

// The palette's types are dragged onto the submap: it stands beside the
// window it was opened from, on the screen, and leaves the drawing free.
TEST_F(SmallScreen, TheAddObjectPaletteLeavesTheSubmapItIsDroppedOntoFree) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}));
    FoundWidget types;
    ASSERT_TRUE(hands_->find(kPalette, {}, "subClasses", &types, 30000)) << describeShells(shells(), {});
    qzgui::TopLevel palette, home;
    ASSERT_TRUE(framed(kPalette, &palette));
    ASSERT_TRUE(framed(kHome, &home));
    FoundWidget drawing;
    ASSERT_TRUE(hands_->submapDrawing(kHome, &drawing));
    shot("palette");

    const qzgui::Box over = qzgui::intersect(boxOf(palette), boxOf(drawing.widget));
    EXPECT_TRUE(over.width <= 0 || over.height <= 0)
        << "the palette " << describe(boxOf(palette)) << " covers " << describe(over) << " of the drawing "
        << describe(boxOf(drawing.widget));
    EXPECT_GE(palette.x, 0);
    EXPECT_GE(palette.y, 0);
    EXPECT_LE(palette.x + palette.width, kScreenWidth) << describe(boxOf(palette));
    EXPECT_LE(palette.y + palette.height, kScreenHeight) << describe(boxOf(palette));
    // Beside its window: next to it, not somewhere across the screen.
    const qzgui::Box touching = qzgui::intersect({home.x - 40, home.y - 40, home.width + 80, home.height + 80},
                                                 boxOf(palette));
    EXPECT_TRUE(touching.width > 0 && touching.height > 0)
        << "the palette " << describe(boxOf(palette)) << " is far from its window " << describe(boxOf(home));
    // The drop that follows reaches the submap the operator sees.
    ASSERT_TRUE(hands_->pickPaletteClass(1));
    inputTaken();
    ASSERT_TRUE(hands_->dragPaletteType(0, kHome, {drawing.widget.width / 2, drawing.widget.height / 2}));
    FoundWidget add;
    EXPECT_TRUE(hands_->find("Add Object", {}, "set_attr", &add, 30000)) << describeShells(shells(), {});
    shot("dropped");
}

}  // namespace
