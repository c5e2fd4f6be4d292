// Merging the registered menus of real registration files, read by the real
// parser into the real registry: the shipped own application alone, then
// with fixture applications that share labels, conflict, order by
// precedence, form single-item chains and are removed again; the object
// menu the same way; elements the user may not read or execute.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LoadingFixture.h"
#include "MenuDump.h"
#include "Unauthorized.h"
#include "qzguitest.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"

namespace {

const std::string shipped = REGISTRATION_FILES_DIR;
const std::string golden = std::string(MENUS_TEST_DIR) + "/golden/";

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Alpha and Beta share the "Tools" entry and its "Ping" item; Beta's
// "Conflict" is a cascade where Alpha's is an action.
const char* alpha = R"(Application "Alpha"
{
    MenuBar "Tools" _T
    {
        <60> "Ping" _P Ctrl<Key>p   f.action "Ping";
        <55> "Conflict"             f.action "Ping";
        <40> "Shell"                ! "echo alpha";
        <30> "Chain"                f.menu "Level1";
    }
    Menu "Level1"
    {
        "Level2"                    f.menu "Level2";
    }
    Menu "Level2"
    {
        "Leaf"                      f.action "Ping";
    }
    MenuBar <50> "Alpha Menu"
    {
        "Alpha Item"                f.action "Ping";
    }
    ObjectMenu
    {
        <80> "Poke"                 f.action "Ping";
        <70> "More"                 f.menu "ObjMore";
    }
    Menu "ObjMore"
    {
        "Deeper"                    f.action "Ping";
    }
    Action "Ping"
    {
        Command "alpha-ping";
    }
}
)";

const char* beta = R"(Application "Beta"
{
    MenuBar "Tools"
    {
        <20> "Ping"                 f.action "Knock";
        "Conflict"                  f.menu "BetaSub";
        "Beta Only"                 f.action "Knock";
        <30> "Chain"                f.menu "BetaChain";
    }
    Menu "BetaSub"
    {
        "Inside"                    f.action "Knock";
    }
    Menu "BetaChain"
    {
        "Other"                     f.action "Knock";
    }
    MenuBar "Edit"
    {
        "Beta Edit"                 f.action "Knock";
    }
    MenuBar "Beta Menu"
    {
        "Beta Item"                 f.action "Knock";
    }
    ObjectMenu
    {
        <80> "Poke"                 f.action "Knock";
        "Beta Poke"                 f.nothing;
    }
    Action "Knock"
    {
        Command "beta-knock";
    }
}
)";

class Merge : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        ownName = "Ruzedev_Evivodi_z";
        start();
    }
    void TearDown() override {
        delete bar;
        delete obj;
        clearUnauthorized();
        taken();
        LoadingFixture::TearDown();
    }

    void own() { file("registration/mapprogram", readAll(shipped + "/registration/C/mapprogram")); }

    // Loads the files written so far and merges both menus.
    void load() {
        ASSERT_EQ(manager->loadApplications(0, 0), 0) << messages();
        taken();
        merge();
    }
    void merge() {
        delete bar;
        delete obj;
        bar = new MenuBarManager;
        obj = new ObjMenuManager;
        ASSERT_EQ(MenuBarManager::menumgr, bar);
        ASSERT_EQ(ObjMenuManager::objmenumgr, obj);
        // A finished merge writes the queued messages out.
        testing::internal::CaptureStderr();
        barResult = bar->createMenus(manager->appList());
        objResult = obj->createMenus(manager->appList());
        printed = testing::internal::GetCapturedStderr();
    }
    std::string taken() {
        std::string all;
        char** m = getParserErrors(1);
        for (char** p = m; p != nullptr && *p != nullptr; ++p) {
            all += *p;
            free(*p);
        }
        free(m);
        return all;
    }
    MenuItem* top(const char* label) { return bar->menuBarItems()->find(label); }
    MenuItem* item(const char* menu, const char* label) {
        Menu* m = bar->menus()->find(menu);
        return m != nullptr ? m->items()->find((std::string(menu) + "->" + label).c_str()) : nullptr;
    }

    MenuBarManager* bar = nullptr;
    ObjMenuManager* obj = nullptr;
    int barResult = 0;
    int objResult = 0;
    std::string printed;
};

TEST_F(Merge, TheShippedOwnApplicationAlone) {
    own();
    load();
    EXPECT_EQ(barResult, 0);
    EXPECT_EQ(objResult, 0);
    EXPECT_TRUE(qzgui::matchesGolden(golden + "own_menubar.txt", menutest::dumpMenus(bar->menuBarItems())));
    EXPECT_TRUE(qzgui::matchesGolden(golden + "own_objmenu.txt", menutest::dumpMenus(obj->objMenuItems())));
    // Every merged item and menu is marked as the manager's; every
    // registered item that contributed names its merged counterpart.
    MenuItemListIter it(registered("Ruzedev_Evivodi_z")->menuItems());
    for (MenuItem* r = it++; r != nullptr; r = it++) {
        if (!r->isMenuBarItem() && !r->isObjectMenuItem())
            continue;
        ASSERT_NE(r->itemIdList(), nullptr) << r->label();
        std::string id = r->isMenuBarItem() ? std::string(r->label()) : std::string("ObjectMenu->") + r->label();
        EXPECT_NE(r->itemIdList()->find(id.c_str()), nullptr) << r->label();
    }
    MenuItemListIter all(bar->allItems());
    for (MenuItem* m = all++; m != nullptr; m = all++) {
        EXPECT_TRUE(m->isMerged()) << m->itemId();
        EXPECT_EQ(m->appName(), nullptr) << m->itemId();
    }
}

TEST_F(Merge, WithoutTheOwnApplicationThereAreNoMenus) {
    file("registration/alpha", alpha);
    ASSERT_EQ(manager->loadApplications(0, 0), 0) << messages();
    taken();
    // The loader always registers the program itself; take it out again.
    App* self = registered("Ruzedev_Evivodi_z");
    ASSERT_NE(self, nullptr);
    manager->appList()->remove("Ruzedev_Evivodi_z");
    merge();
    manager->appList()->add(self);
    EXPECT_EQ(barResult, -1);
    EXPECT_EQ(objResult, -1);
    EXPECT_EQ(bar->menuBarItems()->size(), 0);
    EXPECT_EQ(obj->objMenuItems()->size(), 0);
    EXPECT_NE(taken().find("Ruzedev_Evivodi_z was not registered, thus cannot create any menus."), std::string::npos);
}

TEST_F(Merge, TwoApplicationsShareAnEntryAndAnItem) {
    own();
    file("registration/alpha", alpha);
    file("registration/beta", beta);
    load();
    ASSERT_EQ(barResult, 0);
    EXPECT_TRUE(qzgui::matchesGolden(golden + "shared_menubar.txt", menutest::dumpMenus(bar->menuBarItems())));
    EXPECT_TRUE(qzgui::matchesGolden(golden + "shared_objmenu.txt", menutest::dumpMenus(obj->objMenuItems())));

    // One "Ping" that runs Alpha's action, then Beta's; the first
    // precedence, mnemonic and accelerator stay.
    MenuItem* ping = item("Tools", "Ping");
    ASSERT_NE(ping, nullptr);
    ASSERT_EQ(ping->functions()->size(), 2);
    ItemFuncListIter fs(ping->functions());
    EXPECT_STREQ(fs++->action()->appName, "Alpha");
    EXPECT_STREQ(fs++->action()->appName, "Beta");
    EXPECT_EQ(ping->precedence(), 60);
    EXPECT_STREQ(ping->accelerator(), "Ctrl<Key>p");

    // The conflicting cascade is ignored: Alpha's action stays alone.
    MenuItem* conflict = item("Tools", "Conflict");
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->functions()->kind(), funcAction);
    EXPECT_EQ(conflict->functions()->size(), 1);
    EXPECT_EQ(bar->menus()->find("Tools->Conflict"), nullptr);
    std::string messages = printed;
    EXPECT_NE(messages.find("Menu item previously defined as action or shell command"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("Precedence 20 ignored, already defined as 60"), std::string::npos) << messages;

    // Beta's item joins the own application's Edit menu.
    EXPECT_NE(item("Edit", "Beta Edit"), nullptr);
}

// A merged menu knows the merged items that open it, once each, however
// many applications contribute the cascade; the widgets of a menu hang below
// its first parent item.
TEST_F(Merge, EveryMergedMenuKnowsTheItemsThatCascadeToIt) {
    own();
    file("registration/alpha", alpha);
    file("registration/beta", beta);
    load();
    ASSERT_EQ(barResult, 0);
    struct Case {
        const char* menu;
        MenuItem* parent;
    } cases[] = {
        {"Tools", top("Tools")},
        {"Alpha Menu", top("Alpha Menu")},
        {"Tools->Chain", item("Tools", "Chain")},  // Alpha's Level1 and Beta's BetaChain
        {"Tools->Chain->Level2", item("Tools->Chain", "Level2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_NE(c.parent, nullptr);
        Menu* m = bar->menus()->find(c.menu);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->parentItems()->size(), 1);
        EXPECT_EQ(m->parentItems()->first(), c.parent);
        EXPECT_EQ(c.parent->cascadeMenu(), m);
    }
    // Each parent cascades to the menu that lists it, and each cascading
    // merged item is listed by its menu.
    MenuListIter menus(bar->menus());
    for (Menu* m = menus++; m != nullptr; m = menus++) {
        MenuItemListIter parents(m->parentItems());
        for (MenuItem* p = parents++; p != nullptr; p = parents++) EXPECT_EQ(p->cascadeMenu(), m) << m->name();
    }
    MenuItemListIter all(bar->allItems());
    for (MenuItem* i = all++; i != nullptr; i = all++) {
        if (Menu* m = i->cascadeMenu()) {
            EXPECT_NE(m->parentItems()->find(i->itemId()), nullptr) << i->itemId();
        }
    }
}

TEST_F(Merge, PrecedenceOrdersTheOwnApplicationFirstAndUnsetAsFifty) {
    ownName = "Own";
    file("registration/own", R"(Application "Own"
{
    MenuBar <50> "Own Fifty" { "A" f.nothing; }
    MenuBar <60> "Own Sixty" { "A" f.nothing; }
    MenuBar <40> "Own Forty" { "A" f.nothing; }
}
)");
    file("registration/alpha", R"(Application "Aardvark"
{
    MenuBar <50> "Other Fifty" { "A" f.nothing; }
    MenuBar "Other Unset" { "A" f.nothing; }
    MenuBar <70> "Other Seventy"
    {
        <10> "low" f.nothing;
        "unset" f.nothing;
        <90> "high" f.nothing;
        <50> "fifty" f.nothing;
    }
}
)");
    load();
    ASSERT_EQ(barResult, 0);
    std::string order;
    MenuItemListIter it(bar->menuBarItems());
    for (MenuItem* m = it++; m != nullptr; m = it++)
        order += std::string(m->label()) + "|";
    EXPECT_EQ(order, "Other Seventy|Own Sixty|Own Fifty|Other Fifty|Other Unset|Own Forty|");
    std::string inner;
    MenuItemListIter in(bar->menus()->find("Other Seventy")->items());
    for (MenuItem* m = in++; m != nullptr; m = in++)
        inner += std::string(m->label()) + "|";
    EXPECT_EQ(inner, "high|unset|fifty|low|");
}

TEST_F(Merge, ASingleItemChainShowsAsOneEntryAndSplitsWhenItGrows) {
    own();
    file("registration/alpha", alpha);
    load();
    MenuItem* chain = item("Tools", "Chain");
    ASSERT_NE(chain, nullptr);
    MenuItem* level2 = bar->allItems()->find("Tools->Chain->Level2");
    MenuItem* leaf = bar->allItems()->find("Tools->Chain->Level2->Leaf");
    ASSERT_NE(level2, nullptr);
    ASSERT_NE(leaf, nullptr);
    for (MenuItem* m : {chain, level2, leaf}) {
        EXPECT_TRUE(m->isAttached()) << m->itemId();
        EXPECT_EQ(m->parentLink()->first, chain);
        EXPECT_EQ(m->parentLink()->last, leaf);
    }
    EXPECT_STREQ(leaf->parentLink()->label, "Chain: Level2: Leaf");
    EXPECT_EQ(chain->parentLink()->label, nullptr);

    // Beta adds a second item to the chain's first menu: the head stands
    // alone again and the part below is one entry of its own.
    file("registration/beta", beta);
    manager->loadApplications(0, 0);
    taken();
    merge();
    chain = item("Tools", "Chain");
    level2 = bar->allItems()->find("Tools->Chain->Level2");
    leaf = bar->allItems()->find("Tools->Chain->Level2->Leaf");
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(chain->isAttached());
    EXPECT_EQ(bar->menus()->find("Tools->Chain")->items()->size(), 2);
    ASSERT_TRUE(level2->isAttached());
    EXPECT_EQ(level2->parentLink()->first, level2);
    EXPECT_STREQ(leaf->parentLink()->label, "Level2: Leaf");
}

TEST_F(Merge, RemovingAnApplicationRestoresTheRest) {
    own();
    file("registration/alpha", alpha);
    load();
    std::string alone = menutest::dumpMenus(bar->menuBarItems());
    std::string aloneObj = menutest::dumpMenus(obj->objMenuItems());

    file("registration/beta", beta);
    manager->loadApplications(0, 0);
    taken();
    merge();
    ASSERT_NE(menutest::dumpMenus(bar->menuBarItems()), alone);
    App* b = registered("Beta");
    ASSERT_NE(b, nullptr);
    bar->removeAppMenus(b);
    obj->removeAppMenus(b);
    // Beta's own entries stay, emptied; everything else is as before.
    MenuItem* betaMenu = top("Beta Menu");
    ASSERT_NE(betaMenu, nullptr);
    EXPECT_EQ(bar->menus()->find("Beta Menu")->items()->size(), 0);
    bar->menuBarItems()->remove(betaMenu);
    EXPECT_EQ(menutest::dumpMenus(bar->menuBarItems()), alone);
    bar->menuBarItems()->add(betaMenu);
    MenuItem* betaPoke = obj->objMenuItems()->find("ObjectMenu->Beta Poke");
    ASSERT_NE(betaPoke, nullptr);
    EXPECT_EQ(betaPoke->functions()->size(), 0);
    obj->objMenuItems()->remove(betaPoke);
    EXPECT_EQ(menutest::dumpMenus(obj->objMenuItems()), aloneObj);
    obj->objMenuItems()->add(betaPoke);
    // The registered items no longer name merged counterparts.
    MenuItemListIter it(b->menuItems());
    for (MenuItem* r = it++; r != nullptr; r = it++)
        if (r->itemIdList() != nullptr) {
            EXPECT_EQ(r->itemIdList()->size(), 0) << r->itemId();
        }

    // Merging it again gives the shared menus back.
    bar->addAppMenus(b);
    EXPECT_EQ(item("Tools", "Ping")->functions()->size(), 2);
    EXPECT_NE(item("Tools", "Beta Only"), nullptr);
}

// Removing the application a collapsed chain came from deletes the chain's
// items; nothing may keep a link to them.
TEST_F(Merge, RemovingTheOwnerOfAChainDeletesItCleanly) {
    own();
    file("registration/alpha", alpha);
    file("registration/beta", beta);
    load();
    App* a = registered("Alpha");
    App* b = registered("Beta");
    ASSERT_NE(a, nullptr);
    bar->removeAppMenus(b);
    ASSERT_TRUE(item("Tools", "Chain")->isAttached());
    bar->removeAppMenus(a);
    EXPECT_EQ(bar->allItems()->find("Tools->Chain"), nullptr);
    EXPECT_EQ(bar->allItems()->find("Tools->Chain->Level2"), nullptr);
    EXPECT_EQ(bar->allItems()->find("Tools->Chain->Level2->Leaf"), nullptr);
    EXPECT_EQ(bar->menus()->find("Tools->Chain"), nullptr);
    EXPECT_EQ(bar->menus()->find("Tools")->items()->size(), 0);
    // Merging both again builds the same menus as at start-up.
    bar->addAppMenus(a);
    bar->addAppMenus(b);
    EXPECT_TRUE(qzgui::matchesGolden(golden + "shared_menubar.txt", menutest::dumpMenus(bar->menuBarItems())));
}

TEST_F(Merge, TheObjectMenuMarksItsEntriesAndMergesSharedLabels) {
    own();
    file("registration/alpha", alpha);
    file("registration/beta", beta);
    load();
    ASSERT_EQ(objResult, 0);
    MenuItem* poke = obj->objMenuItems()->find("ObjectMenu->Poke");
    ASSERT_NE(poke, nullptr);
    EXPECT_TRUE(poke->isObjectMenuItem());
    EXPECT_FALSE(poke->isMenuBarItem());
    EXPECT_EQ(poke->functions()->size(), 2);
    // A top entry is never collapsed, even over a single item.
    MenuItem* more = obj->objMenuItems()->find("ObjectMenu->More");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isAttached());
    Menu* moreMenu = obj->menus()->find("More");
    ASSERT_NE(moreMenu, nullptr);
    EXPECT_NE(moreMenu->items()->find("More->Deeper"), nullptr);
    // The registered item below a top entry is marked generated.
    App* a = registered("Alpha");
    bool generated = false;
    MenuItemListIter it(a->menuItems());
    for (MenuItem* r = it++; r != nullptr; r = it++)
        if (r->label() != nullptr && std::string(r->label()) == "Deeper")
            generated = r->isGeneratedItem();
    EXPECT_TRUE(generated);
    // Nothing of the object menu reaches the menu bar, nor the reverse.
    EXPECT_EQ(bar->menuBarItems()->find("Poke"), nullptr);
    EXPECT_EQ(obj->objMenuItems()->find("ObjectMenu->Tools"), nullptr);
}

struct PermissionCase {
    const char* name;
    std::vector<std::string> noRead, noExecute;
    const char* menu;
    const char* label;
    bool present;
    bool permitted;
};
void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class Permissions : public Merge, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permissions, ReadLeavesOutExecuteGreys) {
    const PermissionCase& c = GetParam();
    setUnauthorized(c.noRead, c.noExecute);
    own();
    file("registration/alpha", alpha);
    file("registration/beta", beta);
    load();
    ASSERT_EQ(barResult, 0);
    MenuItem* m = c.menu != nullptr ? item(c.menu, c.label) : top(c.label);
    if (!c.present) {
        EXPECT_EQ(m, nullptr);
        return;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->isPermitted() != 0, c.permitted);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, Permissions,
    ::testing::Values(
        PermissionCase{"NoReadItem", {"Beta->Edit->Beta Edit"}, {}, "Edit", "Beta Edit", false, false},
        PermissionCase{"NoReadEntry", {"Beta->Beta Menu"}, {}, nullptr, "Beta Menu", false, false},
        PermissionCase{"NoExecuteItem", {}, {"Alpha->Tools->Ping"}, "Tools", "Ping", true, false},
        PermissionCase{"NoExecuteOtherApp", {}, {"Beta->Tools->Beta Only"}, "Tools", "Beta Only", true, false},
        PermissionCase{"OtherAppsPathDoesNotMatch", {"Gamma->Edit->Beta Edit"}, {"Gamma->Tools->Ping"}, "Tools",
                       "Ping", true, true},
        PermissionCase{"Unrestricted", {}, {}, "Edit", "Beta Edit", true, true}),
    [](const ::testing::TestParamInfo<PermissionCase>& i) { return std::string(i.param.name); });

// The work area's checks: a registration that would conflict is refused
// before anything is merged.
TEST_F(Merge, ChecksFindConflictsWithoutMerging) {
    own();
    file("registration/alpha", alpha);
    load();
    file("registration/beta", beta);
    manager->loadApplications(0, 0);
    taken();
    App* b = registered("Beta");
    ASSERT_NE(b, nullptr);
    Menu* tools = bar->menus()->find("Tools");
    ASSERT_NE(tools, nullptr);
    std::map<std::string, int> results;
    MenuItemListIter it(b->menuItems());
    for (MenuItem* r = it++; r != nullptr; r = it++) {
        if (r->label() == nullptr || r->isMenuBarItem() || r->isObjectMenuItem())
            continue;
        if (r->menuName() != nullptr && std::string(r->menuName()) == "Tools")
            results[r->label()] = MenuBarManager::checkMenuItem(tools, r);
    }
    EXPECT_EQ(results["Conflict"], -1);
    EXPECT_EQ(results["Ping"], 0);
    EXPECT_EQ(results["Beta Only"], 0);
    EXPECT_EQ(item("Tools", "Beta Only"), nullptr);
}

}  // namespace
