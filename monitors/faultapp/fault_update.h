// The failing-resources submap kept up to date: status changes mirrored onto
// the copies, deleted copies replaced, and the ends of the run when the
// submap or the map goes away.
#pragma once

#include "qzwapi.h"

void statusChangeCB(void* context, int event, QZwMapInfo* map, QZwObjectList* objects);
// A status change of the symbol a resource was found through, when that
// symbol shows a status of its own, followed as statusChangeCB follows the
// resource's object status.
void symbolStatusCB(void* context, int event, QZwMapInfo* map, QZwSymbolList* symbols);
void deleteObjectCB(void* context, int event, QZwMapInfo* map, QZwObjectList* objects);
void closeSubmapCB(void* context, int event, QZwMapInfo* map, QZwSubmapInfo* submap);
void deleteSubmapCB(void* context, int event, QZwMapInfo* map, QZwSubmapList* submaps);
void mapCloseCB(void* context, int event, QZwMapInfo* map, long closeTime);
