// A member row on the open map: the member's symbol in its graph's child
// submap, placed one member at a time, and taken away with the row.
#include <memory>

#include "GraphMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "VertexMap.h"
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

namespace {
// The map's layout of a submap; 0 for one without a record.
int submapLayout(QZwSubmapId submap) {
    QZwSubmapInfo* info = submap != 0 ? QZwGetSubmapInfo(Map::mapInfo, submap) : nullptr;
    if (info == nullptr) return 0;
    const int style = info->layout_style;
    QZwFreeSubmapInfo(info);
    return style;
}
const attributeBitmap MEMBER_ICON_BIT = 0x100;

// The type a member shows when its icon names none the map knows.
const char* defaultType(const MemberMap& m) {
    return m.isVertex() ? "Cards:Generic" : m.isBox() ? "Computer:Generic" : "Network:Generic";
}
}  // namespace

// Only this member: its graph's other members keep what the operator or
// earlier notifications gave them, and a burst of members into a large graph
// costs each member its own placing, not a walk of the graph.
void MemberMap::addMap() {
    if (submapId == 0) {
        Dbg(__FILE__, __LINE__, "MemberMap::addMap", "Invalid submapId for member.", 4);
        return;
    }
    beginMapSync();
    GraphMap::placeMember(entry, *this, submapId, submapLayout(submapId) == 0, nullptr, nullptr, 3, false);
    endMapSync();
    // A box kept per protocol takes the new vertex's status into its own
    // now, not at the vertex's next change.
    if (Map::PropagatePerProtocol && vertexMember)
        VertexMap::propagateStatus(componentId, static_cast<vertexProtocol7603Type>(componentProtocol),
                                   entry->getRow().membersEntry.memberComponentName);
}

void MemberMap::changeMap() {
    if (submapId == 0 || componentId == 0) return;
    beginMapSync();
    GraphMap::placeMember(entry, *this, submapId, submapLayout(submapId) == 0, nullptr, nullptr, 3, true);
    endMapSync();
    OctetString* icon = entry->getRow().membersEntry.memberIcon;
    if (!(entry->getValidAttributes() & MEMBER_ICON_BIT) || icon == nullptr || icon->getLen() == 0) return;
    std::unique_ptr<Symbol> view(vertexMember ? new Symbol(componentId, componentProtocol, submapId, 2, true)
                                              : new Symbol(componentId, submapId));
    view->setSymbolType(octetStringSymbolType(icon, defaultType(*this), 1));
}

void MemberMap::removeMap() {
    if (submapId != 0) removeObjectFromSubmap(componentId, submapId);
    // A box kept per protocol shows the worst of that protocol's members:
    // the departed vertex's status goes out of it with the vertex, not at
    // the next change of another member.
    if (!Map::PropagatePerProtocol || !vertexMember || objectId == 0) return;
    if (oGetBoolField(objectId, isBox_index) != 1) return;
    EntryLst members;
    SString boxName = octetStringText(entry->getRow().membersEntry.memberName, "", 1);
    if (membersOf(&members, protocol, static_cast<char*>(boxName)) != 0) return;
    Symbol view(objectId, protocol, 4, false);
    view.setStatusFromMembers(&members);
}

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
