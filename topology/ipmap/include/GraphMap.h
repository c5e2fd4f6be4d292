// A graph row on the open map: the graph's child submap (its name, layout
// and background) and the symbols of its members.
#pragma once

#include "Graph.h"
#include "Submap.h"

class GraphMap : public Graph, public Submap {
public:
    explicit GraphMap(Entry* e);
    ~GraphMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    static void synchGraphObject(QZwObjectId obj, QZwSubmapId submap, ObjectLst* stale, int flags);
};
