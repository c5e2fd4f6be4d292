// An ordered list with a hash index over the same keys: ordered iteration
// and hashed lookup. Subclasses override hash, keyCmp (used by both parts)
// and dataCmp once for both bases.
#pragma once

#include "qzhash.h"
#include "qzlist.h"

class _HashList : public _OrderList, public _Hash {
public:
    _HashList(int size, int r_thresh, int r_depth, float r_rate);
    ~_HashList() override;

    // Into the hash part, then the ordered part; null (nothing added) when
    // the hash part refuses the pair.
    void* insert(const void* key, const void* data);
    // The first list entry whose key compares equal, then the key's hash entry.
    void remove(const void* key);
    // The data of the key's hash entry, or null.
    void* find(const void* key);
    // The number of hash entries.
    int size();
};
