// One notification of the graph-topology manager handled by the row or the
// map object of its table: mirrored into the object database (the daemon's
// side), or applied to the open map (the map application's side).
#pragma once

#include "zrottypes.h"

class Entry;

void GTMNotifyToRow(Entry* entry);
void GTMNotifyToMap(Entry* entry);
// Whether a notification of the table and kind goes on to the map object of
// its table, on a map opened with the permissions (1 read-only, 2
// read-write, 0 none open). Creations of vertices, connections and arcs
// come to the map as the members and arcs of graphs, and a deleted stored
// position leaves the member where it is.
bool GTMNotifyReachesMap(tableIds table, gtmNotification kind, int permissions);
