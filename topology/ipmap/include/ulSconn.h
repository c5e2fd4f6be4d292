// A row of the underlying-connection table: a connection that carries a
// simple connection, found under its end's protocol.
#pragma once

#include "TableRow.h"
#include "vadoprotocol.h"

class ulSconn : public TableRow {
public:
    explicit ulSconn(Entry* e);
    ~ulSconn() override = default;

    SconnProtocol protocol;
};
