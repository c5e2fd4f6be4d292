// An additional-member row on the open map: the symbols a member shows in
// the graphs that hold it as an additional member.
#pragma once

#include "Member.h"
#include "Submap.h"

class aMemberMap : public Member, public Submap {
public:
    explicit aMemberMap(Entry* e);
    ~aMemberMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
