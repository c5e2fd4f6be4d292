// What one walk of the manager's graphs learns once. The vertex rows: a
// walk of the whole map asks the manager once for every vertex of a
// protocol and answers each member from that answer, where a member's own
// query would cost a round trip each. Outside a walk (one notification's
// member) each row is its own query, as it is for a vertex the walk's
// answer lacks. And the order the walk created icons in on each submap: an
// arc of an ordered layout between two icons created one right after the
// other finds them in order already, and needs no move of its own.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "qzwapi.h"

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

    // An icon of the object queued for creation on the submap, after the
    // walk's earlier ones there; obj 0 for a creation whose place in that
    // order is not known.
    static void iconCreated(QZwSubmapId submap, QZwObjectId obj);
    // Whether the walk created obj's icon on the submap right after
    // before's, with neither moved since; false outside a walk.
    static bool createdRightAfter(QZwSubmapId submap, QZwObjectId before, QZwObjectId obj);
    // obj's icon moved to follow after's: what the walk knew of their
    // neighbours no longer holds.
    static void moved(QZwSubmapId submap, QZwObjectId after, QZwObjectId obj);

private:
    struct Scope {
        EntryLst rows;
        std::unordered_map<std::string, Entry*> byName;
        bool answered = false;
    };
    Scope& vertices(vertexProtocol7603Type protocol);

    std::map<int, Scope> vertices_;
    using Place = std::pair<QZwSubmapId, QZwObjectId>;
    std::map<QZwSubmapId, QZwObjectId> lastCreated_;
    std::map<Place, QZwObjectId> previous_, following_;
    bool outer_;
    static WalkRows* current_;
};
