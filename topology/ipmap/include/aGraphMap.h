// An additional-graph row on the open map: the root label and icon a graph
// shows besides its own.
#pragma once

#include "TableRow.h"
#include "Submap.h"
#include "vadoprotocol.h"

class aGraphMap : public TableRow, public Submap {
public:
    explicit aGraphMap(Entry* e);
    ~aGraphMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;

    Protocol protocol;
};
