// An underlying-connection row on the open map: the connections that carry
// a simple connection, shown in the connection's own submap.
#pragma once

#include "Submap.h"
#include "ulSconn.h"

class EntryLst;

class ulSconnMap : public ulSconn, public Submap {
public:
    explicit ulSconnMap(Entry* e);
    ~ulSconnMap() override;

    void addMap() override;
    void removeMap() override;
    // The underlying rows of one simple connection; the manager's error
    // code.
    static int queryUlConnections(EntryLst* out, int binding, endpointProtocol7603Type local,
                                  OctetString* localName, long index);
};
