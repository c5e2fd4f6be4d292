// The start-up windows with the real tool palette and control-desk tool,
// the palette in a shell of its own and integrated beside the main window:
// widget-tree dumps against golden files, and screenshots kept as artefacts.
#include "ToolStage.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "classes/DisplayShell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"

namespace {

class ToolStartupTest : public ToolStage {
protected:
    void SetUp() override {
        ToolStage::SetUp();
        // Either spelling asks for new golden files.
        if (const char* update = getenv("QZ_UPDATE_GOLDEN")) setenv("QZGUI_UPDATE_GOLDEN", update, 1);
    }

    void dumpAndShoot(const std::string& name, Widget top) {
        ASSERT_NE(nullptr, top);
        std::string golden = std::string(TOOLS_TEST_DIR) + "/golden/" + name + ".txt";
        std::string dump = qzgui::dumpWidgetTree(top);
        std::ofstream(qzgui::artifactDir() + "/" + name + ".txt") << dump;
        screenshot(name);
        EXPECT_TRUE(qzgui::matchesGolden(golden, dump));
    }
};

TEST_F(ToolStartupTest, ThePaletteInAShellOfItsOwn) {
    start("defaults");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, deskTool());
    shell()->enableControlDeskTool(true);
    Shell* own = shellOf(p);
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Tools", own->title());
    Widget top = topOf(own);
    ASSERT_TRUE(waitViewable(top));
    ASSERT_TRUE(waitViewable(topOf(shell()->mainShell())));
    pumpPending();
    dumpAndShoot("startup-tools-own", top);
    dumpAndShoot("startup-tools-own-main", topOf(shell()->mainShell()));
}

TEST_F(ToolStartupTest, ThePaletteIntegratedBesideTheMainWindow) {
    start("integrated");
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, deskTool());
    shell()->enableControlDeskTool(true);
    EXPECT_EQ(shell()->mainShell(), p->parent());
    Widget top = topOf(shell()->mainShell());
    ASSERT_TRUE(waitViewable(top));
    pumpPending();
    dumpAndShoot("startup-tools-integrated", top);
}

}  // namespace
