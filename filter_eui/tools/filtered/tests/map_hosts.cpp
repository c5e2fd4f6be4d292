// A map application for the map sessions of the filter editor and the event
// tools: it makes the objects given, puts the hosts on the map's root
// submap and highlights the marked ones, so that the operator can make them
// the map's selection, then stays until the session ends. Writes "ready" to
// its log (argv[1]) when done.
//
// An object: [+][=]NAME[/KEY=VALUE]... "+" highlights it; "=" makes it by
// its selection name and leaves it off the map (an interface); otherwise it
// is a host, made by its host name. KEY: ip "IP Address", if the one entry of
// "TopM Interface List", corr "CorrStat1", vertex PROTOCOL:ADDRESS the
// address of a topology vertex on that protocol ("PROTOCOL Address", made
// when the database has none, and the protocol in "XXMAP Protocol List").
// "~NAME" (after any "+") is a copy of the host NAME as the failing-resources
// application makes one: an object of nothing of its own with a symbol
// labelled NAME, of the host's type, on a submap of its own.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"

namespace {

// A list field of one string entry.
int setOneEntry(QZwObjectId id, QZwFieldId field, const std::string& value) {
    QZwListFieldEntry entry{};
    entry.un.string_val = const_cast<char*>(value.c_str());
    QZwListFieldValue list{1, &entry};
    QZwFieldValue v{};
    v.is_list = 1;
    v.field_type = qzwStringField;
    v.un.list_val = &list;
    return QZwDbSetFieldValue(id, field, &v);
}

// A vertex's address on one protocol, as the topology's mirror keeps it.
int setVertexAddress(QZwObjectId id, const std::string& value) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) return -1;
    const std::string protocol = value.substr(0, colon), field = protocol + " Address";
    QZwFieldId list = QZwDbFieldNameToFieldId("XXMAP Protocol List");
    QZwFieldId address = QZwDbFieldNameToFieldId(field.c_str());
    if (!address) address = QZwDbCreateField(field.c_str(), qzwStringField, QZW_LOCATE_FIELD);
    if (!list || !address || setOneEntry(id, list, protocol) < 0) return -1;
    return QZwDbSetFieldStringValue(id, address, value.c_str() + colon + 1);
}

void setField(FILE* log, QZwObjectId id, const std::string& key, const std::string& value) {
    static const std::map<std::string, const char*> names = {
        {"ip", "IP Address"}, {"if", "TopM Interface List"}, {"corr", "CorrStat1"}};
    auto name = names.find(key);
    QZwFieldId field = name == names.end() ? 0 : QZwDbFieldNameToFieldId(name->second);
    int rc = -1;
    if (key == "vertex") {
        rc = setVertexAddress(id, value);
    } else if (field && key == "if") {
        rc = setOneEntry(id, field, value);
    } else if (field) {
        rc = QZwDbSetFieldStringValue(id, field, value.c_str());
    }
    std::fprintf(log, "field %s=%s %d\n", key.c_str(), value.c_str(), rc);
}

}  // namespace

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
    std::vector<std::string> labels;
    std::vector<bool> marked;
    std::vector<QZwSubmapId> submaps;
    QZwSubmapId copies = 0;
    for (int i = 2; i < argc; ++i) {
        std::string given = argv[i];
        const bool mark = !given.empty() && given[0] == '+';
        if (mark) given.erase(0, 1);
        if (!given.empty() && given[0] == '~') {
            if (copies == 0 && map) copies = QZwCreateSubmap(map, 0, 1, 0, "Failing Resources", 2, 0);
            const QZwObjectId copy = QZwDbCreateObject(nullptr);
            std::fprintf(log, "copy %s %u on %u\n", given.c_str() + 1, copy, copies);
            objects.push_back(copy);
            marked.push_back(mark);
            labels.push_back(given.substr(1));
            submaps.push_back(copies);
            continue;
        }
        const bool offMap = !given.empty() && given[0] == '=';
        if (offMap) given.erase(0, 1);
        std::istringstream parts(given);
        std::string name;
        std::getline(parts, name, '/');
        QZwObjectId id = offMap ? QZwDbCreateObjectBySelectionName(name.c_str())
                                : QZwDbCreateObjectByHostname(name.c_str());
        std::fprintf(log, "object %s %u\n", name.c_str(), id);
        for (std::string kv; std::getline(parts, kv, '/');) {
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) setField(log, id, kv.substr(0, eq), kv.substr(eq + 1));
        }
        if (offMap) continue;
        objects.push_back(id);
        marked.push_back(mark);
        labels.push_back(name);
        submaps.push_back(map ? map->root_submap_id : 0);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        QZwSymbolCreateInfo d{};
        d.submap_name_style = QZwSubmapById;
        d.submap_un.submap_id = submaps[i];
        d.symbol_variety = 1;
        d.symbol_type = const_cast<char*>("Computer:Generic");
        d.label = const_cast<char*>(labels[i].c_str());
        d.status = 2;
        // A copy shows its object's own status, as the failing-resources
        // application's do.
        d.status_source = submaps[i] != (map ? map->root_submap_id : 0) ? 1 : 3;
        d.object_name_style = QZwObjectById;
        d.obj_un.object_id = objects[i];
        symbols.push_back(d);
    }
    QZwSymbolCreateList list{static_cast<int>(symbols.size()), symbols.data()};
    QZwErrorList* answer = QZwCreateSymbols(map, &list);
    std::fprintf(log, "symbols %d\n", answer ? answer->result : -1);
    if (answer) QZwFreeErrorList(answer);
    bool first = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!marked[i]) continue;
        std::fprintf(log, "highlight %d\n", QZwHighlightObject(map, objects[i], first ? 1 : 0));
        first = false;
    }
    std::fprintf(log, "ready\n");
    while (QZwProcessEvent() >= 0) {
    }
    std::fprintf(log, "session over\n");
    QZwFreeMapInfo(map);
    QZwDone();
    return 0;
}
