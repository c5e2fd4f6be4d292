// What the event console's dump stand-in reads from outside: the selection
// condition of its command line and the lines of the trap log.
#pragma once

#include <set>
#include <string>

// The quoted literals of "origin in ('a','b',...)", a doubled quote read as
// one; false for any other condition.
bool dumpOrigins(const std::string& condition, std::set<std::string>* out);

// The host of a trap log line (after the time, the category and the date),
// or "" for a line too short to have one.
std::string dumpLineHost(const std::string& line);
