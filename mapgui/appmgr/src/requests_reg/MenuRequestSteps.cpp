// The steps shared by the menu-bar and the object-menu requests, and the
// requests that differ only by their side.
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

// The marks findByPath uses to tell the sides apart. An item that carries only itemObjCreated
// counts as menu bar there, while the label check in createItem counts it as object side.
constexpr unsigned int objectMenuMarks = itemObjectMenu | itemGenerated;

// The object-menu requests announce themselves in the trace, the menu-bar
// ones do not.
void announce(const MenuSide& side, const char* request) {
    if (side.announces)
        traceCall("Calling %s.", request);
}

}  // namespace

// The initialisers are positional and must keep the field order of MenuSide. install and uninstall
// share one type, as do addFunction and removeFunction, and placeAlone and markItem, so a swapped
// pair would still compile and run the wrong call.
const MenuSide menuBar = {false,
                          &RegWork::addMenuItem,
                          &RegWork::removeMenuItem,
                          &RegWork::addItemFunction,
                          &RegWork::removeItemFunction,
                          &MenuItem::setInMenu,
                          &Menu::markModified,
                          &MenuItem::markModified,
                          &App::markChanged,
                          &AppInfo::firstMenuItem,
                          &AppInfo::nextMenuItem,
                          &AppInfo::firstMenuItemFunction,
                          &AppInfo::nextMenuItemFunction};

// The shared steps below hold no test for the side apart from the trace; passing this table
// instead of menuBar is all that redirects them, so a new step that differs by side needs a field
// in both tables.
const MenuSide objectMenu = {true,
                             &RegWork::addObjMenuItem,
                             &RegWork::removeObjMenuItem,
                             &RegWork::addObjItemFunction,
                             &RegWork::removeObjItemFunction,
                             &MenuItem::setObjectMenuItem,
                             &Menu::markObjMenuChanged,
                             &MenuItem::markFunctionsChanged,
                             &App::markObjMenuChanged,
                             &AppInfo::firstObjMenuItem,
                             &AppInfo::nextObjMenuItem,
                             &AppInfo::firstObjMenuItemFunction,
                             &AppInfo::nextObjMenuItemFunction};

// A null application, a null or empty id and an application without an item list all end in the
// same error as an unknown id. What comes back is the listed item itself, so a request that
// changes it goes through itemCopy instead.
MenuItem* findItem(App* app, const char* itemId) {
    MenuItem* item = nullptr;
    if (app != nullptr && itemId != nullptr && *itemId != '\0' && app->menuItems() != nullptr)
        item = app->menuItems()->find(itemId);
    if (item == nullptr)
        fail(errNoMenuItem);
    return item;
}

// backup() has to run first, since the pending copy is read straight after it; a copy still null
// then is reported as lack of memory. Callers write to the copy and leave the listed item alone.
MenuItem* itemCopy(App* app, const char* itemId) {
    MenuItem* item = findItem(app, itemId);
    if (item == nullptr)
        return nullptr;
    item->backup();
    if (item->pendingCopy() == nullptr)
        fail(errNoMemory);
    return item->pendingCopy();
}

// The item is resolved before the menu, so when both are unknown the caller sees the item's error.
// Only a null menu name means "no menu"; an empty one is looked up like any other name and fails
// if no menu has it.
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

// Everything that can be refused is checked before the item is built, and the change marks come
// last, once the application has accepted the item. A failed request therefore leaves no mark
// behind.
char* createItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo, bool objectMenu) {
    const char* request = objectMenu ? "qzwCreateObjMenuItem" : "qzwCreateMenuItem";
    _QZwError = 0;
    if (!knownApp(info, request))
        return nullptr;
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
            // Items of the other side and items without a label cannot clash. With objectMenu
            // false, an existing "Print" flagged itemObjCreated is skipped and a new "Print" is
            // allowed, while an existing "Print" with none of the three marks refuses it.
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
    // Both ends of the range are allowed. From here on every failing return has to free the id
    // first, as the caller gets null and could not do it.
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
    // A new item is its own pending copy, so code that prefers the pending copy, such as
    // findByPath, needs no special case for it.
    item->setPendingCopy(item);
    // Any answer but 1 means the application did not take the item, so item and id are released
    // here.
    if (w->addMenuItem(item) != 1) {
        delete item;
        freeText(id);
        fail(errNoMemory);
        return nullptr;
    }
    // The marks have to match the side the item was created for: an object-menu item also gets
    // markObjCreated, and the application is told through markObjMenuChanged instead of
    // markChanged.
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
    if (!knownApp(info, request))
        return nullptr;
    App* app = readApp(contextApp(info));
    if (menuPath == nullptr || app->menuItems() == nullptr) {
        fail(errNoMenuItem);
        return nullptr;
    }
    // Paths are compared in the registry's form. With a connection separator of "/", "File/Print"
    // becomes "File->Print" before the search. The converted text is owned here and freed on both
    // ways out below.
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
        // The side is judged by the listed item's flags, but the paths come from the pending copy
        // when there is one, so a path held only by the copy is found too.
        MenuItem* shown = item->pendingCopy() != nullptr ? item->pendingCopy() : item;
        // copyText runs only after the path has matched, so a null from it means lack of memory
        // and not "no match". The result is a copy, independent of the item.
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

namespace {

// The start of a placing request: the working copies of the application and
// the item, and of the menu when one is named; null with the error set.
App* placingStart(AppInfo* info, const MenuSide& side, const char* request, const char* menuName,
                  const char* itemId, MenuItem** copy, Menu** menu) {
    // Cleared first, so that the error left at the end belongs to this request. The announcement
    // comes before changeStart, so a refused request shows in the trace as well.
    _QZwError = 0;
    announce(side, request);
    App* w = changeStart(info, request);
    if (w == nullptr || placing(w, menuName, itemId, copy, menu) < 0)
        return nullptr;
    return w;
}

// Giving an item a function or taking it back: only the work area's call and
// the error of a refused removal differ.
int changeFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int type,
                   const char* arg, bool adding) {
    _QZwError = 0;
    announce(side, request);
    App* w = changeStart(info, request);
    if (w == nullptr)
        return -1;
    MenuItem* copy = itemCopy(w, itemId);
    if (copy == nullptr)
        return -1;
    if (adding) {
        if ((RegWork::regwork->*side.addFunction)(w, copy, type, arg) < 0)
            return -1;
    } else if ((RegWork::regwork->*side.removeFunction)(w, copy, type, arg) < 0) {
        // An error set by the work area is kept. errNoAction stands in only when _QZwError is
        // still 0, which works because it was cleared at the start of the request.
        return fail(_QZwError != 0 ? _QZwError : errNoAction);
    }
    (copy->*side.markItem)();
    (w->*side.markApp)();
    return 0;
}

}  // namespace

// A failed install returns before any mark is set, and the error is whatever the work area left.
int addItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, const char* itemId) {
    MenuItem* copy = nullptr;
    Menu* menu = nullptr;
    App* w = placingStart(info, side, request, menuName, itemId, &copy, &menu);
    if (w == nullptr || (RegWork::regwork->*side.install)(w, menu, copy) < 0)
        return -1;
    // With a menu, the menu carries the change and the item gets no mark; without one, the item is
    // flagged as placed alone and marked itself. The application is marked either way.
    if (menu != nullptr) {
        (menu->*side.markMenu)();
    } else {
        (copy->*side.placeAlone)();
        (copy->*side.markItem)();
    }
    (w->*side.markApp)();
    return 0;
}

// Once the item and a named menu are found, the request succeeds. Unlike addItem, it marks the
// item even when a menu is given.
int removeItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, const char* itemId) {
    MenuItem* copy = nullptr;
    Menu* menu = nullptr;
    App* w = placingStart(info, side, request, menuName, itemId, &copy, &menu);
    if (w == nullptr)
        return -1;
    // The work area's answer does not decide the request's.
    (RegWork::regwork->*side.uninstall)(w, menu, copy);
    // Clears an error the uninstall call may have left, so that the result 0 goes with _QZwError
    // 0.
    _QZwError = 0;
    if (menu != nullptr)
        (menu->*side.markMenu)();
    (copy->*side.markItem)();
    (w->*side.markApp)();
    return 0;
}

int addFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int type,
                const char* arg) {
    return changeFunction(info, side, request, itemId, type, arg, true);
}

int removeFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int type,
                   const char* arg) {
    return changeFunction(info, side, request, itemId, type, arg, false);
}

// Starts a walk on the connection with the filter given here. No working copy is made, as the
// application comes from readApp.
char* firstItem(AppInfo* info, const MenuSide& side, const char* request, const char* menuName, int type,
                const char* arg) {
    _QZwError = 0;
    announce(side, request);
    if (!knownApp(info, request))
        return nullptr;
    return (info->*side.firstItem)(readApp(contextApp(info)), menuName, type, arg);
}

// Hands over only the connection, with no application or filter, so it relies on what an earlier
// firstItem of the same side left there.
char* nextItem(AppInfo* info, const MenuSide& side, const char* request) {
    _QZwError = 0;
    announce(side, request);
    if (!knownApp(info, request))
        return nullptr;
    return (info->*side.nextItem)();
}

// Both out pointers are written before the connection is checked, so neither may be null, and a
// refused request still leaves them at apiFunctionNone and null.
int firstFunction(AppInfo* info, const MenuSide& side, const char* request, const char* itemId, int* type,
                  char** arg) {
    _QZwError = 0;
    announce(side, request);
    *type = apiFunctionNone;
    *arg = nullptr;
    if (!knownApp(info, request))
        return -1;
    return (info->*side.firstFunction)(readApp(contextApp(info)), itemId, type, arg);
}

// Names no item: it goes on from firstFunction on the same connection and side. The out pointers
// are reset first here too, so the previous function's values do not survive a failure.
int nextFunction(AppInfo* info, const MenuSide& side, const char* request, int* type, char** arg) {
    _QZwError = 0;
    announce(side, request);
    *type = apiFunctionNone;
    *arg = nullptr;
    if (!knownApp(info, request))
        return -1;
    return (info->*side.nextFunction)(type, arg);
}

}  // namespace menureq
