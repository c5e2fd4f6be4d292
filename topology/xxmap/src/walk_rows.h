// The vertex rows one walk of the manager's graphs asks for: a walk of the
// whole map asks the manager once for every vertex of a protocol and
// answers each member from that answer, where a member's own query would
// cost a round trip each. Outside a walk (one notification's member) each
// row is its own query, as it is for a vertex the walk's answer lacks.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "vadoprotocol.h"
#include "zrotentry.h"

class WalkRows {
public:
    // This walk's rows, until it ends; walks do not nest (an inner one
    // leaves the outer one's rows in use).
    WalkRows();
    ~WalkRows();
    WalkRows(const WalkRows&) = delete;
    WalkRows& operator=(const WalkRows&) = delete;

    // The manager's row of the vertex of that protocol and name, null when
    // it has none; a row of a query of its own goes to own, which keeps it.
    static Entry* vertex(const Protocol& protocol, OctetString* name, EntryLst& own);

private:
    struct Scope {
        EntryLst rows;
        std::unordered_map<std::string, Entry*> byName;
        bool answered = false;
    };
    Scope& vertices(vertexProtocol7603Type protocol);

    std::map<int, Scope> vertices_;
    bool outer_;
    static WalkRows* current_;
};
