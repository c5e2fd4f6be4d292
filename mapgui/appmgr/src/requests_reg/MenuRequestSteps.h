// Steps that the menu-bar requests and their object-menu twins share, and
// the twins themselves, each written once for both sides.
#pragma once

class App;
class AppInfo;
class Menu;
class MenuItem;
class RegWork;
struct QZwMenuItemRegInfo;

namespace menureq {

// What tells a menu-bar request from its object-menu twin: the work area's
// calls that install an item and its functions, the change flags the request
// sets, the connection's walks, and whether the request announces itself in
// the trace (the object-menu ones do).
struct MenuSide {
    bool announces;
    int (RegWork::*install)(App*, Menu*, MenuItem*);
    int (RegWork::*uninstall)(App*, Menu*, MenuItem*);
    int (RegWork::*addFunction)(App*, MenuItem*, int, const char*);
    int (RegWork::*removeFunction)(App*, MenuItem*, int, const char*);
    void (MenuItem::*placeAlone)();  // an item installed without a menu
    void (Menu::*markMenu)();
    void (MenuItem::*markItem)();
    void (App::*markApp)();
    char* (AppInfo::*firstItem)(App*, const char*, int, const char*);
    char* (AppInfo::*nextItem)();
    int (AppInfo::*firstFunction)(App*, const char*, int*, char**);
    int (AppInfo::*nextFunction)(int*, char**);
};
extern const MenuSide menuBar;
extern const MenuSide objectMenu;

// The twins, `request` naming the one called in its traces. Installing and
// removing an item, in a menu or (no menu name) on its own:
int addItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, const char* itemId);
int removeItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, const char* itemId);
// Giving an item a function and taking it back (error 30 when the work area
// names no other cause):
int addFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int type,
                const char* arg);
int removeFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int type,
                   const char* arg);
// The connection's walks over the items and over an item's functions (the
// function's type and argument reset before the walk answers):
char* firstItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, int type,
                const char* arg);
char* nextItem(AppInfo* info, const MenuSide& side, const char* request);
int firstFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int* type,
                  char** arg);
int nextFunction(AppInfo* info, const MenuSide& side, const char* request, int* type, char** arg);

// The application's item of that id, or null with error 40.
MenuItem* findItem(App* app, const char* itemId);
// The item's working copy, or null with error 40 (no such item) or 3.
MenuItem* itemCopy(App* app, const char* itemId);
// The item's and the menu's working copies for a placing request (no menu
// name: *menu stays null); -1 with error 40, 50 or 3.
int placing(App* app, const char* menuName, const char* itemId, MenuItem** item, Menu** menu);
// qzwCreateMenuItem, or with `objectMenu` its object-menu twin.
char* createItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo, bool objectMenu);
// The id of the first item installed at the path (in the connection's
// separator): menu-bar items, or with `objectMenu` object-menu items.
char* findByPath(AppInfo* info, const char* menuPath, const char* request, bool objectMenu);

}  // namespace menureq
