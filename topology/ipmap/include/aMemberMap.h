// An additional-member row on the open map: where a member's symbol is
// placed in the graphs that hold it.
#pragma once

#include "TableRow.h"
#include "Submap.h"

class aMemberMap : public TableRow, public Submap {
public:
    explicit aMemberMap(Entry* e);
    ~aMemberMap() override;

    void addMap() override;
    void changeMap() override;

    // The stored position of the member a members-table row names: x, y,
    // width and height of the grid (0, 0, 1000, 1000 where the manager
    // gives none); true when it keeps any of them.
    static bool queryPosition(Entry* member, int out[4]);
    void applyPosition();
};
