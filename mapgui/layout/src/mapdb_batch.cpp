// The record files of an open map held under one write lock for a batch.
#include <initializer_list>

#include "layout/MapDbBatch.h"

MapDbBatch::MapDbBatch(mapinfo* map) {
    if (map == nullptr || map->db == nullptr || (map->state & mapInfoReadOnly)) return;
    MapDbHandle* h = map->db;
    // Always in this order, so that two batches never wait for each other.
    // The map record's own files are left out: their writers lock the global
    // map list first.
    for (QZ_dbm_db* f : {h->submapInfo, h->objInfo, h->symInfo}) {
        if (f == nullptr || _QZ_dbm_db_rdonly(f)) continue;
        int state = _QZ_lock_dbm_db(f, 0);
        // A file that cannot be locked is written as without the batch.
        if (state < 0) continue;
        // Held alone, the file is written through gdbm's mapping: each
        // record's key, data and bucket are then copies into memory, where
        // gdbm would otherwise seek and write each (gdbm's file format either
        // way). A batch inside another leaves the outer one's choice.
        if (state < 4) _QZ_dbm_db_map(f, 1);
        files_[count_] = f;
        states_[count_++] = state;
    }
}

MapDbBatch::~MapDbBatch() {
    // Released in the reverse order; each release stamps the file's writes.
    while (count_ > 0) {
        --count_;
        if (states_[count_] < 4) _QZ_dbm_db_map(files_[count_], 0);
        _QZ_unlock_dbm_db(files_[count_], states_[count_]);
    }
}
