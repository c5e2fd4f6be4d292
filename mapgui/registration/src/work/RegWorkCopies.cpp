// The work copies of the merged menu bar and object menu: complete trees of
// their own, so that a change can be merged into them and refused before it
// touches the managers; and their release.
#include <stdlib.h>

#include <new>
#include <vector>

#include "WorkSides.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

using namespace regwork;

namespace {

// Builds deep copies of the merged trees and takes them down again. copyEntries copies the
// cascading top entries, and from there copyMenu, copyMenuItems and copyItem work down through
// items, function entries and cascaded menus. Copied menus are entered in menus_ and copied items
// in allItems_, which both sides share, while menuBarItems_ and objMenuItems_ hold each side's top
// entries. The release follows the same links from the top entries and takes records out of those
// indexes as it goes. A side is cleared before it is copied, and again when the copy fails.
bool holdsMenu(MenuList* menus, Menu* menu) {
    return menus != nullptr && menu != nullptr && menu->name() != nullptr && menus->find(menu->name()) == menu;
}

}  // namespace

MenuItem* RegWork::copyItem(MenuItem* merged) {
    MenuItem* copy = new (std::nothrow) MenuItem(*merged, nullptr);
    if (copy == nullptr)
        return nullptr;
    if (merged->menuName() != nullptr) {
        copy->setMenuName(merged->menuName());
        if (copy->menuName() == nullptr) {
            freeRegisteredItem(copy);
            return nullptr;
        }
    }
    allItems_->add(copy);
    return copy;
}

Menu* RegWork::copyMenu(Menu* merged) {
    // Merged menus are named by their paths: one already copied means the
    // merged menus loop, and a second copy would never end.
    if (merged->name() == nullptr || menus_->find(merged->name()) != nullptr)
        return nullptr;
    Menu* copy = new (std::nothrow) Menu(*merged);
    if (copy == nullptr)
        return nullptr;
    if (copy->name() == nullptr) {
        freeRegisteredMenu(copy);
        return nullptr;
    }
    // Indexed before its items are copied, since the check above relies on it: with A cascading to
    // B and B back to A, A and B are indexed, then the second request for A returns null and the
    // copy fails. Two entries cascading to one menu fail the same way.
    menus_->add(copy);
    // A failure further down shows only in copyFailed_; the menu is returned all the same, so that
    // the caller links it and the release can reach it.
    copyMenuItems(merged, copy);
    return copy;
}

void RegWork::copyMenuItems(Menu* merged, Menu* work) {
    if (merged == nullptr || work == nullptr || merged->items() == nullptr)
        return;
    for (MenuItem* item : itemsOf(merged->items())) {
        if (copyFailed_)
            return;
        MenuItem* copy = copyItem(item);
        if (copy == nullptr) {
            copyFailed_ = true;
            return;
        }
        // Linked before its functions are filled in, so that an early return leaves the item where
        // freeMenu finds it.
        work->items()->add(copy);
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++) {
            // Starts with the merged entry's value; a menu or a command text is replaced below by
            // the copy's own, other values are taken over as they are.
            ItemFunction* entry = new (std::nothrow) ItemFunction(f->kind, f->type, f->value);
            if (entry == nullptr) {
                copyFailed_ = true;
                return;
            }
            if (f->menu() != nullptr) {
                Menu* menu = copyMenu(f->menu());
                if (menu == nullptr) {
                    // The value still points to the merged menu here, so only the entry goes.
                    delete entry;
                    copyFailed_ = true;
                    return;
                }
                entry->value = menu;
                menu->parentItems()->add(copy);
            } else if (f->command() != nullptr) {
                entry->value = _QZstrdup(f->command());
                if (entry->value == nullptr) {
                    delete entry;
                    copyFailed_ = true;
                    return;
                }
            }
            if (copy->functions()->add(entry) != 1) {
                // The list did not take the entry, so it is still owned here, and by now it may
                // hold its own command text, which a plain delete would leave behind.
                freeFunction(entry);
                copyFailed_ = true;
                return;
            }
            if (copyFailed_)
                return;
        }
    }
}

bool RegWork::copyEntries(MenuItemList* merged, MenuItemList* entries) {
    copyFailed_ = false;
    for (MenuItem* entry : itemsOf(merged)) {
        ItemFunction* f = entry->firstFunction();
        if (f == nullptr || f->kind != funcCascade || f->menu() == nullptr)
            continue;
        MenuItem* copy = copyItem(entry);
        if (copy == nullptr)
            return false;
        entries->add(copy);
        ItemFunction* cascade = new (std::nothrow) ItemFunction(funcCascade, funcTypeMenu, nullptr);
        if (cascade == nullptr)
            return false;
        Menu* menu = copyMenu(f->menu());
        if (menu == nullptr) {
            delete cascade;
            return false;
        }
        cascade->value = menu;
        menu->parentItems()->add(copy);
        if (copy->functions()->add(cascade) != 1) {
            delete cascade;
            return false;
        }
        if (copyFailed_)
            return false;
    }
    return true;
}

void RegWork::copyMenuBar(MenuItemList* items, MenuList* /*menus*/, MenuItemList* /*all*/) {
    clearMenuBar();
    if (menus_ == nullptr || allItems_ == nullptr || menuBarItems_ == nullptr)
        return;
    // On failure the side ends up with an empty list instead of a partial tree; nothing is
    // returned to tell the caller.
    if (!copyEntries(items, menuBarItems_))
        clearMenuBar();
}

void RegWork::copyObjMenu(MenuItemList* items, MenuList* /*menus*/, MenuItemList* /*all*/) {
    clearObjMenu();
    // clearObjMenu makes only the entry list. The shared indexes have to be there already, as
    // clearMenuBar leaves them, otherwise nothing is copied.
    if (menus_ == nullptr || allItems_ == nullptr || objMenuItems_ == nullptr)
        return;
    if (!copyEntries(items, objMenuItems_))
        clearObjMenu();
}

// ---- release ----------------------------------------------------------------------

void RegWork::freeItem(MenuList* menus, MenuItemList* all, MenuItem* item) {
    if (item == nullptr)
        return;
    if (item->functions() != nullptr) {
        ItemFunction* f;
        while ((f = item->functions()->first()) != nullptr) {
            item->functions()->remove(f);
            Menu* menu = f->menu();
            // A menu another entry reached first is gone from the list already.
            if (menu != nullptr && holdsMenu(menus, menu))
                freeMenu(menus, all, menu);
            freeFunction(f);
        }
    }
    removeIfHeld(all, item);
    freeRegisteredItem(item);
}

void RegWork::freeMenu(MenuList* menus, MenuItemList* all, Menu* menu) {
    if (menu == nullptr)
        return;
    // Out of the index before its items are walked: an entry further down that cascades back to
    // this menu then no longer finds it there and does not free it a second time.
    if (holdsMenu(menus, menu))
        menus->remove(menu->name());
    for (MenuItem* item : itemsOf(menu->items())) {
        menu->items()->remove(item);
        freeItem(menus, all, item);
    }
    freeRegisteredMenu(menu);
}

void RegWork::freeMenuBarCascade(MenuItemList* items, MenuList* menus, MenuItemList* all, MenuItem* entry) {
    if (entry == nullptr || entry->cascadeMenu() == nullptr)
        return;
    removeIfHeld(items, entry);
    freeItem(menus, all, entry);
}

void RegWork::freeObjMenuCascade(MenuItemList* items, MenuList* menus, MenuItemList* all, MenuItem* entry) {
    freeMenuBarCascade(items, menus, all, entry);
}

void RegWork::freeEntries(MenuItemList* entries, MenuList* menus, MenuItemList* all, bool objectSide) {
    for (MenuItem* entry : itemsOf(entries)) {
        if (entry->cascadeMenu() != nullptr) {
            if (objectSide)
                freeObjMenuCascade(entries, menus, all, entry);
            else
                freeMenuBarCascade(entries, menus, all, entry);
        } else {
            // A plain entry (merged in during the update) still owns its
            // function entries, and a merge into it may have made it an
            // empty menu of its name that no function reaches.
            removeIfHeld(entries, entry);
            Menu* idle = entry->menuName() != nullptr && menus != nullptr ? menus->find(entry->menuName()) : nullptr;
            // The menu's parent list must hold this very entry under its id; a menu of the same
            // name that belongs to another item is left alone.
            if (idle != nullptr && idle->parentItems() != nullptr && entry->itemId() != nullptr &&
                idle->parentItems()->find(entry->itemId()) == entry)
                freeMenu(menus, all, idle);
            freeItem(menus, all, entry);
        }
    }
}

// Deletes the menu and item indexes too. Where the object side uses the same ones, freeObjMenu has
// to run first, because it still looks its menus up in them.
void RegWork::freeMenuBar(MenuList* menus, MenuItemList* items, MenuItemList* all) {
    freeEntries(items, menus, all, false);
    delete menus;
    delete items;
    delete all;
}

void RegWork::freeObjMenu(MenuList* menus, MenuItemList* items, MenuItemList* all) {
    freeEntries(items, menus, all, true);
    delete items;
}

// The menus and items index both sides: what the menu-bar side frees leaves
// the indexes on its way, and the object side's records stay indexed, so a
// clear of one side never strands the other's copy.
void RegWork::clearMenuBar() {
    freeEntries(menuBarItems_, menus_, allItems_, false);
    delete menuBarItems_;
    menuBarItems_ = new (std::nothrow) MenuItemList;
    // The indexes are made once and then kept, because object menu records may still be in them;
    // only the entry list is new after a clear.
    if (menus_ == nullptr)
        menus_ = new (std::nothrow) MenuList;
    if (allItems_ == nullptr)
        allItems_ = new (std::nothrow) MenuItemList;
}

void RegWork::clearObjMenu() {
    freeObjMenu(menus_, objMenuItems_, allItems_);
    objMenuItems_ = new (std::nothrow) MenuItemList;
}
