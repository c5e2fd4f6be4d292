// Steps that the menu-bar requests and their object-menu twins share.
#pragma once

class App;
class AppInfo;
class Menu;
class MenuItem;
struct QZwMenuItemRegInfo;

namespace menureq {

// The common start of a changing request: the target application's working
// copy, or null with the error set (1 with the request's trace, 17, 3).
App* changeStart(AppInfo* info, const char* request);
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
