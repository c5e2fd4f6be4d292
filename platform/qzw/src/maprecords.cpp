// Releasing the map API's records.
#include "qzwmaprecords.h"

#include <cstdlib>

#include "qzwdb.h"

extern "C" void QZwFreeObjectInfo(QZwObjectInfo* info) {
    if (!info) return;
    QZwDbFreeFieldBindList(info->field_values);
    free(info);
}

extern "C" void QZwFreeObjectList(QZwObjectList* list) {
    if (!list) return;
    // Only the bind list inside each entry is released here; the entries themselves lie in the one
    // objects block, freed after the loop.
    if (list->objects)
        for (int i = 0; i < list->count; ++i) QZwDbFreeFieldBindList(list->objects[i].field_values);
    free(list->objects);
    free(list);
}
