// An access-point row on the open map: the access point between the symbols
// of the vertex that uses it and the one that provides it.
#pragma once

#include "Sap.h"
#include "Submap.h"

class SapMap : public Sap, public Submap {
public:
    explicit SapMap(Entry* e);
    ~SapMap() override;

    void addMap() override;
    void removeMap() override;
};
