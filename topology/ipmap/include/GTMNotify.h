// One notification of the graph-topology manager handled by the row or the
// map object of its table: mirrored into the object database (the daemon's
// side), or applied to the open map (the map application's side).
#pragma once

class Entry;

void GTMNotifyToRow(Entry* entry);
void GTMNotifyToMap(Entry* entry);
