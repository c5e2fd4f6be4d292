// An additional-graph row on the open map: the root label and icon a graph
// shows besides its own.
#pragma once

#include "TableRow.h"
#include "Submap.h"
#include "vadoprotocol.h"

class EntryLst;

class aGraphMap : public TableRow, public Submap {
public:
    explicit aGraphMap(Entry* e);
    ~aGraphMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;

    // The additional rows of one graph, by its protocol's OID and its name.
    static int queryAddGraph(EntryLst* out, OctetString* graphProtocol, OctetString* graphName);
    // Makes the graph's root member the centre of its star, or undoes it.
    void setCentre(bool remove);

    Protocol protocol;
};
