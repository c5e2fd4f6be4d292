#include "RecordObjects.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "qzwcat.h"
#include "topo_events.h"

namespace {

// The kind's name field, as the topology's own allocators name it (message
// catalogue set 1), looked up once.
QZwFieldId nameFieldOf(topo_types kind) {
    static QZwFieldId hostname = 0, network = 0;
    QZwFieldId& cache = kind == TOPO_NODE ? hostname : network;
    if (cache == 0)
        cache = QZwDbFieldNameToFieldId(kind == TOPO_NODE ? _qzwstringMsg(1, 107, "IP Hostname")
                                                          : _qzwstringMsg(1, 148, "IP Network Name"));
    return cache;
}

bool holdsName(QZwObjectId object, QZwFieldId field, const char* name) {
    if (object == 0 || field == 0) return false;
    char* held = QZwDbGetFieldStringValue(object, field);
    const bool same = held != nullptr && strcmp(held, name) == 0;
    free(held);
    return same;
}

bool exists(QZwObjectId object) {
    if (object == 0) return false;
    QZwFieldBindList* all = QZwDbGetFieldValues(object);
    if (all == nullptr) return false;
    QZwDbFreeFieldBindList(all);
    return true;
}

}  // namespace

QZwObjectId RecordObjects::objectOf(Obj record) {
    if (record == nullptr || record->obj_id == 0) return 0;
    asked_.insert(record->obj_id);
    const std::string name = record->obj_name ? record->obj_name : "";
    auto found = known_.find(record->obj_id);
    // A record renamed (or another record under a reused id) is resolved
    // again; otherwise the answer stands, so that a map read every few
    // seconds does not ask the database again for every record.
    if (found != known_.end() && found->second.name == name && found->second.object != 0) return found->second.object;
    const QZwObjectId object = resolve(record);
    known_[record->obj_id] = Known{name, object};
    return object;
}

QZwObjectId RecordObjects::resolve(Obj record) {
    if (record->obj_ttype != TOPO_NODE && record->obj_ttype != TOPO_NETWORK) return 0;
    const QZwFieldId field = nameFieldOf(record->obj_ttype);
    const char* name = record->obj_name;
    if (name == nullptr || *name == '\0') return exists(record->obj_id) ? record->obj_id : 0;
    if (holdsName(record->obj_id, field, name)) return record->obj_id;
    // Found or made by the name, as the records of this station's own
    // topology got their ids.
    return record->obj_ttype == TOPO_NODE ? allocNodeObjectId(th_, reinterpret_cast<NodeInfo>(record))
                                          : allocNetObjectId(th_, reinterpret_cast<Network>(record));
}

void RecordObjects::forgetUnasked() {
    for (auto it = known_.begin(); it != known_.end();)
        it = asked_.count(it->first) ? std::next(it) : known_.erase(it);
    asked_.clear();
}
