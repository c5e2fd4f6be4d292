// The object menu manager: merges the object-menu items of every registered
// application (the program's own first) into the symbol popup menu of every
// submap window, greys its entries for the one object under the chosen
// symbol and runs the entry the operator chooses with that object. Built on
// the menu bar manager's pattern; the tables are its own.
#pragma once

#include <X11/Intrinsic.h>

#include "registration/MenuBarManager.h"

class MapObject;

// The object menu's tables, as the menu bar manager's.
class ObjMainWinList : public MainWinList {
public:
    ObjMainWinList() {}
    ~ObjMainWinList() override {}
};

class ObjMainWinMap : public MainWinMap {
public:
    ObjMainWinMap() {}
    ~ObjMainWinMap() override {}
};

class ObjMenuItemMap : public MenuItemMap {
public:
    ObjMenuItemMap() {}
    ~ObjMenuItemMap() override {}
};

// Never filled (each greying makes an entry for the popup's object); a
// closing map's entry is still removed.
class ObjSelectionCache : public SelectionCache {
public:
    ObjSelectionCache() {}
    ~ObjSelectionCache() override {}
};

class ObjMenuManager {
public:
    // The first manager becomes ObjMenuManager::objmenumgr and makes its
    // lists; when they cannot be made the static is emptied again.
    ObjMenuManager();
    ~ObjMenuManager();
    ObjMenuManager(const ObjMenuManager&) = delete;
    ObjMenuManager& operator=(const ObjMenuManager&) = delete;

    // Merges the object-menu items of every registered application, the
    // program's own first. 0; -1 when the own application is not registered
    // or memory runs out.
    int createMenus(AppList* apps);
    // The window whose popup holds the widget, or null.
    Main_win* findMainWin(Widget widget);
    MenuList* menus() const { return menus_; }
    MenuItemList* objMenuItems() const { return objMenuItems_; }
    MenuItemList* allItems() const { return allItems_; }

    void addAppMenus(App* app);
    void removeAppMenus(App* app);

    // The menu bar manager's merge, check and removal, for the object menu:
    // top-level entries are marked as object-menu items and never collapsed,
    // items merged below them are marked generated.
    static int mergeObjMenuItem(ObjMenuManager* mgr, MenuItemList* objMenuItems, MenuList* menus,
                                MenuItemList* allItems, MenuItem* registered);
    static int mergeMenuItem(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                             MenuItem* registered);
    static int mergeMenu(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                         Menu* registered);
    static int mergeFunction(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* holder,
                             MenuItem* merged, ItemFunction* registered);
    static int checkMenuItem(Menu* merged, MenuItem* registered);
    static int checkFunction(MenuItem* merged, ItemFunction* registered);
    static void unmergeObjMenuItem(ObjMenuManager* mgr, MenuItemList* objMenuItems, MenuList* menus,
                                   MenuItemList* allItems, MenuItem* registered);
    static void unmergeMenuItem(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                MenuItem* registered);
    static void unmergeMenu(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                            Menu* registered);
    static void unmergeFunction(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, MenuItem* merged,
                                ItemFunction* registered);
    static void collapseChain(ObjMenuManager* mgr, MenuItem* item, MenuItem* stop);
    static void expandChain(ObjMenuManager* mgr, MenuItem* item, MenuItem* stop);

    // ---- the windows' popups --------------------------------------------------------
    // 0; -1 when there is no merged entry (the window is then not recorded).
    int buildObjMenu(Widget popup, Main_win* window);
    int destroyObjMenu(Widget popup, Main_win* window);
    // Greys the entries for the window's popup symbol just before it shows.
    void greyPopup(Widget popup, Main_win* window);
    // Grabs the pointer on the popup with the busy cursor, or back with the
    // menu cursor.
    void setPopupBusy(Main_win* window, int on);
    void createMenuWidgets(Widget pane, Menu* menu, Main_win* window);
    // `holder` null for a top-level entry (placed in the popup itself).
    Widget createItemWidget(Widget pane, Menu* holder, MenuItem* item, Main_win* window, ItemFunction* function);
    void createItemWidgets(Menu* holder, MenuItem* item, ItemFunction* function);
    void createSubmenuWidgets(MenuItem* item);
    void destroyItemWidgets(MenuItem* item);
    void registerWidget(Widget widget, MenuItem* item, Main_win* window);
    void forgetWidget(Widget widget);

    // With `busy` given and still 0, the first action examined sets it and
    // switches the popup's busy cursor on.
    int isItemApplicable(MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window, int* busy);

    // ---- notifications of the map model ----------------------------------------------
    void selectionChanged(Map* map);
    void mapClosed(Map* map);
    void reinstallAccelerator(Main_win* window);
    void forgetWindowMap(Main_win* window, Map* map);

    static ObjMenuManager* objmenumgr;
    // The menu cursor remembered while the popup shows the busy cursor.
    static Cursor menuCursor;

    MenuItemList* objMenuItems_ = nullptr;
    MenuList* menus_ = nullptr;
    MenuItemList* allItems_ = nullptr;
    ObjMainWinList* mainWins = nullptr;
    ObjMainWinMap* widgetWins = nullptr;
    ObjMenuItemMap* widgetItems = nullptr;
    ObjSelectionCache* selections = nullptr;
};

// The same store as ObjMenuManager::objmenumgr.
extern ObjMenuManager*& objmenumgr;

// Builds the merged entries into a window's popup; nothing without a manager.
void buildAppObjMenu(Widget popup, Main_win* window);

// Callbacks; client data the window.
void DoObjMenuGreying_CB(Widget cascade, XtPointer clientData, XtPointer callData);
void DoObjMenuItem_CB(Widget button, XtPointer clientData, XtPointer callData);
void ObjMenuWidgetDestroyed_CB(Widget widget, XtPointer clientData, XtPointer callData);

// Whether a built-in function may run now in the object menu, for the popup
// symbol's object.
int isObjBuiltinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap, MapObject* object);
// The object attributes entry: the "RE Rar" application enrols the object
// for describing and can answer now.
int isObjAttributesApplicable(MapObject* object);
