// An in-memory store behind a topology handle, for the tests of the loaded
// topology: it keeps clean copies of what is written, lists them back, counts
// every write by object and can be told to refuse writes.
#pragma once

#include "topo_graph.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace memstore {

struct Store {
    TopoInfo topo = nullptr;  // the stored summary record, or none
    std::map<TopoObjectId, Network> nets;
    std::map<TopoObjectId, Segment> segs;
    std::map<TopoObjectId, NodeInfo> nodes;
    // "net 5", "seg 7", "node 9", "topo 1": every update that reached the store.
    std::vector<std::string> writes;
    // Updates of these ids (any kind) fail with error 8; failAll fails every one.
    std::set<TopoObjectId> failIds;
    bool failAll = false;
    int nextSegNumber = 1;

    int writesOf(const std::string& what) const;
    void clearWrites() { writes.clear(); }
};

// Opens a handle over a new empty store; the handle's close frees both.
TopoHandle open();
Store& of(TopoHandle th);

}  // namespace memstore
