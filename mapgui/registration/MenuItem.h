// A menu-bar entry, menu item or object-menu item of a registered
// application or of a menu manager's merged menus: its texts, precedence,
// marks and functions, its widgets per window and its state per map; the
// list of functions an item runs, and the item containers.
#pragma once

#include <cstdlib>
#include <new>
#include <X11/Intrinsic.h>

#include "qzhash.h"
#include "qzlist.h"
#include "qztext.h"
#include "qzutil.h"

class Action;
class Main_win;
class Map;
class Menu;
struct FunctionKeyword;

// Item marks.
enum MenuItemFlag {
    itemMerged = 0x1,          // built by a manager
    itemContributed = 0x2,     // merged into a manager's menus
    itemInMenuBar = 0x4,
    itemHelpMenu = 0x8,        // the menu-bar entry labelled "Help"
    itemCollapsed = 0x40,      // part of a collapsed cascade chain
    itemDeleted = 0x80,        // by the pending update
    itemModified = 0x100,      // menu-bar side, by the pending update
    itemBitmapLabel = 0x200,   // the label names a bitmap file
    itemObjectMenu = 0x400,
    itemGenerated = 0x800,     // made by the object menu manager
    itemFunctionsChanged = 0x1000,  // object-menu side, by the pending update
    itemObjCreated = 0x2000,   // made for the object menu by the application interface
};

// Function kinds and types of an item's functions.
enum { funcNone = 0, funcCascade = 1, funcAction = 2, funcBuiltin = 3 };
enum { funcTypeAction = 1, funcTypeMenu = 2, funcTypeCommand = 3, funcTypeBuiltin = 4 };

// The item ids' separator, the object menu's name and the prefix of items
// made by the application interface.
#define MENU_PATH_SEPARATOR "->"
#define OBJECT_MENU_NAME "ObjectMenu"
#define NEW_MENU_ITEM_PREFIX "NewMenuItem"

// Precedence of an item or tool: 0 to 100; unset (-1, any negative) sorts as 50.
enum { precedenceUnset = -1, precedenceDefault = 50, precedenceMin = 0, precedenceMax = 100 };
inline int effectivePrecedence(int precedence) { return precedence < 0 ? precedenceDefault : precedence; }

// One function of an item: (1, 2, Menu) a cascade; (2, 1, Action) an action;
// (2, 3, text owned by the entry) a shell command; (3, 4, FunctionKeyword) a
// built-in function.
struct ItemFunction {
    ItemFunction() {}
    ItemFunction(int k, int t, void* v) : kind(k), type(t), value(v) {}
    int kind = funcNone;
    int type = 0;
    void* value = nullptr;
    Menu* menu() const { return kind == funcCascade ? static_cast<Menu*>(value) : nullptr; }
    Action* action() const {
        return kind == funcAction && type == funcTypeAction ? static_cast<Action*>(value) : nullptr;
    }
    const char* command() const {
        return kind == funcAction && type == funcTypeCommand ? static_cast<const char*>(value) : nullptr;
    }
    FunctionKeyword* builtin() const { return kind == funcBuiltin ? static_cast<FunctionKeyword*>(value) : nullptr; }
};

// The functions of an item, in the order of addition, all of one kind: the
// list's kind is 0 while empty, then that of its first entry.
class ItemFuncList : public _List {
public:
    ItemFuncList() {}
    ~ItemFuncList() override {}
    // 1 appended; 0 (not taken, left to the caller) when of another kind or
    // when no holder could be allocated.
    int add(ItemFunction* entry) {
        if (entry == nullptr || (kind_ != funcNone && entry->kind != kind_))
            return 0;
        if (_List::insert(entry) != 0)
            return 0;
        if (kind_ == funcNone)
            kind_ = entry->kind;
        return 1;
    }
    // Unlinks without freeing.
    // An emptied list takes the kind of whatever comes next.
    void remove(ItemFunction* entry) {
        _List::remove(entry);
        if (_List::size() == 0)
            kind_ = funcNone;
    }
    int kind() const { return kind_; }
    ItemFunction* first() const { return count > 0 ? static_cast<ItemFunction*>(head.forw->data) : nullptr; }

    int kind_ = funcNone;
};

class ItemFuncListIter : public _ListIter {
public:
    explicit ItemFuncListIter(ItemFuncList* l) : _ListIter(l) {}
    explicit ItemFuncListIter(ItemFuncList& l) : _ListIter(l) {}
    ItemFunction* operator()() { return static_cast<ItemFunction*>(_ListIter::operator()()); }
    ItemFunction* operator++() { return static_cast<ItemFunction*>(_ListIter::operator++()); }
    ItemFunction* operator++(int) { return static_cast<ItemFunction*>(_ListIter::operator++(0)); }
};

// The ids (texts) of merged items or menus: 5 buckets, growth 1, 5 and 0.25.
// The set owns its texts and frees them when destroyed.
class MenuItemIdList : public _Hash {
public:
    MenuItemIdList() : _Hash(5, 1, 5, 0.25f) {}
    ~MenuItemIdList() override {
        _HashIter it(this);
        for (_HashItem* i = it(); i != nullptr; i = ++it)
            free(i->data());
    }
    unsigned long hash(const void* key) override { return _QZhash(static_cast<const char*>(key)); }
    int keyCmp(const void* a, const void* b) override {
        return strcoll_new(static_cast<const char*>(a), static_cast<const char*>(b));
    }
    // Takes the text; the stored equal text when there is one (the given
    // text is then not taken), null when it cannot be stored.
    char* add(char* id) {
        _HashItem* i = _Hash::insert(id, id);
        return i != nullptr ? static_cast<char*>(i->data()) : nullptr;
    }
    // Takes the stored equal text out and frees it.
    void remove(const char* id) {
        _HashItem* i = _Hash::find(id);
        if (i == nullptr)
            return;
        char* stored = static_cast<char*>(i->data());
        _Hash::remove(id);
        free(stored);
    }
    char* find(const char* id) {
        _HashItem* i = _Hash::find(id);
        return i != nullptr ? static_cast<char*>(i->data()) : nullptr;
    }
    // A new set with a copy of every id; null when memory runs out.
    static MenuItemIdList* clone(MenuItemIdList* list) {
        MenuItemIdList* copy = new (std::nothrow) MenuItemIdList;
        if (copy == nullptr || list == nullptr)
            return copy;
        _HashIter it(list);
        for (_HashItem* i = it(); i != nullptr; i = ++it) {
            char* id = _QZstrdup(static_cast<const char*>(i->data()));
            if (id == nullptr || copy->add(id) == nullptr) {
                free(id);
                delete copy;
                return nullptr;
            }
        }
        return copy;
    }
};

class MenuItemIdListIter : public _HashIter {
public:
    explicit MenuItemIdListIter(MenuItemIdList* t) : _HashIter(t) {}
    explicit MenuItemIdListIter(MenuItemIdList& t) : _HashIter(t) {}
    char* operator()() const {
        _HashItem* i = _HashIter::operator()();
        return i != nullptr ? static_cast<char*>(i->data()) : nullptr;
    }
    // Advances, then the new current text (null at the end).
    char* operator++() {
        _HashItem* i = _HashIter::operator++();
        return i != nullptr ? static_cast<char*>(i->data()) : nullptr;
    }
};

// An item's widget in one window and its state there.
struct ItemWidgetRecord {
    Main_win* window = nullptr;  // the key
    Widget widget = nullptr;
    int sensitive = 0;
    Map* map = nullptr;           // what the window showed at the last evaluation
    unsigned int selection = 0;   // the selection stamp of that evaluation
};

// An item's state on one open map.
struct ItemMapRecord {
    Map* map = nullptr;  // the key
    int enabled = 0;
    unsigned int selection = 0;
};

// Keyed by the pointer value; 50 buckets. Neither table owns its records.
class ItemWidgetMap : public _Hash {
public:
    ItemWidgetMap() : _Hash(50, 3, 3, 0.333f) {}
    ~ItemWidgetMap() override {}
    // The given record, null for a null window (a window that has a record
    // keeps it: callers remove first).
    ItemWidgetRecord* add(Main_win* window, ItemWidgetRecord* record) {
        if (window == nullptr || _Hash::insert(window, record) == nullptr)
            return nullptr;
        return record;
    }
    void remove(Main_win* window) { _Hash::remove(window); }
    ItemWidgetRecord* find(Main_win* window) {
        _HashItem* i = _Hash::find(window);
        return i != nullptr ? static_cast<ItemWidgetRecord*>(i->data()) : nullptr;
    }
};

class ItemMapTab : public _Hash {
public:
    ItemMapTab() : _Hash(50, 3, 3, 0.333f) {}
    ~ItemMapTab() override {}
    // Null when the insert fails.
    ItemMapRecord* add(Map* map, ItemMapRecord* record) {
        return _Hash::insert(map, record) != nullptr ? record : nullptr;
    }
    void remove(Map* map) { _Hash::remove(map); }
    ItemMapRecord* find(Map* map) {
        _HashItem* i = _Hash::find(map);
        return i != nullptr ? static_cast<ItemMapRecord*>(i->data()) : nullptr;
    }
};

#define REGISTRATION_TABLE_ITER(Iter, Table, Elem)                                  \
    class Iter : public _HashIter {                                                 \
    public:                                                                         \
        explicit Iter(Table* t) : _HashIter(t) {}                                   \
        explicit Iter(Table& t) : _HashIter(t) {}                                   \
        Elem* operator()() const {                                                  \
            _HashItem* i = _HashIter::operator()();                                 \
            return i != nullptr ? static_cast<Elem*>(i->data()) : nullptr;          \
        }                                                                           \
        Elem* operator++() {                                                        \
            _HashItem* i = _HashIter::operator++();                                 \
            return i != nullptr ? static_cast<Elem*>(i->data()) : nullptr;          \
        }                                                                           \
    }

REGISTRATION_TABLE_ITER(ItemWidgetMapIter, ItemWidgetMap, ItemWidgetRecord);
REGISTRATION_TABLE_ITER(ItemMapTabIter, ItemMapTab, ItemMapRecord);

#undef REGISTRATION_TABLE_ITER

// The collapse link of a cascade chain shown as one entry: its first and
// last item, and on the last item the joined label.
struct ItemChainLink {
    class MenuItem* first = nullptr;
    class MenuItem* last = nullptr;
    char* label = nullptr;
};

class MenuItem {
public:
    // No texts, precedence -1, no marks; an empty function list, widget map,
    // map table and id set.
    MenuItem();
    // A copy of the other's id (or of `id` when given), label, mnemonic,
    // accelerator (display text derived again), precedence and marks (0x40
    // cleared); functions, owner, menu name, id set and chain not copied.
    MenuItem(const MenuItem& other, const char* id);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    // Deletes the function list (not its entries), the widget map, the map
    // table and the id set. The texts go with freeNames, since working copies
    // share them.
    ~MenuItem();
    void freeNames();

    // ---- texts: the setters store a copy -------------------------------------
    const char* itemId() const { return itemId_; }
    void setItemId(const char* id);
    const char* label() const { return label_; }
    void setLabel(const char* label);
    const char* mnemonic() const { return mnemonic_; }
    void setMnemonic(const char* mnemonic);
    const char* accelerator() const { return accelerator_; }
    const char* acceleratorText() const { return acceleratorText_; }
    // Takes the text over and derives the display form ("Ctrl<Key>x" shows
    // as "Ctrl+x"); none for an empty or missing text.
    void setAccelerator(char* accelerator);
    // The display form of an accelerator in translation syntax, a new text;
    // null for an empty or missing text.
    static char* makeAcceleratorText(const char* accelerator);
    int precedence() const { return precedence_; }
    void setPrecedence(int precedence) { precedence_ = precedence; }
    const char* appName() const { return appName_; }
    void setAppName(const char* name);
    // Null while the item is in no menu; "ObjectMenu" for object-menu items.
    const char* menuName() const { return menuName_; }
    void setMenuName(const char* name);

    // ---- marks ---------------------------------------------------------------------
    unsigned int flags() const { return flags_; }
    void setFlags(unsigned int flags) { flags_ = flags; }
    void markMerged() { flags_ |= itemMerged; }
    bool isMerged() const { return (flags_ & itemMerged) != 0; }
    void markContributed() { flags_ |= itemContributed; }
    void setInMenu() { flags_ |= itemInMenuBar; }
    void clearInMenu() { flags_ &= ~itemInMenuBar; }
    bool isMenuBarItem() const { return (flags_ & itemInMenuBar) != 0; }
    void setHelpItem() { flags_ |= itemHelpMenu; }
    bool isHelpItem() const { return (flags_ & itemHelpMenu) != 0; }
    void markCollapsed() { flags_ |= itemCollapsed; }
    void clearCollapsed() { flags_ &= ~itemCollapsed; }
    bool isAttached() const { return (flags_ & itemCollapsed) != 0; }
    void markDeleted() { flags_ |= itemDeleted; }
    void clearDeleted() { flags_ &= ~itemDeleted; }
    bool isDeleted() const { return (flags_ & itemDeleted) != 0; }
    void markModified() { flags_ |= itemModified; }
    void clearModified() { flags_ &= ~itemModified; }
    bool isModified() const { return (flags_ & itemModified) != 0; }
    void setBitmapLabel() { flags_ |= itemBitmapLabel; }
    bool isBitmapLabel() const { return (flags_ & itemBitmapLabel) != 0; }
    void setObjectMenuItem() { flags_ |= itemObjectMenu; }
    void clearObjectMenuItem() { flags_ &= ~itemObjectMenu; }
    bool isObjectMenuItem() const { return (flags_ & itemObjectMenu) != 0; }
    void markGenerated() { flags_ |= itemGenerated; }
    bool isGeneratedItem() const { return (flags_ & itemGenerated) != 0; }
    void markFunctionsChanged() { flags_ |= itemFunctionsChanged; }
    void clearFunctionsChanged() { flags_ &= ~itemFunctionsChanged; }
    bool isFunctionsChanged() const { return (flags_ & itemFunctionsChanged) != 0; }
    void markObjCreated() { flags_ |= itemObjCreated; }
    bool isObjCreated() const { return (flags_ & itemObjCreated) != 0; }
    // Execute permission of a merged item (set by the managers).
    int isPermitted() const { return permitted_; }
    void setPermitted(int permitted) { permitted_ = permitted; }

    // ---- functions and links --------------------------------------------------------
    ItemFuncList* functions() const { return functions_; }
    ItemFunction* firstFunction() const { return functions_ != nullptr ? functions_->first() : nullptr; }
    // The menu of the first function when the functions are cascades.
    Menu* cascadeMenu() const {
        ItemFunction* f = functions_ != nullptr && functions_->kind() == funcCascade ? functions_->first() : nullptr;
        return f != nullptr ? f->menu() : nullptr;
    }
    MenuItemIdList* itemIdList() const { return itemIdList_; }
    void setItemIdList(MenuItemIdList* list) { itemIdList_ = list; }
    ItemChainLink* parentLink() { return &chain; }
    MenuItem* pendingCopy() const { return pendingCopy_; }
    void setPendingCopy(MenuItem* copy) { pendingCopy_ = copy; }

    // Makes the working copy when there is none (shared texts, own id set and
    // a copy of every function entry); none when memory runs out.
    void backup();
    // Takes over a working copy's texts, precedence, marks, functions and id
    // set; nothing when the copy is this record.
    void assign(MenuItem* copy);

    // ---- state per window --------------------------------------------------------------
    // Creates or updates the window's record and applies the sensitivity;
    // null without a widget map or when memory runs out.
    ItemWidgetRecord* setWidget(Main_win* window, Widget widget, int sensitive);
    void removeWidget(Main_win* window);
    Widget widget(Main_win* window);
    // The record is looked up when not given; the widget changes only when
    // the state does.
    void sensitize(Main_win* window, ItemWidgetRecord* record);
    void desensitize(Main_win* window, ItemWidgetRecord* record);
    int isSensitive(Main_win* window);
    unsigned int windowSelection(Main_win* window);
    void setWindowSelection(Main_win* window, unsigned int selection);
    // Notes the map and clears the selection value.
    void setWindowMap(Map* map, Main_win* window);
    // Only when the record names that map.
    void clearWindowMap(Map* map, Main_win* window);
    int isWindowOnMap(Map* map, Main_win* window);

    // ---- state per map -------------------------------------------------------------------
    // Made (disabled) on first use; null without a table.
    ItemMapRecord* mapEntry(Map* map);
    void removeMapEntry(Map* map);
    // With `widgetsToo`, the widgets whose window record names the map follow.
    void enableOnMap(Map* map, int widgetsToo);
    void disableOnMap(Map* map, int widgetsToo);
    int isEnabledOnMap(Map* map);
    unsigned int mapSelection(Map* map);
    void setMapSelection(Map* map, unsigned int selection);
    void sensitizeAll();
    void desensitizeAll();

    char* itemId_ = nullptr;
    char* label_ = nullptr;
    ItemChainLink chain;
    char* mnemonic_ = nullptr;
    char* accelerator_ = nullptr;
    char* acceleratorText_ = nullptr;
    int precedence_ = precedenceUnset;
    unsigned int flags_ = 0;
    ItemFuncList* functions_ = nullptr;
    char* appName_ = nullptr;
    char* menuName_ = nullptr;
    MenuItemIdList* itemIdList_ = nullptr;
    ItemWidgetMap* widgets_ = nullptr;
    ItemMapTab* maps_ = nullptr;
    MenuItem* pendingCopy_ = nullptr;  // the record itself when made during the update
    int permitted_ = 0;
};

// Items in descending precedence; equal precedences keep their order of
// addition. Never compares equal: searched and emptied by identity.
class ItemPrecList : public _OrderList {
public:
    ItemPrecList() {}
    ~ItemPrecList() override {}
    int keyCmp(const void* stored, const void* added) override {
        return effectivePrecedence(static_cast<const MenuItem*>(added)->precedence()) >
                       effectivePrecedence(static_cast<const MenuItem*>(stored)->precedence())
                   ? 1
                   : -1;
    }
    int add(MenuItem* item) { return _OrderList::insert(item, item); }
    void remove(MenuItem* item) { _List::remove(item); }
    MenuItem* first() const { return count > 0 ? static_cast<MenuItem*>(head.forw->data) : nullptr; }
};

// Items by id (key and data the item). Finding by id goes through one probe
// item kept for the life of the program.
class ItemHash : public _Hash {
public:
    ItemHash() : _Hash(10, 3, 3, 0.333f) {}
    ~ItemHash() override {}
    unsigned long hash(const void* key) override { return _QZhash(static_cast<const MenuItem*>(key)->itemId()); }
    int keyCmp(const void* a, const void* b) override {
        return strcoll_new(static_cast<const MenuItem*>(a)->itemId(), static_cast<const MenuItem*>(b)->itemId());
    }
    // The item stored under that id: the given one, or the one already there.
    MenuItem* add(MenuItem* item) {
        _HashItem* i = _Hash::insert(item, item);
        return i != nullptr ? static_cast<MenuItem*>(i->data()) : nullptr;
    }
    void remove(MenuItem* item) { _Hash::remove(item); }
    MenuItem* find(const char* id) {
        MenuItem* p = probe();
        p->itemId_ = const_cast<char*>(id);
        _HashItem* i = _Hash::find(p);
        p->itemId_ = nullptr;
        return i != nullptr ? static_cast<MenuItem*>(i->data()) : nullptr;
    }
    // The one probe item, made on first use and kept until exit.
    static MenuItem* probe() {
        static MenuItem item;
        return &item;
    }
};

class ItemHashIter : public _HashIter {
public:
    explicit ItemHashIter(ItemHash* t) : _HashIter(t) {}
    explicit ItemHashIter(ItemHash& t) : _HashIter(t) {}
    ~ItemHashIter() {}
    MenuItem* operator()() const {
        _HashItem* i = _HashIter::operator()();
        return i != nullptr ? static_cast<MenuItem*>(i->data()) : nullptr;
    }
    MenuItem* operator++() {
        _HashItem* i = _HashIter::operator++();
        return i != nullptr ? static_cast<MenuItem*>(i->data()) : nullptr;
    }
};

// Menu items in precedence order with an index by id; holds the items
// without owning them.
class MenuItemList : public ItemPrecList, public ItemHash {
public:
    MenuItemList() {}
    ~MenuItemList() override {}
    // Into the index, then into the ordered list; the item.
    MenuItem* add(MenuItem* item) {
        ItemHash::add(item);
        ItemPrecList::add(item);
        return item;
    }
    MenuItem* find(const char* id) { return ItemHash::find(id); }
    // Takes the stored item with that item's id out of both parts.
    void remove(MenuItem* item) {
        MenuItem* stored = item != nullptr ? ItemHash::find(item->itemId()) : nullptr;
        if (stored == nullptr)
            return;
        ItemHash::remove(stored);
        ItemPrecList::remove(stored);
    }
    int size() const { return ItemHash::size(); }
    MenuItem* first() const { return ItemPrecList::first(); }
    // A new list holding the same items (empty for a null list); null when
    // memory runs out.
    static inline MenuItemList* clone(MenuItemList* list);
};

// Follows the precedence order.
class MenuItemListIter : public _ListIter {
public:
    explicit MenuItemListIter(MenuItemList* l) : _ListIter(static_cast<ItemPrecList*>(l)) {}
    explicit MenuItemListIter(MenuItemList& l) : _ListIter(static_cast<ItemPrecList&>(l)) {}
    MenuItem* operator()() { return static_cast<MenuItem*>(_ListIter::operator()()); }
    MenuItem* operator++() { return static_cast<MenuItem*>(_ListIter::operator++()); }
    MenuItem* operator++(int) { return static_cast<MenuItem*>(_ListIter::operator++(0)); }
};

inline MenuItemList* MenuItemList::clone(MenuItemList* list) {
    MenuItemList* copy = new (std::nothrow) MenuItemList;
    if (copy == nullptr || list == nullptr)
        return copy;
    MenuItemListIter it(list);
    for (MenuItem* m = it++; m != nullptr; m = it++)
        copy->add(m);
    return copy;
}
