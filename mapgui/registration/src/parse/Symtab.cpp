// The parse's name table: entries keyed by (name, kind), each made with an
// empty record of its kind.
#include "registration/Symtab.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "qztext.h"

#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/MetaSymbols.h"
#include "registration/ToolItem.h"

#include "qzutil.h"

namespace {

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

SymtabEntry* Symtab::lookup(const char* name, int kind) {
    SymtabEntry probe;
    probe.name = const_cast<char*>(name != nullptr ? name : "");
    probe.kind = kind;
    _HashItem* item = find(&probe);
    return item != nullptr ? static_cast<SymtabEntry*>(item->data()) : nullptr;
}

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
    if (kind != symUndefined) {
        entry->object = newRecord(kind);
        if (entry->object == nullptr) {
            free(entry->name);
            delete entry;
            return nullptr;
        }
    }
    if (insert(entry, entry) == nullptr) {
        free(entry->name);
        delete entry;
        return nullptr;
    }
    return entry;
}

unsigned long Symtab::hash(const void* key) {
    const SymtabEntry* entry = static_cast<const SymtabEntry*>(key);
    return static_cast<unsigned long>(_QZhash(entry->name)) + static_cast<unsigned long>(entry->kind);
}

int Symtab::keyCmp(const void* tabKey, const void* searchKey) {
    const SymtabEntry* a = static_cast<const SymtabEntry*>(tabKey);
    const SymtabEntry* b = static_cast<const SymtabEntry*>(searchKey);
    if (a->kind != b->kind) return a->kind - b->kind;
    return strcoll_new(a->name, b->name);
}

const char* symtabKindName(int kind) {
    static const char* const names[] = {"Undefined", "Symbol Class", "Symbol", "Application",
                                        "Action",    "Menu",         "Menu Item", "Tool"};
    if (kind < 0 || kind > symTool) return "UNKNOWN";
    return names[kind];
}
