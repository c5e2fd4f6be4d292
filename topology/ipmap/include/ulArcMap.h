// An underlying-arc row on the open map: the arcs that an arc is made of,
// shown in the arc's submap.
#pragma once

#include "ulArc.h"
#include "Submap.h"

class ulArcMap : public ulArc, public Submap {
public:
    explicit ulArcMap(Entry* e);
    ~ulArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
};
