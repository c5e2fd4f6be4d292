// A member row on the open map: the symbol of a vertex, graph or box inside
// the child submap of the graph or box it is a member of.
#pragma once

#include "Member.h"
#include "Submap.h"

class EntryLst;
class MemberPosition;
class Symbol;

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
    void updateMemberships(Protocol& component, Symbol* view, int withPosition, int flags, QZwSymbolId* table,
                           int size);
    void updateMembership(QZwSubmapId submap, Symbol* view, MemberPosition* at, int mode, QZwSymbolId* table,
                          int size);
    QZwSubmapId componentSubmap();
    QZwSubmapId submap() const { return submapId; }
    int protocolList(QZwFieldValue** out);
    bool recordInSynch(int* flags);
    bool recordBoxInSynch(int* flags, Protocol& p);

    int vertexMember = 0;
    int graphMember = 0;
    int boxMember = 0;
};
