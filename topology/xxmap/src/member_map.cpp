// A member row on the open map: the member's symbol in its graph's child
// submap, placed by the graph's walk, and taken away with the row.
#include <memory>

#include "GraphMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "vadodebug.h"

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

namespace {
// The map's layout of a submap; 0 for one without a record.
int submapLayout(QZwSubmapId submap) {
    QZwSubmapInfo* info = submap != 0 ? QZwGetSubmapInfo(Map::mapInfo, submap) : nullptr;
    if (info == nullptr) return 0;
    const int style = info->layout_style;
    QZwFreeSubmapInfo(info);
    return style;
}
}  // namespace

// The member as the centre of its graph's star (remove 0), or back on the
// ring (remove 1).
void MemberMap::setCenter(int remove) {
    static const char* const fn = "MemberMap::setCenter";
    if (submapLayout(submapId) != 4) {
        Dbg(__FILE__, __LINE__, fn, "Layout algorithm does not have a center symbol.", 4);
        return;
    }
    if (objectId == 0 || componentId == 0) {
        Dbg(__FILE__, __LINE__, fn, "Graph or Member object not found.", 4);
        return;
    }
    // A vertex's symbols are kept per protocol; a graph's are its object's.
    std::unique_ptr<Symbol> view(vertexMember ? new Symbol(componentId, componentProtocol, submapId, 2, true)
                                              : new Symbol(componentId, submapId));
    view->setPlacement(submapId, remove);
}
