// Saving a registration update: the managers lose the changed applications'
// old contributions, the records take over their pending copies, and the
// managers take the new contributions; with files, each changed
// application's registration file is written again and a deleted
// application's file removed.
#include <stdlib.h>

#include <map>
#include <vector>

#include "RegFileGuard.h"
#include "WorkSides.h"
#include "appmgr/AppManager.h"
#include "model/Exit.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ObjMenuManager.h"
#include "registration/RegFiles.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"

using namespace regwork;

namespace {

constexpr int changeMarks = appChanged | appObjMenuChanged | appToolsChanged;
constexpr unsigned int itemChangeMarks = itemModified | itemFunctionsChanged;

// Any item of the application still cascades to the menu.
bool menuStillReached(App* app, Menu* menu) {
    for (MenuItem* item : itemsOf(app->menuItems())) {
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            if (f->menu() == menu)
                return true;
    }
    return false;
}

// The menus of an update hold the pending copies of the items placed into
// them; once the records took the copies over, they hold the records.
void holdRecords(Menu* menu, const std::map<MenuItem*, MenuItem*>& recordOfCopy) {
    if (menu->items() == nullptr)
        return;
    for (MenuItem* held : itemsOf(menu->items())) {
        auto found = recordOfCopy.find(held);
        if (found == recordOfCopy.end())
            continue;
        menu->items()->remove(held);
        menu->items()->add(found->second);
    }
}

void noteRecords(App* app, std::map<MenuItem*, MenuItem*>* recordOfCopy) {
    for (MenuItem* item : itemsOf(app->menuItems()))
        if (item->pendingCopy() != nullptr && item->pendingCopy() != item)
            (*recordOfCopy)[item->pendingCopy()] = item;
}

// Without a palette the marks are settled on the records alone.
void settleTools(App* app) {
    if (toolmgr != nullptr) {
        toolmgr->removePendingTools(app);
        toolmgr->addPendingTools(app);
        return;
    }
    for (ToolItem* t : toolsOf(app->toolItems())) {
        if (t->isRemoved()) {
            app->toolItems()->remove(t);
            freeFunctionList(t->functions_);
            t->functions_ = nullptr;
            delete t;
        } else {
            t->clearAdded();
        }
    }
}

// A deleted application's tool records: the palette lets go of them, and
// nothing else holds them once they are out of the application's list.
void freeAppTools(App* app) {
    std::vector<ToolItem*> tools = toolsOf(app->toolItems());
    if (toolmgr != nullptr)
        toolmgr->removeAppTools(app);
    for (ToolItem* t : tools) {
        if (app->toolItems() != nullptr)
            app->toolItems()->remove(t);
        freeFunctionList(t->functions_);
        t->functions_ = nullptr;
        delete t;
    }
}

void writeFile(App* app) {
    if (app->regFile() == nullptr)
        return;
    // The writer holds the name to the registration directory and refuses
    // a link before it makes anything beside the file.
    if (saveAppRegistration(app) != 0)
        debugMessage("Registration file %s of %s not written.\n", app->regFile(), app->name());
}

}  // namespace

void RegWork::commitActions(App* app) {
    if (app == nullptr || app->actions() == nullptr)
        return;
    std::vector<Action*> actions;
    {
        ActionListIter it(app->actions());
        for (Action* a = it++; a != nullptr; a = it++)
            actions.push_back(a);
    }
    for (Action* action : actions) {
        Action* copy = action->pendingCopy();
        if (copy == nullptr)
            continue;
        // Out under the name it was entered with, back under the one it
        // takes over (the key is the name's text).
        app->actions()->remove(action->name());
        if (copy->isChanged())
            action->assign(copy);
        app->actions()->add(action);
        if (copy != action)
            delete copy;
        action->clearChangeMarks();
        action->setPendingCopy(nullptr);
    }
}

void RegWork::commitItems(App* app, Menu* menu) {
    if (app == nullptr)
        return;
    MenuItemList* list = menu != nullptr ? menu->items() : app->menuItems();
    for (MenuItem* item : itemsOf(list)) {
        MenuItem* copy = item->pendingCopy();
        if (copy == nullptr)
            continue;
        bool deleted = copy->isDeleted();
        if (deleted) {
            removeIfHeld(app->menuItems(), item);
            if (menu != nullptr)
                removeIfHeld(menu->items(), item);
        }
        if (copy != item) {
            if (!deleted && (copy->flags() & itemChangeMarks) != 0) {
                item->assign(copy);
                // The placement and the owner are the copy's as well.
                if (item->menuName_ != copy->menuName_) {
                    free(item->menuName_);
                    item->menuName_ = copy->menuName_;
                }
                if (item->appName_ != copy->appName_) {
                    free(item->appName_);
                    item->appName_ = copy->appName_;
                }
                copy->menuName_ = copy->appName_ = nullptr;
                delete copy;
            } else {
                dropItemCopy(item, copy);
            }
        }
        item->setFlags(item->flags() & ~itemChangeMarks);
        item->setPendingCopy(nullptr);
        if (deleted)
            freeRegisteredItem(item);
    }
}

void RegWork::commitMenus(App* app) {
    if (app == nullptr || app->menus() == nullptr)
        return;
    for (Menu* menu : menusOf(app->menus())) {
        Menu* copy = menu->pendingCopy();
        if (copy == nullptr)
            continue;
        bool deleted = copy->isDeleted();
        if (deleted) {
            app->menus()->remove(menu->name());
            commitItems(app, menu);
            menu->markDeleted();
        } else if ((copy->flags() & (menuModified | menuObjMenuChanged)) != 0) {
            bool renamed = copy != menu && copy->name() != menu->name();
            if (renamed)
                app->menus()->remove(menu->name());
            menu->assign(copy);
            if (renamed)
                app->menus()->add(menu);
            commitItems(app, menu);
        }
        if (copy != menu) {
            if (!deleted && (copy->flags() & (menuModified | menuObjMenuChanged)) != 0) {
                copy->name_ = nullptr;
                copy->appName_ = nullptr;
                delete copy;
            } else {
                dropMenuCopy(menu, copy);
            }
        }
        menu->setFlags(menu->flags() & ~(menuModified | menuObjMenuChanged));
        menu->setPendingCopy(nullptr);
    }
}

int RegWork::commit(int writeFiles) {
    AppList* registry = appmgr != nullptr ? appmgr->appList() : nullptr;
    if (registry == nullptr)
        return 0;

    // The applications that were registered when the update began.
    for (App* app : appsOf(registry)) {
        App* copy = app->pendingCopy();
        if (copy == nullptr || copy == app)
            continue;
        int marks = copy->flags();
        if ((marks & appDeleted) != 0) {
            if (menumgr != nullptr)
                menumgr->removeAppMenus(app);
            if (objmenumgr != nullptr)
                objmenumgr->removeAppMenus(app);
            freeAppTools(app);
            registry->remove(app->name());
            if (writeFiles && app->regFile() != nullptr && removeRegFile(app->regFile()) != 0)
                debugMessage("Registration file %s of %s not removed.\n", app->regFile(), app->name());
            dropAppCopy(app, copy);
            app->setPendingCopy(nullptr);
            // The record stays: connections and commands of the application
            // may still name it.
            continue;
        }
        if ((marks & changeMarks) == 0)
            continue;
        if ((marks & appChanged) != 0 && menumgr != nullptr)
            menumgr->removeAppMenus(app);
        if ((marks & appObjMenuChanged) != 0 && objmenumgr != nullptr)
            objmenumgr->removeAppMenus(app);
        registry->remove(app->name());
        if ((marks & (appChanged | appObjMenuChanged)) != 0) {
            std::map<MenuItem*, MenuItem*> recordOfCopy;
            noteRecords(app, &recordOfCopy);
            noteRecords(copy, &recordOfCopy);
            // Menus, items and actions the update deleted are in the
            // record's lists only: the requests took them out of the copy's.
            std::vector<Menu*> registeredMenus = menusOf(app->menus());
            commitActions(app);
            commitActions(copy);
            for (Menu* menu : menusOf(copy->menus()))
                holdRecords(menu, recordOfCopy);
            commitMenus(app);
            commitMenus(copy);
            commitItems(app, nullptr);
            commitItems(copy, nullptr);
            // A deleted menu that an item still cascades to stays, so that
            // no entry is left pointing at nothing.
            for (Menu* menu : registeredMenus)
                if (menu->isDeleted() && !menuStillReached(copy, menu))
                    freeRegisteredMenu(menu);
        }
        app->assign(copy);
        registry->add(app);
        app->setFlags(app->flags() & ~(marks & changeMarks));
        app->setPendingCopy(nullptr);
        if ((marks & appChanged) != 0 && menumgr != nullptr)
            menumgr->addAppMenus(app);
        if ((marks & appObjMenuChanged) != 0 && objmenumgr != nullptr)
            objmenumgr->addAppMenus(app);
        if ((marks & appToolsChanged) != 0)
            settleTools(app);
        deleteAssignedAppCopy(copy);
        if (writeFiles)
            writeFile(app);
    }

    // What still carries marks was made during the update.
    for (App* app : appsOf(apps_)) {
        int marks = app->flags() & changeMarks;
        if (marks == 0 || app->pendingCopy() != app)
            continue;
        app->setPendingCopy(nullptr);
        registry->add(app);
        commitActions(app);
        commitMenus(app);
        commitItems(app, nullptr);
        app->setFlags(app->flags() & ~marks);
        if ((marks & appChanged) != 0 && menumgr != nullptr)
            menumgr->addAppMenus(app);
        if ((marks & appObjMenuChanged) != 0 && objmenumgr != nullptr)
            objmenumgr->addAppMenus(app);
        if ((marks & appToolsChanged) != 0)
            settleTools(app);
        if (writeFiles)
            writeFile(app);
    }
    return 0;
}
