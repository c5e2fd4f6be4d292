// Giving back the records and lists the library handed out: what is
// released follows each record's bitmap and, for protocols, its binding.
#include <cstdlib>

#include "vadoint.h"

namespace {

typedef vadoAttributeBitmapType Bits;

// Releases a text when its bit is set. With bits 0xA and bit 0x8 the test gives 0x8 and p is
// freed, while bit 0x10 gives 0 and the field is left alone, whatever its pointer holds.
void text(Bits bits, Bits bit, char* p) {
    if ((bits & bit) && p != nullptr) free(p);
}
// An octet string is two allocations, the struct and its buffer. The buffer goes first because its
// address is stored in the struct.
void octets(Bits bits, Bits bit, vadoOctetString* p) {
    if ((bits & bit) && p != nullptr) {
        free(p->octetString);
        free(p);
    }
}
// A protocol is a malloc'd text for a graph but a plain number for a vertex. The graph flag comes
// from the record's binding, and a wrong one would pass a vertex number to free as if it were an
// address.
void protocol(Bits bits, Bits bit, bool graph, vadoProtocolType& p) {
    if (graph) text(bits, bit, p.graphProtocol);
}

// Bits that do not appear here, such as 0x1 and 0x4, have no storage to give back. The same holds
// for the gaps in the routines below.
void freeVertex(Bits b, vadoVertexAttrType& a) {
    text(b, 0x2, a.vertexName);
    text(b, 0x8, a.vertexLabel);
    text(b, 0x20, a.vertexLocation);
    octets(b, 0x40, a.vertexManagementExtension);
    octets(b, 0x80, a.vertexManagementAddr);
    text(b, 0x100, a.vertexIcon);
}
// Both parts of a graph's index are texts, so no binding is needed to decide about graphProtocol.
void freeGraph(Bits b, vadoGraphAttrType& a) {
    text(b, 0x1, a.graphProtocol);
    text(b, 0x2, a.graphName);
    text(b, 0x10, a.userDefinedLayout);
    text(b, 0x20, a.graphLocation);
    text(b, 0x40, a.backgroundMap);
    octets(b, 0x80, a.graphManagementExtension);
    octets(b, 0x100, a.graphManagementAddr);
    text(b, 0x200, a.graphIcon);
    text(b, 0x800, a.graphLabel);
}
// A box carries its attributes in the graph layout with the same bits, so a new allocated graph
// field is covered here too.
void freeBox(Bits b, vadoGraphAttrType& a) { freeGraph(b, a); }
// The binding is judged separately for each end. With ARC_GRAPH_VERTEX_NAME_BINDING and bits 0x3
// the A protocol is freed as text and the Z protocol is skipped as a number.
void freeArc(Bits b, vadoArcAttrType& a, vadoNameBindingType nb) {
    protocol(b, 0x1, vadoAIsGraph(nb), a.aEndpointProtocol);
    protocol(b, 0x2, vadoZIsGraph(nb), a.zEndpointProtocol);
    text(b, 0x4, a.aEndpointName);
    text(b, 0x8, a.zEndpointName);
    octets(b, 0x200, a.arcManagementExtension);
    octets(b, 0x400, a.arcManagementAddr);
}
void freeSap(Bits b, vadoSapAttrType& a) {
    text(b, 0x2, a.sapVertexName);
    text(b, 0x10, a.sapAddress);
}
// Two bindings are at work: the record's own describes the local endpoint, and the one inside the
// attributes describes the connection partner. Reading either protocol by the other's binding
// would mistake a number for a text.
void freeSimpleConnection(Bits b, vadoScAttrType& a, vadoNameBindingType nb) {
    protocol(b, 0x1, nb == SIMPLE_CONN_GRAPH_NAME_BINDING, a.localEndpointProtocol);
    text(b, 0x2, a.localEndpointName);
    text(b, 0x10, a.simpleConnName);
    protocol(b, 0x40, a.nameBinding == GRAPH_NAME_BINDING, a.connectionPartnerProtocol);
    text(b, 0x80, a.connectionPartnerName);
    octets(b, 0x100, a.simpleConnManagementExtension);
    octets(b, 0x200, a.simpleConnManagementAddr);
    text(b, 0x400, a.simpleConnIcon);
}
// The parent endpoint follows the record's binding, the underlying one a.nameBinding and the next
// serial one a.nextSerialNameBinding. Each must still hold the value it had when its protocol was
// stored.
void freeUnderlyingConnection(Bits b, vadoUlcAttrType& a, vadoNameBindingType nb) {
    protocol(b, 0x1, nb == SIMPLE_CONN_GRAPH_NAME_BINDING, a.ulcEndpointProtocol);
    text(b, 0x2, a.ulcEndpointName);
    protocol(b, 0x80, a.nameBinding == GRAPH_NAME_BINDING, a.uconnEndpointProtocol);
    text(b, 0x100, a.uconnEndpointName);
    protocol(b, 0x1000, a.nextSerialNameBinding == GRAPH_NAME_BINDING, a.nextSerialEndpointProtocol);
    text(b, 0x2000, a.nextSerialEndpointName);
}
// Three arcs share this record: the parent, the underlying arc and the next serial arc, each with
// its own binding for both ends. The bits of the last one alternate between protocol and name
// (0x10000 and 0x20000 for A, 0x40000 and 0x80000 for Z), so they do not ascend in the order of
// these calls.
void freeUnderlyingArc(Bits b, vadoUlaAttrType& a, vadoNameBindingType nb) {
    protocol(b, 0x1, vadoAIsGraph(nb), a.ulaAendpointProtocol);
    protocol(b, 0x2, vadoZIsGraph(nb), a.ulaZendpointProtocol);
    text(b, 0x4, a.ulaAendpointName);
    text(b, 0x8, a.ulaZendpointName);
    protocol(b, 0x80, vadoAIsGraph(a.nameBinding), a.uconnAendpointProtocol);
    protocol(b, 0x100, vadoZIsGraph(a.nameBinding), a.uconnZendpointProtocol);
    text(b, 0x800, a.uconnAendpointName);
    text(b, 0x1000, a.uconnZendpointName);
    protocol(b, 0x10000, vadoAIsGraph(a.nextSerialNameBinding), a.nextSerialAendpointProtocol);
    protocol(b, 0x40000, vadoZIsGraph(a.nextSerialNameBinding), a.nextSerialZendpointProtocol);
    text(b, 0x20000, a.nextSerialAendpointName);
    text(b, 0x80000, a.nextSerialZendpointName);
}
// The containing side is a graph by definition and its protocol is freed as text without a look at
// the binding. a.nameBinding speaks for the component alone.
void freeMembers(Bits b, vadoMembersAttrType& a) {
    text(b, 0x1, a.memberProtocol.graphProtocol);
    text(b, 0x2, a.memberName);
    protocol(b, 0x20, a.nameBinding == GRAPH_NAME_BINDING, a.memberComponentProtocol);
    text(b, 0x40, a.memberComponentName);
    text(b, 0x80, a.memberLabel);
    text(b, 0x100, a.memberIcon);
}
void freeMemberArcs(Bits b, vadoMaAttrType& a) {
    text(b, 0x1, a.maGraphProtocol.graphProtocol);
    text(b, 0x2, a.maGraphName);
    protocol(b, 0x20, vadoAIsGraph(a.nameBinding), a.maAendpointProtocol);
    protocol(b, 0x40, vadoZIsGraph(a.nameBinding), a.maZendpointProtocol);
    text(b, 0x80, a.maAendpointName);
    text(b, 0x100, a.maZendpointName);
    text(b, 0x400, a.maLabel);
    text(b, 0x800, a.maIcon);
}
// Uses the same bits as freeMemberArcs up to 0x100, but has no label or icon to release.
void freeAttachedArcs(Bits b, vadoAaAttrType& a) {
    text(b, 0x1, a.aaGraphProtocol.graphProtocol);
    text(b, 0x2, a.aaGraphName);
    protocol(b, 0x20, vadoAIsGraph(a.nameBinding), a.aaAendpointProtocol);
    protocol(b, 0x40, vadoZIsGraph(a.nameBinding), a.aaZendpointProtocol);
    text(b, 0x80, a.aaAendpointName);
    text(b, 0x100, a.aaZendpointName);
}
// The component's bits differ from those in freeMembers: its protocol is 0x200 and its name 0x400,
// against 0x20 and 0x40 there.
void freeAdditionalMembers(Bits b, vadoAddMembersAttrType& a) {
    text(b, 0x1, a.aMemberProtocol.graphProtocol);
    text(b, 0x2, a.aMemberName);
    protocol(b, 0x200, a.nameBinding == GRAPH_NAME_BINDING, a.aMemberComponentProtocol);
    text(b, 0x400, a.aMemberComponentName);
}
// Both the graph and its root are named by texts, so this table needs no binding.
void freeAdditionalGraph(Bits b, vadoAddGraphAttrType& a) {
    text(b, 0x1, a.addGraphProtocol.graphProtocol);
    text(b, 0x2, a.addGraphName);
    text(b, 0x20, a.graphDesc1);
    text(b, 0x100, a.graphRootProtocol);
    text(b, 0x200, a.graphRootName);
    text(b, 0x400, a.rootGraphLabel);
    text(b, 0x800, a.rootGraphIcon);
}

// The table value selects which attribute layout is read, so it must match the way the record was
// filled. g.nameBinding is handed on for the tables whose first endpoint depends on it; the
// membership tables use the binding inside their attributes.
void freeGenericAttr(vadoGeneric& g) {
    Bits b = g.validAttributes;
    vadoGenericAttrType& a = g.genericAttr;
    switch (g.table) {
    case VERTEX_TABLE: freeVertex(b, a.vertexAttr); break;
    case SIMPLE_CONNECTION_TABLE: freeSimpleConnection(b, a.scAttr, g.nameBinding); break;
    case UNDERLYING_CONNECTION_TABLE: freeUnderlyingConnection(b, a.ulcAttr, g.nameBinding); break;
    case ARC_TABLE: freeArc(b, a.arcAttr, g.nameBinding); break;
    case UNDERLYING_ARC_TABLE: freeUnderlyingArc(b, a.ulaAttr, g.nameBinding); break;
    case GRAPH_TABLE: freeGraph(b, a.graphAttr); break;
    case MEMBERS_TABLE: freeMembers(b, a.membersAttr); break;
    case MEMBER_ARC_TABLE: freeMemberArcs(b, a.maAttr); break;
    case ATTACHED_ARCS_TABLE: freeAttachedArcs(b, a.aaAttr); break;
    case ADDITIONAL_GRAPH_TABLE: freeAdditionalGraph(b, a.addGraphAttr); break;
    case ADDITIONAL_MEMBERS_TABLE: freeAdditionalMembers(b, a.addMembersAttr); break;
    case SAP_TABLE: freeSap(b, a.sapAttr); break;
    // For an unknown table the attributes are left alone, because the meaning of their bits is not
    // known. vadoFreeGeneric still frees the record itself.
    default: break;
    }
}

// The records lie in one array, so each gives up its fields and then the array is freed once,
// followed by the list. A record taken from a list must therefore not be passed to the
// single-record call, which would free an address inside the array. Count must cover filled or
// zeroed records only.
template <typename List, typename Rec, typename F>
vadoReturnCode freeList(List* l, Rec* elems, F each) {
    if (l == nullptr) return 0;
    for (int i = 0; elems != nullptr && i < l->count; i++) each(elems[i]);
    free(elems);
    free(l);
    return 0;
}

}  // namespace

// Generates the single-record call and the list call from one body, so both release the same
// fields. The body refers to the record as x. The list call checks l before reading its array,
// because that argument is evaluated before freeList makes its own null test. Null is accepted by
// both, and the result is 0.
#define VADO_FREE_PAIR(Kind, Rec, ListT, arr, body)                                         \
    vadoReturnCode vadoFree##Kind(Rec* r) {                                                 \
        if (r == nullptr) return 0;                                                         \
        [](Rec& x) { body; }(*r);                                                           \
        free(r);                                                                            \
        return 0;                                                                           \
    }                                                                                       \
    vadoReturnCode vadoFree##Kind##List(ListT* l) {                                         \
        return freeList(l, l != nullptr ? l->arr : nullptr, [](Rec& x) { body; });          \
    }

// As an example, this line yields vadoFreeVertex and vadoFreeVertexList. A type with a binding
// passes x.nameBinding as well, and the generic type passes the whole record because its table is
// needed.
VADO_FREE_PAIR(Vertex, vadoVertex, vadoVertexList, vertex, freeVertex(x.validAttributes, x.vertexAttr))
VADO_FREE_PAIR(Graph, vadoGraph, vadoGraphList, graph, freeGraph(x.validAttributes, x.graphAttr))
VADO_FREE_PAIR(Box, vadoBox, vadoBoxList, box, freeBox(x.validAttributes, x.boxAttr))
VADO_FREE_PAIR(Arc, vadoArc, vadoArcList, arc, freeArc(x.validAttributes, x.arcAttr, x.nameBinding))
VADO_FREE_PAIR(Sap, vadoSap, vadoSapList, sap, freeSap(x.validAttributes, x.sapAttr))
VADO_FREE_PAIR(SimpleConnection, vadoSimpleConnection, vadoSimpleConnectionList, simpleConnection,
               freeSimpleConnection(x.validAttributes, x.scAttr, x.nameBinding))
VADO_FREE_PAIR(UnderlyingConnection, vadoUnderlyingConnection, vadoUnderlyingConnectionList, underlyingConnection,
               freeUnderlyingConnection(x.validAttributes, x.ulcAttr, x.nameBinding))
VADO_FREE_PAIR(UnderlyingArc, vadoUnderlyingArc, vadoUnderlyingArcList, underlyingArc,
               freeUnderlyingArc(x.validAttributes, x.ulaAttr, x.nameBinding))
VADO_FREE_PAIR(Members, vadoMembers, vadoMembersList, members, freeMembers(x.validAttributes, x.membersAttr))
VADO_FREE_PAIR(MemberArcs, vadoMemberArcs, vadoMemberArcsList, memberArcs, freeMemberArcs(x.validAttributes, x.maAttr))
VADO_FREE_PAIR(AttachedArcs, vadoAttachedArcs, vadoAttachedArcsList, attachedArcs,
               freeAttachedArcs(x.validAttributes, x.aaAttr))
VADO_FREE_PAIR(AdditionalMembers, vadoAdditionalMembers, vadoAdditionalMembersList, additionalMembers,
               freeAdditionalMembers(x.validAttributes, x.addMembersAttr))
VADO_FREE_PAIR(AdditionalGraph, vadoAdditionalGraph, vadoAdditionalGraphList, additionalGraph,
               freeAdditionalGraph(x.validAttributes, x.addGraphAttr))
VADO_FREE_PAIR(Generic, vadoGeneric, vadoGenericList, element, freeGenericAttr(x))
