// Helpers of both managers' widgets and records.
#include <ctype.h>

#include "src/menus/MenuLists.h"
#include "src/menus/MenuWidgets.h"

namespace menus {

std::string widgetName(const char* stem, const char* label) {
    std::string name = stem != nullptr ? stem : "menu";
    name += '_';
    bool underscore = false;
    for (const char* p = label != nullptr ? label : ""; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (isalnum(c)) {
            name += static_cast<char>(c);
            underscore = false;
        } else if (!underscore) {
            name += '_';
            underscore = true;
        }
    }
    return name;
}

const char* notStartedText() { return "The action(s) associated to this item could not be started."; }

void freeMerged(MenuItemList* all, MenuList* menus) {
    std::vector<MenuItem*> items;
    if (all != nullptr) {
        MenuItemListIter it(all);
        for (MenuItem* item = it++; item != nullptr; item = it++)
            items.push_back(item);
    }
    std::vector<Menu*> merged;
    if (menus != nullptr) {
        MenuListIter it(menus);
        for (Menu* menu = it++; menu != nullptr; menu = it++)
            merged.push_back(menu);
    }
    for (MenuItem* item : items) {
        all->remove(item);
        deleteMergedItem(item);
    }
    for (Menu* menu : merged) {
        menus->remove(menu->name());
        menu->freeNames();
        delete menu;
    }
}

}  // namespace menus
