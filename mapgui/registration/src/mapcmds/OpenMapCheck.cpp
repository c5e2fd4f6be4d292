// Finding out whether what a command read before its question is still there.
#include "OpenMapCheck.h"

#include <string.h>

#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "widgets/SubmapWin.h"

namespace mapcmds {

namespace {

const char* nameOf(Map* map) {
    const char* name = map->name();
    return name != nullptr ? name : "";
}

}  // namespace

MapMark markOf(Map* map) {
    MapMark mark;
    mark.map = map;
    if (map != nullptr) mark.name = nameOf(map);
    return mark;
}

bool stillOpen(const MapMark& mark) {
    // Another map opened at the same address is not the one asked about.
    return atlas != nullptr && atlas->isOpen(mark.map) && strcmp(nameOf(mark.map), mark.name.c_str()) == 0;
}

bool isCurrentIn(const MapMark& mark, Atlas* in) {
    if (mark.map == nullptr || in == nullptr || in->map() != mark.map) return false;
    return strcmp(nameOf(mark.map), mark.name.c_str()) == 0;
}

bool showsMap(Map* map, Main_win* window) {
    if (map == nullptr || window == nullptr || map->submaps() == nullptr) return false;
    SubmapTableIter it(map->submaps());
    for (Submap* s = it(); s != nullptr; s = ++it) {
        SubmapWin* shown = s->window();
        if (shown != nullptr && shown->mainWin() == window) return true;
    }
    return false;
}

}  // namespace mapcmds
