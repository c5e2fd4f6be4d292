// A member-arc row on the open map: an arc drawn between the members of a
// graph, in the graph's submap.
#pragma once

#include "MemberArc.h"
#include "Submap.h"

class EntryLst;
class SymbolIndex;

class MemberArcMap : public MemberArc, public Submap {
public:
    explicit MemberArcMap(Entry* e);
    // The same inside a walk of the graph `graph`, whose submap the walk
    // knows: a row of that graph takes it without asking the map.
    MemberArcMap(Entry* e, QZwObjectId graph, QZwSubmapId graphSubmap);
    ~MemberArcMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;

    // The member arcs of one graph, by its protocol's OID and its name.
    static int queryMemberArcs(EntryLst* out, OctetString* graphProtocol, OctetString* graphName);
    // Draws the arc in the graph's submap, or brings its label and type up
    // to date; what it keeps of the submap leaves the stale index.
    void placeArc(SymbolIndex* stale, int flags);

private:
    // The graph's layout, or -1 (logged) when the graph has none.
    int graphLayout();
    const char* label();
    const char* symbolType();
    void queueConnection(int layout);
    // On a writable map: the connection, its label and type, its details.
    void placeInGraph(Entry* row, SymbolIndex* stale, int flags);
    // The manager's row of the arc, in rows; null when it has none.
    Entry* arcRow(EntryLst& rows);
    // The arc's detail connections beside it in the graph's submap.
    void placeDetails(Entry* row, int layout, SymbolIndex* stale);
};
