/*
 * Converts a decoded topology trap into an update entry in stages. var2Entry picks table and
 * notification by the specific number, var2Row matches variables to row fields and fills the
 * shared row, and the naming steps derive the name bindings from the way the endpoint protocols
 * arrived. Strings made on the way are recorded as pending until the caller settles who owns them:
 * it must call forgetPendingStrings after success or deletePendingStrings after a refusal. It must
 * also call resetEndpointKinds before the next trap, because the conversion itself does not clear
 * the slots.
 */
#include "gtmtrapconv.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "gtmdn.h"
#include "qzsnmp_types.h"

// Filled by varValue2AttrValue through slot numbers and copied out by var2Row once all variables
// have been taken.
rowType trapRow;
// Slots 0 and 1 are the ends of the object's own name, 2 and 3 those of the object it refers to,
// and 4 and 5 those of the next serial one. Objects with one endpoint use the first slot of a
// pair.
int32_t endpointKinds[ENDPOINT_KIND_SLOTS];
// While a conversion runs, a string can be reached both from here and from the row. Exactly one of
// the two may release it in the end.
ObjectLst pendingStrings;

namespace {

enum : uint32_t {
    TRAPD_INVALID_TRAP = 0xB8000009u,
    TRAPD_UNSUPPORTED_ATTRIBUTE = 0xB800000Bu,
    TRAPD_INVALID_VALUE_TYPE = 0xB800000Cu,
    TRAPD_UNKNOWN_OID = 0xB800000Du,
    TRAPD_INVALID_TABLE_ID = 0xC8000006u,
    TRAPD_INCOMPLETE_INDEX = 0xE800000Bu,
    TRAPD_EMPTY_ENTRY = 0x88000018u,
};

// The classes of variable each notification carries; others are skipped
// with a warning, since a delete or a state change must not touch the
// attributes it does not name.
bool classTaken(gtmNotification n, attrClassType c) {
    // A deletion, for example, takes the variables that name the object and those that refer to
    // another, but no plain attribute and no state.
    switch (n) {
    case gtmCreate: return true;
    case gtmDelete: return c == ATTR_INDEX || c == ATTR_REFERENCE;
    case gtmAVC: return c == ATTR_INDEX || c == ATTR_ATTRIBUTE || c == ATTR_REFERENCE;
    case gtmStatus: return c == ATTR_INDEX || c == ATTR_STATE;
    default: return true;
    }
}

// Compares addresses only and never looks inside the string passed in.
PendingString* pendingOf(const OctetString* s) {
    if (s == nullptr) return nullptr;
    ObjectLstIter it(pendingStrings);
    while (PendingString* p = static_cast<PendingString*>(it++))
        if (p->oidText == s || p->octets == s) return p;
    return nullptr;
}

// A repeated variable replaces the earlier value of its field; a string the
// earlier one made is released here, never left for the entry to hold twice.
void dropEarlierValue(int slot) {
    PendingString* p = pendingOf(trapRow.slot[slot].str);
    if (p != nullptr) {
        // The record leaves the list before it is deleted, so a later walk over the pending
        // strings cannot meet freed memory.
        pendingStrings.remove(p);
        delete p->oidText;
        delete p->octets;
        delete p;
    }
    trapRow.slot[slot].num = 0;
}

// Takes over s in either case: on failure it is deleted here, so callers just return false and
// must not touch it again.
bool addPending(int kind, OctetString* s) {
    PendingString* p = new (std::nothrow) PendingString{kind, kind == 0 ? s : nullptr, kind == 1 ? s : nullptr};
    if (p == nullptr || pendingStrings.append(p) != ObjectLstOk) {
        delete p;
        delete s;
        GtmError(gtmCode(GTM_MEMORY_ERROR), "TMSTranspTrapd::varValue2AttrValue");
        return false;
    }
    return true;
}

// The bytes of a string value or the sub-identifiers of an OID value, as
// far as the decoded variable can hold them; -1 for a length it cannot.
int valueLength(const SnmpVarBindEMS& var, int capacity) {
    // The capacity is in the value's own unit, bytes or sub-identifiers. A length equal to it
    // still fits, and 0 is a valid empty value.
    return var.val_len < 0 || var.val_len > capacity ? -1 : var.val_len;
}

gtmFixed bindingOfKinds(int32_t first, int32_t second) {
    // Graph and graph give 4, graph and vertex 5, vertex and graph 6, vertex and vertex 7. A kind
    // that was not given would count as a vertex, so callers must rule that out first.
    return 4 + 2 * (first != KIND_GRAPH ? 1 : 0) + (second != KIND_GRAPH ? 1 : 0);
}

}  // namespace

// The text is built in a buffer of the largest possible size and then copied to one that fits. For
// {1, 3} the room is 23 bytes and the result "1.3" with length 3. No sub-identifiers give an empty
// text and length 0; -1 means memory ran out, and text is then null.
int oid2Text(char*& text, const ObjectID* subids, int count) {
    if (count < 0) count = 0;
    // Ten digits and a dot per sub-identifier at most.
    size_t room = static_cast<size_t>(count) * 11 + 1;
    char* work = new (std::nothrow) char[room];
    text = nullptr;
    if (work == nullptr) return -1;
    size_t used = 0;
    for (int i = 0; i < count; i++)
        used += static_cast<size_t>(snprintf(work + used, room - used, i == 0 ? "%u" : ".%u",
                                             static_cast<unsigned>(subids[i])));
    work[used] = '\0';
    text = new (std::nothrow) char[used + 1];
    if (text != nullptr) memcpy(text, work, used + 1);
    delete[] work;
    return text != nullptr ? static_cast<int>(used) : -1;
}

// The length is compared first, so a shorter name is never read past its end and a longer one
// never matches by its beginning.
bool attrOidEqual(const ObjectID* oid, int length, const AttrOidDescr& record) {
    if (length != ATTR_OID_LENGTH) return false;
    for (int i = 0; i < ATTR_OID_LENGTH; i++)
        if (oid[i] != record.oid[i]) return false;
    return true;
}

bool findAttrByOid(const ObjectID* oid, int length, const AttrOidDescr*& record, tableIds tableId) {
    record = nullptr;
    // The cast turns a negative table number into a large one, so this single test guards both
    // ends of tableLimits.
    if (static_cast<unsigned>(tableId) > 13) return false;
    // Only the rows between the table's own limits are searched, so a name belonging to another
    // table counts as unknown here.
    for (int r = tableLimits[tableId].first; r <= tableLimits[tableId].last; r++) {
        if (attrOidEqual(oid, length, attrOidTable[r])) {
            record = &attrOidTable[r];
            return true;
        }
    }
    return false;
}

// The variable's type picks which of the record's fields receives the value, and a record without
// a field for that type refuses it. On true the value is in trapRow; on false no new string of
// this call is left pending.
bool varValue2AttrValue(const SnmpVarBindEMS& var, const AttrOidDescr& record) {
    switch (var.type) {
    case QZASN_OCTET_STR: {
        int n = valueLength(var, QZE_MAX_VALUE);
        if (record.octetValue == NO_ROW_FIELD || n < 0) {
            GtmMsg(gtmCode(TRAPD_INVALID_VALUE_TYPE), "TMSTranspTrapd::varValue2AttrValue");
            return false;
        }
        OctetString* s = new (std::nothrow) OctetString(reinterpret_cast<const char*>(var.val.string),
                                                        static_cast<unsigned int>(n));
        // A string whose bytes could not be kept would name another row.
        if (s != nullptr && n > 0 && s->getStrPtr() == nullptr) {
            delete s;
            s = nullptr;
        }
        if (s == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), "TMSTranspTrapd::varValue2AttrValue");
            return false;
        }
        // The string is made pending before the row points to it, so a failure further on can
        // still release it.
        if (!addPending(1, s)) return false;
        trapRow.slot[record.octetValue].str = s;
        return true;
    }
    case QZASN_INTEGER:
        if (record.intValue == NO_ROW_FIELD) {
            GtmMsg(gtmCode(TRAPD_INVALID_VALUE_TYPE), "TMSTranspTrapd::varValue2AttrValue");
            return false;
        }
        trapRow.slot[record.intValue].num = var.val.integer;
        // An integer protocol marks the endpoint as a vertex, an OBJECT IDENTIFIER further down
        // marks it as a graph. The kind is recorded only while no error is set.
        if (GtmGetError() != 0) GtmForwardError("TMSTranspTrapd::varValue2AttrValue");
        else if (record.kindIndex >= 0) endpointKinds[record.kindIndex] = KIND_VERTEX;
        return true;
    case QZASN_OBJECT_ID: {
        // The value array is measured in bytes, so its capacity in sub-identifiers is the byte
        // size divided by the size of one.
        int n = valueLength(var, QZE_MAX_VALUE / static_cast<int>(sizeof(ObjectID)));
        if (record.oidValue == NO_ROW_FIELD || n < 0) {
            GtmError(gtmCode(TRAPD_INVALID_VALUE_TYPE), "TMSTranspTrapd::varValue2AttrValue");
            return false;
        }
        char* text = nullptr;
        int len = oid2Text(text, var.val.objid, n);
        // A length of -1 means there is no text, so no string is built and the shared null test
        // below reports the memory error.
        OctetString* s = len < 0 ? nullptr : new (std::nothrow) OctetString(text, static_cast<unsigned int>(len));
        delete[] text;
        if (s != nullptr && len > 0 && s->getStrPtr() == nullptr) {
            delete s;
            s = nullptr;
        }
        if (s == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), "TMSTranspTrapd::varValue2AttrValue");
            return false;
        }
        if (!addPending(0, s)) return false;
        trapRow.slot[record.oidValue].str = s;
        if (record.kindIndex >= 0) endpointKinds[record.kindIndex] = KIND_GRAPH;
        return true;
    }
    default:
        GtmMsg(gtmCode(TRAPD_INVALID_VALUE_TYPE), "TMSTranspTrapd::varValue2AttrValue");
        return false;
    }
}

// Works on trapRow and copies it to row only at the end, so a refused trap leaves row as it was.
// Variables with an unknown name or an unwanted class are skipped with a message, while a value
// that cannot be taken refuses the whole trap.
bool var2Row(const snmp_trap_infoEMS& trap, const SnmpVarBindEMS* vars, rowType& row, attributeBitmap& mask,
             tableIds tableId, gtmNotification notification) {
    mask = 0;
    // Zeroing also sets the binding fields, which the completion steps leave alone when no kind
    // arrived.
    memset(&trapRow, 0, sizeof trapRow);
    // Keeps the count within what is read: -1 becomes 0, and 50 becomes TOPO_TRAP_MAX_VARS, which
    // is 40.
    int count = trap.vars < 0 ? 0 : (trap.vars > TOPO_TRAP_MAX_VARS ? TOPO_TRAP_MAX_VARS : trap.vars);
    bool failed = false;
    for (int i = 0; i < count && !failed; i++) {
        const SnmpVarBindEMS& var = vars[i];
        const AttrOidDescr* record = nullptr;
        if (!findAttrByOid(var.oid, var.oid_length, record, tableId)) {
            GtmMsg(gtmCode(TRAPD_UNKNOWN_OID), "findAttrByOid");
            continue;
        }
        if (!classTaken(notification, record->attrClass)) {
            char* text = nullptr;
            int length = var.oid_length < 0 ? 0 : (var.oid_length > QZE_MAX_OID ? QZE_MAX_OID : var.oid_length);
            oid2Text(text, var.oid, length);
            GtmMsg(gtmCode(TRAPD_UNSUPPORTED_ATTRIBUTE), "TMSTranspTrapd::var2Row", static_cast<unsigned>(notification),
                   text != nullptr ? text : "");
            delete[] text;
            continue;
        }
        // The bit is already set when the trap gave this field before. The old value must go
        // first, or its string would stay pending with no field pointing to it.
        if (mask & record->validBit) {
            int slots[3] = {record->intValue, record->octetValue, record->oidValue};
            for (int s : slots)
                if (s != NO_ROW_FIELD) {
                    dropEarlierValue(s);
                    break;
                }
        }
        if (!varValue2AttrValue(var, *record)) {
            GtmForwardError("TMSTranspTrapd::var2Row");
            failed = true;
            break;
        }
        // Set only after the value was stored, so the mask never announces a field that was not
        // filled.
        mask |= record->validBit;
    }
    if (failed) return false;
    row = trapRow;
    if (GtmGetError() != 0) GtmForwardError("TMSTranspTrapd::var2Row");
    return true;
}

// Gives the binding of the object's own name, from slots 0 and 1 alone. Cases that break out of
// the switch lack an endpoint kind they need and end in the incomplete-index error, while tables
// with a fixed binding never look at the kinds.
nameBinding7603Type mountNamingBinding(tableIds tableId, const int32_t* kinds) {
    switch (tableId) {
    case vertexTableId:
    case sapTableId: return VERTEX_NAME_BINDING;
    case simpleConnTableId:
    case ulConnectionTableId:
        if (kinds[0] == KIND_GRAPH) return SIMPLE_CONN_GRAPH_NAME_BINDING;
        if (kinds[0] == KIND_VERTEX) return SIMPLE_CONN_VERTEX_NAME_BINDING;
        break;
    case arcTableId:
    case ulArcTableId:
        // Both ends are required, because bindingOfKinds would take a missing one for a vertex. A
        // graph first and a vertex second give 5.
        if (kinds[0] != KIND_NOT_GIVEN && kinds[1] != KIND_NOT_GIVEN)
            return static_cast<nameBinding7603Type>(bindingOfKinds(kinds[0], kinds[1]));
        break;
    case graphTableId:
    case membersTableId:
    case maGraphTableId:
    case aaGraphTableId:
    case addGraphTableId:
    case addMembersTableId: return GRAPH_NAME_BINDING;
    default:
        GtmError(gtmCode(TRAPD_INVALID_TABLE_ID), "TMSTranspTrapd::mountNamingBinding");
        return INVALID_NAME_BINDING;
    }
    GtmError(gtmCode(TRAPD_INCOMPLETE_INDEX), "TMSTranspTrapd::mountNamingBinding");
    return INVALID_NAME_BINDING;
}

// Without a kind in slot 2 the field keeps what it had, and the call still succeeds.
bool completeRowEndpointNameBinding(gtmFixed& field) {
    if (endpointKinds[2] == KIND_GRAPH) field = GRAPH_NAME_BINDING;
    else if (endpointKinds[2] == KIND_VERTEX) field = VERTEX_NAME_BINDING;
    return true;
}

// Here the kind is passed in, because an underlying connection uses this for slot 2 and again for
// slot 4.
bool completeRowSconnNameBinding(gtmFixed& field, int32_t kind) {
    if (kind == KIND_GRAPH) field = SIMPLE_CONN_GRAPH_NAME_BINDING;
    else if (kind == KIND_VERTEX) field = SIMPLE_CONN_VERTEX_NAME_BINDING;
    return true;
}

bool completeRowArcNameBinding(gtmFixed& field, int32_t first, int32_t second) {
    // True when exactly one end is known. With neither given the trap simply refers to no arc,
    // which is allowed and leaves the field unchanged.
    if ((first == KIND_NOT_GIVEN) != (second == KIND_NOT_GIVEN)) {
        GtmError(gtmCode(TRAPD_INCOMPLETE_INDEX), "TMSTranspTrapd::completeRowArcNameBinding");
        return false;
    }
    if (first != KIND_NOT_GIVEN) field = bindingOfKinds(first, second);
    return true;
}

// Sets the binding of the objects the row refers to, as opposed to its own name, and marks those
// fields in mask. Runs after var2Row, whose variables set the kinds read here. Returns 0 or the
// error that refuses the trap.
gtmReturnCode completeRowNameBinding(tableIds tableId, attributeBitmap& mask, rowType& row) {
    const char* place = "TMSTranspTrapd::completeRowNameBinding";
    // A referred arc named by one end only is refused like the others: its
    // binding field would stay a graph's and the entry would then read a
    // vertex protocol number as a string.
    auto arc = [&](gtmFixed& field, int a, int z, attributeBitmap bit) -> gtmReturnCode {
        if (!completeRowArcNameBinding(field, endpointKinds[a], endpointKinds[z])) {
            GtmForwardError(place);
            return GtmGetError();
        }
        mask |= bit;
        return 0;
    };
    switch (tableId) {
    // These tables have no binding to complete, so mask and row stay as they are.
    case vertexTableId:
    case arcTableId:
    case graphTableId:
    case addGraphTableId:
    case sapTableId: return 0;
    case simpleConnTableId:
        completeRowEndpointNameBinding(row.simpleConnectionEntry.connectionNameBinding);
        mask |= 0x20;
        return 0;
    case ulConnectionTableId: {
        // The row has one binding for both referred connections: the
        // entry reads the next serial endpoint's protocol by the
        // underlying connection's binding (a graph's when none is given).
        // A next serial endpoint of the other kind would be read as what
        // it is not, so the trap is refused.
        int32_t readAs = endpointKinds[2] == KIND_VERTEX ? KIND_VERTEX : KIND_GRAPH;
        // With slot 2 not given and slot 4 a vertex, readAs is a graph and the trap is refused;
        // with both vertices it passes. A next serial endpoint that was not given always passes.
        if (endpointKinds[4] != KIND_NOT_GIVEN && endpointKinds[4] != readAs) {
            GtmError(gtmCode(TRAPD_INCOMPLETE_INDEX), place);
            return GtmGetError();
        }
        completeRowSconnNameBinding(row.ulConnectionEntry.uconnNameBinding, endpointKinds[2]);
        mask |= 0x40;
        completeRowSconnNameBinding(row.ulConnectionEntry.nextSerialNameBinding, endpointKinds[4]);
        mask |= 0x800;
        return 0;
    }
    case ulArcTableId: {
        gtmReturnCode rc = arc(row.ulArcEntry.uconnNameBinding, 2, 3, 0x40);
        // The next serial arc is looked at only when the underlying one was accepted, so the first
        // error is the one returned.
        return rc != 0 ? rc : arc(row.ulArcEntry.nextSerialNameBinding, 4, 5, 0x8000);
    }
    case membersTableId:
        completeRowEndpointNameBinding(row.membersEntry.memberNameBinding);
        mask |= 0x10;
        return 0;
    case maGraphTableId: return arc(row.maGraphEntry.maNameBinding, 2, 3, 0x10);
    case aaGraphTableId: return arc(row.aaGraphEntry.aaNameBinding, 2, 3, 0x10);
    case addMembersTableId:
        completeRowEndpointNameBinding(row.addMembersEntry.aMemberNameBinding);
        mask |= 0x100;
        return 0;
    default:
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
}

namespace {

// The management address of a vertex column 8 gives.
constexpr attributeBitmap kVertexManagementAddr = 0x80;

// A device describes its own vertex: a vertex made without a management
// address takes the address its trap came from (trap.agent, as the caller
// vouches for it), so that its object carries the address the device's
// traps are logged under. False when the text could not be made.
bool giveAgentAddress(const snmp_trap_infoEMS& trap, rowType& row, attributeBitmap& mask) {
    // An address the trap gave itself wins, and without a vouched sender the vertex is made with
    // none. Neither is an error.
    if ((mask & kVertexManagementAddr) || trap.agent == 0) return true;
    char text[INET_ADDRSTRLEN] = "";
    const uint32_t agent = trap.agent;
    if (inet_ntop(AF_INET, &agent, text, sizeof text) == nullptr) return true;
    OctetString* s = new (std::nothrow) OctetString(text, static_cast<unsigned int>(strlen(text)));
    if (s == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "TMSTranspTrapd::var2Entry");
        return false;
    }
    // Made pending like the strings from variables, so that a refusal in a later step releases
    // this one too.
    if (!addPending(1, s)) return false;
    row.vertexEntry.managementAddr = s;
    mask |= kVertexManagementAddr;
    return true;
}

}  // namespace

// entry is written only when true is returned; after a refusal it holds what the caller put there.
// The current error should be clear on entry, since one already set stops the conversion below.
// trap.agent must already be the vouched sender, not the trap's own claim.
bool var2Entry(snmp_trap_infoEMS trap, const SnmpVarBindEMS* vars, Entry*& entry) {
    const char* place = "TMSTranspTrapd::var2Entry";
    uint32_t s = static_cast<uint32_t>(trap.specific);
    // Being unsigned, a negative specific number becomes a large one and is caught by the upper
    // bound. A number out of range consumes the trap with a message and a null entry, not as a
    // refusal.
    if (s < TOPO_TRAP_FIRST_SPECIFIC || s >= TOPO_TRAP_FIRST_SPECIFIC + TOPO_TRAP_COUNT) {
        GtmMsg(gtmCode(TRAPD_INVALID_TRAP), place, s);
        entry = nullptr;
        return true;
    }
    const trapConvType& conv = tableTrapConvTable[s - TOPO_TRAP_FIRST_SPECIFIC];
    rowType row;
    memset(&row, 0, sizeof row);
    attributeBitmap mask = 0;
    if (!var2Row(trap, vars, row, mask, conv.tableId, conv.notification)) {
        GtmForwardError(place);
        return false;
    }
    // Happens when the trap had no variables or all of them were skipped; an entry without any
    // valid field would name nothing.
    if (mask == 0) {
        GtmError(gtmCode(TRAPD_EMPTY_ENTRY), place);
        return false;
    }
    // Must come after the empty test, or the address filled in here would make a trap without
    // usable variables look like it had one.
    if (conv.tableId == vertexTableId && conv.notification == gtmCreate && !giveAgentAddress(trap, row, mask)) {
        GtmForwardError(place);
        return false;
    }
    nameBinding7603Type binding = mountNamingBinding(conv.tableId, endpointKinds);
    // The current error decides, not the returned binding, so an error set in an earlier step
    // refuses the trap here as well.
    if (GtmGetError() != 0) {
        GtmForwardError(place);
        return false;
    }
    // A state change takes no reference variables, so its row has no referred object whose binding
    // could be completed or marked valid.
    if (conv.notification != gtmStatus && completeRowNameBinding(conv.tableId, mask, row) != 0) {
        GtmForwardError(place);
        return false;
    }
    Entry* e = new (std::nothrow) Entry();
    if (e == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return false;
    }
    e->setTableId(conv.tableId);
    e->setNotifId(conv.notification);
    e->setValidAttributes(mask);
    e->setNameBinding(binding);
    // This copies the string pointers, so the entry and the pending list now share the strings
    // until the caller forgets the list.
    e->getRow() = row;
    GtmError(0, place);
    entry = e;
    return true;
}

// For a refused trap: releases the strings and their records. It must not run once an entry holds
// the strings.
void deletePendingStrings() {
    ObjectLstIter it(pendingStrings);
    while (PendingString* p = static_cast<PendingString*>(it++)) {
        // The kind tells which of the two pointers was set by addPending; the other is null.
        delete (p->kind == 0 ? p->oidText : p->octets);
        delete p;
    }
    pendingStrings.clearList();
}

// For a converted trap: drops the records but leaves the strings to the entry. Without this call
// the next refused trap would delete strings still in use.
void forgetPendingStrings() {
    ObjectLstIter it(pendingStrings);
    while (PendingString* p = static_cast<PendingString*>(it++)) delete p;
    pendingStrings.clearList();
}

// A kind left from the previous trap would otherwise pass for one of the next: a stale vertex in
// slot 1 would complete an arc that named only its first end.
void resetEndpointKinds() {
    for (int32_t& k : endpointKinds) k = KIND_NOT_GIVEN;
}
