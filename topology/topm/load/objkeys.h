// The name and address keys of an object set: which records of the set carry
// a name or an address, so that a search by either touches only those
// records instead of every record of the set. The answer stays the one the
// walk gives: among the records filed under a key, the first in the set's
// table order (bucket of the id, then id, then record) whose own field still
// equals the key.
//
// Each key is built on the first search by it and then kept by the set's adds
// and removes, so a set nobody searches by name (the interfaces) never pays
// for a name index. A record renamed or readdressed in place is refiled when
// a search meets it under its old key; a search under the new key finds it
// once it was refiled, or once the record went through its set again.
#pragma once

#include "topo_records.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class _Hash;

class ObjKeys {
public:
    // The table entry (id, record) came into or left the set.
    void entered(TopoObjectId id, Obj record);
    void left(TopoObjectId id, Obj record);
    // Everything filed is forgotten (the set was emptied).
    void clear();

    // The first record of the set in table order whose name equals the name
    // (null-safe, two nulls equal), or whose address equals the address;
    // null when none.
    Obj byName(_Hash& table, const char* name);
    Obj byAddr(_Hash& table, ipAddr_t addr);

private:
    // One record's place in the index: the key it is filed under and the ids
    // of its table entries (a record may be held under more than one id).
    template <typename Key>
    struct Filed {
        Key key;
        std::vector<TopoObjectId> ids;
    };
    template <typename Key>
    struct Index {
        bool built = false;
        std::unordered_multimap<Key, Obj> records;
        std::unordered_map<Obj, Filed<Key>> filed;
    };
    // A name as a key: a leading byte tells a null name from an empty one.
    static std::string nameKey(const char* name);

    template <typename Key, typename KeyOf>
    static void build(Index<Key>& index, _Hash& table, KeyOf keyOf);
    template <typename Key>
    static void add(Index<Key>& index, const Key& key, TopoObjectId id, Obj record);
    template <typename Key>
    static void drop(Index<Key>& index, TopoObjectId id, Obj record);
    template <typename Key, typename KeyOf>
    static Obj first(Index<Key>& index, _Hash& table, const Key& key, KeyOf keyOf);

    Index<std::string> names_;
    Index<ipAddr_t> addrs_;
};
