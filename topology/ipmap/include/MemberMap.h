// A member row on the open map: the symbol of a vertex, graph or box inside
// the child submap of the graph or box it is a member of.
#pragma once

#include "Member.h"
#include "Submap.h"

class EntryLst;

class MemberMap : public Member, public Submap {
public:
    explicit MemberMap(Entry* e);
    ~MemberMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;

    int isVertex() const { return vertexMember; }
    int isGraph() const { return graphMember; }
    int isBox() const { return boxMember; }
    int layoutAlgorithm() { return getEnumField(XXMAP_Layout_Algorithm_index); }
    bool hasMembers() { return entry->getValidAttributes() & 0x10000000u; }
    bool hasMemberArcs() { return entry->getValidAttributes() & 0x8000000u; }

    // The member as its star's centre (remove 0), or back among the others.
    void setCenter(int remove);
    static int graphsContaining(EntryLst* out, int isVertex, const char* protocol, const char* name);
    static int membersOf(EntryLst* out, const char* protocol, const char* name);
    static int memberEntry(EntryLst* out, const char* protocol, const char* name, int binding,
                           const char* componentProtocol, const char* componentName);
    QZwSubmapId submap() const { return submapId; }
    // Bringing all of a component's memberships up to date at once is the
    // map synchronisation's, which walks the graphs anyway:
    // GraphMap::placeMember places or refreshes one member in one submap
    // (label, icon, stored position, the stale symbols it keeps),
    // VertexMap::synchVertex places a vertex in every graph that holds it,
    // and GraphMap::synchBox and VertexMap::propagateStatus set a box's
    // per-protocol status. A graph or box met twice in one walk is caught
    // by GraphMap's walk guard, arcs and simple connections by the Synch
    // arrays; a member records nothing there.

    int vertexMember = 0;
    int graphMember = 0;
    int boxMember = 0;
};
