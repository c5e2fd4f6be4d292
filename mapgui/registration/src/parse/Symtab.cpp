// The parse's name table: entries keyed by (name, kind), each made with an
// empty record of its kind.
#include "registration/Symtab.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qztext.h"

#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/MetaSymbols.h"
#include "registration/ToolItem.h"

#include "qzutil.h"
#include "qzwdb.h"
#include "ParseInternal.h"

namespace {

// These functions keep the names of one parse, each entry found by name and kind together, so a
// menu and an action may share a name. define returns the existing entry or makes one with an
// empty record from newRecord, which gives null for a kind without a record as well as when memory
// runs out. Entries own their copy of the name but not the record, so destroying a table leaves
// the records alone. releaseUnheldRecords must therefore run first: starting from the records
// marked by markHeld, it follows menus, items and functions, and frees the menu, item, tool and
// action records it did not reach.
void* newRecord(int kind) {
    switch (kind) {
    case symSymbolClass: return new (std::nothrow) MetaSymbolClass;
    case symSymbol: return new (std::nothrow) MetaSymbolType;
    case symApplication: return new (std::nothrow) App;
    case symAction: return new (std::nothrow) Action;
    case symMenu: return new (std::nothrow) Menu;
    case symMenuItem: return new (std::nothrow) MenuItem;
    case symTool: return new (std::nothrow) ToolItem;
    default: return nullptr;
    }
}

}  // namespace

Symtab::Symtab() : _Hash(50, 3, 3, 0.333f) {}

// The entries' records belong to the registry by now; the records copied
// the names, so the entries go with their own copies.
Symtab::~Symtab() {
    _HashItem** buckets = table();
    for (int i = 0; i < capacity(); ++i) {
        for (_HashItem* item = buckets[i]; item != nullptr; item = item->next()) {
            SymtabEntry* entry = static_cast<SymtabEntry*>(item->data());
            free(entry->name);
            delete entry;
        }
    }
}

// Searches with a temporary entry that borrows the caller's name. Null is looked up as the empty
// name, matching define.
SymtabEntry* Symtab::lookup(const char* name, int kind) {
    SymtabEntry probe;
    probe.name = const_cast<char*>(name != nullptr ? name : "");
    probe.kind = kind;
    _HashItem* item = find(&probe);
    return item != nullptr ? static_cast<SymtabEntry*>(item->data()) : nullptr;
}

// Defining a known name returns the same entry and record, so a later definition continues the
// earlier one. Null means the entry could not be made.
SymtabEntry* Symtab::define(const char* name, int kind) {
    if (name == nullptr) name = "";
    SymtabEntry* entry = lookup(name, kind);
    if (entry != nullptr) return entry;
    entry = new (std::nothrow) SymtabEntry;
    if (entry == nullptr) return nullptr;
    entry->name = strdup(name);
    entry->kind = kind;
    if (entry->name == nullptr) {
        delete entry;
        return nullptr;
    }
    // An undefined symbol has no record, so users of its entry must expect a null object.
    if (kind != symUndefined) {
        entry->object = newRecord(kind);
        if (entry->object == nullptr) {
            free(entry->name);
            delete entry;
            return nullptr;
        }
    }
    // The entry is both key and value, which is why hash and keyCmp read their keys as
    // SymtabEntry.
    if (insert(entry, entry) == nullptr) {
        free(entry->name);
        delete entry;
        return nullptr;
    }
    return entry;
}

unsigned long Symtab::hash(const void* key) {
    const SymtabEntry* entry = static_cast<const SymtabEntry*>(key);
    // Adding the kind gives a menu and an action of the same name different hash values.
    return static_cast<unsigned long>(_QZhash(entry->name)) + static_cast<unsigned long>(entry->kind);
}

int Symtab::keyCmp(const void* tabKey, const void* searchKey) {
    const SymtabEntry* a = static_cast<const SymtabEntry*>(tabKey);
    const SymtabEntry* b = static_cast<const SymtabEntry*>(searchKey);
    // Kinds are compared first, so zero needs both the kind and the name to match.
    if (a->kind != b->kind) return a->kind - b->kind;
    return strcoll_new(a->name, b->name);
}

const char* symtabKindName(int kind) {
    // Indexed by kind, so the order must follow the sym constants, with symTool last.
    static const char* const names[] = {"Undefined", "Symbol Class", "Symbol", "Application",
                                        "Action",    "Menu",         "Menu Item", "Tool"};
    if (kind < 0 || kind > symTool) return "UNKNOWN";
    return names[kind];
}

void forgetEntries(Symtab* table) {
    if (table == nullptr) return;
    _HashItem** buckets = table->table();
    for (int i = 0; i < table->capacity(); ++i) {
        for (_HashItem* item = buckets[i]; item != nullptr; item = item->next()) {
            SymtabEntry* entry = static_cast<SymtabEntry*>(item->data());
            free(entry->name);
            delete entry;
        }
    }
    // Without this the table would still point at the deleted entries, and the next lookup would
    // read them. It comes last because the walk needs the buckets.
    table->clear();
}

// ---- records nothing keeps ------------------------------------------------------------

namespace {

void deleteFunctionEntries(ItemFuncList* list) {
    if (list == nullptr) return;
    // The entries are gathered first because removing them from the list during the walk would
    // disturb the iterator.
    std::vector<ItemFunction*> entries;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++) entries.push_back(f);
    for (ItemFunction* f : entries) {
        list->remove(f);
        // Only a command's value is freed as text. For the menu and action types it points at
        // another record, which is released or kept by its own state.
        if (f->kind == funcAction && f->type == funcTypeCommand) free(f->value);
        delete f;
    }
}

void releaseRecord(int kind, void* record) {
    switch (kind) {
    case symMenu: {
        Menu* menu = static_cast<Menu*>(record);
        menu->freeNames();
        delete menu;
        break;
    }
    case symMenuItem: {
        MenuItem* item = static_cast<MenuItem*>(record);
        // The functions are reached through the item, so they must go before it does.
        deleteFunctionEntries(item->functions());
        item->freeNames();
        delete item;
        break;
    }
    case symTool: {
        ToolItem* tool = static_cast<ToolItem*>(record);
        deleteFunctionEntries(tool->functions());
        delete tool;
        break;
    }
    case symAction: {
        // The command stays in the application's command table and the
        // rules in the rule table; the texts and name fields are its own.
        Action* action = static_cast<Action*>(record);
        free(action->name_);
        free(action->callbackArgs);
        free(action->helpFile);
        free(action->appName);
        QZwDbFreeFieldBindList(action->nameField_);
        delete action;
        break;
    }
    default: break;
    }
}

// The records handed over and taken, of every table still alive.
std::unordered_set<const void*>& heldRecords() {
    // Allocated once and never destroyed, so it stays usable while static objects are torn down at
    // exit.
    static std::unordered_set<const void*>* held = new std::unordered_set<const void*>;
    return *held;
}

}  // namespace

// Remembers only the address. The mark lasts until releaseUnheldRecords runs on the table that
// lists the record.
void markHeld(const void* record) {
    if (record != nullptr) heldRecords().insert(record);
}

void releaseUnheldRecords(Symtab* table) {
    if (table == nullptr) return;
    // record -> (kind, kept)
    std::unordered_map<void*, std::pair<int, bool>> records;
    _HashItem** buckets = table->table();
    for (int i = 0; i < table->capacity(); ++i) {
        for (_HashItem* item = buckets[i]; item != nullptr; item = item->next()) {
            SymtabEntry* entry = static_cast<SymtabEntry*>(item->data());
            int kind = entry->kind;
            // Applications, symbol classes and symbols are not candidates and are never freed
            // here. Two entries sharing one record make a single map element, so it is freed once.
            if (entry->object != nullptr &&
                (kind == symMenu || kind == symMenuItem || kind == symTool || kind == symAction))
                records.emplace(entry->object, std::make_pair(kind, false));
        }
    }
    std::vector<std::pair<int, void*>> work;
    auto keep = [&](void* record) {
        // Pointers to records of other tables are ignored, and a record already kept is not queued
        // again, so menus that refer to each other do not loop forever.
        auto found = records.find(record);
        if (found == records.end() || found->second.second) return;
        found->second.second = true;
        work.emplace_back(found->second.first, record);
    };
    std::unordered_set<const void*>& held = heldRecords();
    // The marked records are the starting points. If a marked menu holds an item whose function
    // names an action, all three are kept, while an action nothing reaches is freed.
    for (auto& [record, state] : records)
        if (held.count(record) != 0) keep(record);
    while (!work.empty()) {
        auto [kind, record] = work.back();
        work.pop_back();
        ItemFuncList* functions = nullptr;
        if (kind == symMenuItem) functions = static_cast<MenuItem*>(record)->functions();
        if (kind == symTool) functions = static_cast<ToolItem*>(record)->functions();
        if (functions != nullptr) {
            ItemFuncListIter it(functions);
            // For these two types value is the address of a record, which the map then looks up.
            for (ItemFunction* f = it++; f != nullptr; f = it++)
                if (f->type == funcTypeMenu || f->type == funcTypeAction) keep(f->value);
        }
        if (kind == symMenu) {
            MenuItemList* items = static_cast<Menu*>(record)->items();
            if (items != nullptr) {
                MenuItemListIter it(items);
                for (MenuItem* m = it++; m != nullptr; m = it++) keep(m);
            }
        }
    }
    // The marks go with the table: a freed record's address may come back.
    for (auto& [record, state] : records) {
        // Kept records lose their marks too, so a second call on the same table would free them.
        // The caller must delete or empty the table afterwards.
        held.erase(record);
        if (!state.second) releaseRecord(state.first, record);
    }
    // No entry points at a freed record while the table lives on.
    for (int i = 0; i < table->capacity(); ++i) {
        for (_HashItem* item = buckets[i]; item != nullptr; item = item->next()) {
            SymtabEntry* entry = static_cast<SymtabEntry*>(item->data());
            // The object may already be freed; its address serves only as a key and is not
            // followed.
            auto found = records.find(entry->object);
            if (found != records.end() && !found->second.second) entry->object = nullptr;
        }
    }
}
