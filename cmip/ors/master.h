// Master mode's start: the master's own entries made right.
#pragma once

#include <string>

#include "orsfrw.h"

// The master entry of node as master mode writes it.
QZsOrsEntry masterEntry(const std::string& node);

// 0 verified (and mended), 1 the database's master entry names another
// node, -1 the database failed.
int init_verify(ORSfrw& db);

// Rewrites the database without its deleted lines; 0, or -1 with the old
// file still in use (message 9).
int collectTheGarbage(ORSfrw& db);
