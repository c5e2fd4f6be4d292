// The menu and tool model as the registration builds it: accelerator display
// texts, precedence orders of real items and tools, the one-kind rule of an
// item's functions, working copies of menus and items (what is shared, what
// is copied, what the save takes over), an item's state per window and per
// map, and tools' defaults and neighbours.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "qzguitest_fakes.h"
#include "registration/Action.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

// Turns null into a visible word, so a missing text and an empty one compare as different, and
// std::string is never built from null, which is undefined.
std::string text(const char* s) { return s != nullptr ? s : "(none)"; }

// What an item's functions own: the entries and a command's text.
void freeFunctions(ItemFuncList* list) {
    // An item can be without a list: once assign has taken a working copy's functions, that copy
    // answers null.
    if (list == nullptr)
        return;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        // Only a command's text came from strdup and belongs to its entry. Menu and action entries
        // point to objects the tests own, often on the stack, so those are left alone.
        if (f->command() != nullptr)
            free(f->value);
        delete f;
    }
}

// Owns one heap MenuItem together with its function entries and names. Keep the wrapper by name or
// by pointer: two wrappers around one MenuItem would both delete it.
struct Item {
    explicit Item(const char* id, int precedence = -1) {
        item = new MenuItem;
        item->setItemId(id);
        item->setPrecedence(precedence);
    }
    // The functions are reached through the item, so they go first. Names need their own call
    // because a record and its working copy can share texts, and deleting an item must not free
    // what the other still uses.
    ~Item() {
        freeFunctions(item->functions());
        item->freeNames();
        delete item;
    }
    MenuItem* item;
};

// Each word before "<" gets a "+", and the key is the first word after ">". So "Shift
// Ctrl<Key>Delete" gives "Shift+", "Ctrl+" and then "Delete". A lone "~" joins the word that
// follows it.
TEST(AcceleratorText, ModifierWordsThenTheKey) {
    struct Case {
        const char* accelerator;
        const char* shown;
    } cases[] = {
        {"Ctrl<Key>x", "Ctrl+x"},
        {"Shift Ctrl<Key>Delete", "Shift+Ctrl+Delete"},
        {"<Key>F1", "F1"},
        {"~Shift Ctrl<Key>a", "~Shift+Ctrl+a"},
        {"~ Shift<Key>a", "~Shift+a"},
        {"Alt<Key>F4", "Alt+F4"},
        {"Ctrl<Key>x trailing words", "Ctrl+x"},
        {"  Meta<Key>q", "Meta+q"},
        // A blank before the key's angle brackets adds no empty word.
        {"Ctrl <Key>x", "Ctrl+x"},
        // Without "<" every word is a modifier; the text outgrows its input.
        {"Ctrl Alt", "Ctrl+Alt+"},
        {"a", "a+"},
        {"Ctrl<Key>", "Ctrl+"},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.accelerator));
        // The text is the caller's to free. For null and empty accelerators it is null, which free
        // accepts.
        char* shown = MenuItem::makeAcceleratorText(c.accelerator);
        EXPECT_EQ(text(shown), text(c.shown));
        free(shown);
    }
}

TEST(AcceleratorText, FollowsTheItemsAcceleratorAndReadsWholeCharacters) {
    // The e acute is the two bytes C3 A9, which count as one character only in a UTF-8 locale. The
    // assertion stops the test where that locale cannot be set.
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    Item a("File->Quit");
    a.item->setAccelerator(strdup("Ctrl<Key>\xc3\xa9"));  // e acute
    EXPECT_STREQ(a.item->acceleratorText(), "Ctrl+\xc3\xa9");
    // The caller hands a new text over; the old display text goes.
    char* first = a.item->accelerator_;
    // The item swaps its pointer without freeing the old accelerator, which is why the test keeps
    // that address and frees it after the call.
    a.item->setAccelerator(strdup("Alt<Key>q"));
    free(first);
    EXPECT_STREQ(a.item->acceleratorText(), "Alt+q");
    char* second = a.item->accelerator_;
    // Null clears the accelerator and the display text derived from it.
    a.item->setAccelerator(nullptr);
    free(second);
    EXPECT_EQ(a.item->acceleratorText(), nullptr);
    // A copy of an item derives its own display text.
    a.item->setAccelerator(strdup("Shift<Key>z"));
    MenuItem copy(*a.item, "Edit->Quit");
    EXPECT_STREQ(copy.itemId(), "Edit->Quit");
    EXPECT_STREQ(copy.acceleratorText(), "Shift+z");
    EXPECT_NE(copy.acceleratorText(), a.item->acceleratorText());
    // This copy lives on the stack and has no Item wrapper, so its names are freed by hand. The
    // wrapper frees those of the source, so the two must not share them.
    copy.freeNames();
    // The locale belongs to the whole process, so it is set back for the tests that run later.
    setlocale(LC_ALL, "C");
}

std::vector<std::string> order(MenuItemList* list) {
    std::vector<std::string> out;
    MenuItemListIter it(list);
    for (MenuItem* m = it++; m != nullptr; m = it++)
        out.push_back(m->itemId());
    return out;
}

// In the first row 80 puts i2 in front, and the unset i1 counts as 50 and stays between i0 and i3,
// as added. The third row pins the default between 49 and 51, and shows that 0 is a real value
// that sorts last.
TEST(PrecedenceOrder, HighestFirstUnsetAsFiftyTiesInOrderOfAddition) {
    struct Case {
        std::vector<int> precedences;
        std::vector<std::string> order;  // ids are "i<position>"
    } cases[] = {
        {{50, -1, 80, 50}, {"i2", "i0", "i1", "i3"}},
        {{100, 20, 100, 0, -1}, {"i0", "i2", "i4", "i1", "i3"}},
        {{0, -1, 51, 49}, {"i2", "i1", "i3", "i0"}},
    };
    for (const Case& c : cases) {
        std::vector<Item*> items;
        MenuItemList list;
        ToolItemPrecList tools;
        std::vector<ToolItem*> toolRecords;
        for (size_t i = 0; i < c.precedences.size(); ++i) {
            // This string ends with each pass of the loop, yet the ids are read back afterwards,
            // so both records must keep a text of their own.
            std::string id = "i" + std::to_string(i);
            items.push_back(new Item(id.c_str(), c.precedences[i]));
            list.add(items.back()->item);
            toolRecords.push_back(new ToolItem);
            toolRecords.back()->setItemId(id.c_str());
            toolRecords.back()->setPrecedence(c.precedences[i]);
            // Tools get the same ids and precedences as the menu items, so one expected order
            // checks both lists.
            tools.add(toolRecords.back());
        }
        EXPECT_EQ(order(&list), c.order);
        std::vector<std::string> toolOrder;
        ToolItemListIter ti(&tools);
        for (ToolItem* t = ti++; t != nullptr; t = ti++)
            toolOrder.push_back(t->itemId());
        EXPECT_EQ(toolOrder, c.order);
        EXPECT_EQ(list.find("i1"), items[1]->item);
        // The lists hold bare pointers and outlive the records by a few lines, so they must not be
        // walked after this point.
        for (Item* i : items) delete i;
        for (ToolItem* t : toolRecords) delete t;
    }
}

// The first entry added fixes the kind of the whole list: funcNone while it is empty, funcCascade
// once the menu is in. Later entries must match it.
TEST(ItemFunctions, OneKindPerItem) {
    Item cascade("Tools");
    Menu sub;
    Action run;
    auto* toMenu = new ItemFunction(funcCascade, funcTypeMenu, &sub);
    auto* toAction = new ItemFunction(funcAction, funcTypeAction, &run);
    ItemFuncList* f = cascade.item->functions();
    EXPECT_EQ(f->kind(), funcNone);
    EXPECT_EQ(f->add(toMenu), 1);
    EXPECT_EQ(f->kind(), funcCascade);
    EXPECT_EQ(cascade.item->cascadeMenu(), &sub);
    // An action beside a cascade is refused and left to the caller.
    EXPECT_EQ(f->add(toAction), 0);
    EXPECT_EQ(f->size(), 1);
    EXPECT_EQ(cascade.item->firstFunction(), toMenu);
    // A refused entry never joined the list, so the wrapper's destructor will not reach it. The
    // accepted one is deleted there.
    delete toAction;
}

// ---- working copies -------------------------------------------------------------------------------

TEST(MenuWorkingCopy, OneCopySharingTextsWithItsOwnListsAndNoParents) {
    Menu menu;
    menu.setName("Tools");
    menu.setAppName("Poller");
    // The last two flags mark changes. A fresh working copy starts without them and keeps only
    // menuContributed, as checked below.
    menu.setFlags(menuContributed | menuModified | menuObjMenuChanged);
    Item a("Tools->A", 10), parent("Tools");
    menu.items()->add(a.item);
    menu.parentItems()->add(parent.item);
    menu.itemIdList()->add(strdup("Tools"));

    menu.backup();
    Menu* copy = menu.pendingCopy();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &menu);
    // A second backup keeps the copy already made, so changes gathered in it are not lost.
    menu.backup();
    EXPECT_EQ(menu.pendingCopy(), copy);
    // The copy names itself as its pending copy, so asking either the record or the copy leads to
    // the same object.
    EXPECT_EQ(copy->pendingCopy(), copy);
    // These compare addresses, not characters: record and copy share one text.
    EXPECT_EQ(copy->name(), menu.name());
    EXPECT_EQ(copy->appName(), menu.appName());
    EXPECT_EQ(copy->flags(), static_cast<unsigned>(menuContributed));
    EXPECT_NE(copy->items(), menu.items());
    // The list is the copy's own, but the items in it are the same objects as in the record's
    // list.
    EXPECT_EQ(copy->items()->find("Tools->A"), a.item);
    EXPECT_EQ(copy->parentItems()->size(), 0);
    EXPECT_EQ(menu.parentItems()->size(), 1);
    ASSERT_NE(copy->itemIdList(), menu.itemIdList());
    // Unlike the name, the id texts are duplicated: same characters at a different address.
    EXPECT_NE(copy->itemIdList()->find("Tools"), menu.itemIdList()->find("Tools"));
    EXPECT_STREQ(copy->itemIdList()->find("Tools"), "Tools");

    // The update renames the copy and drops the item; the save takes it over.
    copy->setName("Utilities");
    copy->items()->remove(a.item);
    copy->markModified();
    // Remembered before the save, because assign moves the list to the record and leaves null in
    // the copy.
    MenuItemList* copyItems = copy->items();
    menu.assign(copy);
    EXPECT_STREQ(menu.name(), "Utilities");
    EXPECT_EQ(menu.items(), copyItems);
    EXPECT_EQ(menu.items()->size(), 0);
    EXPECT_TRUE(menu.isModified());
    EXPECT_EQ(menu.parentItems()->size(), 0);
    // With the pointer gone from the copy, deleting the copy cannot take away the list the record
    // now uses.
    EXPECT_EQ(copy->items(), nullptr);
    // Assigning a record to itself changes nothing.
    menu.assign(&menu);
    EXPECT_STREQ(menu.name(), "Utilities");
    delete copy;  // its texts are the record's now
    menu.freeNames();
}

TEST(ItemWorkingCopy, SharesTextsCopiesFunctionsAndIsTakenOverWhole) {
    Item item("Tools->Ping", 70);
    item.item->setLabel("Ping");
    item.item->setAccelerator(strdup("Ctrl<Key>p"));
    item.item->setFlags(itemObjectMenu | itemModified | itemFunctionsChanged);
    item.item->itemIdList()->add(strdup("Tools->Ping"));
    Menu sub;
    Action act;
    item.item->functions()->add(new ItemFunction(funcAction, funcTypeAction, &act));
    // A command may stand beside an action, since both entries are of kind funcAction; only their
    // types differ.
    item.item->functions()->add(new ItemFunction(funcAction, funcTypeCommand, strdup("ping -c1 host")));

    item.item->backup();
    MenuItem* copy = item.item->pendingCopy();
    ASSERT_NE(copy, nullptr);
    item.item->backup();
    EXPECT_EQ(item.item->pendingCopy(), copy);
    EXPECT_EQ(copy->pendingCopy(), copy);
    EXPECT_EQ(copy->label(), item.item->label());
    EXPECT_EQ(copy->acceleratorText(), item.item->acceleratorText());
    EXPECT_EQ(copy->flags(), static_cast<unsigned>(itemObjectMenu));
    EXPECT_EQ(copy->precedence(), 70);
    ASSERT_NE(copy->functions(), item.item->functions());
    ASSERT_EQ(copy->functions()->size(), 2);
    ItemFuncListIter ci(copy->functions());
    ItemFunction* action = ci++;
    ItemFunction* command = ci++;
    // The entry is new but its target is not: both entries point to the same Action.
    EXPECT_EQ(action->action(), &act);
    EXPECT_NE(action, item.item->firstFunction());
    ASSERT_NE(command->command(), nullptr);
    EXPECT_STREQ(command->command(), "ping -c1 host");
    ItemFuncListIter oi(item.item->functions());
    // Steps over the action, so the next entry read is the command.
    oi++;
    // The command text is duplicated because each list's entries own theirs; a shared one would be
    // freed twice.
    EXPECT_NE(command->value, (oi++)->value);
    EXPECT_NE(copy->itemIdList(), item.item->itemIdList());
    EXPECT_STREQ(copy->itemIdList()->find("Tools->Ping"), "Tools->Ping");
    EXPECT_EQ(copy->widget(nullptr), nullptr);

    // Changes on the copy leave the record as it was until the save.
    copy->setLabel("Ping host");
    copy->setPrecedence(90);
    copy->markFunctionsChanged();
    EXPECT_STREQ(item.item->label(), "Ping");
    ItemFuncList* copyFunctions = copy->functions();
    item.item->assign(copy);
    EXPECT_STREQ(item.item->label(), "Ping host");
    EXPECT_EQ(item.item->precedence(), 90);
    EXPECT_TRUE(item.item->isFunctionsChanged());
    EXPECT_EQ(item.item->functions(), copyFunctions);
    EXPECT_EQ(copy->functions(), nullptr);
    EXPECT_EQ(copy->itemIdList(), nullptr);
    delete copy;
    // Drops the link to the copy just deleted, so pendingCopy() cannot hand out its address.
    item.item->setPendingCopy(nullptr);

    // A record made during the update is its own copy: assign does nothing.
    Item made("NewMenuItem*1");
    made.item->setPendingCopy(made.item);
    made.item->setLabel("New");
    // Taking over lists empties the source, as seen above, so without this exception a record
    // assigned to itself would lose its own.
    made.item->assign(made.item);
    EXPECT_STREQ(made.item->label(), "New");
    made.item->setPendingCopy(nullptr);
}

// ---- state per window and per map ---------------------------------------------------------------

TEST(ItemState, WindowsAndMapsKeepTheirOwnRecords) {
    // Raw storage that only supplies four distinct addresses. No window or map is ever constructed
    // here, so the calls below may use the pointers as keys but must not rely on what lies behind
    // them.
    alignas(16) static char stores[4][64];
    Main_win* w1 = reinterpret_cast<Main_win*>(stores[0]);
    Main_win* w2 = reinterpret_cast<Main_win*>(stores[1]);
    Map* m1 = reinterpret_cast<Map*>(stores[2]);
    Map* m2 = reinterpret_cast<Map*>(stores[3]);
    Item item("Tools->Ping");
    MenuItem* i = item.item;

    // Without a window there is nothing to key a record on, so none is made. A null widget is
    // accepted, and the last argument gives the starting sensitivity.
    EXPECT_EQ(i->setWidget(nullptr, nullptr, 1), nullptr);
    ASSERT_NE(i->setWidget(w1, nullptr, 1), nullptr);
    ASSERT_NE(i->setWidget(w2, nullptr, 0), nullptr);
    EXPECT_EQ(i->isSensitive(w1), 1);
    EXPECT_EQ(i->isSensitive(w2), 0);
    i->desensitize(w1, nullptr);
    EXPECT_EQ(i->isSensitive(w1), 0);
    i->setWindowMap(m1, w1);
    i->setWindowMap(m2, w2);
    i->setWindowSelection(w1, 7);
    EXPECT_EQ(i->windowSelection(w1), 7u);
    EXPECT_EQ(i->isWindowOnMap(m1, w1), 1);
    EXPECT_EQ(i->isWindowOnMap(m2, w1), 0);
    // Clearing names the map the record shows, or does nothing.
    i->clearWindowMap(m2, w1);
    EXPECT_EQ(i->isWindowOnMap(m1, w1), 1);
    EXPECT_EQ(i->windowSelection(w1), 7u);

    // Enabling on a map sensitizes only the windows showing that map.
    EXPECT_EQ(i->isEnabledOnMap(m1), 0);
    // Only w1 shows m1, so it turns sensitive, while w2, which shows m2, stays at 0.
    i->enableOnMap(m1, 1);
    EXPECT_EQ(i->isEnabledOnMap(m1), 1);
    EXPECT_EQ(i->isSensitive(w1), 1);
    EXPECT_EQ(i->isSensitive(w2), 0);
    // Already enabled: a widget changed meanwhile is left as it is.
    i->desensitize(w1, nullptr);
    i->enableOnMap(m1, 1);
    EXPECT_EQ(i->isSensitive(w1), 0);
    i->disableOnMap(m1, 0);
    EXPECT_EQ(i->isEnabledOnMap(m1), 0);
    i->setMapSelection(m2, 3);
    EXPECT_EQ(i->mapSelection(m2), 3u);
    // Storing a selection for a map does not enable the item there.
    EXPECT_EQ(i->isEnabledOnMap(m2), 0);
    // Reaches both windows and both maps, including m1, disabled above, and m2, so far known only
    // by its selection.
    i->sensitizeAll();
    EXPECT_EQ(i->isSensitive(w1), 1);
    EXPECT_EQ(i->isSensitive(w2), 1);
    EXPECT_EQ(i->isEnabledOnMap(m1), 1);
    EXPECT_EQ(i->isEnabledOnMap(m2), 1);
    i->clearWindowMap(m1, w1);
    EXPECT_EQ(i->isWindowOnMap(m1, w1), 0);
    i->removeWidget(w1);
    // A removed window answers 0 just like an insensitive one, so this answer alone cannot tell
    // them apart.
    EXPECT_EQ(i->isSensitive(w1), 0);
    i->removeMapEntry(m1);
    EXPECT_EQ(i->isEnabledOnMap(m1), 0);
    // What remains goes with the item.
}

// ---- tools ------------------------------------------------------------------------------------------

TEST(Tools, DefaultsSharedWithTheDisplayShellAndCopiesOfTheirOwn) {
    // Made before this test sets up a display shell, so there is no default colour to share.
    ToolItem bare;
    EXPECT_TRUE(bare.acceptsDragDrop());
    EXPECT_FALSE(bare.isSingleClick());
    EXPECT_EQ(bare.precedence(), -1);
    EXPECT_EQ(bare.iconColor(), nullptr);

    int error = 0;
    _displayShellPtr = new DisplayShell(&error);
    EuiResources resources;
    char iconDefault[] = "snow4";
    char labelDefault[] = "black";
    resources.applShellIconColor = iconDefault;
    resources.applShellLabelColor = labelDefault;
    _displayShellPtr->resources = &resources;
    {
        auto* tool = new ToolItem;
        // Compares addresses: the tool points at the shell's text rather than at a duplicate.
        EXPECT_EQ(tool->iconColor(), iconDefault);
        EXPECT_EQ(tool->labelColor(), labelDefault);
        tool->setItemId("Ping");
        tool->setLabel("Ping");
        tool->setSingleClick();
        tool->clearDragDrop();
        tool->setPrecedence(60);
        // A copy keeps sharing the defaults; a colour of its own is its own.
        auto* copy = new ToolItem(*tool, nullptr);
        // A null id in the copy constructor keeps the source's id; "Ping2" below replaces it.
        EXPECT_STREQ(copy->itemId(), "Ping");
        EXPECT_EQ(copy->iconColor(), iconDefault);
        EXPECT_TRUE(copy->isSingleClick());
        EXPECT_FALSE(copy->acceptsDragDrop());
        EXPECT_EQ(copy->precedence(), 60);
        EXPECT_EQ(copy->functions()->size(), 0);
        copy->setIconColor("red");
        EXPECT_STREQ(copy->iconColor(), "red");
        auto* third = new ToolItem(*copy, "Ping2");
        EXPECT_STREQ(third->itemId(), "Ping2");
        EXPECT_STREQ(third->iconColor(), "red");
        // A colour of its own is duplicated for each copy, while the label colour, never set, is
        // still the shared default. Sharing is decided colour by colour.
        EXPECT_NE(third->iconColor(), copy->iconColor());
        EXPECT_EQ(third->labelColor(), labelDefault);
        // Destroying them never frees the display shell's texts.
        delete third;
        delete copy;
        delete tool;
    }
    EXPECT_STREQ(iconDefault, "snow4");
    // The resources live on this stack, so they are unhooked before the shell is destroyed. The
    // global pointer is then cleared, so later tests do not find a deleted shell.
    _displayShellPtr->resources = nullptr;
    delete _displayShellPtr;
    _displayShellPtr = nullptr;
}

TEST(Tools, NeighboursInRegistrationOrder) {
    ToolItem a, b, c, stranger;
    ToolItemList list;
    EXPECT_EQ(list.add(&a), 1);
    EXPECT_EQ(list.add(&b), 1);
    EXPECT_EQ(list.add(&c), 1);
    // A tool already in the list is refused, which keeps its neighbours unambiguous.
    EXPECT_EQ(list.add(&b), 0);
    // Both start at a tool outside the list, so a null result proves that the call wrote it.
    ToolItem *before = &stranger, *after = &stranger;
    list.neighbours(&a, &before, &after);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, &b);
    list.neighbours(&b, &before, &after);
    EXPECT_EQ(before, &a);
    EXPECT_EQ(after, &c);
    list.neighbours(&c, &before, &after);
    EXPECT_EQ(before, &b);
    EXPECT_EQ(after, nullptr);
    // A tool that is not in the list has no neighbours, and both results are still set.
    list.neighbours(&stranger, &before, &after);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, nullptr);
}

}  // namespace
