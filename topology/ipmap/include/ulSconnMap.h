// An underlying-connection row on the open map: the connections that carry
// a simple connection, shown in the connection's own submap.
#pragma once

#include "ulSconn.h"
#include "Submap.h"

class ulSconnMap : public ulSconn, public Submap {
public:
    explicit ulSconnMap(Entry* e);
    ~ulSconnMap() override;

    void addMap() override;
    void removeMap() override;
};
