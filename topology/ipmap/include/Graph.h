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
    // The row's label when it is valid and not empty, else its graph name;
    // valid until the next call.
    static const char* entryLabel(Entry* e);

    Protocol protocol;

private:
    graphEntryType& row() { return entry->getRow().graphEntry; }
    bool isGraph() { return row().type == GRAPH_7603; }
};
