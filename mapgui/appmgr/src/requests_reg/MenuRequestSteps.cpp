// The steps shared by the menu-bar and the object-menu requests.
#include "MenuRequestSteps.h"

#include <string.h>

#include <new>

#include "RegRequestSupport.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

using namespace regreq;

namespace menureq {

namespace {

constexpr unsigned int objectMenuMarks = itemObjectMenu | itemGenerated;

}  // namespace

App* changeStart(AppInfo* info, const char* request) {
    if (ownApp(info) == nullptr) {
        traceFailure("%s: Application unknown.", request);
        fail(errNoApplication);
        return nullptr;
    }
    if (!holdsLock(info)) {
        fail(errNotLockHolder);
        return nullptr;
    }
    App* w = workingCopy(contextApp(info));
    if (w == nullptr)
        fail(errNoMemory);
    return w;
}

MenuItem* findItem(App* app, const char* itemId) {
    MenuItem* item = nullptr;
    if (app != nullptr && itemId != nullptr && *itemId != '\0' && app->menuItems() != nullptr)
        item = app->menuItems()->find(itemId);
    if (item == nullptr)
        fail(errNoMenuItem);
    return item;
}

MenuItem* itemCopy(App* app, const char* itemId) {
    MenuItem* item = findItem(app, itemId);
    if (item == nullptr)
        return nullptr;
    item->backup();
    if (item->pendingCopy() == nullptr)
        fail(errNoMemory);
    return item->pendingCopy();
}

int placing(App* app, const char* menuName, const char* itemId, MenuItem** item, Menu** menu) {
    *item = itemCopy(app, itemId);
    if (*item == nullptr)
        return -1;
    *menu = nullptr;
    if (menuName == nullptr)
        return 0;
    Menu* found = app->menus() != nullptr ? app->menus()->find(menuName) : nullptr;
    if (found == nullptr)
        return fail(errNoMenu);
    found->backup();
    *menu = found->pendingCopy();
    return *menu != nullptr ? 0 : fail(errNoMemory);
}

char* createItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo, bool objectMenu) {
    const char* request = objectMenu ? "qzwCreateObjMenuItem" : "qzwCreateMenuItem";
    _QZwError = 0;
    if (ownApp(info) == nullptr) {
        traceFailure("%s: Application unknown.", request);
        fail(errNoApplication);
        return nullptr;
    }
    if (itemInfo == nullptr) {
        traceFailure("%s: Null menu item information.", request);
        fail(errNoItemInfo);
        return nullptr;
    }
    App* w = changeStart(info, request);
    if (w == nullptr)
        return nullptr;
    // Labels are unique among the items of one side: the object menu's own
    // items, or everything else.
    if (w->menuItems() != nullptr) {
        constexpr unsigned int objectSide = itemObjectMenu | itemGenerated | itemObjCreated;
        MenuItemListIter it(w->menuItems());
        for (MenuItem* item = it++; item != nullptr; item = it++) {
            bool onObjectSide = (item->flags() & objectSide) != 0;
            if (onObjectSide != objectMenu || item->label() == nullptr || itemInfo->label == nullptr ||
                strcmp(item->label(), itemInfo->label) != 0)
                continue;
            traceFailure("%s: Application %s Menu %s already exists.", request, w->name(), itemInfo->label);
            fail(errNameTaken);
            return nullptr;
        }
    }
    // The number is used up even when the request then fails.
    char* id = RegWork::regwork->newItemId(NEW_MENU_ITEM_PREFIX);
    if (id == nullptr) {
        fail(errNoMemory);
        return nullptr;
    }
    if (itemInfo->precedence < precedenceMin || itemInfo->precedence > precedenceMax) {
        freeText(id);
        fail(errBadPrecedence);
        return nullptr;
    }
    MenuItem* item = new (std::nothrow) MenuItem;
    if (item == nullptr) {
        freeText(id);
        fail(errNoMemory);
        return nullptr;
    }
    item->setItemId(id);
    item->setLabel(itemInfo->label);
    item->setMnemonic(itemInfo->mnemonic);
    item->setAccelerator(copyText(itemInfo->accelerator));
    item->setPrecedence(storedPrecedence(itemInfo->precedence));
    item->setAppName(w->name());
    item->setPendingCopy(item);
    if (w->addMenuItem(item) != 1) {
        delete item;
        freeText(id);
        fail(errNoMemory);
        return nullptr;
    }
    if (objectMenu) {
        item->markObjCreated();
        item->markFunctionsChanged();
        w->markObjMenuChanged();
    } else {
        item->markModified();
        w->markChanged();
    }
    return id;
}

char* findByPath(AppInfo* info, const char* menuPath, const char* request, bool objectMenu) {
    _QZwError = 0;
    if (ownApp(info) == nullptr) {
        traceFailure("%s: Application unknown.", request);
        fail(errNoApplication);
        return nullptr;
    }
    App* app = readApp(contextApp(info));
    if (menuPath == nullptr || app->menuItems() == nullptr) {
        fail(errNoMenuItem);
        return nullptr;
    }
    char* path = pathFromConnection(info, menuPath);
    if (path == nullptr) {
        fail(errNoMemory);
        return nullptr;
    }
    char* found = nullptr;
    MenuItemListIter it(app->menuItems());
    for (MenuItem* item = it++; item != nullptr && found == nullptr; item = it++) {
        if (((item->flags() & objectMenuMarks) != 0) != objectMenu)
            continue;
        MenuItem* shown = item->pendingCopy() != nullptr ? item->pendingCopy() : item;
        if (shown->itemIdList() != nullptr && shown->itemIdList()->find(path) != nullptr &&
            (found = copyText(shown->itemId())) == nullptr) {
            freeText(path);
            fail(errNoMemory);
            return nullptr;
        }
    }
    freeText(path);
    if (found == nullptr)
        fail(errNoMenuItem);
    return found;
}

}  // namespace menureq
