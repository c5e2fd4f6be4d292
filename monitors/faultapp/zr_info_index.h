// The index of the found resources: both trees over the same records, and
// the pass that deletes every copy object from the object database.
#pragma once

#include "zr_info_trees.h"

struct zrInfoStructIndex {
    zrInfoStructTree byNew;     // zrInfoStructTree
    zrInfoStructTreeByOldID byOld;   // zrInfoStructTreeByOldID
};

zrInfoStructIndex* newInfoStructIndex();
// Into the copy's tree, then (only when that took it) the resource's; true
// when both took it. A key a tree holds already leaves that tree unchanged.
bool insertInfoStruct(zrInfoStructIndex* index, zrInfoStruct* record);
zrInfoStruct* findByNewId(const zrInfoStructIndex* index, uint32_t id);
zrInfoStruct* findByOldId(const zrInfoStructIndex* index, uint32_t id);
bool hasOldId(const zrInfoStructIndex* index, uint32_t id);
// Out of both trees (the record stays, for a new copy id and insertion).
bool removeByNewId(zrInfoStructIndex* index, uint32_t id);
// Deletes every record's copy object; -1 when a deletion failed other than
// for an object already gone (error 86), 0 otherwise. Every record is
// visited whatever fails.
int deleteAllCopies(zrInfoStructIndex* index);
