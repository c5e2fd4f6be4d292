// A member-arc row on the open map: the arcs between the members of a graph,
// drawn in the graph's submap.
#pragma once

#include "Member.h"
#include "Submap.h"

class MemberArcMap : public Member, public Submap {
public:
    explicit MemberArcMap(Entry* e);
    ~MemberArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
