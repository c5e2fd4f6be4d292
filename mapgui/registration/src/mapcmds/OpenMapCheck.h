// What a command checks again after one of its questions: the box serves the
// program's events while it waits, so a request may close or replace the
// map, delete the submap or close the window in the meantime.
#pragma once

#include <string>

class Atlas;
class Main_win;
class Map;

namespace mapcmds {

// A map as a command saw it before asking: the pointer and the name.
struct MapMark {
    Map* map = nullptr;
    std::string name;
};

MapMark markOf(Map* map);
// Whether the marked map is still the atlas's current map or its open
// snapshot. The pointer is only compared until the map is known to be open:
// it may point at freed memory.
bool stillOpen(const MapMark& mark);
// Whether the marked map is still that atlas's current map.
bool isCurrentIn(const MapMark& mark, Atlas* atlas);
// Whether the window is still the window of one of the map's submaps; the
// window pointer is only compared.
bool showsMap(Map* map, Main_win* window);

}  // namespace mapcmds
