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
};
