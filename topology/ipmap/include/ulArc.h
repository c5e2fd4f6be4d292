// A row of the underlying-arc table: an arc that another arc is made of,
// found under the protocols of its two ends.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class ulArc : public TableRow {
public:
    explicit ulArc(Entry* e);
    ~ulArc() override = default;

    ArcProtocol protocol;
};
