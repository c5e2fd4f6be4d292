// Changes tried on the work copies of the real merged menus: what conflicts
// with the installed menus is refused with 17 and leaves the work copies as
// they were; a save changes the managers' merged lists, an unlock does not.
#include <algorithm>
#include <string>
#include <vector>

#include "Registrations.h"
#include "WorkFixture.h"

namespace {

// Loads Alpha and Beta under the real menu managers and takes the lock, so that each test changes
// work copies of the merged menus. A test takes an application's pending copy, makes an item with
// a function and places it in a menu or at the top level. A refusal must return -1 with 17 in
// _QZwError and leave the work lists equal to a snapshot taken just before. Only a commit carries
// a change on to the managers' lists.
class WorkConflicts : public WorkFixture {
protected:
    void SetUp() override {
        WorkFixture::SetUp();
        load({{"alpha", app("Alpha", worktest::alphaBody())}, {"beta", app("Beta", worktest::betaBody())}});
        ASSERT_EQ(MenuBarManager::menumgr, menuManager) << "the real manager sets itself up";
        // The lock copies the managers' merged lists, so it has to follow load, which creates
        // those managers.
        lock();
    }
    void TearDown() override {
        // Unlocking clears the work copies while the managers still exist; the base class then
        // finds no lock holder and skips its own clearing.
        unlock();
        WorkFixture::TearDown();
    }

    // The work menu bar as text: every work item id, in list order.
    std::vector<std::string> workIds() {
        std::vector<std::string> ids;
        MenuItemListIter it(work->allItems());
        for (MenuItem* m = it++; m != nullptr; m = it++)
            ids.push_back(m->itemId());
        return ids;
    }

    // Type 0 leaves the item without a function, which the object menu test needs because it adds
    // one through addObjItemFunction. A failed add is recorded and the item is still returned.
    MenuItem* itemWith(App* copy, const char* label, int type, const char* name) {
        MenuItem* item = newItem(copy, label);
        if (type != 0) {
            EXPECT_EQ(work->addItemFunction(copy, item, type, name), 0) << label;
        }
        return item;
    }
};

TEST_F(WorkConflicts, TheWorkCopiesMirrorTheMergedMenusOfBothManagers) {
    EXPECT_EQ(labels(work->menuBarItems()), labels(menumgr->menuBarItems()));
    ASSERT_NE(work->allItems()->find("Tools->Ping"), nullptr);
    ASSERT_NE(work->allItems()->find("Tools->Trace"), nullptr);
    EXPECT_NE(work->allItems()->find("Tools->Ping"), menumgr->allItems()->find("Tools->Ping"))
        << "copies, not the managers' records";
    EXPECT_NE(work->menus()->find("Tools"), nullptr);
}

TEST_F(WorkConflicts, AnItemThatDoesNotFitTheInstalledMenusIsRefused) {
    // Beta's own Tools menu holds Trace alone. The Ping it collides with in the first row is
    // Alpha's, so the conflict shows only in the merged menu.
    struct Case {
        const char* what;
        const char* app;
        const char* label;
        int type;
        const char* name;
        const char* menu;  // null: the menu bar
    } cases[] = {
        // An action entry of that label is installed in the merged menu.
        {"built-in beside an action", "Beta", "Ping", 2, "refresh_map", "Tools"},
        // The merged entry of that label cascades.
        {"built-in over a cascade", "Beta", "Tools", 2, "refresh_map", nullptr},
    };
    for (const Case& c : cases) {
        App* copy = pending(c.app);
        MenuItem* item = itemWith(copy, c.label, c.type, c.name);
        // The snapshot comes after the item is made, so a difference can only come from the
        // placement.
        std::vector<std::string> before = workIds();
        Menu* menu = c.menu != nullptr ? pendingMenu(copy, c.menu) : nullptr;
        _QZwError = 0;
        EXPECT_EQ(c.menu != nullptr ? work->addMenuItem(copy, menu, item) : work->addMenuItem(copy, nullptr, item), -1)
            << c.what;
        EXPECT_EQ(_QZwError, 17) << c.what;
        EXPECT_EQ(workIds(), before) << c.what;
        // A refused item must not keep the id of a work item it never joined.
        EXPECT_EQ(item->itemIdList()->size(), 0) << c.what;
        // The new item already sits in the application's pending copy, even when its placement is
        // refused. Undo drops that copy and locks again, so the next row starts from the installed
        // menus.
        undo();
    }
}

TEST_F(WorkConflicts, ATopLevelLabelTakenByAPlainEntryIsRefused) {
    App* alpha = pending("Alpha");
    MenuItem* quit = itemWith(alpha, "Quit", 2, "exit");
    ASSERT_EQ(work->addMenuItem(alpha, nullptr, quit), 0);
    // A top-level id is the bare label, whereas an item in a menu has the menu's name in front, as
    // in Tools->Ping.
    ASSERT_NE(work->menuBarItems()->find("Quit"), nullptr);
    App* beta = pending("Beta");
    // Alpha's Quit is not installed yet: the clash is with a change tried earlier under the same
    // lock, a built-in (type 2) against a command (type 4).
    MenuItem* second = itemWith(beta, "Quit", 4, "xkill");
    std::vector<std::string> before = workIds();
    _QZwError = 0;
    EXPECT_EQ(work->addMenuItem(beta, nullptr, second), -1);
    EXPECT_EQ(_QZwError, 17);
    EXPECT_EQ(workIds(), before);
}

TEST_F(WorkConflicts, TheObjectMenuRefusesATopLevelLabelAPlainEntryOfTheUpdateTakes) {
    App* alpha = pending("Alpha");
    MenuItem* first = itemWith(alpha, "Quit It", 0, nullptr);
    ASSERT_EQ(work->addObjItemFunction(alpha, first, 2, "exit"), 0);
    ASSERT_EQ(work->addObjMenuItem(alpha, nullptr, first), 0);
    // Taken after Alpha's entry went in, so the comparison below also proves that the refusal
    // leaves that entry in place.
    std::vector<std::string> before = labels(work->objMenuItems());
    ASSERT_NE(std::find(before.begin(), before.end(), "Quit It"), before.end());
    App* beta = pending("Beta");
    MenuItem* second = itemWith(beta, "Quit It", 0, nullptr);
    ASSERT_EQ(work->addObjItemFunction(beta, second, 4, "xkill"), 0);
    _QZwError = 0;
    EXPECT_EQ(work->addObjMenuItem(beta, nullptr, second), -1);
    EXPECT_EQ(_QZwError, 17);
    EXPECT_EQ(labels(work->objMenuItems()), before);
    EXPECT_EQ(second->itemIdList()->size(), 0);
}

TEST_F(WorkConflicts, AFunctionOfAnotherKindThanTheItemsIsRefused) {
    App* copy = pending("Alpha");
    MenuItem* pingItem = pendingItem(copy, "Tools->Ping");
    _QZwError = 0;
    EXPECT_EQ(work->addItemFunction(copy, pingItem, 2, "refresh_map"), -1);
    EXPECT_EQ(_QZwError, 17);
    EXPECT_EQ(functionTexts(pingItem), (std::vector<std::string>{"action Ping"}));
    // A command is of the action kind: it goes onto the item and its work copy.
    EXPECT_EQ(work->addItemFunction(copy, pingItem, 4, "ping -c 3"), 0);
    // Nothing here resets the 17 of the refused call, so the successful call must clear the error
    // itself.
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(functionTexts(work->allItems()->find("Tools->Ping")),
              (std::vector<std::string>{"action Ping", "command ping -c 3"}));
}

TEST_F(WorkConflicts, AnItemPlacedTwiceIsMergedOnce) {
    App* copy = pending("Alpha");
    MenuItem* status = itemWith(copy, "Status", 4, "status");
    Menu* tools = pendingMenu(copy, "Tools");
    ASSERT_EQ(work->addMenuItem(copy, tools, status), 0);
    // Placing the item again succeeds but adds nothing: a second merge would list the status
    // command twice.
    ASSERT_EQ(work->addMenuItem(copy, tools, status), 0);
    EXPECT_EQ(functionTexts(work->allItems()->find("Tools->Status")), (std::vector<std::string>{"command status"}));
    int held = 0;
    MenuItemListIter it(tools->items());
    // Counts by pointer, so another item with the same label would not hide a duplicate.
    for (MenuItem* m = it++; m != nullptr; m = it++)
        held += m == status;
    EXPECT_EQ(held, 1);
}

TEST_F(WorkConflicts, ASaveChangesTheManagersMergedMenusAndAnUnlockDoesNot) {
    // The unlock pass has to run first. After a save, Tools->Status would already be in the
    // manager's list and the check before saving would fail.
    for (bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "save" : "unlock");
        App* copy = pending("Alpha");
        MenuItem* status = itemWith(copy, "Status", 4, "status -v");
        ASSERT_EQ(work->addMenuItem(copy, pendingMenu(copy, "Tools"), status), 0);
        EXPECT_NE(work->allItems()->find("Tools->Status"), nullptr) << "tried on the work copy";
        EXPECT_EQ(menumgr->allItems()->find("Tools->Status"), nullptr) << "nothing reaches the manager before the save";
        if (saving) {
            ASSERT_EQ(work->commit(0), 0);
            // A commit keeps the lock with its holder; releasing it is a separate step.
            EXPECT_EQ(work->lockHolder(), holder());
            MenuItem* merged = menumgr->allItems()->find("Tools->Status");
            ASSERT_NE(merged, nullptr);
            EXPECT_EQ(functionTexts(merged), (std::vector<std::string>{"command status -v"}));
        } else {
            unlock();
            EXPECT_EQ(menumgr->allItems()->find("Tools->Status"), nullptr);
            // The next pass needs the work copies that the unlock has just cleared.
            lock();
        }
    }
}

}  // namespace
