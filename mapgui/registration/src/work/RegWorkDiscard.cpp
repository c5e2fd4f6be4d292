// Dropping a registration update: every registered application loses its
// pending copy and those of its menus, items and actions with their marks;
// tools added in the update go, tools marked removed stay. The records keep
// the state of the last save.
#include <vector>

#include "WorkSides.h"
#include "appmgr/AppManager.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ObjMenuManager.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"

using namespace regwork;

namespace {

constexpr int appMarks = appDeleted | appChanged | appObjMenuChanged | appToolsChanged;

void dropItems(MenuItemList* list) {
    for (MenuItem* item : itemsOf(list)) {
        MenuItem* copy = item->pendingCopy();
        if (copy == nullptr)
            continue;
        item->setFlags(item->flags() & ~static_cast<unsigned int>(itemDeleted | itemModified | itemFunctionsChanged));
        item->setPendingCopy(nullptr);
        if (copy == item) {
            // Made in this update: nothing else holds it once the copy of
            // its application goes.
            freeRegisteredItem(item);
        } else {
            dropItemCopy(item, copy);
        }
    }
}

void dropMenus(MenuList* list) {
    for (Menu* menu : menusOf(list)) {
        Menu* copy = menu->pendingCopy();
        if (copy == nullptr)
            continue;
        menu->setFlags(menu->flags() & ~static_cast<unsigned int>(menuDeleted | menuModified | menuObjMenuChanged));
        menu->setPendingCopy(nullptr);
        if (copy == menu)
            freeRegisteredMenu(menu);
        else
            dropMenuCopy(menu, copy);
    }
}

void dropActions(ActionList* list) {
    if (list == nullptr)
        return;
    std::vector<Action*> actions;
    ActionListIter it(list);
    for (Action* a = it++; a != nullptr; a = it++)
        actions.push_back(a);
    for (Action* action : actions) {
        Action* copy = action->pendingCopy();
        if (copy == nullptr)
            continue;
        action->setFlags(action->flags() & ~(actionDeleted | actionChanged | actionChangedToo));
        action->setPendingCopy(nullptr);
        // An action made in the update may still be named by entries of
        // records that are dropped later in this pass: it stays.
        if (copy != action)
            delete copy;
    }
}

void dropTools(App* copy) {
    for (ToolItem* t : toolsOf(copy->toolItems())) {
        t->clearRemoved();
        if (t->isAdded()) {
            t->clearAdded();
            copy->toolItems()->remove(t);
            freeFunctionList(t->functions_);
            t->functions_ = nullptr;
            delete t;
        }
    }
}

}  // namespace

void RegWork::discardPending() {
    if (appmgr == nullptr || menumgr == nullptr || objmenumgr == nullptr)
        return;
    AppList* registry = appmgr->appList();
    for (App* app : appsOf(registry)) {
        App* copy = app->pendingCopy();
        if (copy == nullptr)
            continue;
        app->setFlags(app->flags() & ~appMarks);
        app->setPendingCopy(nullptr);
        // The record's lists first: they hold what the copy's lost.
        dropItems(app->menuItems());
        if (copy != app)
            dropItems(copy->menuItems());
        dropMenus(app->menus());
        if (copy != app)
            dropMenus(copy->menus());
        dropActions(app->actions());
        if (copy != app)
            dropActions(copy->actions());
        dropTools(copy);
        if (copy != app)
            dropAppCopy(app, copy);
    }
    delete apps_;
    apps_ = nullptr;
}
