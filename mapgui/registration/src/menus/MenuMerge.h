// The merge, check and removal of registered menus into a manager's merged
// menus, and the collapse of single-item cascade chains, written once for
// the menu bar and the object menu. The two differ only in a few points,
// which the traits type names:
//   Manager                        the manager class (may be null in calls)
//   contributes(registered)        whether a registered item is a top entry
//   topId(label)                   a new text: the merged top entry's id
//   markTop(merged)                marks a new merged top entry
//   isTop(merged)                  whether a merged item is a top entry
//   markBelow(registered)          marks a registered item merged below a top
//   menusOf(mgr), allItemsOf(mgr)  the manager's containers
//   createItemWidgets, createSubmenuWidgets, destroyItemWidgets
//                                  the widget hooks (called only with a manager)
#pragma once

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "qztl.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/Symtab.h"
#include "src/menus/ItemCommands.h"

namespace menus {

// "a->b" as a new malloc'd text; null when memory runs out.
char* joinPath(const char* a, const char* b);
// Logs that an element is left out for lack of read permission.
void logNoReadPermission(const char* what);
// Frees a merged function entry and what it owns (a command's text and its
// started-command record). A choice in the managers' menus starts a shell
// command from a record kept under the entry's address; left behind, the
// record would outlive the entry, and an entry later made at that address
// would start the old command. The work area frees its own entries without
// this step (regwork::freeFunction): none of them is ever chosen, so none has
// a record, and a merge or a work copy always makes entries of its own.
void freeFunction(ItemFunction* function);
// Deletes a merged item with its function entries and texts: the managers'
// items, and work copies the merge core empties (for those the release of a
// record finds none).
void deleteMergedItem(MenuItem* item);
// A new merged menu of that name, marked merged; null when memory runs out.
Menu* newMergedMenu(const char* name);
// Records an id (a copy) in an item id set; makes the set when missing.
void recordId(MenuItemIdList*& list, const char* id);
// The marks of a registered item that say nothing about a merged one.
constexpr unsigned int kRegistrationMarks =
    itemContributed | itemDeleted | itemModified | itemFunctionsChanged | itemGenerated | itemObjCreated |
    itemCollapsed | itemMerged;

// Folds the menus of many registrations into one merged tree and takes them out again. Merging
// goes from mergeTop through mergeFunction to mergeMenu and mergeMenuItem, which calls
// mergeFunction again for the next level; the unmerge methods walk the same way, and the check
// methods compare along it. Merged items are found by a key built from the path of labels, so
// equal paths from two applications meet in one item. collapseChain shows a run of single-item
// cascades as one entry, and expandChain undoes that before a merge adds below it. With a null
// manager only records change.
template <class T>
struct MenuMerge {
    using Mgr = typename T::Manager;

    // ---- merging ---------------------------------------------------------------------

    static int mergeTop(Mgr* mgr, MenuItemList* tops, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        // An item without a label counts as nothing to merge, not as a failure: mergeApp stops the
        // whole application on a negative result, but goes on after 0.
        if (registered == nullptr || registered->label() == nullptr || tops == nullptr || menus == nullptr ||
            all == nullptr)
            return 0;
        const char* label = registered->label();
        char* id = T::topId(label);
        // Two texts with two uses: the id finds the merged entry, while the path names the
        // application too and is used for permissions. Application "A" with label "File" gives the
        // path "A->File".
        char* path = joinPath(registered->appName(), label);
        if (id == nullptr || path == nullptr) {
            free(id);
            free(path);
            return -1;
        }
        // Asked before the lookup, so an application without read permission neither creates an
        // entry nor adds to one that others made.
        if (isUnauthorizedElement(path, permissionRead)) {
            logNoReadPermission(label);
            free(id);
            free(path);
            return 0;
        }
        MenuItem* merged = tops->find(id);
        if (merged != nullptr) {
            // An entry that is already there may have no menu of its name. If making one fails
            // here, the merge still goes on, because mergeFunction looks the menu up again and
            // makes it when a cascade needs it.
            if (merged->menuName() != nullptr && menus->find(merged->menuName()) == nullptr) {
                Menu* m = newMergedMenu(merged->menuName());
                if (m != nullptr) {
                    m->parentItems()->add(merged);
                    menus->add(m);
                }
            }
        } else {
            merged = new (std::nothrow) MenuItem(*registered, id);
            if (merged == nullptr) {
                free(id);
                free(path);
                return -1;
            }
            // The new item starts from the registered one, whose marks describe the state of that
            // registration. They are cleared first and the merged mark is set afterwards, since
            // itemMerged is itself among the cleared bits.
            merged->setFlags(merged->flags() & ~kRegistrationMarks);
            // Execute permission is settled by the application that first creates the entry; later
            // contributions to the same entry leave it as it is.
            merged->setPermitted(isUnauthorizedElement(path, permissionExecute) ? 0 : 1);
            // For a top entry the menu name is the menu it opens, while mergeMenuItem stores the
            // menu that holds the item. Code that looks up menuName() must know which of the two
            // it has.
            merged->setMenuName(label);
            merged->markMerged();
            T::markTop(merged);
            tops->add(merged);
            all->add(merged);
        }
        free(path);
        adoptAttributes(merged, registered, tops);
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            mergeFunction(mgr, menus, all, nullptr, merged, f);
        // adoptAttributes set the name of the contributing application for the time of this merge.
        // The entry may serve several applications, so it ends up with none.
        merged->setAppName(nullptr);
        // The registration remembers which merged entry it went into; unmergeTop takes this id out
        // again.
        recordId(registered->itemIdList_, merged->itemId());
        registered->markContributed();
        free(id);
        return 0;
    }

    static int mergeMenuItem(Mgr* mgr, MenuList* menus, MenuItemList* all, Menu* holder, MenuItem* registered) {
        if (holder == nullptr || registered == nullptr || registered->label() == nullptr)
            return 0;
        // A holder "File" and a label "Open" give the key "File->Open", and for application "A"
        // the permission path "A->File->Open". A submenu is named after the id of its item, so the
        // next level down continues the key, as in "File->Open->Recent".
        char* key = joinPath(holder->name(), registered->label());
        char* path = key != nullptr ? joinPath(registered->appName(), key) : nullptr;
        // The path stays null when the key could not be made, so this one test covers both
        // allocations.
        if (path == nullptr) {
            free(key);
            return -1;
        }
        if (isUnauthorizedElement(path, permissionRead)) {
            logNoReadPermission(key);
            free(key);
            free(path);
            return 0;
        }
        MenuItem* merged = holder->items()->find(key);
        if (merged == nullptr) {
            merged = new (std::nothrow) MenuItem(*registered, key);
            if (merged == nullptr) {
                free(key);
                free(path);
                return -1;
            }
            // Besides the registration marks, the marks of a top entry go too. An item inside a
            // menu must not pass for a top one, because isTop decides how its submenu is named and
            // whether it may join a chain.
            merged->setFlags(merged->flags() & ~(kRegistrationMarks | itemInMenuBar | itemObjectMenu));
            merged->setPermitted(isUnauthorizedElement(path, permissionExecute) ? 0 : 1);
            merged->markMerged();
            merged->setMenuName(holder->name());
            // A merged item below the top is listed twice, in the list of all items and in its
            // holder. unmergeMenuItem has to take it out of both before deleting it.
            all->add(merged);
            holder->items()->add(merged);
        }
        free(path);
        adoptAttributes(merged, registered, holder->items());
        // mergeFunction returns 0 or a negative number, so the sum is negative as soon as one
        // function fails, and the remaining ones are still merged. Three functions with one
        // conflict give -1.
        int sum = 0;
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            sum += mergeFunction(mgr, menus, all, holder, merged, f);
        merged->setAppName(nullptr);
        recordId(registered->itemIdList_, key);
        registered->markContributed();
        T::markBelow(registered);
        free(key);
        return sum;
    }

    static int mergeMenu(Mgr* mgr, MenuList* menus, MenuItemList* all, Menu* merged, Menu* registered) {
        if (merged == nullptr || registered == nullptr)
            return 0;
        int sum = 0;
        // The registered menu does not change while it is merged.
        MenuItemListIter it(registered->items());
        for (MenuItem* item = it++; item != nullptr; item = it++)
            sum += mergeMenuItem(mgr, menus, all, merged, item);
        // unmergeMenu removes this name again when the registration is withdrawn.
        recordId(registered->itemIdList_, merged->name());
        registered->markContributed();
        return sum;
    }

    static int mergeFunction(Mgr* mgr, MenuList* menus, MenuItemList* all, Menu* holder, MenuItem* merged,
                             ItemFunction* registered) {
        if (merged == nullptr || registered == nullptr || merged->functions() == nullptr)
            return 0;
        // A function that conflicts with what the merged item already does is refused before
        // anything is changed, so the item keeps its earlier functions.
        if (checkMenuItemFunction(nullptr, 0, merged, registered) != 0) {
            _QZwError = 17;
            return -1;
        }
        ItemFuncList* functions = merged->functions();
        // A chain may run only through menus with a single item, and this merge may be about to
        // add a second one. The chain is therefore opened at this item first, and what lies below
        // is collapsed again as a chain of its own.
        if (functions->kind() == funcCascade && functions->size() > 0 && merged->isAttached()) {
            expandChain(mgr, merged, nullptr);
            Menu* below = merged->cascadeMenu();
            if (below != nullptr && below->firstItem() != nullptr)
                collapseChain(mgr, below->firstItem(), nullptr);
        }
        if (mgr != nullptr)
            T::createItemWidgets(mgr, holder, merged, registered);
        // The merged item gets an entry of its own and never holds the registered one, so a
        // registration can be freed without leaving this list with a dead entry.
        ItemFunction* entry = new (std::nothrow) ItemFunction(registered->kind, registered->type, nullptr);
        if (entry == nullptr)
            return -1;
        if (registered->kind == funcCascade) {
            // The name must be the same on every merge, or a second application would open a
            // second menu instead of joining the first. A top entry "File" opens the menu "File";
            // the item "File->Open" opens the menu "File->Open".
            const char* name = T::isTop(merged) ? merged->label() : merged->itemId();
            Menu* menu = menus->find(name);
            if (menu == nullptr) {
                menu = newMergedMenu(name);
                if (menu == nullptr) {
                    delete entry;
                    return -1;
                }
                menus->add(menu);
            }
            // A later application merging into the same cascade finds the item already recorded,
            // so a parent is entered once.
            if (menu->parentItems()->find(merged->itemId()) == nullptr)
                menu->parentItems()->add(merged);
            // The entry points at the merged menu, not at the registered one. The menu belongs to
            // the menu list, so dropping the entry does not drop the menu.
            entry->value = menu;
            int r = mergeMenu(mgr, menus, all, menu, registered->menu());
            if (r < 0) {
                delete entry;
                return r;
            }
        } else if (registered->kind == funcAction && registered->type == funcTypeCommand) {
            // The text must be a copy, because freeFunction frees the value of a command entry.
            entry->value = registered->command() != nullptr ? strdup(registered->command()) : nullptr;
            if (registered->command() != nullptr && entry->value == nullptr) {
                delete entry;
                return -1;
            }
        } else {
            // Other kinds share the registered value. freeFunction leaves such a value alone, and
            // unmergeFunction recognises an action by this very pointer.
            entry->value = registered->value;
        }
        if (functions->kind() == funcCascade && functions->size() > 0) {
            // A cascade keeps its one cascade entry; the menu merged into it.
            freeFunction(entry);
        } else if (functions->add(entry) == 0) {
            freeFunction(entry);
            return -1;
        }
        // The item count after the merge decides the display. One item makes the cascade a
        // candidate for a chain: "Open" holding only "Recent" is shown as "Open: Recent". With no
        // items there is nothing to open, so the widgets go while the records stay.
        if (functions->kind() == funcCascade) {
            Menu* menu = merged->cascadeMenu();
            int n = menu != nullptr ? menu->items()->size() : 0;
            if (n == 1 && !merged->isAttached())
                collapseChain(mgr, merged, nullptr);
            else if (n == 0 && mgr != nullptr)
                T::destroyItemWidgets(mgr, merged);
        }
        return 0;
    }

    // ---- checks for the work area -------------------------------------------------------

    static int checkMenuItem(Menu* merged, MenuItem* registered) {
        if (merged == nullptr || registered == nullptr || registered->label() == nullptr)
            return 0;
        char* key = joinPath(merged->name(), registered->label());
        MenuItem* item = key != nullptr ? merged->items()->find(key) : nullptr;
        free(key);
        // A registered item without a merged counterpart cannot conflict with anything.
        if (item == nullptr)
            return 0;
        // The result is not used: differing attributes do not make the check fail, only a
        // conflicting function does.
        checkMenuItemAttributes(nullptr, 0, item, registered->precedence(), registered->mnemonic(),
                                registered->accelerator());
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            if (checkFunction(item, f) != 0)
                return -1;
        return 0;
    }

    static int checkFunction(MenuItem* merged, ItemFunction* registered) {
        if (merged == nullptr || registered == nullptr)
            return 0;
        if (checkMenuItemFunction(nullptr, 0, merged, registered) != 0)
            return -1;
        // Only a cascade has a level below it, so for other kinds the comparison of the functions
        // is the whole answer.
        if (registered->kind != funcCascade)
            return 0;
        if (registered->type != funcTypeMenu || registered->menu() == nullptr)
            return -1;
        // Both trees are walked in step: each registered item is looked up in the menu that the
        // merged item opens, and checkMenuItem calls back here for the next level. The first
        // conflict ends the walk with -1.
        MenuItemListIter items(registered->menu()->items());
        for (MenuItem* item = items++; item != nullptr; item = items++) {
            ItemFuncListIter fs(merged->functions());
            for (ItemFunction* f = fs++; f != nullptr; f = fs++)
                if (f->menu() != nullptr && checkMenuItem(f->menu(), item) != 0)
                    return -1;
        }
        return 0;
    }

    // ---- removal ----------------------------------------------------------------------

    static void unmergeTop(Mgr* mgr, MenuItemList* tops, MenuList* menus, MenuItemList* all, MenuItem* registered) {
        if (registered == nullptr || registered->label() == nullptr || tops == nullptr)
            return;
        char* id = T::topId(registered->label());
        MenuItem* merged = id != nullptr ? tops->find(id) : nullptr;
        free(id);
        if (merged == nullptr)
            return;
        // Works because mergeTop stored the entry's own menu under menuName.
        Menu* menu = merged->menuName() != nullptr ? menus->find(merged->menuName()) : nullptr;
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++) {
            // The cascade goes straight to unmergeMenu and not through unmergeFunction, which
            // would delete the menu once it is empty. The top entry thus keeps its menu, and a
            // later mergeTop can fill it again.
            if (f->kind == funcCascade) {
                if (menu != nullptr)
                    unmergeMenu(mgr, menus, all, menu, f->menu());
            } else {
                // A top entry of its own (an object-menu action) loses the
                // function; the entry itself stays, like an emptied cascade.
                unmergeFunction(mgr, menus, all, merged, f);
            }
        }
        if (registered->itemIdList() != nullptr)
            registered->itemIdList()->remove(merged->itemId());
        // Empty means different things by kind: a cascade still has its one entry but no items in
        // its menu, while any other entry has lost its last function.
        bool empty = merged->functions()->kind() == funcCascade
                         ? (menu == nullptr || menu->items()->size() == 0)
                         : merged->functions()->size() == 0;
        // Only the widgets are destroyed; the entry stays in the list of tops.
        if (empty && mgr != nullptr)
            T::destroyItemWidgets(mgr, merged);
    }

    static void unmergeMenu(Mgr* mgr, MenuList* menus, MenuItemList* all, Menu* merged, Menu* registered) {
        if (merged == nullptr || registered == nullptr)
            return;
        // The loop runs over the registered items, which the removal does not take out. Items
        // deleted from the merged menu on the way therefore do not disturb the iterator.
        MenuItemListIter it(registered->items());
        for (MenuItem* item = it++; item != nullptr; item = it++)
            unmergeMenuItem(mgr, menus, all, merged, item);
        if (registered->itemIdList() != nullptr)
            registered->itemIdList()->remove(merged->name());
    }

    static void unmergeMenuItem(Mgr* mgr, MenuList* menus, MenuItemList* all, Menu* holder, MenuItem* registered) {
        if (holder == nullptr || registered == nullptr || registered->label() == nullptr ||
            holder->items()->size() == 0)
            return;
        char* key = joinPath(holder->name(), registered->label());
        MenuItem* merged = key != nullptr ? holder->items()->find(key) : nullptr;
        if (merged == nullptr) {
            free(key);
            return;
        }
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++)
            unmergeFunction(mgr, menus, all, merged, f);
        if (registered->itemIdList() != nullptr)
            registered->itemIdList()->remove(key);
        free(key);
        ItemFuncList* functions = merged->functions();
        // Removing a contribution can leave a cascade with a single item, which then becomes a
        // chain. If "Open" held "Recent" and "Other" and "Other" goes, the entry reads "Open:
        // Recent".
        if (functions->kind() == funcCascade && functions->size() > 0) {
            Menu* menu = merged->cascadeMenu();
            if (menu != nullptr && menu->items()->size() == 1)
                collapseChain(mgr, merged, nullptr);
            else if ((menu == nullptr || menu->items()->size() == 0) && mgr != nullptr)
                T::destroyItemWidgets(mgr, merged);
        }
        // An item lives as long as one function is left, perhaps from another application. When
        // none is left it first leaves both lists, then loses its widgets, and is deleted last,
        // since the widget hook still takes the item.
        if (functions->size() == 0) {
            holder->items()->remove(merged);
            all->remove(merged);
            if (mgr != nullptr)
                T::destroyItemWidgets(mgr, merged);
            deleteMergedItem(merged);
        }
    }

    static void unmergeFunction(Mgr* mgr, MenuList* menus, MenuItemList* all, MenuItem* merged,
                                ItemFunction* registered) {
        if (merged == nullptr || registered == nullptr || merged->functions() == nullptr)
            return;
        ItemFuncList* functions = merged->functions();
        ItemFunction* match = nullptr;
        ItemFuncListIter it(functions);
        for (ItemFunction* f = it++; f != nullptr && match == nullptr; f = it++) {
            if (f->kind != registered->kind)
                continue;
            // Cascades and built-ins match by kind alone. An action is matched by its value
            // pointer, which merging shared, and a command by its text, which merging copied.
            if (f->kind == funcCascade || f->kind == funcBuiltin)
                match = f;
            else if (registered->type == funcTypeAction && f->type == funcTypeAction)
                match = f->value == registered->value ? f : nullptr;
            else if (registered->type == funcTypeCommand && f->type == funcTypeCommand)
                match = strcmp_new(f->command(), registered->command()) == 0 ? f : nullptr;
        }
        if (match == nullptr)
            return;
        if (match->kind == funcCascade) {
            Menu* menu = match->menu();
            unmergeMenu(mgr, menus, all, menu, registered->menu());
            // Items of other applications are still in the menu, so the menu and the cascade entry
            // both stay.
            if (menu != nullptr && menu->items()->size() > 0)
                return;
            functions->remove(match);
            if (menu != nullptr) {
                // The menu is removed from the list by name, so this must come before freeNames.
                menus->remove(menu->name());
                menu->freeNames();
                delete menu;
            }
            delete match;
        } else {
            functions->remove(match);
            // A command entry owns its text and perhaps a started-command record, which a plain
            // delete would leave behind.
            freeFunction(match);
        }
    }

    // ---- chains of single-item cascades ---------------------------------------------------

    static void collapseChain(Mgr* mgr, MenuItem* item, MenuItem* stop) {
        if (item == nullptr || T::isTop(item) || item->functions() == nullptr ||
            item->functions()->kind() != funcCascade)
            return;
        ItemChainLink* link = item->parentLink();
        // The item already heads a chain, so there is nothing to build.
        if (item->isAttached() && link->first == item)
            return;
        // An item further down a chain cannot head another one. The whole chain is opened and
        // built anew from its head, up to the same stop.
        if (item->isAttached()) {
            MenuItem* head = link->first;
            expandChain(mgr, head, nullptr);
            collapseChain(mgr, head, stop);
            return;
        }
        // Collects from the item downwards as long as each menu holds exactly one item. The last
        // member may be a plain function, a cascade with several items, or the given stop.
        std::vector<MenuItem*> chain;
        for (MenuItem* cur = item; cur != nullptr;) {
            chain.push_back(cur);
            if (cur == stop)
                break;
            ItemFunction* f = cur->functions() != nullptr && cur->functions()->kind() == funcCascade
                                  ? cur->firstFunction()
                                  : nullptr;
            Menu* menu = f != nullptr ? f->menu() : nullptr;
            if (menu == nullptr || menu->items()->size() != 1)
                break;
            cur = menu->firstItem();
            // The bound ends the walk even if menus should lead back into each other.
            if (cur == nullptr || chain.size() > 1000)
                break;
        }
        if (chain.size() < 2)
            return;
        // Members may still belong to an older chain, for instance one that began lower down. It
        // is opened from its head, so that no item outside the new chain keeps links to the old
        // one.
        for (MenuItem* c : chain)
            if (c->isAttached())
                expandChain(mgr, c->parentLink()->first, nullptr);
        // The labels "Tools", "Net" and "Ping" become "Tools: Net: Ping". The separator is added
        // only when some text is already there.
        std::string joined;
        for (MenuItem* c : chain) {
            if (!joined.empty())
                joined += ": ";
            joined += c->label() != nullptr ? c->label() : "";
        }
        if (mgr != nullptr)
            for (MenuItem* c : chain)
                T::destroyItemWidgets(mgr, c);
        MenuItem* head = chain.front();
        MenuItem* tail = chain.back();
        // Every member learns both ends, so a chain can be opened from any of its items. The
        // joined label is kept by the tail alone.
        for (MenuItem* c : chain) {
            ItemChainLink* l = c->parentLink();
            l->first = head;
            l->last = tail;
            free(l->label);
            l->label = nullptr;
            c->markCollapsed();
        }
        tail->parentLink()->label = strdup(joined.c_str());
        if (mgr == nullptr || head->menuName() == nullptr)
            return;
        // The tail stands for the whole chain, but its widget belongs where the head was, so the
        // holder is the head's menu.
        Menu* holder = T::menusOf(mgr)->find(head->menuName());
        if (holder == nullptr)
            return;
        ItemFunction* f = tail->firstFunction();
        T::createItemWidgets(mgr, holder, tail, f);
        // A tail that is itself a cascade still opens its menu of several items, so it needs the
        // submenu widgets as well.
        if (f != nullptr && f->kind == funcCascade)
            T::createSubmenuWidgets(mgr, tail);
    }

    static void expandChain(Mgr* mgr, MenuItem* item, MenuItem* stop) {
        if (item == nullptr || !item->isAttached() || T::isTop(item))
            return;
        ItemChainLink* link = item->parentLink();
        MenuItem* head = link->first;
        if (head == nullptr)
            head = item;
        // Opening at a lower member splits the chain behind it. With A, B, C and D opened at B,
        // the results are the chains A-B and C-D.
        if (item != head) {
            // Read before the chain is opened, because the opening clears the links.
            MenuItem* tail = link->last;
            expandChain(mgr, head, nullptr);
            collapseChain(mgr, head, item);
            Menu* below = item->cascadeMenu();
            if (below != nullptr && below->firstItem() != nullptr)
                collapseChain(mgr, below->firstItem(), tail);
            return;
        }
        MenuItem* end = stop != nullptr ? stop : link->last;
        // The members are gathered before a link is cleared, since the walk relies on isAttached
        // to tell where the chain ends.
        std::vector<MenuItem*> chain;
        for (MenuItem* cur = head; cur != nullptr && cur->isAttached();) {
            chain.push_back(cur);
            if (cur == end || chain.size() > 1000)
                break;
            Menu* menu = cur->cascadeMenu();
            cur = menu != nullptr ? menu->firstItem() : nullptr;
        }
        // The collapsed chain is shown by its tail, so that is where the widgets are taken down,
        // before the link to it is cleared.
        if (mgr != nullptr && link->last != nullptr)
            T::destroyItemWidgets(mgr, link->last);
        for (MenuItem* c : chain) {
            ItemChainLink* l = c->parentLink();
            c->clearCollapsed();
            l->first = nullptr;
            l->last = nullptr;
            free(l->label);
            l->label = nullptr;
        }
        if (mgr == nullptr)
            return;
        MenuList* menus = T::menusOf(mgr);
        for (MenuItem* c : chain)
            T::createItemWidgets(mgr, c->menuName() != nullptr ? menus->find(c->menuName()) : nullptr, c,
                                 c->firstFunction());
        for (MenuItem* c : chain) {
            T::createItemWidgets(mgr, c->menuName() != nullptr ? menus->find(c->menuName()) : nullptr, c,
                                 c->firstFunction());
            if (c->functions() != nullptr && c->functions()->kind() == funcCascade)
                T::createSubmenuWidgets(mgr, c);
        }
    }

private:
    // Steps shared by top entries and menu items: the attribute warnings and
    // the attributes the merged item still lacks.
    static void adoptAttributes(MenuItem* merged, MenuItem* registered, MenuItemList* list) {
        merged->setAppName(registered->appName());
        // The comparison comes before the gaps are filled, so it sees what earlier applications
        // set and not values just taken from this one.
        checkMenuItemAttributes(nullptr, 0, merged, registered->precedence(), registered->mnemonic(),
                                registered->accelerator());
        // A negative precedence means none was given, and the first application that gives one
        // decides. From -1 a registered 50 is adopted, and a later 20 changes nothing. The item is
        // removed and added again so that the list can place it with its new precedence.
        if (merged->precedence() < 0 && registered->precedence() >= 0) {
            merged->setPrecedence(registered->precedence());
            list->remove(merged);
            list->add(merged);
        }
        if (merged->mnemonic() == nullptr && registered->mnemonic() != nullptr)
            merged->setMnemonic(registered->mnemonic());
        if (merged->accelerator() == nullptr && registered->accelerator() != nullptr)
            merged->setAccelerator(strdup(registered->accelerator()));
    }
};

}  // namespace menus
