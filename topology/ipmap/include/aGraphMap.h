// An additional-graph row on the open map: the labels and icons a graph
// shows besides its own.
#pragma once

#include "Graph.h"
#include "Submap.h"

class aGraphMap : public Graph, public Submap {
public:
    explicit aGraphMap(Entry* e);
    ~aGraphMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
