// Menus and menu items of the menu bar: create, change, place, give
// functions, find and read them inside a registration update.
#include <string.h>

#include <new>

#include "RegRequestSupport.h"
#include "MenuRequestSteps.h"
#include "appmgr/Requests.h"
#include "qzutil.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"

using namespace regreq;

// The new menu is set up in full, as its own pending copy, before the application takes it. Both
// change marks follow only after that, so a refused name or a failed insertion marks nothing.
int qzwCreateMenu(AppInfo* info, const char* menuName) {
    _QZwError = 0;
    App* w = changeStart(info, "qzwCreateMenu");
    if (w == nullptr)
        return -1;
    if (menuName == nullptr || *menuName == '\0')
        return fail(errNoMenu);
    // The name is looked up in the working application, the same one addMenu adds to, so a second
    // create with the same name in one update is refused.
    if (w->menus() != nullptr && w->menus()->find(menuName) != nullptr) {
        traceFailure("qzwCreateMenu: Application %s Menu %s already exists.", w->name(), menuName);
        return fail(errNameTaken);
    }
    Menu* menu = new (std::nothrow) Menu;
    if (menu == nullptr)
        return fail(errNoMemory);
    menu->setName(menuName);
    menu->setAppName(w->name());
    menu->setPendingCopy(menu);
    // Until addMenu answers 1 the menu still belongs to this function and has to be deleted here.
    if (w->addMenu(menu) != 1) {
        delete menu;
        return fail(errNoMemory);
    }
    menu->markModified();
    w->markChanged();
    return 0;
}

// createItem writes no call trace of its own, so the trace is made here, ahead of its checks.
char* qzwCreateMenuItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo) {
    traceCall("Calling qzwCreateMenuItem.");
    return menureq::createItem(info, itemInfo, false);
}

// All four values of the record are passed on and none is skipped as unset, so a caller that wants
// to change one must fill in the others as well, for instance from qzwGetMenuItem.
int qzwSetMenuItem(AppInfo* info, const char* itemId, QZwMenuItemRegInfo* itemInfo) {
    _QZwError = 0;
    traceCall("Calling qzwSetMenuItem.");
    if (!knownApp(info, "qzwSetMenuItem"))
        return -1;
    if (itemInfo == nullptr) {
        traceFailure("qzwSetMenuItem: Null menu item information.");
        return fail(errNoItemInfo);
    }
    App* w = changeStart(info, "qzwSetMenuItem");
    if (w == nullptr)
        return -1;
    MenuItem* copy = menureq::itemCopy(w, itemId);
    if (copy == nullptr)
        return -1;
    // Checked before the first setter, so a refused record leaves the copy's values untouched.
    if (itemInfo->precedence < precedenceMin || itemInfo->precedence > precedenceMax)
        return fail(errBadPrecedence);
    copy->setLabel(itemInfo->label);
    copy->setMnemonic(itemInfo->mnemonic);
    copy->setAccelerator(copyText(itemInfo->accelerator));
    copy->setPrecedence(storedPrecedence(itemInfo->precedence));
    // This request serves items of both sides, so the marks are chosen by the item's flags and not
    // by a MenuSide table.
    if ((copy->flags() & (itemObjectMenu | itemGenerated)) != 0) {
        copy->markFunctionsChanged();
        w->markObjMenuChanged();
    } else {
        copy->markModified();
        w->markChanged();
    }
    return 0;
}

// The answer is one static record shared by all connections, and its texts are the item's own. A
// caller must not free them and should copy what it needs before the next call overwrites the
// record.
QZwMenuItemRegInfo* qzwGetMenuItem(AppInfo* info, const char* itemId) {
    static QZwMenuItemRegInfo record;
    _QZwError = 0;
    if (!knownApp(info, "qzwGetMenuItem"))
        return nullptr;
    // The item as saved: a change of the running update shows after the save.
    MenuItem* item = menureq::findItem(readApp(contextApp(info)), itemId);
    if (item == nullptr)
        return nullptr;
    record.label = const_cast<char*>(item->label());
    record.mnemonic = const_cast<char*>(item->mnemonic());
    record.accelerator = const_cast<char*>(item->accelerator());
    record.precedence = requestPrecedence(item->precedence());
    return &record;
}

// Both refusals are judged on the working copy, so an item taken out of its menu earlier in the
// same update can be deleted. An item that is in a menu and also has functions reports
// errItemInMenu, the first check.
int qzwDeleteMenuItem(AppInfo* info, const char* itemId) {
    _QZwError = 0;
    App* w = changeStart(info, "qzwDeleteMenuItem");
    if (w == nullptr)
        return -1;
    MenuItem* item = menureq::findItem(w, itemId);
    if (item == nullptr)
        return -1;
    item->backup();
    MenuItem* copy = item->pendingCopy();
    if (copy == nullptr)
        return fail(errNoMemory);
    if (copy->menuName() != nullptr)
        return fail(errItemInMenu);
    if (copy->functions() != nullptr && copy->functions()->size() > 0)
        return fail(errItemHasFunctions);
    copy->markDeleted();
    // The copy takes the deletion mark, but the list is given the item that findItem returned from
    // it.
    w->menuItems()->remove(item);
    w->markChanged();
    return 0;
}

int qzwAddMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    return menureq::addItem(info, menureq::menuBar, "qzwAddMenuItem", menuName, itemId);
}

// Answers 0 even when the item was not in that menu, because removeItem does not pass on the work
// area's answer.
int qzwRemoveMenuItem(AppInfo* info, const char* menuName, const char* itemId) {
    return menureq::removeItem(info, menureq::menuBar, "qzwRemoveMenuItem", menuName, itemId);
}

char* qzwFindMenuItem(AppInfo* info, const char* menuPath) {
    traceCall("Calling qzwFindMenuItem.");
    return menureq::findByPath(info, menuPath, "qzwFindMenuItem", false);
}

// Only the first path of an item with several is returned. It is read from the listed item, not
// from its pending copy.
char* qzwGetMenuItemPath(AppInfo* info, const char* itemId) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetMenuItemPath"))
        return nullptr;
    MenuItem* item = menureq::findItem(readApp(contextApp(info)), itemId);
    if (item == nullptr)
        return nullptr;
    const char* first = nullptr;
    if (item->itemIdList() != nullptr) {
        MenuItemIdListIter it(item->itemIdList());
        first = it();
    }
    // Having no path is not an error, and _QZwError stays 0. The test differs from the one in
    // pathToConnection: a separator of "->" counts as set here, though the conversion treats it as
    // none.
    if (first == nullptr) {
        bool ownSeparator = info->menuPathSeparator_ != nullptr && *info->menuPathSeparator_ != '\0';
        return ownSeparator ? copyText("") : nullptr;
    }
    // With a separator of "/", "File->Print" is returned as "File/Print"; without one, the path is
    // copied unchanged.
    char* path = pathToConnection(info, first);
    if (path == nullptr)
        fail(errNoMemory);
    return path;
}

// A null answer has two meanings besides a failed lookup: errNoMenu when the item has neither menu
// nor path, and _QZwError 0 when it has a path but no menu. Unlike qzwGetMenuItem, this reads the
// pending copy first.
char* qzwGetMenuItemMenu(AppInfo* info, const char* itemId) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetMenuItemMenu"))
        return nullptr;
    MenuItem* item = menureq::findItem(readApp(contextApp(info)), itemId);
    if (item == nullptr)
        return nullptr;
    MenuItem* shown = item->pendingCopy() != nullptr ? item->pendingCopy() : item;
    if (shown->menuName() != nullptr)
        return copyText(shown->menuName());
    if (shown->itemIdList() == nullptr || shown->itemIdList()->size() == 0)
        fail(errNoMenu);
    return nullptr;
}

char* qzwGetFirstMenuItem(AppInfo* info, const char* menuName, int functionType, const char* functionArg) {
    return menureq::firstItem(info, menureq::menuBar, "qzwGetFirstMenuItem", menuName, functionType, functionArg);
}

// Goes on with the filter given to qzwGetFirstMenuItem, which has to be called first on the same
// connection.
char* qzwGetNextMenuItem(AppInfo* info) {
    return menureq::nextItem(info, menureq::menuBar, "qzwGetNextMenuItem");
}

int qzwAddMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    return menureq::addFunction(info, menureq::menuBar, "qzwAddMenuItemFunction", itemId, functionType, functionArg);
}

int qzwRemoveMenuItemFunction(AppInfo* info, const char* itemId, int functionType, const char* functionArg) {
    return menureq::removeFunction(info, menureq::menuBar, "qzwRemoveMenuItemFunction", itemId, functionType,
                                   functionArg);
}

int qzwGetFirstMenuItemFunction(AppInfo* info, const char* itemId, int* functionType, char** functionArg) {
    return menureq::firstFunction(info, menureq::menuBar, "qzwGetFirstMenuItemFunction", itemId, functionType,
                                  functionArg);
}

int qzwGetNextMenuItemFunction(AppInfo* info, int* functionType, char** functionArg) {
    return menureq::nextFunction(info, menureq::menuBar, "qzwGetNextMenuItemFunction", functionType, functionArg);
}
