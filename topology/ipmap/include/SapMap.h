// An access-point row on the open map: the symbol of the access point on
// the submap of the vertex that uses or provides it.
#pragma once

#include "Sap.h"
#include "Submap.h"

class SapMap : public Sap, public Submap {
public:
    explicit SapMap(Entry* e);
    ~SapMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
};
