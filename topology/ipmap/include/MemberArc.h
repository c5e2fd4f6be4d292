// A row of the member-arc table: an arc drawn in a graph. The row's object
// is the graph's; the arc and its two ends are found under their protocols.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class MemberArc : public TableRow {
public:
    explicit MemberArc(Entry* e);
    ~MemberArc() override = default;

    Protocol graphProtocol;
    ArcProtocol arcProtocol;
    QZwFieldId arcNameFieldId = 0;
    SString arcName;
    QZwObjectId arcObjectId = 0;
    QZwObjectId aEndpointObjectId = 0;
    QZwObjectId zEndpointObjectId = 0;
};
