// A request that writes many records of an open map (symbols made or
// removed in bulk, statuses of many symbols) writes them under one lock of
// each record file, taken here for the life of the object: each record then
// costs its own write alone (into gdbm's mapping of the file, which the
// lock makes safe), and the other processes see the whole request at once,
// as the locks are let go (a request longer than kHoldMs that another
// process waits on shows it what was written up to its turn, see yield). A
// map that is not open for writing is left alone; its writes fail as they
// would without the batch.
//
// The request's look-ups in the object database share one read transaction
// for the same life (QZwDbBeginReads), on any map.
//
// A long request lets others have their turn: yield, called between records,
// lets the locks go and takes them again once they have been held for some
// milliseconds and another process waits for one of them.
#pragma once

#include <cstdint>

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

    // Between two records: after kHoldMs of holding, when another process
    // waits for a lock on one of the files, the writes so far are stamped
    // and the locks let go until the waiter has its lock, then taken again
    // (waiting for it to finish). A batch inside another never lets go.
    void yield();

    static const int kHoldMs = 20;

private:
    void take();
    void release();

    enum { kFiles = 3 };
    QZ_dbm_db* files_[kFiles] = {};
    int states_[kFiles] = {};
    int count_ = 0;
    bool reads_ = false;
    int64_t sinceMs_ = 0;
};
