// The record of one started application process that may connect back: its
// registered application, its process record and the per-connection state of
// its requests (map syncs, map-close acknowledgements, registration context,
// menu path separator, and the cursors of the first/next request pairs).
#pragma once

#include <time.h>

class ActionListIter;
class App;
class AppListIter;
class CmdInstance;
class ItemFuncListIter;
class MenuItemListIter;

// Function types of the application interface (0: none, or no filter).
enum ApiFunctionType {
    apiFunctionNone = 0,
    apiFunctionMenu = 1,     // a cascade, with the menu's name
    apiFunctionBuiltin = 2,  // with the built-in's name
    apiFunctionAction = 3,   // with the action's name
    apiFunctionCommand = 4,  // with the command text
};

class AppInfo {
public:
    // Every field zero.
    AppInfo();
    // Undoes what the connection left open: ends its open map syncs and
    // acknowledges a pending map close when it is enrolled for it (while a
    // map is open), releases the registration update lock when it holds it,
    // frees the separator, the cursors and the filters.
    ~AppInfo();
    AppInfo(const AppInfo&) = delete;
    AppInfo& operator=(const AppInfo&) = delete;
    // The connection ended (its process may live on): with no other
    // connection of the application left, the answers it owes a delete or
    // cut count as refusals, so the command goes on without it.
    void connectionEnded();

    // "->" when none is set; setting "->" stores none.
    const char* menuPathSeparator() const { return menuPathSeparator_ != nullptr ? menuPathSeparator_ : "->"; }
    void setMenuPathSeparator(const char* separator);
    // Null goes back to the connection's own application.
    void setRegContext(App* context) { regContext = context; }

    // The cursors of the first/next requests. Every returned text is a new
    // copy for the caller; errors leave the map library's error code (1 no
    // application, 3 no cursor could be made, 40 no such item, 50 no such
    // menu). While this connection holds the registration update lock the
    // walks see the work area's applications and the pending copies.
    // Applications whose parent is `parentName` (all without it).
    char* firstRegContext(const char* parentName);
    char* nextRegContext();
    // 0 with the function's type and a new copy of its value; -1 at the end.
    int firstMenuItemFunction(App* app, const char* itemId, int* type, char** value);
    int nextMenuItemFunction(int* type, char** value);
    // The ids of the application's items (of one menu when named), filtered
    // by function type and value when given.
    char* firstMenuItem(App* app, const char* menuName, int type, const char* value);
    char* nextMenuItem();
    int firstObjMenuItemFunction(App* app, const char* itemId, int* type, char** value);
    int nextObjMenuItemFunction(int* type, char** value);
    char* firstObjMenuItem(App* app, const char* menuName, int type, const char* value);
    char* nextObjMenuItem();
    char* firstAction(App* app);
    char* nextAction();

    App* application = nullptr;          // null when the command names no registered application
    CmdInstance* instance = nullptr;     // the process record that owns this one
    time_t closeTime = 0;                // smallest non-zero time given since the close began
    int closeAcks = 0;
    bool closeAsked = false;             // sent the close that runs now: its answer is waited for
    App* regContext = nullptr;           // null: the connection's own application
    int mapSyncs = 0;
    char* menuPathSeparator_ = nullptr;  // owned; null means "->"
    AppListIter* regContextCursor = nullptr;
    ItemFuncListIter* itemFunctionCursor = nullptr;
    MenuItemListIter* itemCursor = nullptr;
    ItemFuncListIter* objItemFunctionCursor = nullptr;
    MenuItemListIter* objItemCursor = nullptr;
    ActionListIter* actionCursor = nullptr;
    char* parentFilter = nullptr;        // owned
    int itemTypeFilter = apiFunctionNone;
    char* itemValueFilter = nullptr;     // owned
    int objItemTypeFilter = apiFunctionNone;
    char* objItemValueFilter = nullptr;  // owned
};
