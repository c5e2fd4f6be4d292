// The map events through which the map application keeps its objects in
// step with what the operator does on the map directly: the per-map
// symbol-list fields when symbols are deleted, a map saved under a new name
// or deleted, a box's status when objects it holds are acknowledged, and
// the objects waiting for their removal when the operator deletes them;
// and the application's configuration changed through the map's dialog.
// Each has the parameters its event carries; all return 0.
#pragma once

#include "qzwapi.h"

int xxmap_confirmDeleteSymbolsCallback(void* userData, int kind, QZwMapInfo* map, QZwSymbolList* symbols);
int xxmap_confirmSaveMapCallback(void* userData, int kind, QZwMapInfo* from, QZwMapInfo* to,
                                 QZwObjectIdList* objects);
int xxmap_confirmDeleteMapCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectIdList* objects);
int xxmap_confirmAcknowledgeObjectsCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectList* objects);
int xxmap_confirmDeleteObjectsCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectList* objects);
int xxmap_confirmAppConfigCallback(void* userData, int kind, QZwMapInfo* map, QZwFieldBindList* values);
