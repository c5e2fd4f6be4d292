// The changes of a registration update: an item into or out of a menu or the
// top level, a function onto or off an item. Each is tested against the work
// copies of the merged menus first, so a change that would conflict with
// what is installed is refused before anything is touched, and is then
// merged into those copies as the managers will merge it at the save.
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "WorkSides.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

using namespace regwork;

namespace {

enum { errUnknownFunction = 11, errConflict = 17, errNoAction = 30, errNoMenu = 50 };

int fail(int code) {
    _QZwError = code;
    return -1;
}

std::vector<const char*> idsOf(MenuItemIdList* ids) {
    std::vector<const char*> all;
    if (ids == nullptr)
        return all;
    MenuItemIdListIter it(ids);
    for (char* id = it(); id != nullptr; id = ++it)
        all.push_back(id);
    return all;
}

const char* firstId(MenuItemIdList* ids) {
    if (ids == nullptr)
        return nullptr;
    MenuItemIdListIter it(ids);
    return it();
}

// The work item of a merged id when it cascades: its work menu.
Menu* workMenuOf(MenuItemList* all, const char* id) {
    MenuItem* work = all != nullptr && id != nullptr ? all->find(id) : nullptr;
    return work != nullptr ? work->cascadeMenu() : nullptr;
}

// The registered record of a pending item: the lists of a registration
// update hold the records, whose pending copies carry the changes.
MenuItem* recordOf(App* app, MenuItem* copy) {
    MenuItem* record = app != nullptr && app->menuItems() != nullptr && copy->itemId() != nullptr
                           ? app->menuItems()->find(copy->itemId())
                           : nullptr;
    return record != nullptr && (record == copy || record->pendingCopy() == copy) ? record : copy;
}

// The work entry of a top-level label: the menu bar keys its entries by
// label, the object menu by its own path; the label decides for both.
MenuItem* entryLabelled(MenuItemList* entries, const char* label) {
    if (entries == nullptr || label == nullptr)
        return nullptr;
    MenuItem* entry = entries->find(label);
    if (entry != nullptr && entry->label() != nullptr && strcmp(entry->label(), label) == 0)
        return entry;
    MenuItemListIter it(entries);
    for (MenuItem* m = it++; m != nullptr; m = it++)
        if (m->label() != nullptr && strcmp(m->label(), label) == 0)
            return m;
    return nullptr;
}

bool sameFunction(const ItemFunction* a, const ItemFunction* b) {
    if (a->kind != b->kind || a->type != b->type)
        return false;
    if (a->command() != nullptr || b->command() != nullptr)
        return a->command() != nullptr && b->command() != nullptr && strcmp(a->command(), b->command()) == 0;
    return a->value == b->value;
}

int addItem(RegWork* work, const WorkSide& side, App* app, Menu* menu, MenuItem* item) {
    if (item == nullptr)
        return fail(errConflict);
    MenuItemList* entries = work->*side.entries;
    MenuList* menus = work->menus();
    MenuItemList* all = work->allItems();
    // Placed there already: merging it again would only double its
    // functions in the work copies.
    if (menu != nullptr ? menu->items() != nullptr && item->itemId() != nullptr &&
                              menu->items()->find(item->itemId()) != nullptr
                        : (item->flags() & side.topLevelMark) != 0)
        return 0;
    if (menu != nullptr) {
        std::vector<const char*> ids = idsOf(menu->itemIdList());
        for (const char* id : ids) {
            Menu* installed = workMenuOf(all, id);
            if (installed != nullptr && side.checkItem(installed, item) < 0)
                return fail(errConflict);
        }
        if (side.checkItem(menu, item) < 0)
            return fail(errConflict);
        menu->items()->add(recordOf(app, item));
        for (const char* id : ids) {
            Menu* installed = workMenuOf(all, id);
            if (installed != nullptr && side.mergeItem(menus, all, installed, item) < 0) {
                if (_QZwError == 0)
                    _QZwError = errConflict;
                return -1;
            }
        }
        (menu->*side.markMenu)();
        item->setMenuName(menu->name());
        return 0;
    }
    MenuItem* entry = entryLabelled(entries, item->label());
    if (entry != nullptr && entry->firstFunction() != nullptr) {
        if (entry->functions()->kind() != funcCascade || entry->cascadeMenu() == nullptr)
            return fail(errConflict);
        if (side.checkItem(entry->cascadeMenu(), item) < 0)
            return fail(errConflict);
        // The entry's menu takes the item's functions: one of another kind
        // (or a cascade whose items clash) could never merge into it.
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            if (side.checkFunction(entry, f) < 0)
                return fail(errConflict);
    }
    if (side.mergeTop(entries, menus, all, item) < 0) {
        if (_QZwError == 0)
            _QZwError = errConflict;
        return -1;
    }
    return 0;
}

int removeItem(RegWork* work, const WorkSide& side, Menu* menu, MenuItem* item) {
    if (item == nullptr)
        return -1;
    MenuItemList* entries = work->*side.entries;
    if (menu != nullptr) {
        for (const char* id : idsOf(menu->itemIdList())) {
            Menu* installed = workMenuOf(work->allItems(), id);
            if (installed != nullptr)
                side.unmergeItem(work->menus(), work->allItems(), installed, item);
        }
        menu->items()->remove(item);
    } else {
        MenuItem* entry = entryLabelled(entries, item->label());
        if (entry != nullptr && entry->cascadeMenu() != nullptr)
            side.unmergeTop(entries, work->menus(), work->allItems(), item);
        item->setFlags(item->flags() & ~side.topLevelMark);
    }
    item->setMenuName(nullptr);
    return 0;
}

int addFunction(RegWork* work, const WorkSide& side, App* app, MenuItem* item, int type, const char* name) {
    if (item == nullptr || item->functions() == nullptr)
        return -1;
    ItemFunction* entry = RegWork::makeFunction(app, nullptr, type, name);
    if (entry == nullptr)
        return -1;
    std::vector<MenuItem*> installed;
    for (const char* id : idsOf(item->itemIdList())) {
        MenuItem* w = work->allItems() != nullptr ? work->allItems()->find(id) : nullptr;
        if (w == nullptr)
            continue;
        if (side.checkFunction(w, entry) < 0) {
            freeFunction(entry);
            return fail(errConflict);
        }
        installed.push_back(w);
    }
    if (side.checkFunction(item, entry) < 0 || item->functions()->add(entry) != 1) {
        freeFunction(entry);
        return fail(errConflict);
    }
    (item->*side.markItem)();
    for (MenuItem* w : installed) {
        ItemFunction* mirrored = RegWork::makeFunction(app, work->menus(), type, name);
        if (mirrored != nullptr && (w->functions() == nullptr || w->functions()->add(mirrored) != 1))
            freeFunction(mirrored);
    }
    // What the mirrors could not resolve is no failure of the request.
    _QZwError = 0;
    return 0;
}

int removeFunction(RegWork* work, const WorkSide& side, App* app, MenuItem* item, int type, const char* name) {
    ItemFunction* probe = RegWork::makeFunction(app, nullptr, type, name);
    if (probe == nullptr || item == nullptr || item->functions() == nullptr) {
        freeFunction(probe);
        return -1;
    }
    ItemFunction* match = nullptr;
    {
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr && match == nullptr; f = it++)
            if (sameFunction(f, probe))
                match = f;
    }
    if (match == nullptr) {
        freeFunction(probe);
        return fail(errNoAction);
    }
    item->functions()->remove(match);
    freeFunction(match);
    (item->*side.markItem)();
    (app->*side.markApp)();
    for (const char* id : idsOf(item->itemIdList())) {
        MenuItem* w = work->allItems() != nullptr ? work->allItems()->find(id) : nullptr;
        if (w == nullptr)
            continue;
        freeFunction(probe);
        probe = RegWork::makeFunction(app, work->menus(), type, name);
        if (probe != nullptr)
            side.unmergeFunction(work->menus(), work->allItems(), w, probe);
    }
    freeFunction(probe);
    _QZwError = 0;
    return 0;
}

}  // namespace

int RegWork::addMenuItem(App* app, Menu* menu, MenuItem* item) { return addItem(this, menuBarSide, app, menu, item); }
int RegWork::removeMenuItem(App*, Menu* menu, MenuItem* item) { return removeItem(this, menuBarSide, menu, item); }
int RegWork::addObjMenuItem(App* app, Menu* menu, MenuItem* item) { return addItem(this, objMenuSide, app, menu, item); }
int RegWork::removeObjMenuItem(App*, Menu* menu, MenuItem* item) { return removeItem(this, objMenuSide, menu, item); }

int RegWork::addItemFunction(App* app, MenuItem* item, int type, const char* name) {
    return addFunction(this, menuBarSide, app, item, type, name);
}
int RegWork::removeItemFunction(App* app, MenuItem* item, int type, const char* name) {
    return removeFunction(this, menuBarSide, app, item, type, name);
}
int RegWork::addObjItemFunction(App* app, MenuItem* item, int type, const char* name) {
    return addFunction(this, objMenuSide, app, item, type, name);
}
int RegWork::removeObjItemFunction(App* app, MenuItem* item, int type, const char* name) {
    return removeFunction(this, objMenuSide, app, item, type, name);
}

ItemFunction* RegWork::makeFunction(App* app, MenuList* workMenus, int type, const char* name) {
    ItemFunction* entry = new (std::nothrow) ItemFunction;
    if (entry == nullptr)
        return nullptr;
    int error = 0;
    switch (type) {
    case 1: {
        Menu* menu = app != nullptr && app->menus() != nullptr && name != nullptr ? app->menus()->find(name) : nullptr;
        if (menu == nullptr) {
            error = errNoMenu;
            break;
        }
        if (workMenus != nullptr) {
            MenuItem* parent = menu->parentItems() != nullptr ? menu->parentItems()->first() : nullptr;
            const char* merged = firstId(menu->itemIdList());
            Menu* work = merged != nullptr ? workMenus->find(merged) : nullptr;
            if (parent == nullptr || parent->itemIdList() == nullptr || parent->itemIdList()->size() == 0 ||
                work == nullptr) {
                error = errNoMenu;
                break;
            }
            menu = work;
        }
        *entry = ItemFunction(funcCascade, funcTypeMenu, menu);
        break;
    }
    case 2: {
        FunctionKeyword* found = findFunction(name);
        if (found == nullptr) {
            error = errUnknownFunction;
            break;
        }
        *entry = ItemFunction(funcBuiltin, funcTypeBuiltin, found);
        break;
    }
    case 3: {
        Action* action = app != nullptr && name != nullptr ? app->findAction(name) : nullptr;
        if (action == nullptr) {
            error = errNoAction;
            break;
        }
        *entry = ItemFunction(funcAction, funcTypeAction, action);
        break;
    }
    case 4: {
        // A command needs its text: without one nothing could be run.
        if (name == nullptr || *name == '\0') {
            error = errUnknownFunction;
            break;
        }
        char* text = _QZstrdup(name);
        if (text == nullptr) {
            delete entry;
            return nullptr;
        }
        *entry = ItemFunction(funcAction, funcTypeCommand, text);
        break;
    }
    default:
        error = errUnknownFunction;
        break;
    }
    if (error != 0) {
        delete entry;
        _QZwError = error;
        return nullptr;
    }
    return entry;
}
