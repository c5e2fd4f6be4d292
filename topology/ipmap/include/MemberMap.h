// A member row on the open map: the symbol of a vertex, graph or box inside
// the child submap of the graph or box it is a member of.
#pragma once

#include "Member.h"
#include "Submap.h"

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

    QZwSubmapId componentChildSubmapId();
    QZwSubmapId graphSubmapId();
    int componentProtocolList(QZwFieldValue** out);
    int checkSeen(int* flags);
    int checkSeenProtocol(int* flags, Protocol& p);
    void placeSymbol(QZwSubmapId submap, Symbol& symbols, MemberPosition* at, int* flags, int index, int* largest);
    void placeSymbolForProtocol(Protocol& p, Symbol& symbols, int layout, int* flags, int index, int* largest);
    void setStarCentre(int remove);

    int vertexMember = 0;
    int graphMember = 0;
    int boxMember = 0;
};
