// A member row on the open map: the member's symbol in its graph's child
// submap, placed by the graph's walk, and taken away with the row.
#include "GraphMap.h"
#include "MemberMap.h"

MemberMap::MemberMap(Entry* e) : Member(e) {
    if (refused(e) || objectId == 0) return;
    setObject(objectId);
    const int binding = static_cast<int>(e->getRow().membersEntry.memberNameBinding);
    if (binding == 1) vertexMember = 1;
    else if (e->getValidAttributes() & 0x4000000u) boxMember = 1;
    else graphMember = 1;
}

MemberMap::~MemberMap() = default;

void MemberMap::addMap() {
    if (submapId == 0) return;
    beginMapSync();
    GraphMap::synchGraphObject(objectId, 0, nullptr, 3);
    endMapSync();
}

void MemberMap::changeMap() { addMap(); }

void MemberMap::removeMap() {
    if (submapId != 0) removeObjectFromSubmap(componentId, submapId);
}
