// The suffix that tells a snapshot's dialog from the map's, for the titles
// an object dialog makes before its base is built (the base's own helper
// needs the dialog).
#pragma once

#include <string>

#include "model/Map.h"
#include "qzcat.h"

namespace objwidgets {

inline std::string snapshotTitle(std::string title, const Map* map) {
    if (map != nullptr && map->isSnapshot()) title += _qzwMsg(5, 419, " [Snapshot]");
    return title;
}

}  // namespace objwidgets
