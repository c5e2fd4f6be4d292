// What the Topology Map shows of the topology that qztopmd serves: one
// icon on the open map's root submap for each network and each node, with
// the status the topology gives it. Synchronising reads the whole topology
// through the client handle and changes only what differs on the map, so
// that a start after the daemon or the application was away brings the
// symbols in step again, whatever the map showed meanwhile.
#pragma once

#include <string>

#include "RecordObjects.h"
#include "qzwapi.h"
#include "topo_handle.h"

class TopologyView {
public:
    explicit TopologyView(TopoHandle th) : th_(th), objects_(th) {}
    ~TopologyView();
    TopologyView(const TopologyView&) = delete;
    TopologyView& operator=(const TopologyView&) = delete;

    // The map the map program has open now (after an Open Map too), then
    // synchronised.
    void mapOpened();
    // The open map goes: nothing is drawn until the next opens.
    void mapClosed();
    // Brings the open map in step with the topology.
    void synchronise();

    // The application's name on the map, as its registration gives it.
    static const char* const kAppName;

private:
    TopoHandle th_ = nullptr;
    QZwMapInfo* map_ = nullptr;
    RecordObjects objects_;
};
