// Registration contexts, the registration update lock, saving, the menu path
// separator of a connection and the deletion of a menu.
#include <string.h>

#include "RegRequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Requests.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ObjMenuManager.h"
#include "registration/RegWork.h"
#include "widgets/Dialogs.h"

using namespace regreq;

namespace {

// A fresh update: the registered applications and copies of the installed
// menu bar and object menu.
void openUpdate(RegWork* work) {
    work->copyApps(appmgr != nullptr ? appmgr->appList() : nullptr);
    if (menumgr != nullptr)
        work->copyMenuBar(menumgr->menuBarItems(), menumgr->menus(), menumgr->allItems());
    if (objmenumgr != nullptr)
        work->copyObjMenu(objmenumgr->objMenuItems(), objmenumgr->menus(), objmenumgr->allItems());
}

void dropUpdate(RegWork* work) {
    work->discardPending();
    work->clearMenuBar();
    work->clearObjMenu();
}

// The waiting connection has gone while its request waited: its process's
// exit was handled, or it was disconnected (its channel taken away or shut
// down). Its record stays valid until the request returns, but it can never
// use the lock.
bool connectionGone(AppInfo* info) {
    CmdInstance* instance = info->instance;
    if (instance == nullptr)
        return false;
    return instance->pid == 0 || instance->channel == nullptr || instance->channel->id() < 0;
}

// A registered menu records no parent items: whether an item cascades to it
// is read from the items themselves, as the update shows them. Deleting a
// menu an item still cascades to would leave that item pointing at nothing.
bool cascadedTo(App* w, Menu* menu) {
    if (w->menuItems() == nullptr)
        return false;
    MenuItemListIter it(w->menuItems());
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        MenuItem* shown = item->pendingCopy() != nullptr ? item->pendingCopy() : item;
        if (shown->functions() == nullptr)
            continue;
        ItemFuncListIter f(shown->functions());
        for (ItemFunction* entry = f++; entry != nullptr; entry = f++)
            if (entry->menu() == menu)
                return true;
    }
    return false;
}

}  // namespace

int qzwLockRegUpdates(AppInfo* info, int blocking) {
    _QZwError = 0;
    traceCall("Calling qzwLockRegUpdates.");
    if (!knownApp(info, "qzwLockRegUpdates"))
        return -1;
    App* own = requester(info);
    RegWork* work = RegWork::regwork;
    if (work == nullptr)
        return fail(errNotLockHolder);
    if (blocking) {
        // Other connections' requests (the holder's unlock among them) are
        // served from here; a wait nested inside this one that sees the lock
        // free first takes it, and this one goes on waiting.
        // The name is kept: what the loop serves may change the registry.
        char* waiter = nullptr;
        while (work->lockHolder() != nullptr && work->lockHolder() != info) {
            if (connectionGone(info)) {
                freeText(waiter);
                return fail(errNotLockHolder);
            }
            if (waiter == nullptr)
                waiter = copyText(own->name());
            traceCall("qzwLockRegUpdates for %s blocking...", waiter != nullptr ? waiter : "");
            ProcessNextEvent();
        }
        freeText(waiter);
    } else if (work->lockHolder() != nullptr) {
        return fail(errNotLockHolder);
    }
    bool relock = work->lockHolder() == info;
    work->setLockHolder(info);
    if (relock)
        dropUpdate(work);
    openUpdate(work);
    forgetUpdateState(info);
    return 0;
}

int qzwUnlockRegUpdates(AppInfo* info) {
    _QZwError = 0;
    traceCall("Calling qzwUnlockRegUpdates.");
    if (!knownApp(info, "qzwUnlockRegUpdates"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork* work = RegWork::regwork;
    work->setLockHolder(nullptr);
    dropUpdate(work);
    forgetUpdateState(info);
    return 0;
}

int qzwSaveRegUpdates(AppInfo* info, int writeFiles) {
    _QZwError = 0;
    if (!knownApp(info, "qzwSaveRegUpdates"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork::regwork->commit(writeFiles);
    forgetUpdateState(info);
    _QZwError = 0;
    return 0;
}

int qzwUndoRegUpdates(AppInfo* info) {
    _QZwError = 0;
    traceCall("Calling qzwUndoRegUpdates.");
    if (!knownApp(info, "qzwUndoRegUpdates"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork* work = RegWork::regwork;
    dropUpdate(work);
    openUpdate(work);
    forgetUpdateState(info);
    return 0;
}

int qzwSetRegContext(AppInfo* info, const char* appName) {
    _QZwError = 0;
    if (!knownApp(info, "qzwSetRegContext"))
        return -1;
    if (appName == nullptr) {
        info->setRegContext(nullptr);
        return 0;
    }
    App* app = holdsLock(info) ? RegWork::regwork->findApp(appName)
                               : (appmgr != nullptr ? appmgr->findApp(appName) : nullptr);
    if (app == nullptr) {
        traceFailure("qzwSetRegContext: Application unknown.");
        return fail(errNoApplication);
    }
    info->setRegContext(app);
    return 0;
}

char* qzwGetRegContext(AppInfo* info) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetRegContext"))
        return nullptr;
    char* name = copyText(readApp(contextApp(info))->name());
    return name;
}

int qzwRenameRegContext(AppInfo* info, const char* name, const char* newName) {
    _QZwError = 0;
    if (!knownApp(info, "qzwRenameRegContext"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    if (newName == nullptr || *newName == '\0')
        return fail(errNoRegInfo);
    RegWork* work = RegWork::regwork;
    if (work->findApp(newName) != nullptr)
        return fail(errAppExists);
    App* app = work->findApp(name);
    if (app == nullptr)
        return fail(errNoApplication);
    App* w = workingCopy(app);
    if (w == nullptr)
        return fail(errNoMemory);
    w->setName(newName);
    w->markChanged();
    return 0;
}

char* qzwGetFirstRegContext(AppInfo* info, const char* parentName) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetFirstRegContext"))
        return nullptr;
    return info->firstRegContext(parentName);
}

char* qzwGetNextRegContext(AppInfo* info) {
    _QZwError = 0;
    if (!knownApp(info, "qzwGetNextRegContext"))
        return nullptr;
    return info->nextRegContext();
}

int qzwSetMenuPathSeparator(AppInfo* info, const char* separator) {
    _QZwError = 0;
    if (info == nullptr)
        return 0;
    // An empty separator would join nothing and could never be found again
    // in a path: it counts as none, like "->" itself.
    bool none = separator == nullptr || *separator == '\0' || strcmp(separator, "->") == 0;
    info->setMenuPathSeparator(none ? nullptr : separator);
    return 0;
}

char* qzwGetMenuPathSeparator(AppInfo* info) {
    _QZwError = 0;
    const char* separator = info != nullptr ? info->menuPathSeparator() : nullptr;
    if (separator == nullptr || *separator == '\0')
        separator = "->";
    char* copy = copyText(separator);
    if (copy == nullptr)
        fail(errNoMemory);
    return copy;
}

int qzwDeleteMenu(AppInfo* info, const char* menuName) {
    _QZwError = 0;
    if (requester(info) == nullptr)
        return fail(errNoApplication);
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    App* w = workingCopy(contextApp(info));
    if (w == nullptr)
        return fail(errNoMemory);
    Menu* menu = w->menus() != nullptr && menuName != nullptr ? w->menus()->find(menuName) : nullptr;
    if (menu == nullptr)
        return fail(errNoMenu);
    menu->backup();
    Menu* copy = menu->pendingCopy();
    if (copy == nullptr)
        return fail(errNoMemory);
    if ((copy->parentItems() != nullptr && copy->parentItems()->size() > 0) || cascadedTo(w, menu))
        return fail(errMenuHasParents);
    if (copy->items() != nullptr && copy->items()->size() > 0)
        return fail(errMenuHasItems);
    w->markChanged();
    if (copy == menu) {
        // Made in this update: no list will hold it again and nothing
        // reaches it, so it goes now.
        w->menus()->remove(menuName);
        menu->freeNames();
        delete menu;
        return 0;
    }
    copy->markDeleted();
    w->menus()->remove(menuName);
    return 0;
}
