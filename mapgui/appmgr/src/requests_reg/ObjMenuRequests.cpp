// Items of the symbols' object menu: the twins of the menu-bar requests,
// installed in the object menu's part of the work area and marked with the
// object-menu change flags.
#include "MenuRequestSteps.h"
#include "RegRequestSupport.h"
#include "appmgr/Requests.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

using namespace regreq;

char* qzwCreateObjMenuItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo) {
    traceCall("Calling qzwCreateObjMenuItem.");
    return menureq::createItem(info, itemInfo, true);
}

int qzwAddObjMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    _QZwError = 0;
    traceCall("Calling qzwAddObjMenuItem.");
    App* w = menureq::changeStart(info, "qzwAddObjMenuItem");
    if (w == nullptr)
        return -1;
    MenuItem* copy = nullptr;
    Menu* menu = nullptr;
    if (menureq::placing(w, menuName, itemId, &copy, &menu) < 0)
        return -1;
    if (RegWork::regwork->addObjMenuItem(w, menu, copy) < 0)
        return -1;
    if (menu != nullptr) {
        menu->markObjMenuChanged();
    } else {
        copy->setObjectMenuItem();
        copy->markFunctionsChanged();
    }
    w->markObjMenuChanged();
    return 0;
}

int qzwRemoveObjMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    _QZwError = 0;
    traceCall("Calling qzwRemoveObjMenuItem.");
    App* w = menureq::changeStart(info, "qzwRemoveObjMenuItem");
    if (w == nullptr)
        return -1;
    MenuItem* copy = nullptr;
    Menu* menu = nullptr;
    if (menureq::placing(w, menuName, itemId, &copy, &menu) < 0)
        return -1;
    RegWork::regwork->removeObjMenuItem(w, menu, copy);
    _QZwError = 0;
    if (menu != nullptr)
        menu->markObjMenuChanged();
    copy->markFunctionsChanged();
    w->markObjMenuChanged();
    return 0;
}

char* qzwFindObjMenuItem(AppInfo* info, const char* menuPath) {
    traceCall("Calling qzwFindObjMenuItem.");
    return menureq::findByPath(info, menuPath, "qzwFindObjMenuItem", true);
}

char* qzwGetFirstObjMenuItem(AppInfo* info, const char* menuName, int functionType, const char* functionArg) {
    _QZwError = 0;
    traceCall("Calling qzwGetFirstObjMenuItem.");
    if (ownApp(info) == nullptr) {
        traceFailure("qzwGetFirstObjMenuItem: Application unknown.");
        fail(errNoApplication);
        return nullptr;
    }
    return info->firstObjMenuItem(readApp(contextApp(info)), menuName, functionType, functionArg);
}

char* qzwGetNextObjMenuItem(AppInfo* info) {
    _QZwError = 0;
    traceCall("Calling qzwGetNextObjMenuItem.");
    if (ownApp(info) == nullptr) {
        traceFailure("qzwGetNextObjMenuItem: Application unknown.");
        fail(errNoApplication);
        return nullptr;
    }
    return info->nextObjMenuItem();
}

int qzwAddObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    _QZwError = 0;
    traceCall("Calling qzwAddObjMenuItemFunction.");
    App* w = menureq::changeStart(info, "qzwAddObjMenuItemFunction");
    if (w == nullptr)
        return -1;
    MenuItem* copy = menureq::itemCopy(w, itemId);
    if (copy == nullptr)
        return -1;
    if (RegWork::regwork->addObjItemFunction(w, copy, functionType, functionArg) < 0)
        return -1;
    copy->markFunctionsChanged();
    w->markObjMenuChanged();
    return 0;
}

int qzwRemoveObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    _QZwError = 0;
    traceCall("Calling qzwRemoveObjMenuItemFunction.");
    App* w = menureq::changeStart(info, "qzwRemoveObjMenuItemFunction");
    if (w == nullptr)
        return -1;
    MenuItem* copy = menureq::itemCopy(w, itemId);
    if (copy == nullptr)
        return -1;
    if (RegWork::regwork->removeObjItemFunction(w, copy, functionType, functionArg) < 0)
        return fail(_QZwError != 0 ? _QZwError : errNoAction);
    copy->markFunctionsChanged();
    w->markObjMenuChanged();
    return 0;
}

int qzwGetFirstObjMenuItemFunction(AppInfo* info, const char* itemId, int* functionType, char** functionArg) {
    _QZwError = 0;
    traceCall("Calling qzwGetFirstObjMenuItemFunction.");
    *functionType = apiFunctionNone;
    *functionArg = nullptr;
    if (ownApp(info) == nullptr) {
        traceFailure("qzwGetFirstObjMenuItemFunction: Application unknown.");
        return fail(errNoApplication);
    }
    return info->firstObjMenuItemFunction(readApp(contextApp(info)), itemId, functionType, functionArg);
}

int qzwGetNextObjMenuItemFunction(AppInfo* info, int* functionType, char** functionArg) {
    _QZwError = 0;
    traceCall("Calling qzwGetNextObjMenuItemFunction.");
    *functionType = apiFunctionNone;
    *functionArg = nullptr;
    if (ownApp(info) == nullptr) {
        traceFailure("qzwGetNextObjMenuItemFunction: Application unknown.");
        return fail(errNoApplication);
    }
    return info->nextObjMenuItemFunction(functionType, functionArg);
}
