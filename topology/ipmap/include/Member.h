// A row of the members table: a vertex or graph that is a member of a graph
// or box. A vertex in a box records the box in "TopM Node ID" and the
// protocols it belongs through; a vertex found in two boxes makes them one.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class Member : public TableRow {
public:
    explicit Member(Entry* e);
    ~Member() override = default;
    QZwObjectId createOrChange() override;
    QZwObjectId remove() override;
    // Folds one of two boxes into the other (the one that is an IP host
    // survives); the box merged away, or 0.
    static QZwObjectId mergeBoxes(QZwObjectId a, QZwObjectId b);

    QZwFieldId componentFieldId = 0;
    SString componentName;
    QZwObjectId componentId = 0;
    Protocol protocol;
    Protocol componentProtocol;

private:
    membersEntryType& row() { return entry->getRow().membersEntry; }
};
