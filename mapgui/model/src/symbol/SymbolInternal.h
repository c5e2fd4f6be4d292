// What the symbol's source files share: the open and read-write check of the
// requests applications make, and the walk that repeats a change on the
// symbol's shadows in meta-connection submaps.
#pragma once

#include <functional>

#include "model/MapSymbol.h"

class Map;

namespace symbolmodel {

// 0 when the symbol's map exists, is open and is read-write. Otherwise -1:
// with `api` the library's error is 91 or 92, else a debug line names the
// operation ("MapSymbol::plane").
int checkWritable(MapSymbol* symbol, const char* operation, bool api);

// Calls change on each shadow of the symbol, in the submap's order; their
// results are not looked at.
void forEachShadow(MapSymbol* symbol, const std::function<void(MapSymbol*)>& change);

// The symbol of a waiting query is being destroyed: the query ends and
// answers 0 without looking at the symbol again.
void endRunningQuery(UserSubmapQuery* query);

}  // namespace symbolmodel
