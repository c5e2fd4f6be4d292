// The map synchronisation of the map application: one pass over the
// manager's tables that places every graph, box, arc and simple connection
// once, with what was already placed kept in mapping arrays so that a second
// sighting only adds what is new. Shared (virtual) base of every map-side
// class.
#pragma once

#include "qzwapi.h"

class OidSubmapArray;
class OidProtocolArray;

class Synch {
public:
    Synch() : synchId(-1) {}
    virtual ~Synch() = default;

    // Brackets one synchronisation of the open map; nested pairs count, and
    // the last end empties the arrays.
    static void beginMapSync(QZwMapInfo* map);
    static void endMapSync(QZwMapInfo* map);
    static void clear();
    // Whether an object was already placed in a submap (under a protocol for
    // a box); its index in the array comes back in index.
    static int checkGraph(int* index, OidSubmapArray* array, QZwObjectId obj, QZwSubmapId submap, int* flags);
    static int checkBox(int* index, OidProtocolArray* array, const char* protocol, QZwObjectId obj,
                        QZwSubmapId submap, int* flags);
    static void addSubmap(int index, OidSubmapArray* array, QZwSubmapId submap);
    static void markFilled(int index, OidSubmapArray* array);
    // The same for a box met under a protocol.
    static void addSubmap(int index, OidProtocolArray* array, QZwSubmapId submap);
    static void markFilled(int index, OidProtocolArray* array);
    static void clearMapIsClosing() { MapIsClosing = 0; }

    static OidProtocolArray* boxes;
    static OidSubmapArray* graphs;
    static OidSubmapArray* arcs;
    static OidSubmapArray* sconns;
    static int usage;
    static int MapIsClosing;

protected:
    // The synchronisation this part belongs to; -1 outside one.
    int synchId;
};
