// An underlying-arc row on the open map: the arcs that an arc is made of,
// shown in the arc's submap.
#pragma once

#include "Submap.h"
#include "ulArc.h"

class EntryLst;

class ulArcMap : public ulArc, public Submap {
public:
    explicit ulArcMap(Entry* e);
    ~ulArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    // The underlying rows of one arc; the manager's error code.
    static int queryUlArcs(EntryLst* out, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z,
                           OctetString* aName, OctetString* zName, long index);
};
