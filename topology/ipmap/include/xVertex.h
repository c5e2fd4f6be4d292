// A row of the vertex table: one vertex mirrored into one object under its
// vertex protocol, with the protocol's own status fields.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class xVertex : public TableRow {
public:
    explicit xVertex(Entry* e);
    ~xVertex() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    QZwObjectId changeStatus() override;
    void removeVertexProtocol(QZwObjectId obj, Protocol& p);

    Protocol protocol;

private:
    vertexEntryType& row() { return entry->getRow().vertexEntry; }
    QZwObjectId interfaceOrNew();
};
