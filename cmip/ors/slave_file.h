// What a slave reads of its own database: the master it follows and whether
// its own slave entry is there, and the master entry it writes when it
// adopts a master.
#pragma once

#include <string>

#include "orsfrw.h"

// The first live master entry names the master (*master, empty when none);
// *needSlaveEntry when this node's slave entry is missing under a known
// master. 1 to go on in slave mode; 0 when the database names this node as
// master, or holds neither a master nor this node's slave entry.
int slaveParseFile(ORSf& db, std::string* master, bool* needSlaveEntry);

// True when this node's slave entry is among the live entries.
bool ownSlaveEntryPresent(ORSf& db);

// Writes a master entry for name (added now) and makes it the master in
// *master: 1, or 0 (message 9) when the entry cannot be written.
int adoptNewMaster(ORSfrw& db, const std::string& name, std::string* master);
