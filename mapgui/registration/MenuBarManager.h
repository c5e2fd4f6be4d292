// The menu bar manager: merges the menu-bar entries of every registered
// application (the program's own first) into one menu bar, builds it in
// every submap window, greys a menu's items when it is about to open and
// runs the item the operator chooses. Also the rules the object menu and tool
// palette managers share: unauthorised elements, the availability of
// built-in functions and the per-map selection cache.
#pragma once

#include <new>
#include <X11/Intrinsic.h>

#include "qzhash.h"
#include "qzlist.h"
#include "qzwdb.h"
#include "qzwrecords.h"

class App;
class AppList;
class Main_win;
class Map;
class Menu;
class MenuItem;
class MenuItemList;
class MenuList;
class Submap;
struct FunctionKeyword;
struct ItemFunction;

// The cached selection of one map: the selected object ids (owned) and the
// selection's change count when they were read (0 without a map).
struct SelectionEntry {
    Map* map = nullptr;
    QZwObjectIdList* objects = nullptr;
    unsigned int stamp = 0;
};

// Windows in the order their menus were built.
class MainWinList : public _List {
public:
    MainWinList() {}
    ~MainWinList() override {}
    int add(Main_win* window) { return _List::insert(window); }
    void remove(Main_win* window) { _List::remove(window); }
    QZwBoolean isIn(Main_win* window) const { return _List::isIn(window); }
};

class MainWinListIter : public _ListIter {
public:
    explicit MainWinListIter(MainWinList* l) : _ListIter(l) {}
    explicit MainWinListIter(MainWinList& l) : _ListIter(l) {}
    Main_win* operator()() { return static_cast<Main_win*>(_ListIter::operator()()); }
    Main_win* operator++() { return static_cast<Main_win*>(_ListIter::operator++()); }
    Main_win* operator++(int) { return static_cast<Main_win*>(_ListIter::operator++(0)); }
};

// From every menu widget a manager made to the window that holds it; 50
// buckets keyed by the widget.
class MainWinMap : public _Hash {
public:
    MainWinMap() : _Hash(50, 3, 3, 0.333f) {}
    ~MainWinMap() override {}
    // The window, null when either is null (a widget with a window keeps it:
    // callers remove first).
    Main_win* add(Widget widget, Main_win* window) {
        if (widget == nullptr || window == nullptr || _Hash::insert(widget, window) == nullptr)
            return nullptr;
        return window;
    }
    void remove(Widget widget) { _Hash::remove(widget); }
    Main_win* find(Widget widget) {
        _HashItem* i = _Hash::find(widget);
        return i != nullptr ? static_cast<Main_win*>(i->data()) : nullptr;
    }
};

// From every menu widget a manager made to the merged item it stands for.
class MenuItemMap : public _Hash {
public:
    MenuItemMap() : _Hash(50, 3, 3, 0.333f) {}
    ~MenuItemMap() override {}
    MenuItem* add(Widget widget, MenuItem* item) {
        if (widget == nullptr || item == nullptr || _Hash::insert(widget, item) == nullptr)
            return nullptr;
        return item;
    }
    void remove(Widget widget) { _Hash::remove(widget); }
    MenuItem* find(Widget widget) {
        _HashItem* i = _Hash::find(widget);
        return i != nullptr ? static_cast<MenuItem*>(i->data()) : nullptr;
    }
};

// The selection entries by map; entries and their id lists belong to the
// cache.
class SelectionCache : public _Hash {
public:
    SelectionCache() : _Hash(50, 3, 3, 0.333f) {}
    ~SelectionCache() override { clear(); }
    SelectionEntry* find(Map* map) {
        _HashItem* i = _Hash::find(map);
        return i != nullptr ? static_cast<SelectionEntry*>(i->data()) : nullptr;
    }
    // Stores the ids (taken over) and the stamp, freeing the ids the entry
    // held; makes the entry when missing; null when it cannot be inserted.
    SelectionEntry* set(Map* map, QZwObjectIdList* objects, unsigned int stamp) {
        SelectionEntry* e = find(map);
        if (e == nullptr) {
            e = new (std::nothrow) SelectionEntry;
            if (e == nullptr)
                return nullptr;
            e->map = map;
            if (_Hash::insert(map, e) == nullptr) {
                delete e;
                return nullptr;
            }
        } else if (e->objects != nullptr && e->objects != objects) {
            QZwDbFreeObjectIdList(e->objects);
        }
        e->objects = objects;
        e->stamp = stamp;
        return e;
    }
    // Removes the entry and frees it with its ids.
    void remove(Map* map) {
        SelectionEntry* e = find(map);
        if (e == nullptr)
            return;
        _Hash::remove(map);
        if (e->objects != nullptr)
            QZwDbFreeObjectIdList(e->objects);
        delete e;
    }
    void clear() {
        {
            _HashIter it(this);
            for (_HashItem* i = it(); i != nullptr; i = ++it) {
                SelectionEntry* e = static_cast<SelectionEntry*>(i->data());
                if (e->objects != nullptr)
                    QZwDbFreeObjectIdList(e->objects);
                delete e;
            }
        }
        _Hash::clear();
    }
};

class MenuBarManager {
public:
    // The first manager becomes MenuBarManager::menumgr and makes its lists;
    // when they cannot be made the static is emptied again.
    MenuBarManager();
    ~MenuBarManager();
    MenuBarManager(const MenuBarManager&) = delete;
    MenuBarManager& operator=(const MenuBarManager&) = delete;

    // Merges the menu-bar entries of every registered application, the
    // program's own first (no widgets yet). 0; -1 when the own application is
    // not registered or memory runs out.
    int createMenus(AppList* apps);
    // The window whose menu holds the widget, or null.
    Main_win* findMainWin(Widget widget);
    MenuList* menus() const { return menus_; }
    MenuItemList* menuBarItems() const { return menuBarItems_; }
    MenuItemList* allItems() const { return allItems_; }

    // An application's contributions, widgets included (registration updates).
    void addAppMenus(App* app);
    void removeAppMenus(App* app);

    // Merge, check and removal on given containers; with a manager they make
    // and destroy widgets, without one (the work area's copy) they touch none.
    // 0, or -1 when memory runs out.
    static int mergeMenuBarItem(MenuBarManager* mgr, MenuItemList* menuBarItems, MenuList* menus,
                                MenuItemList* allItems, MenuItem* registered);
    // The sum of the functions' results (negative after a conflict).
    static int mergeMenuItem(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                             MenuItem* registered);
    static int mergeMenu(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                         Menu* registered);
    // `holder`: the merged menu holding the item, null for a menu-bar entry.
    // -1 (error 17) on a kind conflict or when memory runs out.
    static int mergeFunction(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* holder,
                             MenuItem* merged, ItemFunction* registered);
    // 0 when the item (or function) can be merged, -1 otherwise.
    static int checkMenuItem(Menu* merged, MenuItem* registered);
    static int checkFunction(MenuItem* merged, ItemFunction* registered);
    static void unmergeMenuBarItem(MenuBarManager* mgr, MenuItemList* menuBarItems, MenuList* menus,
                                   MenuItemList* allItems, MenuItem* registered);
    static void unmergeMenuItem(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                MenuItem* registered);
    static void unmergeMenu(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                            Menu* registered);
    static void unmergeFunction(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, MenuItem* merged,
                                ItemFunction* registered);
    // Single-item cascade chains shown as one entry; `stop` may be null.
    static void collapseChain(MenuBarManager* mgr, MenuItem* item, MenuItem* stop);
    static void expandChain(MenuBarManager* mgr, MenuItem* item, MenuItem* stop);

    // ---- widgets of the windows ----------------------------------------------------
    // 0; -1 when there is no merged entry (the menu bar is then left alone
    // and the window not recorded).
    int buildMenuBar(Widget menuBar, Main_win* window);
    int destroyMenuBar(Widget menuBar, Main_win* window);
    // Moves every menu widget to another window record; -1 without merged items.
    int takeMenuBar(Main_win* from, Main_win* to);
    void createMenuWidgets(Widget pane, Menu* menu, Main_win* window);
    // `holder` null for a menu-bar entry.
    Widget createItemWidget(Widget pane, Menu* holder, MenuItem* item, Main_win* window, ItemFunction* function);
    // In every window that lacks one.
    void createItemWidgets(Menu* holder, MenuItem* item, ItemFunction* function);
    void createSubmenuWidgets(MenuItem* item);
    void destroyItemWidgets(MenuItem* item);
    void registerWidget(Widget widget, MenuItem* item, Main_win* window);
    // From a widget's destroy callback.
    void forgetWidget(Widget widget);
    void moveCallbacks(Widget widget, MenuItem* item, Main_win* from, Main_win* to);

    // ---- greying and choosing --------------------------------------------------------
    // The map's entry, read again when missing or stale.
    SelectionEntry* selectionEntry(Map* map);
    int isItemApplicable(MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window);

    // ---- notifications of the map model ----------------------------------------------
    void selectionChanged(Map* map);
    void mapClosed(Map* map);
    void reinstallAccelerator(Main_win* window);
    void forgetWindowMap(Main_win* window, Map* map);

    // The exit confirmation over the first displayed window (after a hang-up
    // or interrupt); nothing without one.
    void confirmExit();

    static MenuBarManager* menumgr;

    MenuItemList* menuBarItems_ = nullptr;
    MenuList* menus_ = nullptr;
    MenuItemList* allItems_ = nullptr;
    MainWinList* mainWins = nullptr;
    MainWinMap* widgetWins = nullptr;
    MenuItemMap* widgetItems = nullptr;
    SelectionCache* selections = nullptr;
};

// The same store as MenuBarManager::menumgr.
extern MenuBarManager*& menumgr;

// Builds the merged menu bar into a window's menu bar widget; nothing for a
// null widget or without a manager.
void buildAppMenuBar(Widget menuBar, Main_win* window);

// Callbacks; client data the window.
void DoMenuGreying_CB(Widget cascade, XtPointer clientData, XtPointer callData);
void DoMenuItem_CB(Widget button, XtPointer clientData, XtPointer callData);
void MenuWidgetDestroyed_CB(Widget widget, XtPointer clientData, XtPointer callData);
// Frees the user-data record of a pane that a sub-menu creator built.
void FreePaneUserData_CB(Widget pane, XtPointer clientData, XtPointer callData);

// Permissions of isUnauthorizedElement.
enum { permissionRead = 0, permissionExecute = 1 };
// 1 when the element path ("app->label", "app->menu->label") is among the
// user's elements without that permission; 0 also without security.
int isUnauthorizedElement(const char* path, int permission);
// Whether a built-in function may run now on a menu bar.
int isBuiltinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap);
