// A member-arc row on the open map: an arc drawn between the members of a
// graph, in the graph's submap.
#pragma once

#include "MemberArc.h"
#include "Submap.h"

class MemberArcMap : public MemberArc, public Submap {
public:
    explicit MemberArcMap(Entry* e);
    ~MemberArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
};
