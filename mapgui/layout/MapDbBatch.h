// A request that writes many records of an open map (symbols made or
// removed in bulk, statuses of many symbols) writes them under one lock of
// each record file, taken here for the life of the object: each record then
// costs its own write alone (into gdbm's mapping of the file, which the
// lock makes safe), and the other processes see the whole request at once,
// as the locks are let go. A map that is not open for writing is
// left alone; its writes fail as they would without the batch.
#pragma once

#include "layout/MapDb.h"

class MapDbBatch {
public:
    explicit MapDbBatch(mapinfo* map);
    ~MapDbBatch();
    MapDbBatch(const MapDbBatch&) = delete;
    MapDbBatch& operator=(const MapDbBatch&) = delete;

    // Whether the record files are held (false for a map not open for
    // writing, or a lock that could not be taken).
    bool held() const { return count_ > 0; }

private:
    enum { kFiles = 3 };
    QZ_dbm_db* files_[kFiles] = {};
    int states_[kFiles] = {};
    int count_ = 0;
};
