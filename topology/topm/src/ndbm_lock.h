// Locks of the private store's files for one operation: taken in file order
// (so two processes never wait for each other crosswise), released in reverse.
// Locks nest within a process, so an update may call reads that lock again.
#pragma once

#include "topo_ndbm.h"

class NdbmLock {
public:
    // files: bits (1 << NDBM_*). shared: read locks, else exclusive.
    NdbmLock(TopoHandle th, unsigned files, bool shared);
    ~NdbmLock();
    NdbmLock(const NdbmLock&) = delete;
    NdbmLock& operator=(const NdbmLock&) = delete;

    // False when a lock could not be taken (nothing is held then; the
    // handle's error is 8 with the system's errno).
    bool held() const { return held_; }

private:
    void release();

    NdbmTopoDb* db_;
    unsigned files_;
    int states_[NDBM_FILES];
    bool held_ = false;
};

// The store of a handle, or null (error 20 recorded) when it has none.
NdbmTopoDb* ndbmStoreOf(TopoHandle th);

#define NDBM_BIT(f) (1u << (f))
