// Records of the map API that describe a map's contents to applications:
// objects as they stand on a map, and lists of them.
//
// Like every record of the library they are plain malloc layouts, field by
// field (an object's field values too), whoever built them: the map program
// fills them for its events and answers, and the receiver releases them with
// the QZwFree... calls below, which free every block they point to.
#pragma once

#include "qzwtypes.h"

// One object on a map.
struct QZwObjectInfo {
    QZwObjectId object_id;
    unsigned int child_submap_id;     // 0 when the object has none
    int num_symbols;                  // its symbols on every submap of the map
    int object_status;                // status values 1 to 9
    int compound_status;
    int op_scope;                     // how far a change reaches: 0 not given, 1 this map, 2 all maps
    QZwFieldBindList* field_values;   // null unless asked for
};

struct QZwObjectList {
    int count;
    QZwObjectInfo* objects;           // count entries; null when there are none
};

#ifdef __cplusplus
extern "C" {
#endif

// Both free the record, its field values and everything those hold; null is
// ignored. A caller that lent an entry field values it keeps sets the
// entry's field_values to null first.
void QZwFreeObjectInfo(QZwObjectInfo* info);
void QZwFreeObjectList(QZwObjectList* list);

#ifdef __cplusplus
}
#endif
