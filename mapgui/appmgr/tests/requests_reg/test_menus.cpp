// Menus, menu items, object-menu items and tool palette items in a
// registration update; finding items by path in a connection's separator.
#include <locale.h>
#include <string.h>

#include <string>

#include "MenuRequestSteps.h"
#include "RegRequestSupport.h"
#include "RegWorld.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"

namespace {

// Drives the menu, menu-item, object-menu-item and tool-palette requests through two connections
// of one application: holder has the update lock, other does not. Changes are looked for in the
// pendingCopy() records while the registered ones must stay as they were, so many tests read both
// sides. Calls into the work area are scripted with qzfake::onCall, which shows which record a
// request hands over and what it does with a refusal. ToolRequests builds on the same fixture,
// adds a parent and a child application and passes the lock to the child's connection.
class MenuRequests : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        own = addApp("Owner", nullptr, "owner -d");
        holder = connect(own);
        other = connect(own);
        lock(holder);
        file = addMenu(own, "File");
        print = addItem(own, "print", "Print");
        placeItem(file, print);
        // The path is the chain of labels joined by "->". The lookups by path depend on this exact
        // form, whatever separator a connection uses.
        print->itemIdList()->add(strdup("File->Print"));
        top = addItem(own, "fileTop", "File", itemInMenuBar);
        // This item has the same label as the menu "File" but sits in the menu bar, so the
        // one-label path "File" leads to it and not to the menu record.
        top->itemIdList()->add(strdup("File"));
        // The label "Open" is taken on the object-menu side only, which the label and lookup tests
        // use to tell the two sides apart.
        popup = addItem(own, "popupOpen", "Open", itemObjectMenu);
        popup->itemIdList()->add(strdup("Open"));
    }
    // The default precedence 50 is the value that creation stores as -1; pass another number to
    // see it stored as given.
    QZwMenuItemRegInfo itemInfo(const char* label, int precedence = 50) {
        QZwMenuItemRegInfo r{};
        r.label = keep(label);
        r.mnemonic = keep("P");
        r.accelerator = keep("Ctrl<Key>p");
        r.precedence = precedence;
        return r;
    }
    // The reply text, kept for the test.
    std::string take(char* text) {
        // A null reply becomes "(none)", so it stays distinct from an empty reply. The path tests
        // need that difference.
        std::string s = text != nullptr ? text : "(none)";
        free(text);
        return s;
    }
    App* own = nullptr;
    AppInfo* holder = nullptr;
    AppInfo* other = nullptr;
    Menu* file = nullptr;
    MenuItem* print = nullptr;
    MenuItem* top = nullptr;
    MenuItem* popup = nullptr;
};

// The rows must run in this order, because the ids come from a running counter. D and E are
// refused for a precedence outside 0 to 100, yet F gets number 6, so a refused precedence still
// uses up a number.
TEST_F(MenuRequests, CreatedItemsTakeNumberedIdsAndStorePrecedence50AsUnset) {
    struct Case {
        const char* label;
        int precedence;
        std::string id;
        int error;
        // Read only for accepted rows. Row A gives 50 and is stored as -1, while B's 0 is a real
        // value and is stored as 0.
        int stored;
    } cases[] = {
        {"A", 50, "NewMenuItem*1", 0, -1}, {"B", 0, "NewMenuItem*2", 0, 0},  {"C", 100, "NewMenuItem*3", 0, 100},
        {"D", -1, "(none)", 44, 0},        {"E", 101, "(none)", 44, 0},       {"F", 7, "NewMenuItem*6", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QZwMenuItemRegInfo r = itemInfo(c.label, c.precedence);
        EXPECT_EQ(c.id, take(qzwCreateMenuItem(holder, &r)));
        EXPECT_EQ(c.error, _QZwError);
        if (c.error == 0) {
            MenuItem* item = own->pendingCopy()->menuItems()->find(c.id.c_str());
            ASSERT_NE(nullptr, item);
            EXPECT_EQ(c.stored, item->precedence());
            // A created item has no registered original, so it serves as its own working copy.
            EXPECT_EQ(item, item->pendingCopy());
            EXPECT_TRUE(item->isModified());
            EXPECT_STREQ("Ctrl<Key>p", item->accelerator());
            // The connection without the lock reads the new item too, and a stored -1 comes back
            // as 50.
            QZwMenuItemRegInfo* read = qzwGetMenuItem(other, c.id.c_str());
            ASSERT_NE(nullptr, read);
            EXPECT_EQ(c.precedence, read->precedence) << "read back as given";
        }
    }
    EXPECT_TRUE(own->pendingCopy()->isChanged());
    EXPECT_EQ(nullptr, own->menuItems()->find("NewMenuItem*1")) << "the saved registration is untouched";
}

// A label has to be unique among the menu items and, separately, among the object-menu items.
// "Print" is taken on the first side and "Open" on the second, so each is refused with 51 on its
// own side and accepted on the other.
TEST_F(MenuRequests, LabelsAreUniqueOnEachSideOfTheMenus) {
    QZwMenuItemRegInfo menuSide = itemInfo("Print");
    EXPECT_EQ("(none)", take(qzwCreateMenuItem(holder, &menuSide)));
    EXPECT_EQ(51, _QZwError);
    QZwMenuItemRegInfo popupLabel = itemInfo("Open");
    EXPECT_NE("(none)", take(qzwCreateMenuItem(holder, &popupLabel))) << "an object-menu label is free here";
    QZwMenuItemRegInfo objSide = itemInfo("Open");
    EXPECT_EQ("(none)", take(qzwCreateObjMenuItem(holder, &objSide)));
    EXPECT_EQ(51, _QZwError);
    QZwMenuItemRegInfo barLabel = itemInfo("Print");
    std::string id = take(qzwCreateObjMenuItem(holder, &barLabel));
    ASSERT_NE("(none)", id);
    MenuItem* made = own->pendingCopy()->menuItems()->find(id.c_str());
    // Creating an object-menu item also raises the functions mark on the item and the object-menu
    // mark on the application's working copy.
    EXPECT_TRUE(made->isObjCreated());
    EXPECT_TRUE(made->isFunctionsChanged());
    EXPECT_TRUE(own->pendingCopy()->isObjMenuChanged());
    // The two label refusals took no number: the menu item "Open" got 1 and this one gets 2. A
    // refused precedence, by contrast, does use one up.
    EXPECT_EQ("NewMenuItem*2", id) << "both kinds draw from one counter";

    EXPECT_EQ("(none)", take(qzwCreateMenuItem(holder, nullptr)));
    EXPECT_EQ(42, _QZwError);
    // The label "Print" is a duplicate here as well, but the answer is 17, so the lock is checked
    // before the label.
    EXPECT_EQ("(none)", take(qzwCreateMenuItem(other, &menuSide)));
    EXPECT_EQ(17, _QZwError);
}

// A changed item differs from a created one: reading it gives the registered values, even to the
// lock holder that has just set new ones.
TEST_F(MenuRequests, SetChangesTheWorkingCopyWhileGetShowsTheSavedItem) {
    QZwMenuItemRegInfo r = itemInfo("Print all", 80);
    ASSERT_EQ(0, qzwSetMenuItem(holder, "print", &r));
    ASSERT_NE(nullptr, print->pendingCopy());
    EXPECT_STREQ("Print all", print->pendingCopy()->label());
    EXPECT_EQ(80, print->pendingCopy()->precedence());
    EXPECT_TRUE(print->pendingCopy()->isModified());
    // The working copy already says "Print all" and 80, but the answer is still "Print" and 50.
    QZwMenuItemRegInfo* read = qzwGetMenuItem(holder, "print");
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("Print", read->label);
    EXPECT_EQ(50, read->precedence);

    QZwMenuItemRegInfo objChange = itemInfo("Open it");
    ASSERT_EQ(0, qzwSetMenuItem(holder, "popupOpen", &objChange));
    // A change to an object-menu item raises the same functions and object-menu marks as its
    // creation.
    EXPECT_TRUE(popup->pendingCopy()->isFunctionsChanged());
    EXPECT_TRUE(own->pendingCopy()->isObjMenuChanged());

    QZwMenuItemRegInfo bad = itemInfo("x", 101);
    EXPECT_EQ(-1, qzwSetMenuItem(holder, "print", &bad));
    EXPECT_EQ(44, _QZwError);
    // An unknown id and a null id both give 40, the first tried here with a set and the second
    // with a get.
    EXPECT_EQ(-1, qzwSetMenuItem(holder, "nothing", &r));
    EXPECT_EQ(40, _QZwError);
    EXPECT_EQ(nullptr, qzwGetMenuItem(holder, nullptr));
    EXPECT_EQ(40, _QZwError);
}

// Deletion has two conditions with codes of their own: 47 while the item is still in a menu, as
// print is in "File", and 48 while it still has functions.
TEST_F(MenuRequests, DeleteNeedsTheItemOutOfMenusAndWithoutFunctions) {
    EXPECT_EQ(-1, qzwDeleteMenuItem(holder, "print"));
    EXPECT_EQ(47, _QZwError);
    top->functions()->add(new ItemFunction(funcCascade, funcTypeMenu, file));
    EXPECT_EQ(-1, qzwDeleteMenuItem(holder, "fileTop"));
    EXPECT_EQ(48, _QZwError);
    // The refused delete has already left a working copy that carries the function. Emptying the
    // copy is enough for the next delete; the registered item keeps its function.
    MenuItem* copy = top->pendingCopy();
    ASSERT_NE(nullptr, copy);
    ItemFunction* entry = copy->functions()->first();
    // Taking the entry out of the list only unlinks it, so the test deletes it itself.
    copy->functions()->remove(entry);
    delete entry;
    ASSERT_EQ(0, qzwDeleteMenuItem(holder, "fileTop"));
    // Deletion marks the copy and takes it off the working list but does not destroy it, and the
    // registered list still finds the item.
    EXPECT_TRUE(copy->isDeleted());
    EXPECT_EQ(nullptr, own->pendingCopy()->menuItems()->find("fileTop"));
    EXPECT_EQ(top, own->menuItems()->find("fileTop"));
}

// What the work area refuses is refused by the request, unchanged.
TEST_F(MenuRequests, PlacingGoesThroughTheWorkArea) {
    qzfake::onCall<int, App*, Menu*, MenuItem*>("RegWork::addMenuItem", [](const void*, App*, Menu*, MenuItem*) {
        _QZwError = 17;
        return -1;
    });
    // A null menu name means the menu bar.
    EXPECT_EQ(-1, qzwAddMenuItem(holder, nullptr, "print"));
    EXPECT_EQ(17, _QZwError);
    // The working copy exists even after the refusal, but neither it nor the application is
    // marked. The marks are set only once the work area has accepted the item.
    EXPECT_FALSE(print->pendingCopy()->isMenuBarItem());
    EXPECT_FALSE(own->pendingCopy()->isChanged());

    Menu* placedIn = nullptr;
    MenuItem* placed = nullptr;
    qzfake::onCall<int, App*, Menu*, MenuItem*>("RegWork::addMenuItem", [&](const void*, App*, Menu* m, MenuItem* i) {
        placedIn = m;
        placed = i;
        return 0;
    });
    ASSERT_EQ(0, qzwAddMenuItem(holder, nullptr, "print"));
    EXPECT_EQ(nullptr, placedIn);
    EXPECT_EQ(print->pendingCopy(), placed) << "the working copy is installed";
    EXPECT_TRUE(placed->isMenuBarItem());
    EXPECT_TRUE(placed->isModified());
    ASSERT_EQ(0, qzwAddMenuItem(holder, "File", "print"));
    // With a menu named, the work area gets the working copies of both menu and item, and the menu
    // is marked modified too.
    EXPECT_EQ(file->pendingCopy(), placedIn);
    EXPECT_TRUE(file->pendingCopy()->isModified());
    // An unknown menu gives 50 and a missing item id gives 40, so a caller can tell which of the
    // two names was wrong.
    EXPECT_EQ(-1, qzwAddMenuItem(holder, "Edit", "print"));
    EXPECT_EQ(50, _QZwError);
    EXPECT_EQ(-1, qzwAddMenuItem(holder, "File", nullptr));
    EXPECT_EQ(40, _QZwError);

    ASSERT_EQ(0, qzwRemoveMenuItem(holder, "File", "print"));
    EXPECT_EQ(1u, calledTimes("RegWork::removeMenuItem"));
}

// Error 30 is filled in by the request when the work area fails without setting a code; a code
// that the work area did set is passed on.
TEST_F(MenuRequests, RemovingAFunctionThatIsNotThereIsError30) {
    qzfake::onCall<int, App*, MenuItem*, int, const char*>(
        "RegWork::removeItemFunction", [](const void*, App*, MenuItem*, int, const char*) { return -1; });
    EXPECT_EQ(-1, qzwRemoveMenuItemFunction(holder, "print", apiFunctionAction, "Nothing"));
    EXPECT_EQ(30, _QZwError) << "no match: the work area set no code";
    qzfake::onCall<int, App*, MenuItem*, int, const char*>(
        "RegWork::removeItemFunction", [](const void*, App*, MenuItem*, int, const char*) {
            _QZwError = 11;
            return -1;
        });
    EXPECT_EQ(-1, qzwRemoveMenuItemFunction(holder, "print", 9, "x"));
    EXPECT_EQ(11, _QZwError) << "the resolver's code is kept";
    qzfake::onCall<int, App*, MenuItem*, int, const char*>(
        "RegWork::removeObjItemFunction", [](const void*, App*, MenuItem*, int, const char*) { return -1; });
    // _QZwError still holds 11 from the call before. The 30 expected here shows that an old code
    // is not mistaken for one set by this call.
    EXPECT_EQ(-1, qzwRemoveObjMenuItemFunction(holder, "popupOpen", apiFunctionAction, "Nothing"));
    EXPECT_EQ(30, _QZwError);
    EXPECT_EQ(-1, qzwAddMenuItemFunction(holder, "", apiFunctionBuiltin, "exit"));
    EXPECT_EQ(40, _QZwError);
}

// A new menu behaves like a new item: it is its own working copy and the registered menus do not
// know it. A taken name gives 51, a connection without the lock 17.
TEST_F(MenuRequests, CreatedMenuIsItsOwnWorkingCopy) {
    EXPECT_EQ(-1, qzwCreateMenu(holder, "File"));
    EXPECT_EQ(51, _QZwError);
    EXPECT_EQ(-1, qzwCreateMenu(other, "Edit"));
    EXPECT_EQ(17, _QZwError);
    ASSERT_EQ(0, qzwCreateMenu(holder, "Edit"));
    Menu* edit = own->pendingCopy()->menus()->find("Edit");
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(edit, edit->pendingCopy());
    EXPECT_STREQ("Owner", edit->appName());
    EXPECT_TRUE(edit->isModified());
    EXPECT_TRUE(own->pendingCopy()->isChanged());
    EXPECT_EQ(nullptr, own->menus()->find("Edit"));
}

TEST_F(MenuRequests, AFunctionIsAddedThroughTheWorkAreaToTheWorkingCopy) {
    // The script captures this by reference, so one script first refuses with 17 and then accepts
    // once the variable is 0.
    int refuse = 17;
    MenuItem* given = nullptr;
    qzfake::onCall<int, App*, MenuItem*, int, const char*>(
        "RegWork::addItemFunction", [&](const void*, App*, MenuItem* item, int type, const char* name) {
            given = item;
            EXPECT_EQ(apiFunctionBuiltin, type);
            EXPECT_STREQ("EXIT", name);
            if (refuse == 0)
                return 0;
            _QZwError = refuse;
            return -1;
        });
    EXPECT_EQ(-1, qzwAddMenuItemFunction(holder, "print", apiFunctionBuiltin, "EXIT"));
    EXPECT_EQ(17, _QZwError);
    // A refused function leaves the working copy unmarked, just as a refused placement does.
    EXPECT_FALSE(print->pendingCopy()->isModified());
    refuse = 0;
    ASSERT_EQ(0, qzwAddMenuItemFunction(holder, "print", apiFunctionBuiltin, "EXIT"));
    EXPECT_EQ(print->pendingCopy(), given);
    EXPECT_TRUE(given->isModified());
    EXPECT_TRUE(own->pendingCopy()->isChanged());
    EXPECT_FALSE(print->isModified());
}

// A null menu name has more than one meaning. For fileTop, which is in the menu bar, it comes with
// code 0; for loose, which is in no menu, with 50; for an unknown id with 40. Callers must look at
// the code as well as the text.
TEST_F(MenuRequests, MenuOfAnItem) {
    MenuItem* loose = addItem(own, "loose", "Loose");
    struct Case {
        const char* id;
        std::string menu;
        int error;
    } cases[] = {{"print", "File", 0}, {"fileTop", "(none)", 0}, {"loose", "(none)", 50}, {"nothing", "(none)", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.menu, take(qzwGetMenuItemMenu(other, c.id)));
        EXPECT_EQ(c.error, _QZwError);
    }
    (void)loose;
}

TEST_F(MenuRequests, ObjectMenuItemsAreFoundOnlyOnTheirSide) {
    // Each lookup searches its own side only: a path that exists on the other side gives 40, like
    // one that does not exist.
    EXPECT_EQ("print", take(qzwFindMenuItem(other, "File->Print")));
    EXPECT_EQ("(none)", take(qzwFindObjMenuItem(other, "File->Print")));
    EXPECT_EQ(40, _QZwError);
    EXPECT_EQ("popupOpen", take(qzwFindObjMenuItem(other, "Open")));
    EXPECT_EQ("(none)", take(qzwFindMenuItem(other, "Open")));
    EXPECT_EQ(40, _QZwError);

    // An item placed at the top of the object menu moves to that side.
    qzfake::onCall<int, App*, Menu*, MenuItem*>("RegWork::addObjMenuItem", [](const void*, App*, Menu*, MenuItem* i) {
        // The script adds the one-label path itself, because it runs in place of the work area's
        // own placing.
        i->itemIdList()->add(strdup("Print"));
        return 0;
    });
    ASSERT_EQ(0, qzwAddObjMenuItem(holder, nullptr, "print"));
    MenuItem* copy = print->pendingCopy();
    // The marks land on the working copy: the item now counts as an object-menu item, and its
    // functions and the application's object menu count as changed.
    EXPECT_TRUE(copy->isObjectMenuItem());
    EXPECT_TRUE(copy->isFunctionsChanged());
    EXPECT_TRUE(own->pendingCopy()->isObjMenuChanged());
}

TEST_F(MenuRequests, PathsTravelInTheConnectionsSeparator) {
    MenuItem* setup = addItem(own, "setup", "Setup");
    setup->itemIdList()->add(strdup("File->Print->Setup"));
    // The separator belongs to one connection. From here on other speaks "/" while holder keeps
    // "->", though both serve the same application.
    ASSERT_EQ(0, qzwSetMenuPathSeparator(other, "/"));
    // "File/Print" is looked up as "File->Print". "File/Setup" fails although both labels exist,
    // because it leaves out the level between them.
    struct Case {
        const char* path;
        std::string id;
    } cases[] = {{"File", "fileTop"}, {"File/Print", "print"}, {"File/Print/Setup", "setup"}, {"File/Setup", "(none)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.id, take(qzwFindMenuItem(other, c.path)));
    }
    EXPECT_EQ("File/Print/Setup", take(qzwGetMenuItemPath(other, "setup")));
    EXPECT_EQ("File->Print->Setup", take(qzwGetMenuItemPath(holder, "setup")));
    MenuItem* nowhere = addItem(own, "nowhere", "Nowhere");
    (void)nowhere;
    // For an item without a path, a connection with its own separator gets an empty text and one
    // without gets null. Both are successes with code 0.
    EXPECT_EQ("", take(qzwGetMenuItemPath(other, "nowhere"))) << "installed nowhere, with a separator";
    EXPECT_EQ("(none)", take(qzwGetMenuItemPath(holder, "nowhere")));
    EXPECT_EQ(0, _QZwError);
}

TEST(MenuPathTranslation, EveryOccurrenceIsReplacedAndAnEmptySeparatorReplacesNothing) {
    // Where a character begins and ends depends on LC_CTYPE, so the multibyte rows need a UTF-8
    // locale. The last line of the test goes back to "C" for the tests that follow.
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    // Each occurrence is replaced by itself and neighbours are not merged: the two slashes in
    // "/a//b/" become two arrows, "->a->->b->".
    struct Case {
        const char* path;
        const char* from;
        const char* to;
        const char* out;
    } cases[] = {
        {"a/b/c", "/", "->", "a->b->c"},
        {"/a//b/", "/", "->", "->a->->b->"},
        {"a::b", "::", "->", "a->b"},
        {"a->b", "->", "::", "a::b"},
        {"abc", "", "->", "abc"},
        {"", "/", "->", ""},
        // The separator's bytes inside a multibyte character are no separator.
        {"\xc3\xa9" "a\xc3\xa9", "\xa9", "->", "\xc3\xa9" "a\xc3\xa9"},
        {"x\xc3\xa9y", "\xc3\xa9", "/", "x/y"},
        // A byte that starts no character is stepped over, never a stall.
        {"a\xff/b", "/", "->", "a\xff->b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char* out = regreq::replaceSeparator(c.path, c.from, c.to);
        ASSERT_NE(nullptr, out);
        EXPECT_STREQ(c.out, out);
        // The result is a fresh heap string even when nothing was replaced, and the caller frees
        // it.
        free(out);
    }
    EXPECT_EQ(nullptr, regreq::replaceSeparator(nullptr, "/", "->"));
    setlocale(LC_CTYPE, "C");
}

// Child names Parent as its parent. "Run" exists only in Child and "Inherited" only in Parent, so
// a tool can be tied to an action of either level.
class ToolRequests : public MenuRequests {
protected:
    void SetUp() override {
        MenuRequests::SetUp();
        parent = addApp("Parent", nullptr, "parent -s");
        addAction(parent, "Inherited");
        child = addApp("Child", "Parent");
        addAction(child, "Run");
        addTool(child, "Existing");
        childInfo = connect(child);
        // The base SetUp locked for holder. Locking for the child's connection takes the lock from
        // it, and later tests use holder as the connection that has none.
        lock(childInfo);
    }
    QZwToolPalRegInfo toolInfo(const char* label, const char* action, int mechanism = 1, int precedence = 50) {
        QZwToolPalRegInfo r{};
        r.label = keep(label);
        r.actionId = keep(action);
        r.selMechanism = mechanism;
        r.precedence = precedence;
        r.iconType = 2;
        r.iconFile = keep("router.bm");
        return r;
    }
    App* parent = nullptr;
    App* child = nullptr;
    AppInfo* childInfo = nullptr;
};

// The first four rows have bad values and come from a connection without the lock, yet they report
// 204 or 205. Only the last row, with valid values, gets as far as 17.
TEST_F(ToolRequests, InformationIsCheckedBeforeTheLock) {
    struct Case {
        const char* what;
        int mechanism, precedence, error;
    } cases[] = {{"no mechanism", 0, 50, 204}, {"only a bit of none", 8, 50, 204}, {"below 0", 1, -1, 205},
                 {"above 100", 4, 101, 205},   {"valid but not the holder", 2, 100, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QZwToolPalRegInfo r = toolInfo("T", "Run", c.mechanism, c.precedence);
        EXPECT_EQ(-1, qzwAddToolPalItem(holder, &r)) << "holder no longer holds: the child's connection does";
        EXPECT_EQ(c.error, _QZwError);
    }
    EXPECT_EQ(-1, qzwAddToolPalItem(childInfo, nullptr));
    EXPECT_EQ(202, _QZwError);
}

TEST_F(ToolRequests, AddedToolRunsAnActionThatExists) {
    // The sum is 13. Bits 1 and 4 become single click and drag and drop; bit 8 is dropped without
    // an error, although 8 alone is refused with 204.
    QZwToolPalRegInfo own = toolInfo("Mine", "Run", 1 | 4 | 8, 50);
    ASSERT_EQ(0, qzwAddToolPalItem(childInfo, &own));
    App* w = child->pendingCopy();
    ToolItem* tool = w->toolItems()->find("Mine");
    ASSERT_NE(nullptr, tool);
    EXPECT_TRUE(tool->isAdded());
    EXPECT_EQ(50, tool->precedence()) << "50 stays 50 for a tool";
    EXPECT_EQ(static_cast<unsigned int>(toolSingleClick | toolDragDrop | toolAdded), tool->flags());
    EXPECT_STREQ("router.bm", tool->iconFile());
    EXPECT_TRUE(w->isToolsChanged());
    // The tool points at the very action object that the registered application finds, not at a
    // copy of it.
    EXPECT_EQ(child->findAction("Run"), tool->functions()->first()->action());
    EXPECT_EQ(nullptr, child->toolItems()->find("Mine"));

    // An action found only in the parent passes the test; the tool runs
    // that action rather than naming one that does not exist.
    QZwToolPalRegInfo inherited = toolInfo("Up", "Inherited", 2);
    ASSERT_EQ(0, qzwAddToolPalItem(childInfo, &inherited));
    ToolItem* up = w->toolItems()->find("Up");
    ASSERT_NE(nullptr, up->functions()->first());
    EXPECT_EQ(parent->findAction("Inherited"), up->functions()->first()->action());
    EXPECT_EQ(static_cast<unsigned int>(toolDoubleClick | toolAdded), up->flags()) << "drag and drop cleared";

    // "Nothing" is in neither Child nor Parent, so the search through both ends in 30.
    QZwToolPalRegInfo unknown = toolInfo("Other", "Nothing");
    EXPECT_EQ(-1, qzwAddToolPalItem(childInfo, &unknown));
    EXPECT_EQ(30, _QZwError);
}

// Removal only marks the tool and leaves it in the working list. The label therefore still counts
// as taken, and adding it again gives 201.
TEST_F(ToolRequests, ARemovedToolStillHoldsItsLabelUntilTheSave) {
    EXPECT_EQ(-1, qzwRemoveToolPalItem(childInfo, "Nothing"));
    EXPECT_EQ(203, _QZwError);
    ASSERT_EQ(0, qzwRemoveToolPalItem(childInfo, "Existing"));
    ToolItem* existing = child->pendingCopy()->toolItems()->find("Existing");
    ASSERT_NE(nullptr, existing);
    EXPECT_TRUE(existing->isRemoved());
    QZwToolPalRegInfo again = toolInfo("Existing", "Run");
    EXPECT_EQ(-1, qzwAddToolPalItem(childInfo, &again));
    EXPECT_EQ(201, _QZwError);
    // The answer is 17 and not 203, although Owner was given no tool of this label: the lock is
    // checked before the label is looked up.
    EXPECT_EQ(-1, qzwRemoveToolPalItem(holder, "Existing"));
    EXPECT_EQ(17, _QZwError);
}

}  // namespace
