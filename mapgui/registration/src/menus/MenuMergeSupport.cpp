// The small helpers of the merge core.
#include "src/menus/MenuMerge.h"

namespace menus {

// Helpers for building path texts, releasing merged records and noting ids, used by the merge
// templates. Ownership is what ties them together: deleteMergedItem empties an item through
// freeFunction, and recordId keeps a copy of the id only when the list took it.
char* joinPath(const char* a, const char* b) {
    // The 3 covers the arrow and the final zero: "File" and "Open" need 4 + 4 + 3 = 11 bytes.
    size_t n = strlen(a != nullptr ? a : "") + strlen(b != nullptr ? b : "") + 3;
    char* text = static_cast<char*>(malloc(n));
    if (text != nullptr)
        snprintf(text, n, "%s->%s", a != nullptr ? a : "", b != nullptr ? b : "");
    return text;
}

void logNoReadPermission(const char* what) {
    QZuLogS(80, 4, "qzw", 6, 0, "Item %s has no read permission.\n", what != nullptr ? what : "");
}

void freeFunction(ItemFunction* function) {
    if (function == nullptr)
        return;
    // Only a command entry owns its value; for other kinds it points to a merged menu or is shared
    // with the registration.
    if (function->kind == funcAction && function->type == funcTypeCommand) {
        releaseItemCommand(function);
        free(function->value);
    }
    delete function;
}

// Through freeFunction, not the work area's freeRegisteredItem: an entry of
// a manager's item may have started a command, whose record goes with it.
void deleteMergedItem(MenuItem* item) {
    if (item == nullptr)
        return;
    if (item->functions() != nullptr) {
        ItemFuncList* functions = item->functions();
        while (functions->size() > 0) {
            ItemFunction* f = functions->first();
            functions->remove(f);
            freeFunction(f);
        }
    }
    ItemChainLink* link = item->parentLink();
    // Set only on the tail of a collapsed chain; otherwise null, which free accepts.
    free(link->label);
    link->label = nullptr;
    item->freeNames();
    delete item;
}

Menu* newMergedMenu(const char* name) {
    Menu* menu = new (std::nothrow) Menu;
    if (menu == nullptr)
        return nullptr;
    menu->setName(name);
    menu->markMerged();
    return menu;
}

void recordId(MenuItemIdList*& list, const char* id) {
    if (id == nullptr)
        return;
    if (list == nullptr)
        list = new (std::nothrow) MenuItemIdList;
    if (list == nullptr)
        return;
    char* copy = strdup(id);
    if (copy == nullptr)
        return;
    // A result other than the copy means the list did not take it, so it is still ours to free.
    if (list->add(copy) != copy)
        free(copy);
}

}  // namespace menus
