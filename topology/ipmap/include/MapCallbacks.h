// The map events through which the map application keeps the per-map
// symbol-list fields of its objects in step with what the operator does
// on the map directly: symbols deleted, a map saved under a new name, a map
// deleted. Each has the parameters its event carries; all return 0.
#pragma once

#include "qzwapi.h"

int xxmap_confirmDeleteSymbolsCallback(void* userData, int kind, QZwMapInfo* map, QZwSymbolList* symbols);
int xxmap_confirmSaveMapCallback(void* userData, int kind, QZwMapInfo* from, QZwMapInfo* to,
                                 QZwObjectIdList* objects);
int xxmap_confirmDeleteMapCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectIdList* objects);
