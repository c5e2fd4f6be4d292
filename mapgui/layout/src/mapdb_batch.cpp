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
        files_[count_] = f;
        states_[count_++] = state;
    }
}

MapDbBatch::~MapDbBatch() {
    // Released in the reverse order; each release stamps the file's writes.
    while (count_ > 0) {
        --count_;
        _QZ_unlock_dbm_db(files_[count_], states_[count_]);
    }
}
