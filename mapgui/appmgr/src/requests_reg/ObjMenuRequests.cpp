// Items of the symbols' object menu: the twins of the menu-bar requests,
// installed in the object menu's part of the work area and marked with the
// object-menu change flags (the side menureq::objectMenu describes).
#include "MenuRequestSteps.h"
#include "RegRequestSupport.h"
#include "appmgr/Requests.h"

using namespace regreq;

// The true selects the object side for the label check and the marks. A label already used on the
// menu bar is therefore no obstacle here.
char* qzwCreateObjMenuItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo) {
    traceCall("Calling qzwCreateObjMenuItem.");
    return menureq::createItem(info, itemInfo, true);
}

// A null menu name installs the item on its own, and setObjectMenuItem is then called on its copy.
int qzwAddObjMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    return menureq::addItem(info, menureq::objectMenu, "qzwAddObjMenuItem", menuName, itemId);
}

// Fails only when the update, the item or a named menu is not available; otherwise it answers 0
// whatever the work area says.
int qzwRemoveObjMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    return menureq::removeItem(info, menureq::objectMenu, "qzwRemoveObjMenuItem", menuName, itemId);
}

// Skips items without an object-menu mark, so a path that exists only on the menu bar ends in
// errNoMenuItem.
char* qzwFindObjMenuItem(AppInfo* info, const char* menuPath) {
    traceCall("Calling qzwFindObjMenuItem.");
    return menureq::findByPath(info, menuPath, "qzwFindObjMenuItem", true);
}

char* qzwGetFirstObjMenuItem(AppInfo* info, const char* menuName, int functionType, const char* functionArg) {
    return menureq::firstItem(info, menureq::objectMenu, "qzwGetFirstObjMenuItem", menuName, functionType,
                              functionArg);
}

// Uses the connection's object-menu walk, so qzwGetFirstObjMenuItem must come first;
// qzwGetFirstMenuItem starts a different one.
char* qzwGetNextObjMenuItem(AppInfo* info) {
    return menureq::nextItem(info, menureq::objectMenu, "qzwGetNextObjMenuItem");
}

int qzwAddObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    return menureq::addFunction(info, menureq::objectMenu, "qzwAddObjMenuItemFunction", itemId, functionType,
                                functionArg);
}

// Reports errNoAction when the work area refuses without setting an error of its own.
int qzwRemoveObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    return menureq::removeFunction(info, menureq::objectMenu, "qzwRemoveObjMenuItemFunction", itemId, functionType,
                                   functionArg);
}

// functionType and functionArg must both be valid pointers, as they are reset even when the
// request is refused.
int qzwGetFirstObjMenuItemFunction(AppInfo* info, const char* itemId, int* functionType, char** functionArg) {
    return menureq::firstFunction(info, menureq::objectMenu, "qzwGetFirstObjMenuItemFunction", itemId, functionType,
                                  functionArg);
}

int qzwGetNextObjMenuItemFunction(AppInfo* info, int* functionType, char** functionArg) {
    return menureq::nextFunction(info, menureq::objectMenu, "qzwGetNextObjMenuItemFunction", functionType,
                                 functionArg);
}
