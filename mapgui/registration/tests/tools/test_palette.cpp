// The palette built from registration files: the shipped own application
// alone, then with applications that share a label (one tool, merged in
// precedence order with the own application first at equal precedence),
// precedences set, unset (as 50) and low, a tool the user may not read
// (absent) and one the user may not run (a grey button); widget-tree dumps
// of the palette against golden files.
#include "PaletteStage.h"

#include <cstdlib>

#include "ToolFixtures.h"
#include "Unauthorized.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "registration/App.h"
#include "registration/Parser.h"
#include "registration/ToolItem.h"

namespace {

class PaletteFromFiles : public PaletteStage {};

TEST_F(PaletteFromFiles, TheShippedOwnApplicationAloneGivesAnEmptyToolColumn) {
    registerFiles({});
    ASSERT_EQ(0, buildPalette());
    EXPECT_TRUE(labels().empty());
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, p->applTools->length());
    EXPECT_EQ(nullptr, p->separator) << "no application tool, no separator";
    EXPECT_TRUE(XtIsManaged(p->paletteForm)) << "the column is shown once built";
    EXPECT_EQ(0, ToolPalManager::busy);
    dumpPalette("palette-shipped");
}

TEST_F(PaletteFromFiles, WithoutTheOwnApplicationNoToolIsBuilt) {
    registerFiles(toolFixtures());
    ASSERT_EQ(0, buildPalette());
    const size_t before = labels().size();
    free(getParserErrors(1));
    AppList others;
    others.add(app("Alpha"));
    EXPECT_EQ(-1, ToolPalManager::toolmgr->createTools(&others));
    EXPECT_EQ(-1, ToolPalManager::toolmgr->createTools(nullptr));
    EXPECT_EQ(before, labels().size());
    char** messages = getParserErrors(1);
    std::string all;
    for (char** m = messages; m != nullptr && *m != nullptr; ++m) {
        all += *m;
        free(*m);
    }
    free(messages);
    EXPECT_NE(std::string::npos, all.find("Ruzedev_Evivodi_z was not registered, thus cannot create any tools."))
        << all;
    others.remove("Alpha");
}

// Which application the program takes as its own decides which of the two
// items labelled alike makes the merged tool.
struct OwnCase {
    const char* name;
    const char* own;                       // QZwAppName, null for the shipped one
    std::vector<std::string> order;        // palette order
    std::vector<std::string> pingActions;  // the merged tool's actions
    const char* pingIcon;
    unsigned pingMechanisms;
};

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class OwnFirst : public PaletteStage, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnFirst, OneToolPerLabelInPrecedenceOrderUnreadableAbsentUnrunnableGrey) {
    const OwnCase& c = GetParam();
    if (c.own != nullptr) setenv("QZwAppName", c.own, 1);
    setUnauthorizedElements({"Beta->Secret"}, {"Beta->Locked"});
    registerFiles(toolFixtures());
    ASSERT_EQ(0, buildPalette());
    EXPECT_EQ(c.order, labels());
    EXPECT_EQ(c.order, column()) << "the boxes stack in the palette's order";
    EXPECT_EQ(nullptr, tool("Secret")) << "no read permission: left out";

    ToolItem* ping = tool("Ping");
    ASSERT_NE(nullptr, ping);
    EXPECT_EQ(c.pingActions, actionsOf("Ping"));
    EXPECT_STREQ(c.pingIcon, ping->iconColor());
    EXPECT_EQ(c.pingMechanisms, ping->flags() & (toolSingleClick | toolDoubleClick | toolDragDrop));
    ApplTool* box = ping->tool();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(ping, box->toolItem());
    int iconType = -1;
    XtVaGetValues(box->widget(), "iconType", &iconType, nullptr);
    EXPECT_EQ(1, iconType) << "a solid icon";
    EXPECT_EQ(colourFor(box->widget(), c.pingIcon), pixelOf(box->widget(), "iconColor"));

    // The icon kinds of the registration as the boxes take them.
    int highType = -1;
    char* file = nullptr;
    XtVaGetValues(button("High")->widget(), "iconType", &highType, "fileName", &file, nullptr);
    EXPECT_EQ(0, highType);
    EXPECT_STREQ("high.gif", file);
    int lockedType = -1;
    XtVaGetValues(button("Locked")->widget(), "iconType", &lockedType, "bitmapFileName", &file, nullptr);
    EXPECT_EQ(2, lockedType);
    EXPECT_STREQ("locked.xbm", file);

    // Every button starts grey; the unrunnable one stays so whatever applies.
    EXPECT_TRUE(sensitiveTools().empty());
    EXPECT_EQ(0, tool("Locked")->isPermitted());
    EXPECT_EQ(1, tool("Ping")->isPermitted());
    showFrontWindow();
    select(nullptr, 0);
    ToolPalManager::toolmgr->updateSensitivity(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Unset", "Ping", "Low", "Broken"}), sensitiveTools());
    if (c.own == nullptr) dumpPalette("palette-fixtures");
}

INSTANTIATE_TEST_SUITE_P(
    Palette, OwnFirst,
    ::testing::Values(
        OwnCase{"ShippedOwn", nullptr, {"High", "Unset", "Locked", "Ping", "Low", "Broken"},
                {"Alpha:ping", "Beta:pong"}, "red", toolSingleClick},
        OwnCase{"BetaOwn", "Beta", {"High", "Locked", "Unset", "Ping", "Low", "Broken"},
                {"Beta:pong", "Alpha:ping"}, "green", toolSingleClick | toolDragDrop}),
    [](const ::testing::TestParamInfo<OwnCase>& info) { return std::string(info.param.name); });

}  // namespace
