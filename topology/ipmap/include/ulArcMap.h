// An underlying-arc row on the open map: the arcs that an arc is made of,
// shown in the arc's submap.
#pragma once

#include "Sconn.h"
#include "Submap.h"

class ulArcMap : public xArc, public Submap {
public:
    explicit ulArcMap(Entry* e);
    ~ulArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
