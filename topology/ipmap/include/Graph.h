// A row of the graph table: a graph, or a box that is also a node of its
// parent graph, mirrored into one object named under its graph protocol.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class Graph : public TableRow {
public:
    explicit Graph(Entry* e);
    ~Graph() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    void removeFromObject(QZwObjectId obj, Protocol& p);

    Protocol protocol;

private:
    graphEntryType& row() { return entry->getRow().graphEntry; }
    bool isGraph() { return row().type == GRAPH_7603; }
};
