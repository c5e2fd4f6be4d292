// What the program generator writes for each attribute of each table.
#pragma once

#include <cstddef>
#include <cstdint>

enum GenForm {
    F_TEXT,       // always, the text (empty when there is none)
    F_TEXT_PLUS,  // only a text that is not empty
    F_NUMBER,
    F_ENUM,           // name and the value as a comment
    F_PLAIN_ENUM,     // name only
    F_BITSET,         // the name of the value's highest bit and the value
    F_OWN_VPROTO,     // a vertex protocol of the record itself
    F_GPROTO,         // a graph protocol of an endpoint, text may be empty
    F_ENDPOINT,       // graph protocol (may be empty) or vertex protocol
    F_ENDPOINT_PLUS,  // graph protocol (only when not empty) or vertex protocol
    F_MGMT_EXT,
    F_MGMT_ADDR,
};

enum GenEnum {
    E_NONE,
    E_BINDING,
    E_LAYOUT,
    E_GRAPH,
    E_OPSTATE,
    E_UNKNOWN,
    E_OWNER,
    E_KIND,
    E_SERVICE,
    E_AVAIL,
    E_ALARM
};

// Which value chooses a graph end: the entry's binding or a slot's value.
enum GenSelector { SEL_NONE, SEL_BINDING, SEL_SLOT };

struct GenRow {
    const char* name;
    uint32_t bit;
    int slot;
    GenForm form;
    GenEnum table;
    const char* constant;
    uint32_t onlyWithBit;  // 0: always
    GenSelector selector;
    int selectorSlot;
    uint32_t graphWhen;  // bit v set: the selector's value v names a graph end
    bool blankBeforeEnd = false;
};

struct GenTable {
    int tableId;
    const char* title;
    const char* variable;
    const char* group;
    bool emptyLineAfterZero;
    bool nameBindingLine;
    const char* handler;
    const char* freeCall;
    bool freeIndentFour;
    const GenRow* rows;
    size_t count;
};

// The rows of a table id 2 to 13; null for another.
const GenTable* genTable(int tableId);
