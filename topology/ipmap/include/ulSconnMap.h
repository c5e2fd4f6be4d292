// An underlying-connection row on the open map: the connections that carry
// a simple connection, shown in the connection's own submap.
#pragma once

#include "Sconn.h"
#include "Submap.h"

class ulSconnMap : public Sconn, public Submap {
public:
    explicit ulSconnMap(Entry* e);
    ~ulSconnMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
