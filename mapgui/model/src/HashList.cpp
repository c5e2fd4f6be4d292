/*
 * Keeps each entry in a hash for lookup by key and in an ordered list, and undoes the hash insert
 * when the list insert fails, so a null result leaves the entry in neither.
 */
#include "model/HashList.h"

_HashList::_HashList(int size, int r_thresh, int r_depth, float r_rate) : _Hash(size, r_thresh, r_depth, r_rate) {}

// The hash part goes first, then the ordered part; entries are the users'.
_HashList::~_HashList() { _Hash::clear(); }

void* _HashList::insert(const void* key, const void* data) {
    if (_Hash::insert(key, data) == nullptr) return nullptr;
    if (_OrderList::insert(key, data) != 0) {
        _Hash::remove(key, data);
        return nullptr;
    }
    return const_cast<void*>(data);
}

void _HashList::remove(const void* key) {
    _OrderList::remove(key);
    _Hash::remove(key);
}

void* _HashList::find(const void* key) {
    _HashItem* item = _Hash::find(key);
    return item ? item->data() : nullptr;
}

int _HashList::size() { return _Hash::size(); }
