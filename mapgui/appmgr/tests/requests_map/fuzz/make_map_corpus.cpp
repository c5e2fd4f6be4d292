// Writes the seed corpus of the map's requests with a map open: each file a
// connection's requests, naming the harness's map by its creation time. Run
// again when the wire form changes:
//   mapgui_appmgr_make_map_corpus mapgui/appmgr/tests/requests_map/fuzz/corpus
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MapRequestHarness.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"

namespace {

std::string dir;

// A seed that could not be written fails the run: a corpus silently short
// of it would look complete.
bool failed = false;

// Writes the messages as one connection's byte stream and deletes them, so each must come from new
// and be used once.
void save(const char* name, std::vector<_APiMsg*> messages) {
    std::vector<char> all;
    for (_APiMsg* m : messages) {
        // The count goes out as four bytes, highest first: a message of 300 bytes is preceded by
        // 0, 0, 1, 44.
        std::vector<char> w;
        m->encodeWire(w);
        // On the connection each message goes with the count of its bytes.
        for (int shift = 24; shift >= 0; shift -= 8) all.push_back(static_cast<char>(w.size() >> shift));
        all.insert(all.end(), w.begin(), w.end());
        delete m;
    }
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    bool written = f && fwrite(all.data(), 1, all.size(), f) == all.size();
    // Buffered bytes may reach the disk only at fclose(), so its failure counts too. The file is
    // closed even after a short write.
    if (f && fclose(f) != 0) written = false;
    if (!written) {
        perror(path.c_str());
        failed = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    // Arrays rather than literals, because the records take non-const char pointers. They live in
    // main() and so outlast every message built from them.
    char mapName[] = "requests", type[] = "Computer:Router", label[] = "router", linkLabel[] = "link";
    char selection[] = "router1", app[] = "fuzz", file[] = "/usr/QZ/bitmaps/background.gif";
    // The creation time has to be the one the harness gives its map, otherwise the requests would
    // name some other map.
    QZwMapInfo map{mapName, 2, mapreqfuzz::kMapCreationTime, 0, 1};

    QZwFieldValue nameValue{};
    nameValue.field_type = qzwStringField;
    nameValue.un.string_val = selection;
    // All three descriptions share this binding and so name the same object.
    QZwFieldBinding nameBinding{QZW_SELECTION_NAME_FIELD_ID, &nameValue};
    QZwSymbolCreateInfo created[3] = {};
    for (QZwSymbolCreateInfo& d : created) {
        d.submap_name_style = QZwSubmapById;
        d.submap_un.submap_id = 1;
        d.status = 2;
        d.status_source = 1;
    }
    created[0].object_name_style = QZwObjectByName;
    created[0].obj_un.object_name = &nameBinding;
    created[0].label = label;
    created[0].symbol_type = type;
    created[0].symbol_variety = 1;
    // A plain copy: both icons point to the same label, type and binding.
    created[1] = created[0];
    created[1].obj_un.object_name = &nameBinding;
    created[2].object_name_style = QZwObjectByName;
    created[2].obj_un.object_name = &nameBinding;
    created[2].label = linkLabel;
    created[2].symbol_variety = 2;
    created[2].sc_var_un.endpoints.endpoint1_name_style = QZwEndpointByIndex;
    // Indexes 0 and 1 are the two icons of this same list, whose ids aren't known before the
    // request is served.
    created[2].sc_var_un.endpoints.un_endpoint1.symbol_index = 0;
    created[2].sc_var_un.endpoints.endpoint2_name_style = QZwEndpointByIndex;
    created[2].sc_var_un.endpoints.un_endpoint2.symbol_index = 1;
    QZwSymbolCreateList createList{3, created};
    // Fixed numbers, not ids read back from a reply, since nothing is served while the corpus is
    // written.
    QZwSymbolId ids[] = {1, 2, 3};
    QZwSymbolIdList idList{3, ids};

    auto msg = [](int type) { return new _APiMsg(type); };
    // The map record goes in as the first parameter; the callers add theirs behind it, in the
    // order the request is to carry them.
    auto withMap = [&](int type) {
        _APiMsg* m = msg(type);
        m->setParameter(&map);
        return m;
    };

    save("map_info", {msg(230)});
    save("sync", {withMap(25), withMap(125)});
    save("types", {msg(345), [&] { _APiMsg* m = msg(335); m->setParameter(type); return m; }()});
    save("create", {[&] { _APiMsg* m = withMap(70); m->setParameter(&createList); return m; }()});
    save("create_quietly", {[&] { _APiMsg* m = withMap(71); m->setParameter(&createList); return m; }()});
    // The creation comes first and the request with the id list last, so those in between meet the
    // new symbols.
    save("create_list_delete",
         {[&] { _APiMsg* m = withMap(70); m->setParameter(&createList); return m; }(),
          [&] { _APiMsg* m = withMap(340); m->setParameter(1ul); m->setParameter(0xfffful); m->setParameter(app); return m; }(),
          [&] { _APiMsg* m = withMap(315); m->setParameter(1u); return m; }(),
          [&] { _APiMsg* m = withMap(105); m->setParameter(&idList); return m; }()});
    save("background",
         {[&] { _APiMsg* m = withMap(445); m->setParameter(1ul); m->setParameter(file); return m; }(),
          [&] { _APiMsg* m = withMap(35); m->setParameter(1ul); return m; }()});
    // Differs from the harness's map by one second only. The 230 after it tries the connection
    // once a foreign map has been named.
    QZwMapInfo other = map;
    other.creation_time += 1;
    save("other_map", {[&] { _APiMsg* m = msg(25); m->setParameter(&other); return m; }(), msg(230)});
    // 9999 isn't in the harness's table, so the connection ends there, after the 230 has been
    // served.
    save("unknown_type", {msg(230), msg(9999)});
    // A failed seed doesn't stop the others; it shows in the exit status at the end.
    return failed ? 1 : 0;
}
