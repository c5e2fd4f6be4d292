// A menu of a registered application (a menu-bar menu or a cascade menu) or
// a merged menu of a menu manager, with its items in precedence order; and
// the list of menus by name.
#pragma once

#include <new>

#include "model/HashList.h"
#include "qztext.h"
#include "qzutil.h"
#include "registration/MenuItem.h"

// Menu marks.
enum MenuFlag {
    menuMerged = 0x1,          // built by a manager
    menuContributed = 0x2,     // merged into a manager's menus
    menuDeleted = 0x4,         // by the pending update
    menuModified = 0x8,        // menu-bar side, by the pending update
    menuObjMenuChanged = 0x10,
};

class Menu {
public:
    // Empty item, parent-item and id lists.
    Menu();
    // As above, then a copy of the other's name and its marks (not its owner).
    explicit Menu(const Menu& other);
    Menu& operator=(const Menu&) = delete;
    // Deletes the two item lists (not the items) and the id set; the texts go
    // with freeNames, since working copies share them.
    ~Menu();
    void freeNames();

    const char* name() const { return name_; }
    // Stores a copy.
    void setName(const char* name);
    const char* appName() const { return appName_; }
    void setAppName(const char* name);
    unsigned int flags() const { return flags_; }
    void setFlags(unsigned int flags) { flags_ = flags; }
    // The items placed in the menu, highest precedence first.
    MenuItemList* items() const { return items_; }
    // The items that cascade to it (merged menus).
    MenuItemList* parentItems() const { return parentItems_; }
    MenuItem* firstItem() const { return items_ != nullptr ? items_->first() : nullptr; }
    // A registered menu: the names of the merged menus built from it.
    MenuItemIdList* itemIdList() const { return itemIdList_; }
    void setItemIdList(MenuItemIdList* list) { itemIdList_ = list; }
    Menu* pendingCopy() const { return pendingCopy_; }
    void setPendingCopy(Menu* copy) { pendingCopy_ = copy; }

    void markMerged() { flags_ |= menuMerged; }
    void markContributed() { flags_ |= menuContributed; }
    void markDeleted() { flags_ |= menuDeleted; }
    void clearDeleted() { flags_ &= ~menuDeleted; }
    bool isDeleted() const { return (flags_ & menuDeleted) != 0; }
    void markModified() { flags_ |= menuModified; }
    void clearModified() { flags_ &= ~menuModified; }
    bool isModified() const { return (flags_ & menuModified) != 0; }
    void markObjMenuChanged() { flags_ |= menuObjMenuChanged; }
    void clearObjMenuChanged() { flags_ &= ~menuObjMenuChanged; }
    bool isObjMenuChanged() const { return (flags_ & menuObjMenuChanged) != 0; }

    // Makes the working copy when there is none: shared texts, its own id
    // set, a list of the same items and an empty parent-item list.
    void backup();
    // Takes over a working copy's name, marks and lists; nothing when the
    // copy is this record.
    void assign(Menu* copy);

    char* name_ = nullptr;
    unsigned int flags_ = 0;
    MenuItemList* items_ = nullptr;
    MenuItemList* parentItems_ = nullptr;
    char* appName_ = nullptr;
    MenuItemIdList* itemIdList_ = nullptr;
    Menu* pendingCopy_ = nullptr;  // the record itself when made during the update
};

// Menus by name, in the locale's collation order of the names; 10 buckets.
// Holds the menus without owning them.
class MenuList : public _HashList {
public:
    MenuList() : _HashList(10, 3, 3, 0.333f) {}
    ~MenuList() override {}
    unsigned long hash(const void* key) override { return _QZhash(static_cast<const char*>(key)); }
    int keyCmp(const void* a, const void* b) override {
        return strcoll_new(static_cast<const char*>(a), static_cast<const char*>(b));
    }
    // The menu after entering it under its name; null for a null menu.
    Menu* add(Menu* menu) {
        return menu != nullptr ? static_cast<Menu*>(_HashList::insert(menu->name(), menu)) : nullptr;
    }
    Menu* find(const char* name) { return static_cast<Menu*>(_HashList::find(name)); }
    void remove(const char* name) { _HashList::remove(name); }
    // A new list holding the same menus (empty for a null list); null when
    // memory runs out.
    static inline MenuList* clone(MenuList* list);
};

class MenuListIter : public _ListIter {
public:
    explicit MenuListIter(MenuList* l) : _ListIter(static_cast<_List*>(l)) {}
    explicit MenuListIter(MenuList& l) : _ListIter(static_cast<_List&>(l)) {}
    Menu* operator()() { return static_cast<Menu*>(_ListIter::operator()()); }
    Menu* operator++() { return static_cast<Menu*>(_ListIter::operator++()); }
    Menu* operator++(int) { return static_cast<Menu*>(_ListIter::operator++(0)); }
};

inline MenuList* MenuList::clone(MenuList* list) {
    MenuList* copy = new (std::nothrow) MenuList;
    if (copy == nullptr || list == nullptr)
        return copy;
    MenuListIter it(list);
    for (Menu* m = it++; m != nullptr; m = it++)
        copy->add(m);
    return copy;
}
