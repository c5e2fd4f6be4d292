// The registration parser's name table: one entry per (name, kind), so that a
// name used before its definition and a name defined twice end up at one
// record. Also the message and checks of a menu item's second definition,
// which the parse, the menu managers and the registration work area share.
#pragma once

#include "qzhash.h"

class MenuItem;
struct ItemFunction;

// Entry kinds; symtabKindName gives their display names.
enum SymtabKind {
    symUndefined = 0,
    symSymbolClass = 1,  // record: MetaSymbolClass
    symSymbol = 2,       // "class:type"; record: MetaSymbolType
    symApplication = 3,  // App
    symAction = 4,       // Action
    symMenu = 5,         // Menu
    symMenuItem = 6,     // MenuItem
    symTool = 7,         // ToolItem
};

// Entry flags, set by the parse.
enum { symDefined = 1, symReferenced = 2 };

struct SymtabEntry {
    char* name = nullptr;  // owned copy
    int kind = symUndefined;
    int flags = 0;
    void* object = nullptr;  // the record made with the entry; none for kind 0
};

// 50 buckets. Destroying the table frees its entries' holders only: the
// records (taken over by the registry) and the names stay.
class Symtab : public _Hash {
public:
    Symtab();
    ~Symtab() override;
    Symtab(const Symtab&) = delete;
    Symtab& operator=(const Symtab&) = delete;

    // The entry of (name, kind): the existing one, or a new one with a copy of
    // the name, flags 0 and a new empty record of the kind. Null when memory
    // runs out.
    SymtabEntry* define(const char* name, int kind);
    SymtabEntry* lookup(const char* name, int kind);

    // Keys are entries: the text hash of the name plus the kind.
    unsigned long hash(const void* key) override;
    // The kinds' difference, else the names in the locale's collation order.
    int keyCmp(const void* tabKey, const void* searchKey) override;
};

// "Undefined", "Symbol Class", "Symbol", "Application", "Action", "Menu",
// "Menu Item", "Tool"; "UNKNOWN" for any other kind.
const char* symtabKindName(int kind);

// Appends a plain message entry (type 1 warning, 2 error): "Application: ",
// "Menu: " and "Item: " lines for the names given (taken as plain text, never
// as a format), then "Warning: " or "Error: " and the formatted text.
void menuItemMessage(int type, const char* file, int line, const char* app, const char* menu, const char* item,
                     const char* format, ...);
// Compares a second definition with the stored item and reports a warning
// for each of precedence, mnemonic (first characters) and accelerator that is
// given on both sides and differs; the number of warnings (0 without an
// item). Never changes the item.
int checkMenuItemAttributes(const char* file, int line, MenuItem* stored, int precedence, const char* mnemonic,
                            const char* accelerator);
// 1 (and an error reported) when the item has functions of another kind than
// the new entry's; 0 otherwise, also without an entry.
int checkMenuItemFunction(const char* file, int line, MenuItem* stored, ItemFunction* function);
