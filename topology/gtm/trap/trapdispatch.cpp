// The one entry point of update entries: the table's acceptance test, then
// the table's method for the notification.
#include "gtmtrapmethod.h"

namespace {

bool has(attributeBitmap a, attributeBitmap bits) { return (a & bits) == bits; }

// Index integers are signed 32-bit words; a negative one counts as absent.
bool given(gtmFixed index) { return static_cast<int32_t>(index) >= 0; }

bool vertexOk(const Entry& t) { return has(t.getValidAttributes(), 0x3); }
bool simpleConnOk(const Entry& t) {
    nameBinding7603Type b = t.getNameBinding();
    return has(t.getValidAttributes(), 0x7) &&
           given(const_cast<Entry&>(t).getRow().simpleConnectionEntry.simpleConnIndexId) &&
           (b == SIMPLE_CONN_GRAPH_NAME_BINDING || b == SIMPLE_CONN_VERTEX_NAME_BINDING);
}
bool ulConnOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    const ulConnectionEntryType& r = const_cast<Entry&>(t).getRow().ulConnectionEntry;
    return (has(a, 0xF) && given(r.ulcEndpointId) && given(r.ulcIndexId)) || (has(a, 0x3C7) && given(r.ulcEndpointId));
}
bool arcOk(const Entry& t) {
    return has(t.getValidAttributes(), 0x1F) && given(const_cast<Entry&>(t).getRow().arcEntry.arcIndexId);
}
bool ulArcOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    const ulArcEntryType& r = const_cast<Entry&>(t).getRow().ulArcEntry;
    return (has(a, 0x3F) && given(r.ulaArcIndexId) && given(r.ulaIndexId)) || (has(a, 0x39DF) && given(r.ulaArcIndexId));
}
bool graphOk(const Entry& t) { return has(t.getValidAttributes(), 0x3); }
bool membersOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    return (has(a, 0x7) && given(const_cast<Entry&>(t).getRow().membersEntry.memberIndexId)) || has(a, 0x73);
}
bool maGraphOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    return (has(a, 0x7) && given(const_cast<Entry&>(t).getRow().maGraphEntry.maIndexId)) || has(a, 0x3F3);
}
bool aaGraphOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    return (has(a, 0x7) && given(const_cast<Entry&>(t).getRow().aaGraphEntry.aaIndexId)) || has(a, 0x3F3);
}
bool addGraphOk(const Entry& t) {
    return has(t.getValidAttributes(), 0x7) && given(const_cast<Entry&>(t).getRow().addGraphEntry.addGraphIndexId);
}
bool addMembersOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    return (has(a, 0x7) && given(const_cast<Entry&>(t).getRow().addMembersEntry.aMemberIndexId)) || has(a, 0x703);
}
bool sapOk(const Entry& t) {
    attributeBitmap a = t.getValidAttributes();
    return (has(a, 0x7) && given(const_cast<Entry&>(t).getRow().sapEntry.sapVertexIndexId)) || has(a, 0x1B);
}

}  // namespace

const trapMethodRow trapMethodTable[14] = {
    {nullptr, {nullptr, nullptr, nullptr, nullptr}},
    {nullptr, {nullptr, nullptr, nullptr, nullptr}},
    {vertexOk, {NewVertex, DeleteVertex, VertexVariableValueChange, VertexStateChange}},
    {simpleConnOk,
     {NewSimpleConnection, DeleteSimpleConnection, SimpleConnectionVariableValueChange, SimpleConnectionStateChange}},
    {ulConnOk, {NewUnderlyingConnection, DeleteUnderlyingConnection, nullptr, nullptr}},
    {arcOk, {NewArc, DeleteArc, ArcVariableValueChange, ArcStateChange}},
    {ulArcOk, {NewUnderlyingArc, DeleteUnderlyingArc, UnderlyingArcVariableValueChange, nullptr}},
    {graphOk, {NewGraph, DeleteGraph, GraphVariableValueChange, nullptr}},
    {membersOk, {NewMember, DeleteMember, MemberVariableValueChange, nullptr}},
    {maGraphOk, {NewMemberArc, DeleteMemberArc, MemberArcVariableValueChange, nullptr}},
    {aaGraphOk, {NewAttachedArc, DeleteAttachedArc, AttachedArcVariableValueChange, nullptr}},
    {addGraphOk, {NewAddGraph, DeleteAddGraph, AddGraphVariableValueChange, nullptr}},
    {addMembersOk, {NewAddMember, DeleteAddMember, AddMemberVariableValueChange, nullptr}},
    {sapOk, {NewSap, DeleteSap, SapVariableValueChange, nullptr}},
};

namespace {

// Which notifications each table serves, whether or not its method is in
// the model yet: a served one without a method is not refused as invalid.
bool serves(tableIds t, gtmNotification n, attributeBitmap a) {
    switch (n) {
    case gtmCreate:
    case gtmDelete: return true;
    case gtmAVC:
        if (t == ulConnectionTableId) return false;
        if (t == ulArcTableId) return has(a, 0x39DF);
        return true;
    case gtmStatus: return t == vertexTableId || t == simpleConnTableId || t == arcTableId;
    default: return false;
    }
}

}  // namespace

int TrapToMethod(Entry& trap) {
    // Each trap stands alone: an error left by an earlier one would make
    // the name tree refuse this one's names.
    GtmError(0, "TrapToMethod");
    tableIds t = trap.getTableId();
    if (t < vertexTableId || t > sapTableId) return gtmCode(TRAP_INVALID);
    const trapMethodRow& row = trapMethodTable[t];
    if (!row.accepts(trap)) {
        GtmError(gtmCode(TRAP_INVALID), "TrapToMethod");
        return gtmCode(TRAP_INVALID);
    }
    gtmNotification n = trap.getNotifId();
    if (!serves(t, n, trap.getValidAttributes())) return gtmCode(TRAP_INVALID);
    trapMethodType method = row.method[n - gtmCreate];
    if (method == nullptr) {
        // Every notification a table serves has its method; a row without
        // one is refused rather than taken as done.
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "TrapToMethod");
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return method(trap);
}
