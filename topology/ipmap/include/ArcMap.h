// An arc row on the open map: the arc's symbol between its two graphs or
// boxes, and the submap of its details.
#pragma once

#include "Sconn.h"
#include "Submap.h"

class ArcMap : public xArc, public Submap {
public:
    explicit ArcMap(Entry* e);
    ~ArcMap() override;

    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
    static void synchArcObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
};
