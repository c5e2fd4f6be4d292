// The walks a connection makes through registrations, one request at a time:
// registration contexts, menu items and their functions, object-menu items
// and their functions, and actions. Each walk keeps its place in the
// connection's record, so connections never disturb one another. While the
// connection holds the registration update lock it sees its pending changes.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "appmgr/AppManager.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

namespace {

// The walks hand out heap copies, which the receiver releases with free; a null text stays null.
char* copyOf(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// A connection counts as the holder only while regwork exists and names it. Every choice between
// pending and registered data in these walks rests on this test.
bool holdsLock(const AppInfo* info) {
    return RegWork::regwork != nullptr && RegWork::regwork->lockHolder() == info;
}

// Picks the record a connection may see: the pending copy for the lock holder, if there is one,
// otherwise the record itself. Null passes through, so callers need only test the result.
template <class T>
T* pendingOr(const AppInfo* info, T* record) {
    if (record != nullptr && holdsLock(info) && record->pendingCopy() != nullptr)
        return record->pendingCopy();
    return record;
}

// The interface's function type and value of an item's function entry.
int apiTypeOf(const ItemFunction* f, const char** value) {
    *value = nullptr;
    // The value points into the record and is not copied here; nextFunction makes the copy. A
    // fitting entry whose menu, action or builtin is null still reports its type, with a null
    // value.
    switch (f->kind) {
    case funcCascade:
        if (f->type != funcTypeMenu)
            return apiFunctionNone;
        *value = f->menu() != nullptr ? f->menu()->name() : nullptr;
        return apiFunctionMenu;
    case funcAction:
        if (f->type == funcTypeAction) {
            *value = f->action() != nullptr ? f->action()->name() : nullptr;
            return apiFunctionAction;
        }
        if (f->type == funcTypeCommand) {
            *value = f->command();
            return apiFunctionCommand;
        }
        return apiFunctionNone;
    case funcBuiltin:
        *value = f->builtin() != nullptr ? f->builtin()->name : nullptr;
        return apiFunctionBuiltin;
    default:
        return apiFunctionNone;
    }
}

// Whether the item's functions are of the kind a filter type asks for.
bool kindFits(const MenuItem* item, int type) {
    ItemFuncList* functions = item->functions();
    if (functions == nullptr)
        return false;
    switch (type) {
    // A cascade item is judged by its first function: the list's kind alone is not enough, the
    // entry must also be of type funcTypeMenu.
    case apiFunctionMenu: {
        ItemFunction* first = functions->first();
        return functions->kind() == funcCascade && first != nullptr && first->type == funcTypeMenu;
    }
    case apiFunctionBuiltin:
        return functions->kind() == funcBuiltin;
    // Actions and commands share the kind funcAction, so this test cannot tell them apart; when a
    // value is given, valueFits compares it with the action's name or the command's text.
    case apiFunctionAction:
    case apiFunctionCommand:
        return functions->kind() == funcAction;
    // apiFunctionNone ends here, so a walk started with that type but with a value, say "Open",
    // counts as filtered and yields no item.
    default:
        return false;
    }
}

// Whether one of the item's functions carries the value, for the filter type.
bool valueFits(const MenuItem* item, int type, const char* value) {
    // kindFits has already turned away an item without a function list, so there is a list to
    // iterate over.
    ItemFuncListIter it(item->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        const char* v = nullptr;
        if (type == apiFunctionMenu && f->kind == funcCascade)
            v = f->menu() != nullptr ? f->menu()->name() : nullptr;
        else if (type == apiFunctionBuiltin && f->kind == funcBuiltin)
            v = f->builtin() != nullptr ? f->builtin()->name : nullptr;
        else if (type == apiFunctionAction)
            v = f->action() != nullptr ? f->action()->name() : nullptr;
        else if (type == apiFunctionCommand)
            v = f->command();
        else
            continue;
        if (v != nullptr && strcmp_new(v, value) == 0)
            return true;
    }
    return false;
}

bool itemMatches(const MenuItem* item, int type, const char* value) {
    if (!kindFits(item, type))
        return false;
    return value == nullptr || valueFits(item, type, value);
}

// Shared start of both function walks. `cursor` must be the member that `next` reads, because the
// first result is fetched through `next` from the cursor set here. _QZwError becomes 1 for no
// application, 40 for no such item and 3 for no memory.
int firstFunction(AppInfo* info, ItemFuncListIter** cursor, App* app, const char* itemId, int* type, char** value,
                  int (AppInfo::*next)(int*, char**)) {
    // The old walk is dropped before anything is checked, so a failed start leaves no cursor over
    // an earlier item.
    delete *cursor;
    *cursor = nullptr;
    app = pendingOr(info, app);
    if (app == nullptr) {
        _QZwError = 1;
        return -1;
    }
    MenuItem* item = itemId != nullptr && app->menuItems() != nullptr ? app->menuItems()->find(itemId) : nullptr;
    // The pending copy is looked for a second time because an item may have one of its own, apart
    // from the application's.
    item = pendingOr(info, item);
    if (item == nullptr) {
        _QZwError = 40;
        return -1;
    }
    // An item without functions gives -1 with _QZwError still at the 0 the caller set, which tells
    // this case from the errors above.
    if (item->functions() == nullptr || item->functions()->size() == 0)
        return -1;
    *cursor = new (std::nothrow) ItemFuncListIter(item->functions());
    if (*cursor == nullptr) {
        _QZwError = 3;
        return -1;
    }
    return (info->*next)(type, value);
}

// Reads the function at the cursor and moves on only once the result is filled in. With functions
// F1 and F2, a first call with a null `value` returns -1, and the next complete call still gets
// F1. Past the last function the result is -1 too, with *type 0 and *value null.
int nextFunction(ItemFuncListIter* cursor, int* type, char** value) {
    if (cursor == nullptr)
        return 0;
    if (type != nullptr)
        *type = 0;
    if (value != nullptr)
        *value = nullptr;
    ItemFunction* f = (*cursor)();
    if (f == nullptr || type == nullptr || value == nullptr)
        return -1;
    const char* v = nullptr;
    *type = apiTypeOf(f, &v);
    *value = copyOf(v);
    ++(*cursor);
    return 0;
}

// Starts an item walk over one menu's items or all of the application's.
bool startItems(AppInfo* info, MenuItemListIter** cursor, char** valueFilter, int* typeFilter, App* app,
                const char* menuName, int type, const char* value) {
    // Ending the former walk and its value filter first means every failure below leaves a null
    // cursor, at which the next-item calls stop.
    delete *cursor;
    *cursor = nullptr;
    free(*valueFilter);
    *valueFilter = nullptr;
    MenuItemList* items = app->menuItems();
    // Without a menu name the walk covers the application's whole item list. An unknown name sets
    // error 50, while a missing item list fails with the code left alone.
    if (menuName != nullptr) {
        Menu* menu = app->menus() != nullptr ? app->menus()->find(menuName) : nullptr;
        menu = pendingOr(info, menu);
        if (menu == nullptr) {
            _QZwError = 50;
            return false;
        }
        items = menu->items();
    }
    if (items == nullptr)
        return false;
    *cursor = new (std::nothrow) MenuItemListIter(items);
    if (*cursor == nullptr) {
        _QZwError = 3;
        return false;
    }
    *typeFilter = type;
    *valueFilter = copyOf(value);
    return true;
}

}  // namespace

char* AppInfo::firstRegContext(const char* parentName) {
    _QZwError = 0;
    delete regContextCursor;
    regContextCursor = nullptr;
    free(parentFilter);
    parentFilter = nullptr;
    AppList* list = nullptr;
    // The list is chosen once, at the start: the lock holder walks the work list if there is one,
    // others the registry's. nextRegContext stays on that list even if the lock changes hands
    // during the walk.
    if (holdsLock(this) && RegWork::regwork->appList() != nullptr)
        list = RegWork::regwork->appList();
    else if (AppManager::appmgr != nullptr)
        list = AppManager::appmgr->appList();
    if (list == nullptr)
        return nullptr;
    regContextCursor = new (std::nothrow) AppListIter(list);
    if (regContextCursor == nullptr)
        return nullptr;
    parentFilter = copyOf(parentName);
    return nextRegContext();
}

char* AppInfo::nextRegContext() {
    _QZwError = 0;
    if (regContextCursor == nullptr)
        return nullptr;
    // The post-increment moves the cursor on before the name is returned, so the next call resumes
    // after this application. A null parent filter lets every application through.
    for (App* app = (*regContextCursor)++; app != nullptr; app = (*regContextCursor)++)
        if (parentFilter == nullptr || strcmp_new(app->parentName(), parentFilter) == 0)
            return copyOf(app->name());
    return nullptr;
}

// The cursor and the continuing method passed here belong together. The object-menu pair below
// runs the same code on its own cursor, so both walks can be under way at once.
int AppInfo::firstMenuItemFunction(App* app, const char* itemId, int* type, char** value) {
    _QZwError = 0;
    return firstFunction(this, &itemFunctionCursor, app, itemId, type, value, &AppInfo::nextMenuItemFunction);
}

int AppInfo::nextMenuItemFunction(int* type, char** value) {
    _QZwError = 0;
    return nextFunction(itemFunctionCursor, type, value);
}

int AppInfo::firstObjMenuItemFunction(App* app, const char* itemId, int* type, char** value) {
    _QZwError = 0;
    return firstFunction(this, &objItemFunctionCursor, app, itemId, type, value,
                         &AppInfo::nextObjMenuItemFunction);
}

int AppInfo::nextObjMenuItemFunction(int* type, char** value) {
    _QZwError = 0;
    return nextFunction(objItemFunctionCursor, type, value);
}

char* AppInfo::firstMenuItem(App* app, const char* menuName, int type, const char* value) {
    _QZwError = 0;
    app = pendingOr(this, app);
    if (app == nullptr)
        return nullptr;
    if (!startItems(this, &itemCursor, &itemValueFilter, &itemTypeFilter, app, menuName, type, value))
        return nullptr;
    return nextMenuItem();
}

char* AppInfo::nextMenuItem() {
    _QZwError = 0;
    if (itemCursor == nullptr)
        return nullptr;
    bool filtered = itemTypeFilter != apiFunctionNone || itemValueFilter != nullptr;
    for (MenuItem* item = (*itemCursor)++; item != nullptr; item = (*itemCursor)++) {
        // The cursor runs over the listed items, but the tests and the returned id use the pending
        // copy where the connection sees one. The lock is asked about at each step, so a lock
        // gained midway shows from the next item on.
        item = pendingOr(this, item);
        if (item->isObjectMenuItem())
            continue;
        if (!filtered) {
            // Generated items are hidden only from an unfiltered walk. Given a plain item A, a
            // generated item B and an object-menu item C, an unfiltered walk returns A alone; a
            // filtered one returns whichever of A and B match, and never C.
            if (item->isGeneratedItem())
                continue;
            return copyOf(item->itemId());
        }
        if (itemMatches(item, itemTypeFilter, itemValueFilter))
            return copyOf(item->itemId());
    }
    return nullptr;
}

char* AppInfo::firstObjMenuItem(App* app, const char* menuName, int type, const char* value) {
    _QZwError = 0;
    app = pendingOr(this, app);
    if (app == nullptr)
        return nullptr;
    if (!startItems(this, &objItemCursor, &objItemValueFilter, &objItemTypeFilter, app, menuName, type, value))
        return nullptr;
    return nextObjMenuItem();
}

char* AppInfo::nextObjMenuItem() {
    _QZwError = 0;
    if (objItemCursor == nullptr)
        return nullptr;
    bool filtered = objItemTypeFilter != apiFunctionNone || objItemValueFilter != nullptr;
    for (MenuItem* item = (*objItemCursor)++; item != nullptr; item = (*objItemCursor)++) {
        item = pendingOr(this, item);
        if (!filtered) {
            if (item->isObjectMenuItem() && !item->isGeneratedItem())
                return copyOf(item->itemId());
            continue;
        }
        // The filtered walk takes in generated items as well as object-menu items. Of a plain item
        // A, a generated item B and an object-menu item C that is not generated, B and C can match
        // here, while the unfiltered branch above returns only C.
        if (!item->isObjectMenuItem() && !item->isGeneratedItem())
            continue;
        if (itemMatches(item, objItemTypeFilter, objItemValueFilter)) {
            if (item->isMenuBarItem())
                return nullptr;
            return copyOf(item->itemId());
        }
    }
    return nullptr;
}

char* AppInfo::firstAction(App* app) {
    _QZwError = 0;
    app = pendingOr(this, app);
    if (app == nullptr)
        return nullptr;
    delete actionCursor;
    actionCursor = nullptr;
    if (app->actions() == nullptr)
        return nullptr;
    // A failed allocation leaves the cursor null, which nextAction answers with nullptr, so no
    // check is needed here.
    actionCursor = new (std::nothrow) ActionListIter(app->actions());
    return nextAction();
}

char* AppInfo::nextAction() {
    _QZwError = 0;
    if (actionCursor == nullptr)
        return nullptr;
    Action* action = (*actionCursor)++;
    return action != nullptr ? copyOf(action->name()) : nullptr;
}
