// One notification of the graph-topology manager mirrored into the object
// database by the row of its table (the daemon's side).
#pragma once

class Entry;

void GTMNotifyToRow(Entry* entry);
