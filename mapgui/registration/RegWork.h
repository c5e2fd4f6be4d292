// The registration work area: the lock of a registration update, the
// applications as the update sees them, and a working copy of the merged menu
// bar and object menu on which every change is tried before it is accepted.
// Changes go to pending copies of the records; saving commits them into the
// registry, the managers and optionally the registration files, undoing or
// unlocking drops them.
#pragma once

#include "qzwtypes.h"

class App;
class AppInfo;
class AppList;
class Menu;
class MenuItem;
class MenuItemList;
class MenuList;
struct ItemFunction;

class RegWork {
public:
    // Empty work lists; the first work area becomes RegWork::regwork.
    RegWork();
    // Drops pending copies and frees the working copies.
    ~RegWork();
    RegWork(const RegWork&) = delete;
    RegWork& operator=(const RegWork&) = delete;

    // The connection holding the update lock; null unlocks.
    AppInfo* lockHolder() const { return lockHolder_; }
    void setLockHolder(AppInfo* holder) { lockHolder_ = holder; }
    // Null while no update is open.
    AppList* appList() const { return apps_; }
    MenuList* menus() const { return menus_; }
    MenuItemList* menuBarItems() const { return menuBarItems_; }
    MenuItemList* objMenuItems() const { return objMenuItems_; }
    MenuItemList* allItems() const { return allItems_; }
    // Null for a null or empty name, or while no update is open.
    App* findApp(const char* name);
    // "prefix*n" with the program's running number (from 1, never reused);
    // null when memory runs out.
    char* newItemId(const char* prefix);

    // ---- the lock cycle ------------------------------------------------------------
    // Drops pending work, then a new list of the registered applications.
    void copyApps(AppList* registered);
    // Working copies of a manager's merged entries that cascade, their menus
    // and items; empty when memory runs out.
    void copyMenuBar(MenuItemList* items, MenuList* menus, MenuItemList* all);
    void copyObjMenu(MenuItemList* items, MenuList* menus, MenuItemList* all);
    // Copies the merged menu's items (and, through cascades, the menus below)
    // into the work menu.
    void copyMenuItems(Menu* merged, Menu* work);
    // Saves the pending copies into the registry, the managers and, with
    // `writeFiles`, the registration files. 0; the lock stays.
    int commit(int writeFiles);
    void commitActions(App* app);
    void commitMenus(App* app);
    void commitItems(App* app, Menu* menu);
    // Drops every pending copy and the work area's application list.
    void discardPending();
    // Free the working copies and start empty ones.
    void clearMenuBar();
    void clearObjMenu();
    void freeMenuBar(MenuList* menus, MenuItemList* items, MenuItemList* all);
    void freeObjMenu(MenuList* menus, MenuItemList* items, MenuItemList* all);
    void freeMenuBarCascade(MenuItemList* items, MenuList* menus, MenuItemList* all, MenuItem* entry);
    void freeObjMenuCascade(MenuItemList* items, MenuList* menus, MenuItemList* all, MenuItem* entry);
    void freeMenu(MenuList* menus, MenuItemList* all, Menu* menu);
    void freeItem(MenuList* menus, MenuItemList* all, MenuItem* item);

    // ---- changes (on pending copies; -1 with the map library's error code
    // set: 17 conflict, 50 missing menu, 11 unknown function, 30 unknown
    // action or no matching function) ---------------------------------------------------
    // Into the menu, or into the menu bar without one.
    int addMenuItem(App* app, Menu* menu, MenuItem* item);
    int removeMenuItem(App* app, Menu* menu, MenuItem* item);
    int addObjMenuItem(App* app, Menu* menu, MenuItem* item);
    int removeObjMenuItem(App* app, Menu* menu, MenuItem* item);
    // `type`: the application interface's function type (1 menu, 2 built-in,
    // 3 action, 4 shell command); `name` its argument.
    int addItemFunction(App* app, MenuItem* item, int type, const char* name);
    int removeItemFunction(App* app, MenuItem* item, int type, const char* name);
    int addObjItemFunction(App* app, MenuItem* item, int type, const char* name);
    int removeObjItemFunction(App* app, MenuItem* item, int type, const char* name);
    // A new function entry, resolved against the work menus when given; null
    // with the error code set.
    static ItemFunction* makeFunction(App* app, MenuList* workMenus, int type, const char* name);

    // ---- name lists of the records and the writer -------------------------------
    // The field names of the bindings ("<<unknown field>>" for an unknown
    // id), a new null-terminated array; null without atlas, list or binding.
    static char** fieldNames(QZwFieldBindList* bindings);
    // One binding without value per name (id 0 for an unknown name); null for
    // a null or empty array or without atlas.
    static QZwFieldBindList* fieldIdList(char** names);
    // Null for null.
    static char** copyStrings(char** strings);
    static void freeStrings(char** strings);

    static RegWork* regwork;
    static int itemNumber;  // the last number newItemId gave

    AppInfo* lockHolder_ = nullptr;
    AppList* apps_ = nullptr;
    MenuList* menus_ = nullptr;
    MenuItemList* menuBarItems_ = nullptr;
    MenuItemList* objMenuItems_ = nullptr;
    MenuItemList* allItems_ = nullptr;

private:
    // Set when a copy of the merged menus ran out of memory half-way.
    bool copyFailed_ = false;
    // The work copy of one merged item (with a copy of its menu name), entered
    // into allItems; null when memory runs out.
    MenuItem* copyItem(MenuItem* merged);
    // A work copy of a merged menu, entered into menus, then filled; null when
    // memory runs out (what was made is then in the lists, for the clear).
    Menu* copyMenu(Menu* merged);
    // The merged entries of one side copied into `entries`; false when memory
    // ran out.
    bool copyEntries(MenuItemList* merged, MenuItemList* entries);
    // Frees every entry of a side's list (cascades and plain entries).
    void freeEntries(MenuItemList* entries, MenuList* menus, MenuItemList* all, bool objectSide);
};
