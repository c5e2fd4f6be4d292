// Registration updates at run time: an application's tools marked added go
// into the palette (in precedence order, greyed for the view at once),
// those marked removed leave it and the application; removing an
// application's tools takes them out of the palette, and a tool merged from
// two applications keeps the other application's item, with its actions
// only.
#include "PaletteStage.h"

#include <Xm/Xm.h>

#include <cstring>

#include "ToolFixtures.h"
#include "Unauthorized.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"

namespace {

class Updates : public PaletteStage {
protected:
    void SetUp() override {
        PaletteStage::SetUp();
        setUnauthorizedElements({"Beta->Secret"}, {});
        registerFiles(toolFixtures());
        ASSERT_EQ(0, buildPalette());
        showFrontWindow();
        map = new StageMap;
        select(map, 1);
        ToolPalManager::toolmgr->updateSensitivity(map);
    }
    void TearDown() override {
        for (ToolItem* t : taken) {
            ItemFuncListIter it(t->functions());
            std::vector<ItemFunction*> entries;
            for (ItemFunction* f = it++; f != nullptr; f = it++) entries.push_back(f);
            for (ItemFunction* f : entries) delete f;
            delete t;
        }
        PaletteStage::TearDown();
    }
    ToolItem* registeredTool(App* owner, const char* label) {
        ToolItemListIter it(owner->toolItems());
        for (ToolItem* t = it++; t != nullptr; t = it++)
            if (t->label() != nullptr && std::string(label) == t->label()) return t;
        return nullptr;
    }
    std::vector<ToolItem*> taken;  // taken out of their applications, ours to delete
};

TEST_F(Updates, PendingToolsAddedAndRemovedRebuildThePalette) {
    App* beta = app("Beta");
    ASSERT_NE(nullptr, beta);
    auto* fresh = new ToolItem;
    fresh->setItemId("NewTool*1");
    fresh->setLabel("Fresh");
    fresh->setAppName("Beta");
    fresh->setPrecedence(45);
    fresh->setSingleClick();
    fresh->functions()->add(new ItemFunction(funcAction, funcTypeAction, beta->findAction("need")));
    fresh->markAdded();
    ASSERT_EQ(1, beta->addToolItem(fresh));
    ToolPalManager::toolmgr->addPendingTools(beta);
    EXPECT_FALSE(fresh->isAdded());
    ASSERT_NE(nullptr, tool("Fresh"));
    EXPECT_FALSE(tool("Fresh")->isAdded()) << "the palette tool carries no update mark";
    const std::vector<std::string> added{"High", "Unset", "Locked", "Fresh", "Ping", "Low", "Broken"};
    EXPECT_EQ(added, labels());
    EXPECT_EQ(added, column());
    ASSERT_NE(nullptr, button("Fresh"));
    EXPECT_TRUE(button("Fresh")->sensitive) << "greyed for the view at once";
    EXPECT_EQ((std::vector<std::string>{"Beta:need"}), actionsOf("Fresh"));

    // Beta's part of the merged tool and its new tool go again.
    registeredTool(beta, "Ping")->markRemoved();
    fresh->markRemoved();
    ToolPalManager::toolmgr->removePendingTools(beta);
    const std::vector<std::string> removed{"High", "Unset", "Locked", "Ping", "Low", "Broken"};
    EXPECT_EQ(removed, labels());
    EXPECT_EQ(removed, column());
    EXPECT_EQ(nullptr, registeredTool(beta, "Ping"));
    EXPECT_EQ(nullptr, registeredTool(beta, "Fresh"));
    EXPECT_EQ((std::vector<std::string>{"Alpha:ping"}), actionsOf("Ping")) << "Alpha's item stays";
    EXPECT_TRUE(XtIsManaged(palette()->paletteForm)) << "the column is shown again";
    EXPECT_EQ(0, ToolPalManager::busy);
    dumpPalette("palette-updated");
}

// A registered tool that runs a shell command owns the command's text: its
// removal frees it (the sanitizer's check at the end of the program finds
// any left), while the palette's copy only shared it.
TEST_F(Updates, ARemovedShellCommandToolTakesItsTextWithIt) {
    App* beta = app("Beta");
    ASSERT_NE(nullptr, beta);
    auto* shell = new ToolItem;
    shell->setItemId("NewTool*2");
    shell->setLabel("Shell");
    shell->setAppName("Beta");
    shell->setPrecedence(45);
    shell->setSingleClick();
    shell->functions()->add(new ItemFunction(funcAction, funcTypeCommand, strdup("echo from the palette")));
    shell->markAdded();
    ASSERT_EQ(1, beta->addToolItem(shell));
    ToolPalManager::toolmgr->addPendingTools(beta);
    ASSERT_NE(nullptr, tool("Shell"));
    shell->markRemoved();
    ToolPalManager::toolmgr->removePendingTools(beta);
    EXPECT_EQ(nullptr, tool("Shell"));
    EXPECT_EQ(nullptr, registeredTool(beta, "Shell"));
}

// Whichever of the two applications behind the merged tool goes, the tool
// stays with the other one's item and actions, and no action of the one
// that went is left on it.
struct Leaving {
    const char* app;
    std::vector<std::string> remaining;  // palette order
    std::vector<std::string> pingActions;
    const char* pingIcon;
    bool pingSensitive;  // one object selected
};

void PrintTo(const Leaving& c, std::ostream* os) { *os << c.app; }

class LeavingApp : public Updates, public ::testing::WithParamInterface<Leaving> {};

TEST_P(LeavingApp, ItsToolsLeaveAndAMergedToolKeepsTheOthersItem) {
    const Leaving& c = GetParam();
    App* leaving = app(c.app);
    ASSERT_NE(nullptr, leaving);
    std::vector<ToolItem*> items;
    ToolItemListIter it(leaving->toolItems());
    for (ToolItem* t = it++; t != nullptr; t = it++) items.push_back(t);
    ToolPalManager::toolmgr->removeAppTools(leaving);
    EXPECT_EQ(0, leaving->toolItems()->length()) << "taken out of the application";
    taken.insert(taken.end(), items.begin(), items.end());
    EXPECT_EQ(c.remaining, labels());
    EXPECT_EQ(c.remaining, column());
    EXPECT_EQ(c.pingActions, actionsOf("Ping"));
    ASSERT_NE(nullptr, tool("Ping"));
    EXPECT_STREQ(c.pingIcon, tool("Ping")->iconColor());
    // The rebuilt tool is greyed for the view like the rest.
    EXPECT_EQ(c.pingSensitive, button("Ping")->sensitive);
    EXPECT_TRUE(XtIsManaged(palette()->paletteForm));
}

INSTANTIATE_TEST_SUITE_P(Updates, LeavingApp,
                         ::testing::Values(Leaving{"Alpha", {"High", "Locked", "Ping", "Broken"}, {"Beta:pong"}, "green", true},
                                           Leaving{"Beta", {"Unset", "Ping", "Low", "Broken"}, {"Alpha:ping"}, "red", false}),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return std::string(info.param.app); });

}  // namespace

namespace {

// Without a palette in the display shell the manager still keeps its tools
// (a palette shown later has them), with no buttons; greying, updates and
// the hourglass skip what is not there.
class NoPalette : public PaletteStage {};

TEST_F(NoPalette, ToolsAreKeptWithoutButtonsAndGreyingSkipsThem) {
    setUnauthorizedElements({"Beta->Secret"}, {});
    registerFiles(toolFixtures());
    ASSERT_EQ(0, buildPalette("nopalette"));
    ASSERT_EQ(nullptr, palette());
    const std::vector<std::string> all{"High", "Unset", "Locked", "Ping", "Low", "Broken"};
    EXPECT_EQ(all, labels());
    for (ToolItem* t : paletteTools()) EXPECT_EQ(nullptr, t->tool()) << t->label();
    showFrontWindow();
    map = new StageMap;
    select(map, 1);
    ToolPalManager::toolmgr->updateSensitivity(map);
    ToolPalManager::toolmgr->setBusy(1);
    EXPECT_EQ(0, ToolPalManager::busy) << "no palette, no hourglass";

    App* alpha = app("Alpha");
    ASSERT_NE(nullptr, alpha);
    ToolItemListIter it(alpha->toolItems());
    ToolItem* low = nullptr;
    for (ToolItem* t = it++; t != nullptr; t = it++)
        if (std::string("Low") == t->label()) low = t;
    ASSERT_NE(nullptr, low);
    low->markRemoved();
    ToolPalManager::toolmgr->removePendingTools(alpha);
    EXPECT_EQ((std::vector<std::string>{"High", "Unset", "Locked", "Ping", "Broken"}), labels());
}

// The hourglass is made once per display and shown only on a change of
// state, and only once the palette has a window.
class PaletteCursor : public PaletteStage {};

TEST_F(PaletteCursor, TheHourglassChangesOnlyWithTheState) {
    registerFiles({});
    ASSERT_EQ(0, buildPalette());
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    Widget w = p->shellWidget();
    ASSERT_NE(nullptr, w);
    const Cursor made = paletteBusyCursor(w);
    EXPECT_NE(0u, made);
    EXPECT_EQ(made, paletteBusyCursor(w)) << "made once";
    ToolPalManager* manager = ToolPalManager::toolmgr;
    struct Step {
        int on;
        int state;
    };
    const Step steps[] = {{1, 1}, {1, 1}, {5, 1}, {0, 0}, {0, 0}, {1, 1}, {0, 0}};
    for (const Step& s : steps) {
        manager->setBusy(s.on);
        EXPECT_EQ(s.state, ToolPalManager::busy) << s.on;
    }
    showPaletteTools(0);
    EXPECT_FALSE(XtIsManaged(p->paletteForm));
    showPaletteTools(1);
    EXPECT_TRUE(XtIsManaged(p->paletteForm));
}

}  // namespace
