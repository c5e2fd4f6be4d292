// List values for the tools' database fixtures, built as the database hands
// them out (release with QZwDbFreeFieldValue).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwdb.h"

inline QZwFieldValue* stringList(const std::vector<std::string>& elems) {
    auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    v->is_list = 1;
    v->field_type = qzwStringField;
    v->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    v->un.list_val->count = static_cast<int>(elems.size());
    v->un.list_val->list = static_cast<QZwListFieldEntry*>(calloc(elems.size() + 1, sizeof(QZwListFieldEntry)));
    for (size_t i = 0; i < elems.size(); ++i) v->un.list_val->list[i].un.string_val = strdup(elems[i].c_str());
    return v;
}
