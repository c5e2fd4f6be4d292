// The map registry's value as one action of a dialog reads it, freed on
// every path out of the action.
#pragma once

#include "model/MapRegistry.h"
#include "qzwdb.h"

namespace dlgregistry {

struct Record {
    QZwObjectId object = 0;
    QZwFieldId field = 0;
    QZwFieldValue* value = nullptr;

    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { release(); }

    // False when the registry or its list cannot be read.
    bool read() {
        if (getMapdbIds(&object, &field) != 0) return false;
        value = QZwDbGetFieldValue(object, field);
        return value != nullptr;
    }
    // Before a way out that does not come back (the program's exit).
    void release() {
        if (value != nullptr) QZwDbFreeFieldValue(value);
        value = nullptr;
    }
};

}  // namespace dlgregistry
