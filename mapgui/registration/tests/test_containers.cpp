// The registry's and menu model's typed containers, which are real in every
// build: orders (collation, precedence with unset as 50 and ties kept in
// order of addition), who owns what, and the refusals callers rely on. The
// records' own code is faked here; their fields are set directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

// Records with fixed names; the texts are the test's, never freed by them.
struct NamedItem {
    // The id is borrowed, so the caller's text must outlive the record. The cast only satisfies
    // the field's type.
    explicit NamedItem(const char* id, int precedence) {
        item.itemId_ = const_cast<char*>(id);
        item.setPrecedence(precedence);
    }
    // The body runs before the member is destroyed, so the record is already without the borrowed
    // text when it ends.
    ~NamedItem() { item.itemId_ = nullptr; }
    MenuItem item;
};

// The iterator returns the current item and then steps on, with null marking the end.
std::vector<std::string> idsOf(MenuItemList* list) {
    std::vector<std::string> out;
    MenuItemListIter it(list);
    for (MenuItem* m = it++; m != nullptr; m = it++)
        out.push_back(m->itemId());
    return out;
}

TEST(RegistrationContainers, AppsAndActionsIterateInCollationOrderAndFindByExactName) {
    App beta, alpha;
    beta.name_ = const_cast<char*>("beta");
    alpha.name_ = const_cast<char*>("alpha");
    AppList apps;
    // Added against the alphabet, so the order seen below cannot be the order of addition.
    EXPECT_EQ(&beta, apps.add(&beta));
    EXPECT_EQ(&alpha, apps.add(&alpha));
    // Null is refused, which keeps it free to mean the end of an iteration.
    EXPECT_EQ(nullptr, apps.add(nullptr));

    AppListIter it(apps);
    EXPECT_EQ(&alpha, it++);
    EXPECT_EQ(&beta, it++);
    EXPECT_EQ(nullptr, it++);
    EXPECT_EQ(&alpha, apps.find("alpha"));
    EXPECT_EQ(nullptr, apps.find("Alpha"));  // the C locale tells them apart
    apps.remove("alpha");
    EXPECT_EQ(nullptr, apps.find("alpha"));
    EXPECT_EQ(1, apps.size());

    Action open, close;
    open.name_ = const_cast<char*>("Open");
    close.name_ = const_cast<char*>("Close");
    ActionList actions;
    actions.add(&open);
    actions.add(&close);
    // Copies the list but not the actions: both lists then hold the same pointers.
    ActionList* copy = ActionList::duplicate(&actions);
    ASSERT_NE(nullptr, copy);
    ActionListIter ai(copy);
    EXPECT_EQ(&close, ai++);
    EXPECT_EQ(&open, ai++);
    EXPECT_EQ(&open, copy->find("Open"));
    delete copy;  // the actions stay
    EXPECT_EQ(&open, actions.find("Open"));
    // Duplicating null gives an empty list and not null, and the caller has to delete it like any
    // other copy.
    ActionList* empty = ActionList::duplicate(nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->size());
    delete empty;
    // The names are literals, so they are taken out of the records before these go out of scope.
    beta.name_ = alpha.name_ = nullptr;
    open.name_ = close.name_ = nullptr;
}

// In the second case 80 leads, and then i0, i1 and i3 all stand at 50 and keep the order in which
// they were added. In the third, the unset item counts as 50 and so comes before the one with 0,
// which is a real precedence.
TEST(RegistrationContainers, ItemsRunFromHighestPrecedenceWithUnsetAsFiftyAndTiesInOrder) {
    struct Case {
        std::vector<int> precedences;
        std::vector<std::string> expected;
    } cases[] = {
        {{10, -1, 60}, {"i2", "i1", "i0"}},
        {{50, -1, 80, 50}, {"i2", "i0", "i1", "i3"}},
        {{100, 0, -1, 100}, {"i0", "i3", "i2", "i1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        // All ids are built before the first c_str() is taken. Growing the vector later could move
        // the strings and leave the records with dangling ids.
        for (size_t i = 0; i < c.precedences.size(); i++)
            ids.push_back("i" + std::to_string(i));
        // Held by pointer because the list keeps the address of each item, which must not change
        // when this vector grows.
        std::vector<NamedItem*> items;
        MenuItemList list;
        for (size_t i = 0; i < ids.size(); i++) {
            items.push_back(new NamedItem(ids[i].c_str(), c.precedences[i]));
            EXPECT_EQ(&items.back()->item, list.add(&items.back()->item));
        }
        EXPECT_EQ(c.expected, idsOf(&list));
        EXPECT_EQ(static_cast<int>(ids.size()), list.size());
        for (NamedItem* n : items)
            delete n;
    }
}

TEST(RegistrationContainers, ItemListFindsRemovesAndClonesById) {
    NamedItem open("File->Open", 5), save("File->Save", -1);
    MenuItemList list;
    list.add(&open.item);
    list.add(&save.item);
    EXPECT_EQ(&open.item, list.find("File->Open"));
    EXPECT_EQ(nullptr, list.find("File->Close"));
    // The probe is shared, so the finds above must not leave their search text in it; the text may
    // not live as long as the probe.
    EXPECT_EQ(nullptr, ItemHash::probe()->itemId());  // the probe keeps no id

    // Removing goes by id: another record with the same id takes the stored one out.
    NamedItem sameId("File->Save", 90);
    // The two records differ in precedence, 90 against unset, so the match cannot rest on it or on
    // the address.
    list.remove(&sameId.item);
    EXPECT_EQ(nullptr, list.find("File->Save"));
    EXPECT_EQ((std::vector<std::string>{"File->Open"}), idsOf(&list));
    list.remove(&sameId.item);  // absent: nothing happens
    EXPECT_EQ(1, list.size());

    MenuItemList* copy = MenuItemList::clone(&list);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(&open.item, copy->find("File->Open"));
    // Deleting the clone must leave the items and the first list as they were.
    delete copy;
    EXPECT_EQ(&open.item, list.find("File->Open"));
}

TEST(RegistrationContainers, IdSetKeepsTheFirstEqualTextAndFreesWhatItHolds) {
    MenuItemIdList* ids = new MenuItemIdList;
    // The texts come from strdup because the set releases what it holds with free; a literal would
    // not do here.
    char* first = strdup("File->Open");
    char* second = strdup("File->Open");
    EXPECT_EQ(first, ids->add(first));
    // The returned pointer tells the caller who owns the text: if it differs from the one passed
    // in, the set did not take it.
    EXPECT_EQ(first, ids->add(second));  // the stored text answers; the new one stays the caller's
    free(second);
    EXPECT_EQ(first, ids->find("File->Open"));
    ids->add(strdup("Edit->Cut"));
    MenuItemIdList* copy = MenuItemIdList::clone(ids);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(first, copy->find("File->Open"));  // a copy, owned by the clone
    EXPECT_STREQ("File->Open", copy->find("File->Open"));
    ids->remove("Edit->Cut");  // freed with the removal
    EXPECT_EQ(nullptr, ids->find("Edit->Cut"));
    // The clone's text is still readable after the original freed its own.
    EXPECT_STREQ("Edit->Cut", copy->find("Edit->Cut"));
    delete ids;  // frees "File->Open": the leak checker would see any text left behind
    delete copy;
}

TEST(RegistrationContainers, FunctionListTakesEntriesOfItsFirstKindOnly) {
    ItemFuncList functions;
    EXPECT_EQ(funcNone, functions.kind());
    // A made-up address that is compared but not dereferenced.
    Menu* menu = reinterpret_cast<Menu*>(0x10);
    ItemFunction cascade(funcCascade, funcTypeMenu, menu);
    ItemFunction action(funcAction, funcTypeAction, nullptr);
    ItemFunction second(funcCascade, funcTypeMenu, menu);
    EXPECT_EQ(1, functions.add(&cascade));
    EXPECT_EQ(funcCascade, functions.kind());
    // The first entry made this a cascade list, so an action is turned away with 0 and the list
    // stays as it was.
    EXPECT_EQ(0, functions.add(&action));
    EXPECT_EQ(0, functions.add(nullptr));
    EXPECT_EQ(1, functions.add(&second));
    EXPECT_EQ(2, functions.size());
    EXPECT_EQ(&cascade, functions.first());
    EXPECT_EQ(menu, functions.first()->menu());
    // The entry carries a menu, so asking for its action gives null and not the menu under another
    // type.
    EXPECT_EQ(nullptr, functions.first()->action());
    // The entries live on the stack: removing takes them out of the list without freeing them.
    functions.remove(&cascade);
    EXPECT_EQ(&second, functions.first());

    MenuItem item;
    ItemFuncList* own = new ItemFuncList;
    item.functions_ = own;
    // An empty function list has no first entry to take a menu from, and the result is null.
    EXPECT_EQ(nullptr, item.cascadeMenu());
    own->add(&second);
    EXPECT_EQ(menu, item.cascadeMenu());
    // Detached before the list is deleted, so the item does not end with a pointer to freed
    // memory.
    item.functions_ = nullptr;
    delete own;
}

TEST(RegistrationContainers, ToolsAreHeldOnceAndKnowTheirNeighbours) {
    ToolItem a, b, c, outside;
    a.itemId_ = const_cast<char*>("a");
    b.itemId_ = const_cast<char*>("b");
    c.itemId_ = const_cast<char*>("c");
    ToolItemList tools;
    EXPECT_EQ(1, tools.add(&a));
    // The same tool again is refused with 0, and the size below stays at 3 after four calls.
    EXPECT_EQ(0, tools.add(&a));
    EXPECT_EQ(1, tools.add(&b));
    EXPECT_EQ(1, tools.add(&c));
    EXPECT_EQ(3, tools.size());
    EXPECT_EQ(&b, tools.find("b"));
    EXPECT_EQ(nullptr, tools.find("d"));

    struct Case {
        ToolItem* tool;
        ToolItem* before;
        ToolItem* after;
    } cases[] = {{&a, nullptr, &b}, {&b, &a, &c}, {&c, &b, nullptr}, {&outside, nullptr, nullptr}};
    for (const Case& k : cases) {
        // Both start at a value that is no correct result, so a null expected below must have been
        // written by the call and cannot be left over.
        ToolItem* before = &outside;
        ToolItem* after = &outside;
        tools.neighbours(k.tool, &before, &after);
        EXPECT_EQ(k.before, before);
        EXPECT_EQ(k.after, after);
    }

    // The palette order: 10, unset, 60 stand as 60, unset, 10.
    a.setPrecedence(10);
    b.setPrecedence(-1);
    c.setPrecedence(60);
    ToolItemPrecList palette;
    palette.add(&a);
    palette.add(&b);
    palette.add(&c);
    ToolItemListIter it(palette);
    EXPECT_EQ(&c, it++);
    EXPECT_EQ(&b, it++);
    EXPECT_EQ(&a, it++);
    EXPECT_EQ(&b, palette.find("b"));

    // These entries have no precedence of their own; they are ordered by that of the tool they
    // point to.
    ToolAuxEntry ea{&a, nullptr}, eb{&b, nullptr}, ec{&c, nullptr};
    ToolAuxPrecList order;
    order.add(&ea);
    order.add(&eb);
    order.add(&ec);
    ToolAuxPrecListIter oi(&order);
    EXPECT_EQ(&ec, oi++);
    EXPECT_EQ(&eb, oi++);
    EXPECT_EQ(&ea, oi++);
    a.itemId_ = b.itemId_ = c.itemId_ = nullptr;
}

TEST(RegistrationContainers, ManagerTablesRefuseNullKeysAndTheSelectionCacheOwnsItsLists) {
    // This and the other fixed addresses in the test serve as keys and are not dereferenced.
    Main_win* window = reinterpret_cast<Main_win*>(0x20);
    ItemWidgetRecord record;
    ItemWidgetMap widgets;
    EXPECT_EQ(nullptr, widgets.add(nullptr, &record));
    EXPECT_EQ(0, widgets.size());
    EXPECT_EQ(&record, widgets.add(window, &record));
    EXPECT_EQ(&record, widgets.find(window));

    Widget w = reinterpret_cast<Widget>(0x30);
    MainWinMap wins;
    // This table turns away a null window as well as a null key.
    EXPECT_EQ(nullptr, wins.add(w, nullptr));
    EXPECT_EQ(nullptr, wins.add(nullptr, window));
    EXPECT_EQ(window, wins.add(w, window));
    EXPECT_EQ(window, wins.find(w));

    auto makeIds = [](int n) {
        // Uses malloc for both the list and its array, because the cache takes them over and frees
        // them.
        QZwObjectIdList* l = static_cast<QZwObjectIdList*>(malloc(sizeof(QZwObjectIdList)));
        l->count = n;
        l->object_ids = static_cast<QZwObjectId*>(malloc(sizeof(QZwObjectId) * n));
        for (int i = 0; i < n; i++)
            l->object_ids[i] = i + 1;
        return l;
    };
    Map* map = reinterpret_cast<Map*>(0x40);
    SelectionCache cache;
    EXPECT_EQ(nullptr, cache.find(map));
    SelectionEntry* e = cache.set(map, makeIds(2), 3);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(map, e->map);
    // A second set for the same map keeps the entry and its address and replaces the list and the
    // stamp, here 2 objects with stamp 3 by 1 object with stamp 4.
    EXPECT_EQ(e, cache.set(map, makeIds(1), 4));  // the old list is freed
    EXPECT_EQ(1, e->objects->count);
    EXPECT_EQ(4u, e->stamp);
    cache.set(reinterpret_cast<Map*>(0x50), makeIds(3), 1);
    // Ends the entry, so e must not be used from here on.
    cache.remove(map);
    EXPECT_EQ(nullptr, cache.find(map));
    // The destructor frees the last entry and its list.
}

TEST(RegistrationContainers, MenuListClonesHoldTheSameMenus) {
    Menu file, edit;
    file.name_ = const_cast<char*>("File");
    edit.name_ = const_cast<char*>("Edit");
    MenuList menus;
    EXPECT_EQ(&file, menus.add(&file));
    menus.add(&edit);
    EXPECT_EQ(nullptr, menus.add(nullptr));
    // The clone has a table of its own but shares the menus, so deleting it leaves both the menus
    // and the first list usable.
    MenuList* copy = MenuList::clone(&menus);
    ASSERT_NE(nullptr, copy);
    MenuListIter it(copy);
    // Edit comes first although File was added first: the clone iterates by name too.
    EXPECT_EQ(&edit, it++);
    EXPECT_EQ(&file, it++);
    EXPECT_EQ(&file, copy->find("File"));
    delete copy;
    EXPECT_EQ(&edit, menus.find("Edit"));
    file.name_ = edit.name_ = nullptr;
}

}  // namespace
