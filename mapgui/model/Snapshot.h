// A saved state of a map, opened read-only beside it.
#pragma once

#include "model/Map.h"

class ActiveMap;

class Snapshot : public Map {
public:
    Snapshot(ActiveMap* activeMap, const char* snapshotDirectory);
    ~Snapshot() override;
    const char* name() override;
    // The snapshot's creation time.
    long snapshotTime() override;

    ActiveMap* activeMap() const { return activeMap_; }

    ActiveMap* activeMap_ = nullptr;
};
