// The menu bar and the object menu are changed through the same steps; what
// differs between the two (the manager whose merge rules apply, the work
// entries looked in, the marks set and cleared) is one table per side. Also
// the releases of records and pending copies the work area's files share.
#pragma once

#include <vector>

#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

class RegWork;

namespace regwork {

struct WorkSide {
    MenuItemList* RegWork::*entries;  // the work entries of the side
    int (*checkItem)(Menu* merged, MenuItem* registered);
    int (*checkFunction)(MenuItem* merged, ItemFunction* registered);
    int (*mergeTop)(MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered);
    int (*mergeItem)(MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered);
    void (*unmergeTop)(MenuItemList* entries, MenuList* menus, MenuItemList* all, MenuItem* registered);
    void (*unmergeItem)(MenuList* menus, MenuItemList* all, Menu* merged, MenuItem* registered);
    void (*unmergeFunction)(MenuList* menus, MenuItemList* all, MenuItem* merged, ItemFunction* registered);
    void (Menu::*markMenu)();
    void (MenuItem::*markItem)();
    void (App::*markApp)();
    unsigned int topLevelMark;  // cleared when an item leaves the top level
};

extern const WorkSide menuBarSide;
extern const WorkSide objMenuSide;

// A function entry and, for a shell command, its text. Unlike the managers'
// release (menus::freeFunction) no started-command record is dropped: only a
// choice in a manager's merged menus makes one, under the manager's entry,
// and the entries here (of registered records and of the work copies) are
// never chosen and never that entry: a merge and a work copy make their own.
void freeFunction(ItemFunction* entry);
// Every entry of the list, then the list.
void freeFunctionList(ItemFuncList* list);
// The text when the record does not share it with `kept` (a pending copy's
// texts start as the record's own).
inline void freeUnshared(char*& text, const char* kept) {
    if (text != nullptr && text != kept)
        free(text);
    text = nullptr;
}

// Dropping a pending copy that nothing was taken over from: its function
// entries (copies) and the texts it does not share with the record go too.
void dropItemCopy(MenuItem* item, MenuItem* copy);
void dropMenuCopy(Menu* menu, Menu* copy);
// The copy of an application shares the instance table and, unless changed,
// the texts; its lists are its own.
void dropAppCopy(App* app, App* copy);
// After App::assign took the copy over: only the record goes.
void deleteAssignedAppCopy(App* copy);

// The entries of a registry list, taken before a walk that may change it.
template <class T, class Iter, class List>
std::vector<T*> entriesOf(List* list) {
    std::vector<T*> out;
    if (list == nullptr)
        return out;
    Iter it(list);
    for (T* entry = it++; entry != nullptr; entry = it++)
        out.push_back(entry);
    return out;
}
inline std::vector<App*> appsOf(AppList* list) { return entriesOf<App, AppListIter>(list); }
inline std::vector<Menu*> menusOf(MenuList* list) { return entriesOf<Menu, MenuListIter>(list); }
inline std::vector<MenuItem*> itemsOf(MenuItemList* list) { return entriesOf<MenuItem, MenuItemListIter>(list); }
inline std::vector<ToolItem*> toolsOf(ToolItemList* list) { return entriesOf<ToolItem, ToolItemListIter>(list); }

// A list holds an item under its id; only that very record is taken out.
inline void removeIfHeld(MenuItemList* list, MenuItem* item) {
    if (list != nullptr && item != nullptr && item->itemId() != nullptr && list->find(item->itemId()) == item)
        list->remove(item);
}

// A registered item or menu leaving for good (deleted by the update, or made
// during an update that is dropped), or an item of the work copies. Their
// function entries go through freeFunctionList: none has a started-command
// record (see freeFunction), so menus::deleteMergedItem's release step would
// have nothing to do for them.
void freeRegisteredItem(MenuItem* item);
void freeRegisteredMenu(Menu* menu);

}  // namespace regwork
