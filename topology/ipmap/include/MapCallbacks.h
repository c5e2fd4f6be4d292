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

// The map's own life and the operator's requests that the application
// answers: the map opened or closed, a proposed configuration checked,
// objects managed or unacknowledged again, symbols of objects that absorbed
// others created, a connection drawn by the operator inside a
// meta-connection, a meta-connection made.
int xxmap_mapOpenCallback(void* userData, int kind, QZwMapInfo* map, QZwFieldBindList* values);
int xxmap_mapCloseCallback(void* userData, int kind, QZwMapInfo* map, long closeTime);
int xxmap_queryAppConfigCallback(void* userData, int kind, QZwMapInfo* map, QZwFieldBindList* values);
int xxmap_confirmManageObjectsCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectList* objects);
int xxmap_confirmUnacknowledgeObjectsCallback(void* userData, int kind, QZwMapInfo* map, QZwObjectList* objects);
int xxmap_confirmCreateSymbolsCallback(void* userData, int kind, QZwMapInfo* map, QZwSymbolList* symbols);
int xxmap_confirmConnectSymbolCallback(void* userData, int kind, QZwMapInfo* map, QZwSymbolInfo* connection,
                                       QZwObjectInfo* end1, QZwObjectInfo* end2, QZwFieldBindList* values1,
                                       QZwFieldBindList* values2);
int xxmap_confirmCreateMetaConnectionCallback(void* userData, int kind, QZwMapInfo* map, QZwSubmapInfo* submap,
                                              QZwSymbolInfo* meta, QZwSymbolInfo* first, QZwSymbolInfo* second);

// The manager's socket has notifications waiting: each is applied to the
// map; a lost manager ends the application.
void GTMNotifyCallback(int fd, void* map);
