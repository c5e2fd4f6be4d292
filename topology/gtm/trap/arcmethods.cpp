// The arc table's trap methods.
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// Finds or makes an arc with both of its ends, then applies the attributes, states and end details
// that the trap's mask marks as valid. The operation follows from the lookup: INITIALIZE for an
// arc just made, LOCAL_REPLACE for one that was there. In the return codes 5 is a failure, 2 a new
// object and, from a delete, 4 an object that did not exist. The endpoint names and protocols
// identify the arc and its connections, so they are released last. A_ATTRIBUTES and A_STATES share
// no bit, which lets each method note what belongs to the other.
enum : attributeBitmap {
    A_TYPE = 0x20, A_LABEL = 0x40, A_ADETAILS = 0x80, A_ZDETAILS = 0x100, A_EXTENSION = 0x200, A_ADDR = 0x400,
    A_ICON = 0x800, A_STATES = 0xF000, A_ATTRIBUTES = 0xFE0,
};

// The kinds must come from arcEndKinds for the same binding, since they tell dropProtocol what
// each protocol holds. Nothing may read the endpoints after this.
void dropEnds(arcEntryType& row, int aKind, int zKind) {
    dropString(row.aEndpointName);
    dropString(row.zEndpointName);
    dropProtocol(row.aEndpointProtocol, aKind);
    dropProtocol(row.zEndpointProtocol, zKind);
}

void applyCommonOf(arcEntryType& row, attributeBitmap mask, Arc7603* c, const char* place, operationType op,
                   uint32_t missing) {
    // The graphs that draw the arc show its new label and icon first.
    if (!(mask & TRAP_NO_PROPAGATION)) {
        // A failure here is forwarded but does not stop the rest: the arc still gets its own label
        // and the other attributes.
        if ((mask & A_LABEL) && row.label != nullptr && Trap_Method::ChangeMemberArcLabel(c, *row.label) != 0)
            GtmForwardError(place);
        if ((mask & A_ICON) && row.icon != nullptr && Trap_Method::ChangeMemberArcIcon(c, *row.icon) != 0)
            GtmForwardError(place);
    }
    // The row gives the type in the arc's own enumeration, so it is converted before it goes into
    // the common attributes.
    int type = Arc7603TypeToObjectStatusType(static_cast<arc7603Type>(row.type));
    // The list is positional: five mask bits, then the five values in the same order. Swapping two
    // entries would apply a value under another attribute's bit.
    applyCommon(c, mask, {A_TYPE, A_LABEL, A_EXTENSION, A_ADDR, A_ICON, type, row.label, row.managementExtension,
                          row.managementAddr, row.icon},
                place, op, missing);
}

// What a change or state method shares: the arc found or made.
void applyArcStates(arcEntryType& row, attributeBitmap mask, Arc7603* arc, const char* place, operationType op,
                    uint32_t missing) {
    // The four bits make up A_STATES, and each pairs by position with one of the four states after
    // the mask bits.
    applyStates(arc, mask, {0x1000, 0x2000, 0x4000, 0x8000, row.operationalState, row.unknownStatus,
                            row.availabilityStatus, row.alarmStatus},
                place, op, missing);
}

// The operation is set only on success, so callers must test for 5 before using it. A create for
// an arc that exists goes on as a replace with a note, and a change for an unknown arc makes it,
// also with a note.
int lookup(Entry& trap, Arc7603*& arc, operationType& op, const char* place, bool create) {
    int rc = FindOrCreateArc(trap.getRow().arcEntry, trap.getNameBinding(), arc);
    if (rc == 5) {
        GtmForwardError(place);
        return 5;
    }
    op = LOCAL_REPLACE;
    if (rc == 2) {
        op = INITIALIZE;
        if (!create) note(TRAP_NEW_ELEMENT, place);
    } else if (create) {
        note(TRAP_CREATE_EXISTENT, place);
    }
    return rc;
}

}  // namespace

namespace trapmethod {

// The order of the tests matters: arcEndKinds must succeed before the kinds are read. An end that
// is a graph also needs its protocol's graph pointer; for another kind of end the name is enough.
bool arcNameUsable(nameBinding7603Type binding, const endpointProtocol7603Type& aProtocol, const OctetString* aName,
                   const endpointProtocol7603Type& zProtocol, const OctetString* zName) {
    int aKind, zKind;
    return arcEndKinds(binding, aKind, zKind) && aName != nullptr && zName != nullptr &&
           (aKind != GRAPH_NAME_BINDING || aProtocol.graph != nullptr) &&
           (zKind != GRAPH_NAME_BINDING || zProtocol.graph != nullptr);
}

// Looks up without making anything; an unusable name gives null, just as an unknown arc does.
Top* arcNamed(gtmFixed binding, endpointProtocol7603Type aProtocol, OctetString* aName,
              endpointProtocol7603Type zProtocol, OctetString* zName, gtmFixed index) {
    auto b = static_cast<nameBinding7603Type>(binding);
    if (!arcNameUsable(b, aProtocol, aName, zProtocol, zName)) return nullptr;
    return _rootName.getInstance(b, aProtocol, aName, zProtocol, zName, index);
}

// Works from the ends to the arc: first a, then z, then the arc between them. Returns 2 for a new
// arc and 5 for a failure; another value means that the arc was there. An end made on the way is
// noted as a new element and does not change the return value.
int findOrCreateArc(nameBinding7603Type binding, endpointProtocol7603Type aProtocol, OctetString* aName,
                    endpointProtocol7603Type zProtocol, OctetString* zName, gtmFixed index, Arc7603*& arc,
                    const char* place) {
    arc = nullptr;
    int aKind, zKind;
    if (!arcEndKinds(binding, aKind, zKind) || !arcNameUsable(binding, aProtocol, aName, zProtocol, zName)) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return 5;
    }
    Top* a = nullptr;
    Top* z = nullptr;
    int rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(aKind), aProtocol, aName, a);
    if (rc == 5) {
        GtmForwardError(place);
        return 5;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(zKind), zProtocol, zName, z);
    if (rc == 5) {
        GtmForwardError(place);
        return 5;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    Top* t = nullptr;
    rc = _rootName.createOrGetInstance(binding, aProtocol, aName, zProtocol, zName, index, t);
    // After a 5 the cast is not reached and arc keeps the null set above. An instance that the
    // cast refuses counts as a failure too.
    if (rc == 5 || (arc = modelCast<Arc7603>(t)) == nullptr) {
        GtmForwardError(place);
        return 5;
    }
    // Only a new arc has its endpoint names set; one that was found is left with those it has.
    if (rc == 2) {
        Dn* aDn = _rootName.GetDN(static_cast<nameBinding7603Type>(aKind), a);
        Dn* zDn = _rootName.GetDN(static_cast<nameBinding7603Type>(zKind), z);
        if (aDn == nullptr || zDn == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return 5;
        }
        // Only HANDLER_CANNOT counts as a failure. When the a end fails, the z end is not tried.
        if (arc->handleAEndpointName(INITIALIZE, aDn) == HANDLER_CANNOT ||
            arc->handleZEndpointName(INITIALIZE, zDn) == HANDLER_CANNOT) {
            GtmForwardError(place);
            return 5;
        }
    }
    return rc;
}

}  // namespace trapmethod

// The binding comes from the trap and not from the row, so the caller passes it separately.
int FindOrCreateArc(arcEntryType& row, nameBinding7603Type binding, Arc7603*& arc) {
    return findOrCreateArc(binding, row.aEndpointProtocol, row.aEndpointName, row.zEndpointProtocol, row.zEndpointName,
                           row.arcIndexId, arc, "FindOrCreateArc");
}

// Fills the details of one end. The connection is found or made under that end's name with the
// given index, and its DN goes to the arc. The other end serves only as the partner of a new
// connection, so the caller swaps the two sets of arguments for the z end.
int FillXDetails(Arc7603* arc, int kind, endpointProtocol7603Type protocol, OctetString* name, int otherKind,
                 endpointProtocol7603Type otherProtocol, OctetString* otherName, long index, operationType op,
                 bool aEnd) {
    const char* place = "FillXDetails";
    // A partner that is not found is no failure yet; it matters only if the connection below turns
    // out to be new.
    Top* partner = _rootName.getInstance(static_cast<nameBinding7603Type>(otherKind), otherProtocol, otherName);
    nameBinding7603Type b;
    // The end's kind selects the binding of its connection. With kind VERTEX_NAME_BINDING and
    // index 4, connection 4 of that vertex is found or made.
    if (kind == VERTEX_NAME_BINDING) b = SIMPLE_CONN_VERTEX_NAME_BINDING;
    else if (kind == GRAPH_NAME_BINDING) b = SIMPLE_CONN_GRAPH_NAME_BINDING;
    else {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    Top* conn = nullptr;
    int rc = _rootName.createOrGetInstance(b, protocol, name, index, conn);
    if (rc == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    Dn* dn = GetDN(conn);
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    checkPlain(aEnd ? arc->handleADetails(op, dn) : arc->handleZDetails(op, dn), place);
    int result = 0;
    // A connection that was there keeps its partner. For a new one, a failure here gives an error
    // code, but the arc already has the connection's DN by then.
    if (rc == 2) {
        Dn* partnerDn = partner != nullptr ? _rootName.GetDN(static_cast<nameBinding7603Type>(otherKind), partner) : nullptr;
        SimpleConnection7603* sc = modelCast<SimpleConnection7603>(conn);
        if (partnerDn == nullptr || sc == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            result = gtmCode(GTM_INTERNAL_ERROR);
        } else {
            checkPlain(sc->handlePartnerEndpoint(INITIALIZE, partnerDn), place);
        }
    }
    return result;
}

namespace {

// The details of both ends as the trap gives them; a create notes what it
// lacks, a change removes the details of an end given -1.
int applyDetails(Entry& trap, Arc7603* arc, operationType op, const char* place, bool create) {
    arcEntryType& row = trap.getRow().arcEntry;
    attributeBitmap mask = trap.getValidAttributes();
    int aKind, zKind;
    // The return value can go unread because both callers have come through lookup, which fails on
    // a binding without end kinds. Called earlier, the kinds could be left unset.
    arcEndKinds(trap.getNameBinding(), aKind, zKind);
    struct End {
        attributeBitmap bit;
        // The cast to int32_t when the table is filled would turn an unsigned 0xFFFFFFFF into -1,
        // the value tested for below.
        long index;
        bool a;
    } ends[2] = {{A_ADETAILS, static_cast<int32_t>(row.aDetailsIndexId), true},
                 {A_ZDETAILS, static_cast<int32_t>(row.zDetailsIndexId), false}};
    int result = 0;
    for (const End& e : ends) {
        bool has = (mask & e.bit) != 0;
        // A create takes -1 as a valid statement that the end has no details, so only an absent
        // index or one below -1 is noted.
        if (create && (!has || e.index < -1)) {
            note(TRAP_CREATE_INCOMPLETE, place);
            continue;
        }
        if (!has || e.index < -1) continue;
        if (e.index == -1) {
            // Only an arc that was already there can have details to remove; one just made by a
            // change is skipped. For example, indexes 3 and -1 in a change of an existing arc fill
            // the a end from connection 3 and clear the z end.
            if (!create && op == LOCAL_REPLACE) {
                Dn* none = nullptr;
                checkPlain(e.a ? arc->handleADetails(LOCAL_REPLACE, none) : arc->handleZDetails(LOCAL_REPLACE, none), place);
            }
            continue;
        }
        int rc = e.a ? FillXDetails(arc, aKind, row.aEndpointProtocol, row.aEndpointName, zKind,
                                    row.zEndpointProtocol, row.zEndpointName, e.index, op, true)
                     : FillXDetails(arc, zKind, row.zEndpointProtocol, row.zEndpointName, aKind,
                                    row.aEndpointProtocol, row.aEndpointName, e.index, op, false);
        // Keeps the first failure, while the second end is still tried after it.
        if (result == 0) result = rc;
    }
    return result;
}

}  // namespace

// An arc that exists already is not refused: its values are replaced by those of the trap.
// Attributes, states and end details that the trap lacks are noted as an incomplete create.
int NewArc(Entry& trap) {
    const char* place = "NewArc";
    arcEntryType& row = trap.getRow().arcEntry;
    Arc7603* arc = nullptr;
    operationType op;
    if (lookup(trap, arc, op, place, true) == 5) return currentFailure();
    attributeBitmap mask = trap.getValidAttributes();
    applyCommonOf(row, mask, arc, place, op, TRAP_CREATE_INCOMPLETE);
    applyArcStates(row, mask, arc, place, op, TRAP_CREATE_INCOMPLETE);
    applyDetails(trap, arc, op, place, true);
    // The lookup does not hand the kinds back, so they are worked out again for the release. That
    // comes after applyDetails, which still reads both endpoints.
    int aKind, zKind;
    arcEndKinds(trap.getNameBinding(), aKind, zKind);
    dropEnds(row, aKind, zKind);
    return 0;
}

int ArcVariableValueChange(Entry& trap) {
    const char* place = "ArcVariableValueChange";
    arcEntryType& row = trap.getRow().arcEntry;
    attributeBitmap mask = trap.getValidAttributes();
    // States in this trap are noted and left unapplied; the attributes beside them still take
    // effect.
    if (mask & A_STATES) note(TRAP_STATE_IN_AVC, place);
    Arc7603* arc = nullptr;
    operationType op;
    if (lookup(trap, arc, op, place, false) == 5) return currentFailure();
    applyCommonOf(row, mask, arc, place, op, TRAP_SILENT);
    int result = applyDetails(trap, arc, op, place, false);
    int aKind, zKind;
    arcEndKinds(trap.getNameBinding(), aKind, zKind);
    dropEnds(row, aKind, zKind);
    return result;
}

int ArcStateChange(Entry& trap) {
    const char* place = "ArcStateChange";
    GtmInTrace(place);
    arcEntryType& row = trap.getRow().arcEntry;
    // The reverse of ArcVariableValueChange: with mask 0x1040 the label is noted and ignored, and
    // the operational state is applied.
    if (trap.getValidAttributes() & A_ATTRIBUTES) note(TRAP_AVC_IN_STATE, place);
    Arc7603* arc = nullptr;
    operationType op;
    if (lookup(trap, arc, op, place, false) == 5) return currentFailure();
    applyArcStates(row, trap.getValidAttributes(), arc, place, op, TRAP_SILENT);
    int aKind, zKind;
    arcEndKinds(trap.getNameBinding(), aKind, zKind);
    dropEnds(row, aKind, zKind);
    GtmOutTrace(place);
    return 0;
}

int DeleteArc(Entry& trap) {
    const char* place = "DeleteArc";
    arcEntryType& row = trap.getRow().arcEntry;
    if (trap.getValidAttributes() & (A_ATTRIBUTES | A_STATES)) note(TRAP_DELETE_EXTRA, place);
    int aKind, zKind;
    // arcEndKinds is tested first because it also sets the kinds that dropEnds needs at the end.
    if (!arcEndKinds(trap.getNameBinding(), aKind, zKind) || !arcNameUsable(trap.getNameBinding(), row.aEndpointProtocol, row.aEndpointName,
                                                                    row.zEndpointProtocol, row.zEndpointName)) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    int rc = _rootName.deleteInstance(trap.getNameBinding(), row.aEndpointProtocol, row.aEndpointName,
                                      row.zEndpointProtocol, row.zEndpointName, row.arcIndexId);
    if (rc == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    // Deleting an arc that does not exist is only noted; the endpoints are released and 0 is
    // returned as for a real delete.
    if (rc == 4) note(TRAP_DELETE_INEXISTENT, place);
    dropEnds(row, aKind, zKind);
    return 0;
}
