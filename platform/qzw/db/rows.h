// The database's rows as the calls hold them: a field's definition and one
// stored element of a value.
#pragma once

#include <cstdint>
#include <string>

#include "qzwdb.h"

namespace qzwdb {

// A field's definition.
struct FieldDef {
    QZwFieldId id = 0;
    std::string name;
    int type = 0;
    unsigned flags = 0;
    bool isList() const { return (flags & QZW_LIST_FIELD) != 0; }
    bool isName() const { return (flags & QZW_NAME_FIELD) != 0; }
};

// One stored element: a number, or a text (null for a null text element).
struct Element {
    int64_t num = 0;
    bool hasText = false;
    std::string text;
    int selected = 0;
};

}  // namespace qzwdb
