// The simple-connection table's trap methods.
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmtrapmethod.h"

using namespace trapmethod;

namespace {

// C_STATES is the sum of the four state bits that applyConnStates passes singly: 0x800 + 0x1000 +
// 0x2000 + 0x4000 = 0x7800. C_ATTRIBUTES leaves out C_PARTNER_BINDING, so that bit alone raises no
// note about misplaced attributes.
enum : attributeBitmap {
    C_TYPE = 0x8, C_LABEL = 0x10, C_PARTNER_BINDING = 0x20, C_PARTNER_PROTOCOL = 0x40, C_PARTNER_NAME = 0x80,
    C_EXTENSION = 0x100, C_ADDR = 0x200, C_ICON = 0x400, C_STATES = 0x7800,
    C_ATTRIBUTES = C_TYPE | C_LABEL | C_PARTNER_PROTOCOL | C_PARTNER_NAME | C_EXTENSION | C_ADDR | C_ICON,
};

// What lookup found. The op is INITIALIZE for a connection just made and LOCAL_REPLACE for one
// that existed, and callers pass it on to the handlers. The connection may be used only when rc is
// not 5.
struct Lookup {
    int kind;
    Top* connection;
    operationType op;
    int rc;  // of the connection's lookup; 5 failed
};

// The endpoint and then the connection of the row, each found or made.
Lookup lookup(Entry& trap, const char* place, bool create) {
    simpleConnectionEntryType& row = trap.getRow().simpleConnectionEntry;
    // The result starts out as a failure, so the early returns below need not set rc.
    Lookup l{simpleConnEndKind(trap.getNameBinding()), nullptr, LOCAL_REPLACE, 5};
    // The name is needed for either kind of endpoint, but the protocol is a string, and so can be
    // null, only for a graph.
    if (row.localEndpointName == nullptr || (l.kind == GRAPH_NAME_BINDING && row.localEndpointProtocol.graph == nullptr)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return l;
    }
    Top* end = nullptr;
    // The endpoint comes before the connection, which is named by the same protocol and name plus
    // an index. Both lookups read the row's strings, so callers may run dropEndpoint only
    // afterwards.
    int rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(l.kind), row.localEndpointProtocol,
                                           row.localEndpointName, end);
    if (rc == 5) {
        GtmForwardError(place);
        return l;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    rc = _rootName.createOrGetInstance(trap.getNameBinding(), row.localEndpointProtocol, row.localEndpointName,
                                       row.simpleConnIndexId, l.connection);
    if (rc == 5 || l.connection == nullptr) {
        GtmForwardError(place);
        l.rc = 5;
        return l;
    }
    l.rc = rc;
    // A connection missing in a change is made and noted, and one already there in a create is
    // noted and then treated as a change. Neither is a failure.
    if (rc == 2) {
        l.op = INITIALIZE;
        if (!create) note(TRAP_NEW_ELEMENT, place);
    } else if (create) {
        note(TRAP_CREATE_EXISTENT, place);
    }
    return l;
}

void applyConnStates(simpleConnectionEntryType& row, attributeBitmap mask, SimpleConnection7603* c, const char* place,
                     operationType op, uint32_t missing) {
    // The braces fill the attributes by position: four mask bits, then the four values in the same
    // order.
    applyStates(c, mask, {0x800, 0x1000, 0x2000, 0x4000, row.operationalState, row.unknownStatus,
                          row.availabilityStatus, row.alarmStatus},
                place, op, missing);
}

void dropEndpoint(simpleConnectionEntryType& row, int kind) {
    dropString(row.localEndpointName);
    dropProtocol(row.localEndpointProtocol, kind);
    // dropProtocol clears the pointer only for a graph endpoint; this clears it for the other
    // kinds too.
    row.localEndpointProtocol.graph = nullptr;
}

void applyCommonOf(simpleConnectionEntryType& row, attributeBitmap mask, Common7603* c, const char* place,
                   operationType op, uint32_t missing) {
    // The type is converted even when the row gives none. That does no harm, as applyCommon uses
    // it only if C_TYPE is in the mask.
    int type = SimpleConn7603TypeToObjectStatusType(static_cast<simpleConn7603Type>(row.type));
    applyCommon(c, mask, {C_TYPE, C_LABEL, C_EXTENSION, C_ADDR, C_ICON, type, row.label, row.managementExtension,
                          row.managementAddr, row.icon},
                place, op, missing);
}

// Shared body of create and value change. The connection is found or made, then the partner is
// set, then the common attributes. A create also applies the states and notes each missing field,
// while a change stays silent about gaps and only notes states it was given.
int changeWithPartner(Entry& trap, const char* place, bool create) {
    simpleConnectionEntryType& row = trap.getRow().simpleConnectionEntry;
    Lookup l = lookup(trap, place, create);
    if (l.rc == 5) return currentFailure();
    SimpleConnection7603* c = modelCast<SimpleConnection7603>(l.connection);
    if (c == nullptr || GetDN(static_cast<Top*>(c)) == nullptr) {
        GtmForwardError(place);
        return currentFailure();
    }
    Dn* partner = nullptr;
    int prc = CheckPartnerConnectionIndexes(row, trap.getValidAttributes(), l.op, partner);
    // TRAP_ATTRIBUTE_NOT_FOUND only means that the row names no partner: the present one is left
    // alone and the remaining attributes are still applied.
    if (prc != 0 && prc != gtmCode(TRAP_ATTRIBUTE_NOT_FOUND)) {
        GtmForwardError(place);
        return prc;
    }
    // A result of 0 with a null partner is the removal case, so null is passed to the handler on
    // purpose.
    if (prc == 0) checkPlain(c->handlePartnerEndpoint(l.op, partner), place);
    dropEndpoint(row, l.kind);
    attributeBitmap mask = trap.getValidAttributes();
    applyCommonOf(row, mask, c, place, l.op, create ? TRAP_CREATE_INCOMPLETE : TRAP_SILENT);
    if (create) {
        applyConnStates(row, mask, c, place, l.op, TRAP_CREATE_INCOMPLETE);
    } else if (mask & C_STATES) {
        note(TRAP_STATE_IN_AVC, place);
    }
    return 0;
}

}  // namespace

// Returns 0 when partner is settled, TRAP_ATTRIBUTE_NOT_FOUND when the row has no complete
// partner, or another code on failure. On 0, a null partner means that it is to be removed.
int CheckPartnerConnectionIndexes(simpleConnectionEntryType& row, attributeBitmap mask, operationType op, Dn*& partner) {
    const char* place = "CheckPartnerConnectionIndexes";
    int kind = static_cast<int>(row.connectionNameBinding);
    int result = 0;
    partner = nullptr;
    bool all = (mask & (C_PARTNER_BINDING | C_PARTNER_PROTOCOL | C_PARTNER_NAME)) ==
               (C_PARTNER_BINDING | C_PARTNER_PROTOCOL | C_PARTNER_NAME);
    // This test must precede the one for completeness, since a removal needs no name. With mask
    // 0x60, a vertex kind, protocol 0 and LOCAL_REPLACE, the result is 0 with a null partner. With
    // INITIALIZE the same row yields TRAP_ATTRIBUTE_NOT_FOUND, as a new connection has no partner
    // to remove.
    if ((mask & C_PARTNER_BINDING) && (mask & C_PARTNER_PROTOCOL) && op == LOCAL_REPLACE && kind == VERTEX_NAME_BINDING &&
        row.connectionPartnerProtocol.vertex == 0) {
        // A vertex partner of protocol 0 (none) removes the partner.
        if (mask & C_PARTNER_NAME) dropString(row.connectionPartnerName);
    } else if (!all) {
        return gtmCode(TRAP_ATTRIBUTE_NOT_FOUND);
    } else {
        if ((kind != GRAPH_NAME_BINDING && kind != VERTEX_NAME_BINDING) || row.connectionPartnerName == nullptr ||
            (kind == GRAPH_NAME_BINDING && row.connectionPartnerProtocol.graph == nullptr)) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
        Top* p = nullptr;
        int rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(kind), row.connectionPartnerProtocol,
                                               row.connectionPartnerName, p);
        if (rc == 5) {
            GtmForwardError(place);
            return currentFailure();
        }
        if (rc == 2) note(TRAP_NEW_ELEMENT, place);
        partner = _rootName.GetDN(static_cast<nameBinding7603Type>(kind), p);
        if (partner == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            result = gtmCode(GTM_INTERNAL_ERROR);
        }
        dropString(row.connectionPartnerName);
    }
    dropProtocol(row.connectionPartnerProtocol, kind);
    if (kind == GRAPH_NAME_BINDING) row.connectionPartnerProtocol.graph = nullptr;
    return result;
}

int NewSimpleConnection(Entry& trap) { return changeWithPartner(trap, "NewSimpleConnection", true); }

int SimpleConnectionVariableValueChange(Entry& trap) {
    return changeWithPartner(trap, "SimpleConnectionVariableValueChange", false);
}

// Applies only the states. Other attributes in the row are noted and ignored, the mirror of what
// changeWithPartner does with states in a change. An unknown connection is made first, and its
// states are then set with INITIALIZE.
int SimpleConnectionStateChange(Entry& trap) {
    const char* place = "SimpleConnectionStateChange";
    simpleConnectionEntryType& row = trap.getRow().simpleConnectionEntry;
    Lookup l = lookup(trap, place, false);
    if (l.rc == 5) return currentFailure();
    dropEndpoint(row, l.kind);
    attributeBitmap mask = trap.getValidAttributes();
    if (mask & C_ATTRIBUTES) note(TRAP_AVC_IN_STATE, place);
    auto* c = modelCast<SimpleConnection7603>(l.connection);
    if (c != nullptr) applyConnStates(row, mask, c, place, l.op, TRAP_SILENT);
    return 0;
}

int DeleteSimpleConnection(Entry& trap) {
    const char* place = "DeleteSimpleConnection";
    simpleConnectionEntryType& row = trap.getRow().simpleConnectionEntry;
    int kind = simpleConnEndKind(trap.getNameBinding());
    if (row.localEndpointName == nullptr || (kind == GRAPH_NAME_BINDING && row.localEndpointProtocol.graph == nullptr)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    // The row's strings name the instance to delete, so dropEndpoint has to wait until after this
    // call.
    int rc = _rootName.deleteInstance(trap.getNameBinding(), row.localEndpointProtocol, row.localEndpointName,
                                      row.simpleConnIndexId);
    if (rc == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    // Only 3 counts as deleted. Any other code except 5 is noted as a missing connection, and the
    // trap still succeeds.
    if (rc != 3) note(TRAP_DELETE_INEXISTENT, place);
    dropEndpoint(row, kind);
    if (trap.getValidAttributes() & (C_ATTRIBUTES | C_STATES)) note(TRAP_DELETE_EXTRA, place);
    return 0;
}
