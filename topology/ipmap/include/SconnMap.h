// A simple-connection row on the open map: the connection symbol between
// the symbols of its two ends.
#pragma once

#include "Sconn.h"
#include "Submap.h"

class SconnMap : public Sconn, public Submap {
public:
    explicit SconnMap(Entry* e);
    ~SconnMap() override;

    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
    static void synchSconnObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
};
