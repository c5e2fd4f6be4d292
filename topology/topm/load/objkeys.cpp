// The name and address keys of an object set.
#include "objkeys.h"

#include "lists_internal.h"

#include <cstring>

namespace {

// A record's first place in the table: its bucket, then its id, then the
// record itself, which is the order the table's chains keep.
struct Place {
    unsigned long bucket;
    TopoObjectId id;
    uintptr_t record;
    bool operator<(const Place& o) const {
        if (bucket != o.bucket) return bucket < o.bucket;
        if (id != o.id) return id < o.id;
        return record < o.record;
    }
};

// The bucket is worked out at search time from the table's present capacity and is not stored, so
// a table that has grown needs no refiling here. A hash of 37 in 16 buckets gives bucket 5. A
// capacity of zero counts as one, which keeps the modulo defined.
Place placeOf(_Hash& table, TopoObjectId id, Obj record) {
    unsigned long cap = static_cast<unsigned long>(table.capacity() > 0 ? table.capacity() : 1);
    return Place{table.hash(idKey(id)) % cap, id, reinterpret_cast<uintptr_t>(record)};
}

}  // namespace

// Null gives an empty string, "" gives "=" and "ab" gives "=ab", so no two of them collide.
std::string ObjKeys::nameKey(const char* name) {
    if (name == nullptr) return std::string();
    std::string key(1, '=');
    key += name;
    return key;
}

template <typename Key>
void ObjKeys::add(Index<Key>& index, const Key& key, TopoObjectId id, Obj record) {
    auto at = index.filed.find(record);
    if (at != index.filed.end()) {
        // The same entry twice is one entry, as in the table.
        for (TopoObjectId held : at->second.ids)
            if (held == id) return;
        // A record already filed keeps its first key, even when the key passed in differs; the
        // next search under the old key sorts that out in first().
        at->second.ids.push_back(id);
        return;
    }
    index.filed.emplace(record, Filed<Key>{key, {id}});
    index.records.emplace(key, record);
}

template <typename Key>
void ObjKeys::drop(Index<Key>& index, TopoObjectId id, Obj record) {
    auto at = index.filed.find(record);
    if (at == index.filed.end()) return;
    std::vector<TopoObjectId>& ids = at->second.ids;
    for (size_t k = 0; k < ids.size(); ++k)
        if (ids[k] == id) {
            ids.erase(ids.begin() + static_cast<long>(k));
            break;
        }
    // While another id still holds the record, it stays filed under its key.
    if (!ids.empty()) return;
    // The lookup uses the key the record was filed under, not its present field, which may have
    // changed since. Other records can share that key, so only the pair with this record is
    // erased.
    auto range = index.records.equal_range(at->second.key);
    for (auto r = range.first; r != range.second; ++r)
        if (r->second == record) {
            index.records.erase(r);
            break;
        }
    index.filed.erase(at);
}

template <typename Key, typename KeyOf>
void ObjKeys::build(Index<Key>& index, _Hash& table, KeyOf keyOf) {
    index.records.clear();
    index.filed.clear();
    index.records.reserve(static_cast<size_t>(table.size()));
    index.filed.reserve(static_cast<size_t>(table.size()));
    _HashIter it(table);
    for (_HashItem* cur = it(); cur != nullptr; cur = ++it) {
        Obj o = static_cast<Obj>(cur->data());
        // The id comes from the table entry, not from the record, because one record may sit in
        // the table under several ids.
        add(index, keyOf(o), keyId(cur->key()), o);
    }
    index.built = true;
}

template <typename Key, typename KeyOf>
Obj ObjKeys::first(Index<Key>& index, _Hash& table, const Key& key, KeyOf keyOf) {
    Obj best = nullptr;
    Place bestPlace{};
    std::vector<Obj> moved;
    auto range = index.records.equal_range(key);
    for (auto r = range.first; r != range.second; ++r) {
        Obj o = r->second;
        // Refiling waits until the loop is done, since drop and add change the very multimap being
        // walked.
        if (!(keyOf(o) == key)) {
            moved.push_back(o);
            continue;
        }
        for (TopoObjectId id : index.filed[o].ids) {
            Place p = placeOf(table, id, o);
            if (best == nullptr || p < bestPlace) {
                best = o;
                bestPlace = p;
            }
        }
    }
    // Records whose field changed in place go under what they carry now.
    for (Obj o : moved) {
        // A copy is needed because drop empties the filed vector. All ids are dropped before any
        // is added: with ids 5 and 9, adding 5 back too early would find the record still filed
        // and leave it under the old key.
        std::vector<TopoObjectId> ids = index.filed[o].ids;
        for (TopoObjectId id : ids) drop(index, id, o);
        for (TopoObjectId id : ids) add(index, keyOf(o), id, o);
    }
    return best;
}

void ObjKeys::entered(TopoObjectId id, Obj record) {
    if (record == nullptr) return;
    if (names_.built) add(names_, nameKey(record->obj_name), id, record);
    if (addrs_.built) add(addrs_, record->obj_addr, id, record);
}

void ObjKeys::left(TopoObjectId id, Obj record) {
    if (names_.built) drop(names_, id, record);
    if (addrs_.built) drop(addrs_, id, record);
}

// A fresh index has built false, so the next search fills it from the table again.
void ObjKeys::clear() {
    names_ = Index<std::string>();
    addrs_ = Index<ipAddr_t>();
}

Obj ObjKeys::byName(_Hash& table, const char* name) {
    auto keyOf = [](Obj o) { return nameKey(o->obj_name); };
    if (!names_.built) build(names_, table, keyOf);
    return first(names_, table, nameKey(name), keyOf);
}

Obj ObjKeys::byAddr(_Hash& table, ipAddr_t addr) {
    auto keyOf = [](Obj o) { return o->obj_addr; };
    if (!addrs_.built) build(addrs_, table, keyOf);
    return first(addrs_, table, addr, keyOf);
}
