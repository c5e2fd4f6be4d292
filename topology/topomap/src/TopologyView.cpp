#include "TopologyView.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "topo_lists.h"
#include "topo_records.h"
#include "topo_symtypes.h"

const char* const TopologyView::kAppName = "Topology Map";

namespace {

// Planes of the symbols listed: every plane the map keeps.
constexpr unsigned long kAllPlanes = 7;
// The map's status values are the topology's; an unset status is unknown.
constexpr int kUnknown = 1;
// A symbol keeps the status the application gives it.
constexpr int kSourceSymbol = 3;
// A type given later also gives the object its capabilities (isRouter...).
constexpr unsigned int kTypeFlags = 2;

struct Wanted {
    std::string label;
    const char* type = nullptr;
    int status = kUnknown;
};

int mapStatus(TopoStatusType s) { return s >= 1 && s <= 9 ? static_cast<int>(s) : kUnknown; }

// The type a record names (a node's system object id through oid_to_sym,
// its kind by its flags, a network's medium), so that a router is drawn
// as one; a record that names none is drawn with the kind's picture, not
// the plain class without one.
const char* typeOf(Obj o, const char* plain, const char* pictured) {
    const char* named = objSymbolType(o);
    return named != nullptr && *named != '\0' && strcmp(named, plain) != 0 ? named : pictured;
}

// The records of a list by their object of the object database (for this
// station's own topology the record's id; for one made elsewhere the object
// found or made by the record's name); the list is freed.
void collect(Wrapper list, const char* plain, const char* pictured, RecordObjects& objects,
             std::map<QZwObjectId, Wanted>& out) {
    if (list == nullptr) return;
    for (Wrapper w = list->next; w != list; w = w->next) {
        Obj o = static_cast<Obj>(w->first);
        if (o == nullptr || o->obj_id == 0) continue;
        const QZwObjectId object = objects.objectOf(o);
        if (object == 0) continue;
        Wanted& want = out[object];
        want.label = o->obj_label && *o->obj_label ? o->obj_label : (o->obj_name ? o->obj_name : "");
        want.type = typeOf(o, plain, pictured);
        want.status = mapStatus(o->obj_status);
    }
    wrapperListFreeAll(list);
}

}  // namespace

TopologyView::~TopologyView() { QZwFreeMapInfo(map_); }

void TopologyView::mapOpened() {
    QZwFreeMapInfo(map_);
    map_ = QZwGetMapInfo();
    synchronise();
}

void TopologyView::mapClosed() {
    QZwFreeMapInfo(map_);
    map_ = nullptr;
}

void TopologyView::synchronise() {
    if (map_ == nullptr) return;
    std::map<QZwObjectId, Wanted> wanted;
    collect(listNetworks(th_), "Network:Generic", "Network:IP Network", objects_, wanted);
    collect(listNodes(th_), "Computer:Generic", "Computer:Workstation", objects_, wanted);
    objects_.forgetUnasked();
    const bool writable = map_->permissions == 2;

    std::vector<QZwSymbolStatus> statuses;
    std::vector<QZwSymbolId> gone;
    QZwSymbolList* shown = QZwListSymbols(map_, map_->root_submap_id, kAllPlanes, kAppName);
    for (int i = 0; shown != nullptr && i < shown->count; ++i) {
        const QZwSymbolInfo& s = shown->symbols[i];
        auto found = wanted.find(s.object.object_id);
        if (found == wanted.end()) {
            gone.push_back(s.symbol_id);
            continue;
        }
        if (s.symbol_status != found->second.status) statuses.push_back({s.symbol_id, found->second.status, 0});
        // A record that came to name another type (a node's system object
        // id learned later) is drawn as that one from now on.
        if (writable && (s.symbol_type == nullptr || strcmp(s.symbol_type, found->second.type) != 0) &&
            QZwSetSymbolType(map_, s.symbol_id, found->second.type, kTypeFlags) < 0)
            fprintf(stderr, "topomap: the type of a symbol not changed (map error %d)\n", QZwError());
        // Drawn already: not created again.
        found->second.type = nullptr;
    }
    QZwFreeSymbolList(shown);

    if (!statuses.empty()) {
        QZwSymbolStatusList list{static_cast<int>(statuses.size()), statuses.data()};
        QZwFreeErrorList(QZwSetStatusOnSymbols(map_, &list));
    }
    // A read-only map takes the statuses alone.
    if (!writable) return;
    if (!gone.empty()) {
        QZwSymbolIdList list{static_cast<int>(gone.size()), gone.data()};
        if (QZwDeleteSymbols(map_, &list) < 0)
            fprintf(stderr, "topomap: symbols of objects the topology lost not deleted (map error %d)\n", QZwError());
    }
    std::vector<QZwSymbolCreateInfo> icons;
    for (auto& [object, want] : wanted) {
        if (want.type == nullptr) continue;
        QZwSymbolCreateInfo c{};
        c.submap_name_style = QZwSubmapById;
        c.submap_un.submap_id = map_->root_submap_id;
        c.object_name_style = QZwObjectById;
        c.obj_un.object_id = object;
        c.symbol_type = const_cast<char*>(want.type);
        c.label = const_cast<char*>(want.label.c_str());
        c.symbol_variety = 1;
        c.status = static_cast<QZwStatusType>(want.status);
        c.status_source = kSourceSymbol;
        icons.push_back(c);
    }
    if (icons.empty()) return;
    QZwSymbolCreateList list{static_cast<int>(icons.size()), icons.data()};
    QZwErrorList* answer = QZwCreateSymbols(map_, &list);
    if (answer == nullptr || answer->result != 0)
        fprintf(stderr, "topomap: not every symbol of the topology was created (map error %d)\n", QZwError());
    QZwFreeErrorList(answer);
}
