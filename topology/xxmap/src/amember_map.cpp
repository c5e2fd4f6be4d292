// Stored member positions: the manager keeps where a member sits in a
// graph without a layout, and a change of it moves the member's symbol.
#include <memory>

#include "aMemberMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "table_query.h"

namespace {

enum : attributeBitmap {
    X_BIT = 0x10, Y_BIT = 0x20, XGRID_BIT = 0x40, YGRID_BIT = 0x80, BINDING_BIT = 0x100, COMPONENT_PROTOCOL_BIT = 0x200,
    COMPONENT_NAME_BIT = 0x400, STATUS_NOTIFICATION = 0
};

using tablequery::copyOf;

bool blank(OctetString* s) { return s == nullptr || s->getLen() == 0; }

// The row's x, y, width and height; -1 for what it does not give.
void positionOf(Entry* e, int out[4]) {
    const addMembersEntryType& a = e->getRow().addMembersEntry;
    const attributeBitmap mask = e->getValidAttributes();
    // The -1 keeps a missing value apart from a real 0, which queryPosition accepts as given.
    out[0] = (mask & X_BIT) ? static_cast<int>(a.xCoordinate) : -1;
    out[1] = (mask & Y_BIT) ? static_cast<int>(a.yCoordinate) : -1;
    out[2] = (mask & XGRID_BIT) ? static_cast<int>(a.xGrid) : -1;
    out[3] = (mask & YGRID_BIT) ? static_cast<int>(a.yGrid) : -1;
}

}  // namespace

// Only the protocol and name are checked here; the binding and component fields are tested later,
// in applyPosition, which returns quietly without them.
aMemberMap::aMemberMap(Entry* e) : TableRow(e) {
    static const char* const fn = "aMemberMap::aMemberMap";
    const addMembersEntryType& a = e->getRow().addMembersEntry;
    if (e->getNotifId() == gtmStatus) refuse(fn, "Additional Member Information table does not support status.");
    else if (blank(a.aMemberProtocol)) refuse(fn, "The protocol of the object is blank.");
    else if (blank(a.aMemberName)) refuse(fn, "The name of the object is blank.");
}

aMemberMap::~aMemberMap() = default;

void aMemberMap::addMap() { applyPosition(); }
void aMemberMap::changeMap() { applyPosition(); }

// Looks up the stored position of a members-table row. The result is true when at least one of the
// four values was stored; a null member, a failed query or an empty answer gives false.
bool aMemberMap::queryPosition(Entry* member, int out[4]) {
    // Set before any return, so the caller has a full set of values even on false.
    out[0] = 0, out[1] = 0, out[2] = 1000, out[3] = 1000;
    if (member == nullptr) return false;
    const membersEntryType& m = member->getRow().membersEntry;
    Entry q;
    // The 0x700 part of 0x703 equals the binding and the two component bits that applyPosition
    // requires.
    tablequery::frame(q, addMembersTableId, 0x703);
    addMembersEntryType& a = q.getRow().addMembersEntry;
    a.aMemberProtocol = copyOf(m.memberProtocol);
    a.aMemberName = copyOf(m.memberName);
    a.aMemberNameBinding = m.memberNameBinding;
    a.aMemberComponentProtocol = tablequery::copyEnd(m.memberNameBinding, m.memberComponentProtocol);
    a.aMemberComponentName = copyOf(m.memberComponentName);
    EntryLst rows;
    Entry* row = tablequery::ask(q, &rows) == 0 ? rows() : nullptr;
    if (row == nullptr) return false;
    int given[4];
    positionOf(row, given);
    bool any = false;
    // Stored values replace the defaults one by one: a row with only x 40 and y 25 gives 40, 25,
    // 1000, 1000. A negative stored value counts as not given.
    for (int i = 0; i < 4; ++i)
        if (given[i] >= 0) {
            out[i] = given[i];
            any = true;
        }
    return any;
}

void aMemberMap::applyPosition() {
    const attributeBitmap mask = entry->getValidAttributes();
    const attributeBitmap needed = BINDING_BIT | COMPONENT_PROTOCOL_BIT | COMPONENT_NAME_BIT;
    // All three bits, 0x700, are required because the query below is built from these fields; a
    // mask of 0x330 has no component name and stops here.
    if ((mask & needed) != needed) return;
    const addMembersEntryType& a = entry->getRow().addMembersEntry;
    // The members-table row of the same member, to find its two objects.
    Entry q;
    tablequery::memberIndex(q, a.aMemberProtocol, a.aMemberName, a.aMemberNameBinding, a.aMemberComponentProtocol,
                            a.aMemberComponentName);
    EntryLst rows;
    Entry* row = tablequery::ask(q, &rows) == 0 ? rows() : nullptr;
    // Both bits of 0x60 must be present in the row found: 0x20 alone is treated like no row at
    // all.
    if (row == nullptr || (row->getValidAttributes() & 0x60) != 0x60) {
        Dbg(__FILE__, __LINE__, "aMemberMap::applyPosition", "Member component not found in the dadi.", 4);
        return;
    }
    MemberMap member(row);
    // The refusal can be asked for only after MemberMap has been built from the row; a submap or
    // component object of 0 leaves no symbol to move.
    if (refused(row) || member.submap() == 0 || member.componentId == 0) return;
    int at[4];
    // The position comes from this object's own entry, not from the row just queried, which serves
    // only to find the objects. Values not given go on to setPosition as -1, without the defaults
    // of queryPosition.
    positionOf(entry, at);
    // A vertex symbol is built with its component's protocol as well; any other member is
    // identified by object and submap alone.
    std::unique_ptr<Symbol> view(member.isVertex()
                                     ? new Symbol(member.componentId, member.componentProtocol, member.submap(), 2, true)
                                     : new Symbol(member.componentId, member.submap()));
    view->setPosition(at[0], at[1], at[2], at[3]);
}
