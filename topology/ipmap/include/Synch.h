// The map synchronisation of the map application: one pass over the
// manager's tables that places every graph, box and vertex once, with the
// objects already seen kept in mapping arrays so that a second sighting
// only adds what is new. Shared (virtual) base of every map-side class.
#pragma once

#include "qzwapi.h"

class ObjectLst;

class Synch {
public:
    Synch() : synchId(-1) {}
    virtual ~Synch() = default;

    // Brackets one synchronisation of the open map; nested pairs count.
    void beginMapSync(QZwMapInfo* map);
    void endMapSync(QZwMapInfo* map);
    // Whether a box or a graph was already placed in a submap under a
    // protocol; 1 the first time (and it is recorded), 0 after.
    static int checkBox(ObjectLst* seen, const char* protocol, QZwObjectId obj, QZwSubmapId submap);
    static int checkGraph(ObjectLst* seen, QZwObjectId obj, QZwSubmapId submap);
    static void clearMapIsClosing() { MapIsClosing = 0; }

    static ObjectLst* boxes;
    static ObjectLst* graphs;
    static int MapIsClosing;

protected:
    // The synchronisation this part belongs to; -1 outside one.
    int synchId;
};
