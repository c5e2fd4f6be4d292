// A map application for the filter editor's map session: it puts one
// object per host name given on the map's root submap and highlights them
// all, so that the operator can make them the map's selection, then stays
// until the session ends. Writes "ready" to its log (argv[1]) when done.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOG HOST...\n", argv[0]);
        return 2;
    }
    FILE* log = std::fopen(argv[1], "a");
    if (!log) return 1;
    setvbuf(log, nullptr, _IOLBF, 0);
    if (QZwInit() != 0) {
        std::fprintf(log, "no session\n");
        return 1;
    }
    QZwMapInfo* map = QZwGetMapInfo();
    std::vector<QZwSymbolCreateInfo> symbols;
    std::vector<QZwObjectId> objects;
    for (int i = 2; i < argc; ++i) {
        QZwObjectId id = QZwDbCreateObjectByHostname(argv[i]);
        std::fprintf(log, "object %s %u\n", argv[i], id);
        objects.push_back(id);
        QZwSymbolCreateInfo d{};
        d.submap_name_style = QZwSubmapById;
        d.submap_un.submap_id = map ? map->root_submap_id : 0;
        d.symbol_variety = 1;
        d.symbol_type = const_cast<char*>("Computer:Generic");
        d.label = argv[i];
        d.status = 2;
        d.status_source = 3;
        d.object_name_style = QZwObjectById;
        d.obj_un.object_id = id;
        symbols.push_back(d);
    }
    QZwSymbolCreateList list{static_cast<int>(symbols.size()), symbols.data()};
    QZwErrorList* answer = QZwCreateSymbols(map, &list);
    std::fprintf(log, "symbols %d\n", answer ? answer->result : -1);
    if (answer) QZwFreeErrorList(answer);
    for (size_t i = 0; i < objects.size(); ++i)
        std::fprintf(log, "highlight %d\n", QZwHighlightObject(map, objects[i], i == 0 ? 1 : 0));
    std::fprintf(log, "ready\n");
    while (QZwProcessEvent() >= 0) {
    }
    std::fprintf(log, "session over\n");
    QZwFreeMapInfo(map);
    QZwDone();
    return 0;
}
