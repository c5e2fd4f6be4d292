// The work area itself: its one instance, its lists, lookups and item ids.
#include "registration/RegWork.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"

RegWork* RegWork::regwork = nullptr;
int RegWork::itemNumber = 0;

namespace {

// The program's work area, there before anything can ask for it.
RegWork programWorkArea;

}  // namespace

RegWork::RegWork()
    : menus_(new MenuList), menuBarItems_(new MenuItemList), objMenuItems_(new MenuItemList),
      allItems_(new MenuItemList) {
    if (regwork == nullptr)
        regwork = this;
}

RegWork::~RegWork() {
    discardPending();
    // Without the managers the pending work could not be dropped; the list
    // is still the work area's own.
    delete apps_;
    apps_ = nullptr;
    if (lockHolder_ != nullptr) {
        clearMenuBar();
        clearObjMenu();
    }
    // The object side first: the menu-bar side deletes the shared indexes.
    freeObjMenu(menus_, objMenuItems_, allItems_);
    objMenuItems_ = nullptr;
    freeMenuBar(menus_, menuBarItems_, allItems_);
    menus_ = nullptr;
    menuBarItems_ = nullptr;
    allItems_ = nullptr;
    if (regwork == this)
        regwork = nullptr;
}

App* RegWork::findApp(const char* name) {
    if (apps_ == nullptr || name == nullptr || *name == '\0')
        return nullptr;
    return apps_->find(name);
}

char* RegWork::newItemId(const char* prefix) {
    if (prefix == nullptr)
        prefix = "";
    int number = itemNumber + 1;
    int size = snprintf(nullptr, 0, "%s*%d", prefix, number);
    if (size < 0)
        return nullptr;
    char* id = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (id == nullptr)
        return nullptr;
    snprintf(id, static_cast<size_t>(size) + 1, "%s*%d", prefix, number);
    itemNumber = number;
    return id;
}

void RegWork::copyApps(AppList* registered) {
    discardPending();
    delete apps_;
    apps_ = new (std::nothrow) AppList;
    if (apps_ == nullptr || registered == nullptr)
        return;
    AppListIter it(registered);
    for (App* app = it++; app != nullptr; app = it++)
        apps_->add(app);
}
