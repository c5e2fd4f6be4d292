// A vertex row on the open map: the vertex's icons in the submaps of the
// graphs and boxes that hold it, their label, type and status.
#pragma once

#include "xVertex.h"
#include "Submap.h"

class VertexMap : public xVertex, public Submap {
public:
    explicit VertexMap(Entry* e);
    ~VertexMap() override;

    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
    // The status of the vertex's box under each protocol whose graph holds it.
    static void propagateStatus(QZwObjectId obj, vertexProtocol7603Type protocol, OctetString* name);
    static void synchVertexObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
    // Every managed vertex's symbols take the label of the manager's row.
    static void synchLabels();
};
