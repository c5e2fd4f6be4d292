// A text picture of a manager's merged menus: one line per merged item in
// menu order, indented by depth, with its id, precedence, permission,
// chain and functions; collapsed chains show on their tail.
#pragma once

#include <string>

#include "registration/Action.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"

namespace menutest {

// Turns a merged menu tree into text that a test can compare: dumpMenus() walks the top items,
// dumpItem() writes an item's line and calls itself for the items of its cascade, and
// functionText() renders each function on that line. A cascade to a menu named "file" shows as
// menu(file), a builtin with f. before its name, a command as its quoted text after an exclamation
// mark, and an action as action(app:name). Missing names show as "?" and missing labels, ids or
// commands as empty quotes.
inline std::string functionText(ItemFunction* f) {
    switch (f->kind) {
    case funcCascade:
        return std::string("menu(") + (f->menu() != nullptr && f->menu()->name() != nullptr ? f->menu()->name() : "?") +
               ")";
    case funcBuiltin:
        return std::string("f.") + (f->builtin() != nullptr ? f->builtin()->name : "?");
    case funcAction:
        // A command has the same kind as an action and differs by its type, so the type is tested
        // before action() is asked.
        if (f->type == funcTypeCommand)
            return std::string("!\"") + (f->command() != nullptr ? f->command() : "") + "\"";
        if (f->action() != nullptr)
            return std::string("action(") + (f->action()->appName != nullptr ? f->action()->appName : "?") + ":" +
                   (f->action()->name() != nullptr ? f->action()->name() : "?") + ")";
        return "action(?)";
    default:
        return "?";
    }
}

inline void dumpItem(std::string& out, MenuItem* item, int depth) {
    // Two blanks for each level: an item at depth 3 starts after six.
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += std::string("\"") + (item->label() != nullptr ? item->label() : "") + "\"";
    out += std::string(" id=\"") + (item->itemId() != nullptr ? item->itemId() : "") + "\"";
    out += " <" + std::to_string(item->precedence()) + ">";
    if (!item->isPermitted())
        out += " no-execute";
    if (item->isAttached()) {
        ItemChainLink* l = item->parentLink();
        out += l->first == item ? " chain-head" : " in-chain";
        if (l->label != nullptr)
            out += std::string(" shown=\"") + l->label + "\"";
    }
    ItemFuncListIter fs(item->functions());
    for (ItemFunction* f = fs++; f != nullptr; f = fs++)
        out += " " + functionText(f);
    out += "\n";
    Menu* menu = item->cascadeMenu();
    // The item's own line is already written here. The limit ends the recursion if a menu leads
    // back to itself: items at depth 21 are still printed, but their cascades are not opened.
    if (menu == nullptr || depth > 20)
        return;
    MenuItemListIter it(menu->items());
    for (MenuItem* m = it++; m != nullptr; m = it++)
        dumpItem(out, m, depth + 1);
}

inline std::string dumpMenus(MenuItemList* tops) {
    std::string out;
    MenuItemListIter it(tops);
    for (MenuItem* top = it++; top != nullptr; top = it++)
        dumpItem(out, top, 0);
    return out;
}

}  // namespace menutest
