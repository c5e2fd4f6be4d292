// Whole-application steps of both managers: the merge at start-up, one
// application's contributions added or removed, and freeing the merged
// records.
#pragma once

#include <vector>

#include "appmgr/AppManager.h"
#include "model/Exit.h"
#include "registration/App.h"
#include "registration/Parser.h"
#include "src/menus/MenuMerge.h"

namespace menus {

// Frees every merged item and menu (the lists themselves stay).
void freeMerged(MenuItemList* all, MenuList* menus);

template <class T>
int mergeApp(typename T::Manager* mgr, App* app, MenuItemList* tops, MenuList* menus, MenuItemList* all) {
    if (app == nullptr || app->menuItems() == nullptr)
        return 0;
    MenuItemListIter it(app->menuItems());
    for (MenuItem* item = it++; item != nullptr; item = it++)
        if (T::contributes(item) && MenuMerge<T>::mergeTop(mgr, tops, menus, all, item) < 0)
            return -1;
    return 0;
}

template <class T>
void unmergeApp(typename T::Manager* mgr, App* app, MenuItemList* tops, MenuList* menus, MenuItemList* all) {
    if (app == nullptr || app->menuItems() == nullptr)
        return;
    MenuItemListIter it(app->menuItems());
    for (MenuItem* item = it++; item != nullptr; item = it++)
        if (T::contributes(item))
            MenuMerge<T>::unmergeTop(mgr, tops, menus, all, item);
}

// The program's own application first, then the others in list order.
template <class T>
int createAllMenus(MenuItemList* tops, MenuList* menus, MenuItemList* all, AppList* apps) {
    const char* own = getAppName();
    App* ownApp = apps != nullptr && own != nullptr ? apps->find(own) : nullptr;
    if (ownApp == nullptr) {
        reportRegistrationProblem(2, nullptr, 0, own, nullptr, nullptr,
                                  "%s was not registered, thus cannot create any menus.", own != nullptr ? own : "");
        return -1;
    }
    if (mergeApp<T>(nullptr, ownApp, tops, menus, all) < 0)
        return -1;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (app != ownApp && mergeApp<T>(nullptr, app, tops, menus, all) < 0)
            return -1;
    if (AppManager::appmgr != nullptr)
        AppManager::appmgr->printRegErrors();
    return 0;
}

}  // namespace menus
