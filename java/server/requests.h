// What the request handlers share: the map-information text of a request
// read into a record that goes with the request, and the reply forms that
// answer with a result or with minus the pending error.
#pragma once

#include <memory>
#include <string>

#include "records.h"
#include "server.h"

namespace jqzw {

struct MapFree {
    void operator()(QZwMapInfo* m) const { QZwFreeMapInfo(m); }
};
using Map = std::unique_ptr<QZwMapInfo, MapFree>;
inline Map mapOf(const std::string& text) { return Map(readMapInfo(text)); }

// The result when it is 0 or more, else minus the library's error code.
inline void resultOrMinusError(Request& r, long rc) { r.sendInt(rc >= 0 ? rc : -long(QZwError())); }

}  // namespace jqzw
