// The two sides of the work area and the releases of records it shares.
#include "WorkSides.h"

#include <stdlib.h>

#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"

namespace regwork {

// Fills the two tables through which the same steps can work on the menu bar or the object menu,
// and releases records and pending copies. The lambdas supply a null first argument that the
// managers' functions take and the table's signatures leave out. The drop functions compare a copy
// with its record and free only the texts that are not shared, while the freeRegistered functions
// free a record's names without comparing. Function entries of items go through freeFunctionList
// in both cases.
const WorkSide menuBarSide = {
    &RegWork::menuBarItems_,
    &MenuBarManager::checkMenuItem,
    &MenuBarManager::checkFunction,
    [](MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        return MenuBarManager::mergeMenuBarItem(nullptr, entries, menus, all, registered);
    },
    [](MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered) {
        return MenuBarManager::mergeMenuItem(nullptr, menus, all, merged, registered);
    },
    [](MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        MenuBarManager::unmergeMenuBarItem(nullptr, entries, menus, all, registered);
    },
    [](MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered) {
        MenuBarManager::unmergeMenuItem(nullptr, menus, all, merged, registered);
    },
    [](MenuList* menus, MenuItemList* all, MenuItem* merged, ItemFunction* registered) {
        MenuBarManager::unmergeFunction(nullptr, menus, all, merged, registered);
    },
    &Menu::markModified,
    &MenuItem::markModified,
    &App::markChanged,
    itemInMenuBar,
};

// Filled by position and with the same types as menuBarSide, so the compiler does not notice an
// entry taken from the wrong manager or a mark of the other side.
const WorkSide objMenuSide = {
    &RegWork::objMenuItems_,
    &ObjMenuManager::checkMenuItem,
    &ObjMenuManager::checkFunction,
    [](MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        return ObjMenuManager::mergeObjMenuItem(nullptr, entries, menus, all, registered);
    },
    [](MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered) {
        return ObjMenuManager::mergeMenuItem(nullptr, menus, all, merged, registered);
    },
    [](MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        ObjMenuManager::unmergeObjMenuItem(nullptr, entries, menus, all, registered);
    },
    [](MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered) {
        ObjMenuManager::unmergeMenuItem(nullptr, menus, all, merged, registered);
    },
    [](MenuList* menus, MenuItemList* all, MenuItem* merged, ItemFunction* registered) {
        ObjMenuManager::unmergeFunction(nullptr, menus, all, merged, registered);
    },
    &Menu::markObjMenuChanged,
    &MenuItem::markFunctionsChanged,
    &App::markObjMenuChanged,
    itemObjectMenu,
};

void freeFunction(ItemFunction* entry) {
    if (entry == nullptr)
        return;
    // Only a command's value is a text block of the entry's own. A cascade's value points to a
    // menu, which is released separately.
    if (entry->command() != nullptr)
        free(entry->value);
    delete entry;
}

void freeFunctionList(ItemFuncList* list) {
    if (list == nullptr)
        return;
    ItemFunction* entry;
    while ((entry = list->first()) != nullptr) {
        // Has to leave the list before it is freed; otherwise first() would hand out the same
        // entry again.
        list->remove(entry);
        freeFunction(entry);
    }
    delete list;
}

void dropItemCopy(MenuItem* item, MenuItem* copy) {
    if (copy == nullptr || copy == item)
        return;
    freeFunctionList(copy->functions_);
    copy->functions_ = nullptr;
    // The comparison is by pointer, not by wording: a text still at the record's address is only
    // forgotten, one in a block of its own is freed, even if both read the same.
    freeUnshared(copy->itemId_, item->itemId_);
    freeUnshared(copy->label_, item->label_);
    freeUnshared(copy->mnemonic_, item->mnemonic_);
    freeUnshared(copy->accelerator_, item->accelerator_);
    freeUnshared(copy->acceleratorText_, item->acceleratorText_);
    freeUnshared(copy->appName_, item->appName_);
    freeUnshared(copy->menuName_, item->menuName_);
    delete copy;
}

void dropMenuCopy(Menu* menu, Menu* copy) {
    if (copy == nullptr || copy == menu)
        return;
    freeUnshared(copy->name_, menu->name_);
    freeUnshared(copy->appName_, menu->appName_);
    delete copy;
}

namespace {

// The array is shared or owned as a whole. Once it differs from kept, every line in it is freed,
// so a changed array must not reuse single lines of the record's.
void freeUnsharedLines(char**& lines, char** kept) {
    if (lines != nullptr && lines != kept) {
        for (char** l = lines; *l != nullptr; ++l)
            free(*l);
        free(lines);
    }
    lines = nullptr;
}

}  // namespace

void dropAppCopy(App* app, App* copy) {
    if (copy == nullptr || copy == app)
        return;
    copy->setCommandTable(nullptr);
    freeUnshared(copy->name_, app->name_);
    freeUnshared(copy->parentName_, app->parentName_);
    freeUnshared(copy->helpDirectory_, app->helpDirectory_);
    freeUnshared(copy->version_, app->version_);
    freeUnshared(copy->verificationKey_, app->verificationKey_);
    freeUnshared(copy->regFile_, app->regFile_);
    freeUnsharedLines(copy->description_, app->description_);
    freeUnsharedLines(copy->copyright_, app->copyright_);
    // The same pointer rule as for the texts, but a bind list goes through the library's own
    // release.
    if (copy->nameField_ != nullptr && copy->nameField_ != app->nameField_)
        QZwDbFreeFieldBindList(copy->nameField_);
    copy->nameField_ = nullptr;
    // The lists are not compared with the record's. Whatever is still needed from them has to be
    // read before the call, as discardPending does.
    delete copy->menus_;
    delete copy->menuItems_;
    delete copy->toolItems_;
    delete copy->actions_;
    copy->menus_ = nullptr;
    copy->menuItems_ = nullptr;
    copy->toolItems_ = nullptr;
    copy->actions_ = nullptr;
    delete copy;
}

// The copy must not be null: unlike the drop functions, this one does not test for it. Its texts
// are not freed, because the record uses them now.
void deleteAssignedAppCopy(App* copy) {
    copy->setCommandTable(nullptr);
    // The lists went to the record; what is left here is the record's too.
    copy->menus_ = nullptr;
    copy->menuItems_ = nullptr;
    copy->toolItems_ = nullptr;
    copy->actions_ = nullptr;
    delete copy;
}

// Must not be given a pending copy that still shares texts with its record. It takes the item out
// of no list and does not free the menus its functions point to; freeItem sees to both before it
// calls this.
void freeRegisteredItem(MenuItem* item) {
    if (item == nullptr)
        return;
    freeFunctionList(item->functions_);
    item->functions_ = nullptr;
    free(item->chain.label);
    item->chain.label = nullptr;
    item->freeNames();
    delete item;
}

// Does not touch the items of the menu; freeMenu removes and frees them before it calls this.
void freeRegisteredMenu(Menu* menu) {
    if (menu == nullptr)
        return;
    menu->freeNames();
    delete menu;
}

}  // namespace regwork
