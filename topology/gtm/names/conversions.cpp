// Status conversions and the spread of names into index fields.
#include <cstdint>
#include <new>

#include "gtmconv.h"
#include "zrotbitmapscan.h"

namespace {

// The status lists hold small integers in the element pointers themselves; those pointers must not
// be followed.
long valueOf(const void* p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

// Each value v in the list sets bit v, so a list of 0 and 2 gives 1 | 4 = 5. One value outside 0
// to highest voids the whole mask. An empty list also gives 0, so only the reported error tells
// the two apart.
int listToMask(const ObjectLst& list, long highest, const char* routine) {
    int mask = 0;
    ObjectLstIter it(const_cast<ObjectLst&>(list));
    for (it.reset(); !it.atEnd(); it++) {
        long v = valueOf(it());
        if (v < 0 || v > highest) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), routine);
            return 0;
        }
        mask |= 1 << v;
    }
    return mask;
}

// The opposite of listToMask. The caller owns the returned set; null means memory ran out, while a
// zero mask gives an empty set.
ObjectLstSet* maskToList(int mask, const char* routine) {
    ObjectLstSet* set = new (std::nothrow) ObjectLstSet;
    if (set == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), routine);
        return nullptr;
    }
    BitMapScan scan(static_cast<uint32_t>(mask));
    // The counter steps along with the scan and is itself stored as the element. Bit 0 thus
    // becomes a null pointer, so a null element in such a set is a value and not the end of the
    // list. A failed append frees the partly filled set.
    for (intptr_t bit = 0; scan() != END; ++bit, ++scan)
        if (scan() == ON && set->append(reinterpret_cast<void*>(bit)) != ObjectLstOk) {
            delete set;
            GtmError(gtmCode(GTM_MEMORY_ERROR), routine);
            return nullptr;
        }
    return set;
}

// A value out of range is reported but still yields the valid kind 3, so a row can be filled. With
// highest 3 a value of 4 becomes 3; with highest 4 it passes unchanged.
int kindOrDefault(int v, int highest, const char* routine) {
    if (v >= 1 && v <= highest) return v;
    GtmError(gtmCode(GTM_INTERNAL_ERROR), routine);
    return 3;
}

// The conversions from a Dn return this for a name they cannot spread; 0 is success, which is what
// callers test for.
constexpr dnConvResult kRefused = 12;

// No name is an internal error of the caller, reported under its own name.
bool present(const Dn* dn, const char* routine) {
    // The udn pointer is tested through its any member, before the name binding has shown which
    // specific member applies.
    if (dn != nullptr && dn->udn.any != nullptr) return true;
    GtmError(gtmCode(GTM_INTERNAL_ERROR), routine);
    return false;
}

}  // namespace

// Values 0 to 7 are accepted, so the mask fits in eight bits.
availabilityStatus7603Type AvailabilityStatusTypeToAvailabilityStatus7603Type(const ObjectLst& list) {
    return listToMask(list, 7, "convType: _aSToAS7603");
}

// Values 0 to 4 are accepted, so the largest mask is 31.
alarmStatus7603Type AlarmStatusTypeToAlarmStatus7603Type(const ObjectLst& list) {
    return listToMask(list, 4, "convType: _alSToAlS7603");
}

unknownStatus7603Type UnknownStatusTypeToUnknownStatus7603Type(UnknownStatusType v) {
    if (v == 0) return FALSE_7603;
    if (v == 1) return TRUE_7603;
    // An unexpected value is reported and then shown as unknown, not as known.
    GtmError(gtmCode(GTM_INTERNAL_ERROR), "convType: _uSToUs7603");
    return TRUE_7603;
}

operationalState7603Type OperationalStateTypeToOperationalState7603Type(OperationalStateType v) {
    if (v == 0) return DISABLED_7603;
    if (v == 1) return ENABLED_7603;
    // An unexpected value is reported and then shown as disabled, so it cannot pass for a working
    // object.
    GtmError(gtmCode(GTM_INTERNAL_ERROR), "convType: _oSToOs7603");
    return DISABLED_7603;
}

simpleConn7603Type ObjectStatusTypeToSimpleConn7603Type(ObjectStatusType v) {
    return static_cast<simpleConn7603Type>(kindOrDefault(v, 3, "ObjectStatusTypeToSimpleConn7603Type"));
}
vertex7603Type ObjectStatusTypeToVertex7603Type(ObjectStatusType v) {
    return static_cast<vertex7603Type>(kindOrDefault(v, 3, "ObjectStatusTypeToVertex7603Type"));
}
// Graphs have four kinds where the other three objects have three, so 4 is valid only here.
graph7603Type ObjectStatusTypeToGraph7603Type(ObjectStatusType v) {
    return static_cast<graph7603Type>(kindOrDefault(v, 4, "ObjectStatusTypeToGraph7603Type"));
}
arc7603Type ObjectStatusTypeToArc7603Type(ObjectStatusType v) {
    return static_cast<arc7603Type>(kindOrDefault(v, 3, "ObjectStatusTypeToArc7603Type"));
}

ObjectLstSet* AvailabilityStatus7603TypeToAvailabilityStatusType(availabilityStatus7603Type mask) {
    return maskToList(mask, "::AvailabilityStatus7603TypeToAvailabilityStatusType ");
}
ObjectLstSet* AlarmStatus7603TypeToAlarmStatusType(alarmStatus7603Type mask) {
    return maskToList(mask, "::AlarmStatus7603TypeToAlarmStatusType ");
}

// A value that is neither constant becomes 3 without an error being reported. The conversion the
// other way accepts only 0 and 1, so it would report that 3.
UnknownStatusType UnknownStatus7603TypeToUnknownStatusType(unknownStatus7603Type v) {
    return v == TRUE_7603 ? 1 : v == FALSE_7603 ? 0 : 3;
}
// Here 2 marks a value that matches neither constant; it too is outside what the opposite
// conversion accepts.
OperationalStateType OperationalState7603TypeToOperationalStateType(operationalState7603Type v) {
    return v == DISABLED_7603 ? 0 : v == ENABLED_7603 ? 1 : 2;
}
// In these four conversions 5 stands for a kind out of range. It lies above even the graph's
// highest kind, 4, so converting it back reports an error and gives 3.
ObjectStatusType SimpleConn7603TypeToObjectStatusType(simpleConn7603Type v) { return v >= 1 && v <= 3 ? v : 5; }
ObjectStatusType Vertex7603TypeToObjectStatusType(vertex7603Type v) { return v >= 1 && v <= 3 ? v : 5; }
ObjectStatusType Graph7603TypeToObjectStatusType(graph7603Type v) { return v >= 1 && v <= 4 ? v : 5; }
ObjectStatusType Arc7603TypeToObjectStatusType(arc7603Type v) { return v >= 1 && v <= 3 ? v : 5; }

// The binding says which udn member may be read, so it is checked first. On refusal the outputs
// are left as they were. On success the pointers lead into the Dn, and the caller must not free
// them.
dnConvResult DnToIndexGraphTable(const Dn* dn, graphProtocol7603Type** protocol, OctetString** name) {
    if (!present(dn, "DnToIndexGraphTable")) return kRefused;
    if (dn->nameBinding != GRAPH_NAME_BINDING) return kRefused;
    *protocol = dn->udn.graph->protocol;
    *name = dn->udn.graph->name;
    return 0;
}

dnConvResult DnToIndexVertexTable(const Dn* dn, long* protocol, OctetString** name) {
    // A missing name is reported as an error, whereas a name of another binding is refused
    // quietly: vertexEntry relies on the return code for both.
    if (!present(dn, "DnToIndexVertexTable")) return kRefused;
    if (dn->nameBinding != VERTEX_NAME_BINDING) return kRefused;
    *protocol = dn->udn.vertex->protocol;
    *name = dn->udn.vertex->name;
    return 0;
}

dnConvResult DnToIndexSapTable(const Dn* dn, long* protocol, sapAddress7603Type** address) {
    if (!present(dn, "DnToIndexSapTable")) return kRefused;
    if (dn->nameBinding != SAP_NAME_BINDING) return kRefused;
    *protocol = dn->udn.sap->protocol;
    *address = dn->udn.sap->address;
    return 0;
}

// A simple connection is named under a graph or a vertex, and only the matching protocol member is
// filled. The binding returned with it tells the caller which one to read.
dnConvResult DnToIndexSimpleConnTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                      long* index, long* binding) {
    if (!present(dn, "DnToIndexSimpleConnTable")) return kRefused;
    if (dn->nameBinding == SIMPLE_CONN_GRAPH_NAME_BINDING) {
        protocol->graph = dn->udn.simpleConnGraph->local.protocol;
        *name = dn->udn.simpleConnGraph->local.name;
        *index = dn->udn.simpleConnGraph->indexId;
    } else if (dn->nameBinding == SIMPLE_CONN_VERTEX_NAME_BINDING) {
        protocol->vertex = dn->udn.simpleConnVertex->local.protocol;
        *name = dn->udn.simpleConnVertex->local.name;
        *index = dn->udn.simpleConnVertex->indexId;
    } else {
        return kRefused;
    }
    *binding = dn->nameBinding;
    return 0;
}

namespace {
// The overload is chosen by the type of the arc's end, so each end fills its own protocol member
// without a test at run time.
void endpoint(const dnGraph7603Type& g, endpointProtocol7603Type* p) { p->graph = g.protocol; }
void endpoint(const dnVertex7603Type& v, endpointProtocol7603Type* p) { p->vertex = v.protocol; }

// One body serves the four arc records because they share the field names aArc, zArc and indexId;
// only the types of the ends differ.
template <typename R>
void spreadArc(const R& r, endpointProtocol7603Type* aP, OctetString** aN, endpointProtocol7603Type* zP,
               OctetString** zN, long* index) {
    endpoint(r.aArc, aP);
    *aN = r.aArc.name;
    endpoint(r.zArc, zP);
    *zN = r.zArc.name;
    *index = r.indexId;
}
}  // namespace

dnConvResult DnToIndexArcTable(const Dn* dn, endpointProtocol7603Type* aProtocol, OctetString** aName,
                               endpointProtocol7603Type* zProtocol, OctetString** zName, long* index,
                               long* binding) {
    if (!present(dn, "DnToIndexArcTable")) return kRefused;
    // Each case pairs a binding with its own udn member. A mismatch would compile and then read
    // the record as the wrong type.
    switch (dn->nameBinding) {
        case ARC_GRAPH_GRAPH_NAME_BINDING:
            spreadArc(*dn->udn.arcGraphGraph, aProtocol, aName, zProtocol, zName, index);
            break;
        case ARC_GRAPH_VERTEX_NAME_BINDING:
            spreadArc(*dn->udn.arcGraphVertex, aProtocol, aName, zProtocol, zName, index);
            break;
        case ARC_VERTEX_GRAPH_NAME_BINDING:
            spreadArc(*dn->udn.arcVertexGraph, aProtocol, aName, zProtocol, zName, index);
            break;
        case ARC_VERTEX_VERTEX_NAME_BINDING:
            spreadArc(*dn->udn.arcVertexVertex, aProtocol, aName, zProtocol, zName, index);
            break;
        default: return kRefused;
    }
    *binding = dn->nameBinding;
    return 0;
}

namespace {
// The Dn is read without a check, so callers must have ruled out a null one. The binding is
// written only after the conversion has succeeded.
dnConvResult graphOrVertex(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name, long* binding) {
    dnConvResult rc;
    if (dn->nameBinding == GRAPH_NAME_BINDING) {
        rc = DnToIndexGraphTable(dn, &protocol->graph, name);
    } else if (dn->nameBinding == VERTEX_NAME_BINDING) {
        rc = DnToIndexVertexTable(dn, &protocol->vertex, name);
    } else {
        return kRefused;
    }
    if (rc == 0) *binding = dn->nameBinding;
    return rc;
}
}  // namespace

dnConvResult DnToComponentMembersTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                       long* binding) {
    if (!present(dn, "DnToComponentMembersTable")) return kRefused;
    return graphOrVertex(dn, protocol, name, binding);
}

dnConvResult DnToConnectionPartnerTable(const Dn* dn, endpointProtocol7603Type* protocol, OctetString** name,
                                        long* binding) {
    // Unlike DnToComponentMembersTable, a missing name is refused here without an internal error
    // being reported.
    if (dn == nullptr || dn->udn.any == nullptr) return kRefused;
    return graphOrVertex(dn, protocol, name, binding);
}

// The index is set on every path. No Dn at all counts as success with -1, while a Dn without a
// value, or of a binding that has no index, gives -1 and a refusal.
dnConvResult DnToIndexId(const Dn* dn, long* index) {
    if (dn == nullptr) {
        *index = -1;
        return 0;
    }
    if (dn->udn.any == nullptr) {
        *index = -1;
        return kRefused;
    }
    switch (dn->nameBinding) {
        case SIMPLE_CONN_GRAPH_NAME_BINDING: *index = dn->udn.simpleConnGraph->indexId; return 0;
        case SIMPLE_CONN_VERTEX_NAME_BINDING: *index = dn->udn.simpleConnVertex->indexId; return 0;
        case ARC_GRAPH_GRAPH_NAME_BINDING: *index = dn->udn.arcGraphGraph->indexId; return 0;
        case ARC_GRAPH_VERTEX_NAME_BINDING: *index = dn->udn.arcGraphVertex->indexId; return 0;
        case ARC_VERTEX_GRAPH_NAME_BINDING: *index = dn->udn.arcVertexGraph->indexId; return 0;
        case ARC_VERTEX_VERTEX_NAME_BINDING: *index = dn->udn.arcVertexVertex->indexId; return 0;
        default: *index = -1; return kRefused;
    }
}

dnConvResult ConvArcNameBinding(nameBinding7603Type binding, nameBinding7603Type* aBinding,
                                nameBinding7603Type* zBinding) {
    if (binding < ARC_GRAPH_GRAPH_NAME_BINDING || binding > ARC_VERTEX_VERTEX_NAME_BINDING) return kRefused;
    // The four arc bindings must be consecutive in the order graph-graph, graph-vertex,
    // vertex-graph, vertex-vertex. The offset then carries the A end in bit 2 and the Z end in bit
    // 1: vertex-graph is offset 2, giving a vertex for A and a graph for Z.
    int k = binding - ARC_GRAPH_GRAPH_NAME_BINDING;
    *aBinding = (k & 2) ? VERTEX_NAME_BINDING : GRAPH_NAME_BINDING;
    *zBinding = (k & 1) ? VERTEX_NAME_BINDING : GRAPH_NAME_BINDING;
    return 0;
}
