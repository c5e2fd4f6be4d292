// Distinguished names: their records, copies and release.
#include <new>

#include "gtmdn.h"

namespace {

// Builds, fills, copies, checks and frees names whose record layout depends on a binding code
// chosen at construction. The constructors make a zeroed record for the binding, a setIndex
// overload fills it with copies of the caller's strings, and isValid tells whether the parts are
// present. The record is reached through one shared pointer slot, udn, so nameBinding decides
// which member of it may be read. Release has two stages: deleteDnValue frees the strings, then
// the destructor frees the record, and releaseDn runs both in that order.
OctetString* copyOf(const OctetString* s) { return s != nullptr ? new (std::nothrow) OctetString(*s) : nullptr; }

// Leaves the pointers as they were, so the part must not be read or released again afterwards. A
// string that was never set is null, which delete ignores.
void releaseGraphPart(dnGraph7603Type& g) {
    delete g.name;
    delete g.protocol;
}

void releaseVertexPart(dnVertex7603Type& v) { delete v.name; }

// The part gets its own duplicates and the caller keeps its strings. copyOf gives null both for a
// null source and for a failed allocation, and nothing is reported here; graphPresent then reads
// the part as absent.
void setGraphPart(dnGraph7603Type& g, const OctetString* protocol, const OctetString* name) {
    g.protocol = copyOf(protocol);
    g.name = copyOf(name);
}

void setVertexPart(dnVertex7603Type& v, long protocol, const OctetString* name) {
    v.protocol = protocol;
    v.name = copyOf(name);
}

// The test is on the pointers, so a string of length zero still counts as present.
bool graphPresent(const dnGraph7603Type& g) { return g.protocol != nullptr && g.name != nullptr; }
// The protocol is a number here, so a zeroed record passes the first test with 0 and is held back
// by its null name alone.
bool vertexPresent(const dnVertex7603Type& v) { return v.protocol >= 0 && v.name != nullptr; }

// Records start zeroed, so an unfilled one holds no string and reads as
// not valid.
void* newRecord(nameBinding7603Type b) {
    switch (b) {
        // The empty parentheses value-initialise the record. Without them the pointers of a plain
        // struct would be indeterminate, and isValid and deleteDnValue would take them for
        // strings.
        case GRAPH_NAME_BINDING: return new (std::nothrow) dnGraph7603Type();
        case VERTEX_NAME_BINDING: return new (std::nothrow) dnVertex7603Type();
        case SIMPLE_CONN_GRAPH_NAME_BINDING: return new (std::nothrow) dnSimpleConnGraph7603Type();
        case SIMPLE_CONN_VERTEX_NAME_BINDING: return new (std::nothrow) dnSimpleConnVertex7603Type();
        case ARC_GRAPH_GRAPH_NAME_BINDING: return new (std::nothrow) dnArcGraphGraph7603Type();
        case ARC_GRAPH_VERTEX_NAME_BINDING: return new (std::nothrow) dnArcGraphVertex7603Type();
        case ARC_VERTEX_GRAPH_NAME_BINDING: return new (std::nothrow) dnArcVertexGraph7603Type();
        case ARC_VERTEX_VERTEX_NAME_BINDING: return new (std::nothrow) dnArcVertexVertex7603Type();
        case SAP_NAME_BINDING: return new (std::nothrow) dnSap7603Type();
        default: return nullptr;
    }
}

// A range test with both ends included, which relies on the nine bindings of newRecord lying
// together between these two codes. A new binding needs a place in that range and a case in
// newRecord, the copy constructor, the destructor, deleteDnValue and isValid.
bool hasRecord(int b) { return b >= GRAPH_NAME_BINDING && b <= SAP_NAME_BINDING; }

}  // namespace

// A bad binding or a failed allocation is reported, and the name is left with a null record.
// isValid then returns 0 and the setIndex overloads store nothing.
Dn::Dn(nameBinding7603Type binding) : nameBinding(binding) {
    // Cleared first so that the early return leaves null, which the other methods test for, and
    // not an indeterminate pointer.
    udn.any = nullptr;
    if (!hasRecord(binding)) {
        GtmError(gtmCode(GTM_INVALID_NAME_BINDING), "Dn: constructor");
        return;
    }
    udn.any = newRecord(binding);
    if (udn.any == nullptr) GtmError(gtmCode(GTM_MEMORY_ERROR), "Dn::Dn");
}

// Makes a deep copy: a fresh record for the same binding, filled by setIndex from the source's
// parts, so the two names are released independently. nameBinding is set in the initialiser list
// because newRecord and the check in accepts both depend on it.
Dn::Dn(const Dn& other) : nameBinding(other.nameBinding) {
    udn.any = nullptr;
    if (!hasRecord(nameBinding)) {
        GtmError(gtmCode(GTM_INVALID_NAME_BINDING), "Dn: constructor");
        return;
    }
    udn.any = newRecord(nameBinding);
    if (udn.any == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "Dn::Dn");
        return;
    }
    // A name whose record could not be made copies as an unfilled one.
    if (other.udn.any == nullptr) return;
    const dn7603Type& o = other.udn;
    switch (nameBinding) {
        // The argument types pick the overload: a graph part passes its protocol as a string, a
        // vertex part as a number. The overload checks the binding again, so a case and its
        // overload must agree or the fields stay unset.
        case GRAPH_NAME_BINDING: setIndex(o.graph->protocol, o.graph->name); break;
        case VERTEX_NAME_BINDING: setIndex(o.vertex->protocol, o.vertex->name); break;
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
            setIndex(o.simpleConnGraph->local.protocol, o.simpleConnGraph->local.name, o.simpleConnGraph->indexId);
            break;
        case SIMPLE_CONN_VERTEX_NAME_BINDING:
            setIndex(o.simpleConnVertex->local.protocol, o.simpleConnVertex->local.name,
                     o.simpleConnVertex->indexId);
            break;
        case ARC_GRAPH_GRAPH_NAME_BINDING: {
            const dnArcGraphGraph7603Type& a = *o.arcGraphGraph;
            setIndex(a.aArc.protocol, a.aArc.name, a.zArc.protocol, a.zArc.name, a.indexId);
            break;
        }
        case ARC_GRAPH_VERTEX_NAME_BINDING: {
            const dnArcGraphVertex7603Type& a = *o.arcGraphVertex;
            setIndex(a.aArc.protocol, a.aArc.name, a.zArc.protocol, a.zArc.name, a.indexId);
            break;
        }
        case ARC_VERTEX_GRAPH_NAME_BINDING: {
            const dnArcVertexGraph7603Type& a = *o.arcVertexGraph;
            setIndex(a.aArc.protocol, a.aArc.name, a.zArc.protocol, a.zArc.name, a.indexId);
            break;
        }
        case ARC_VERTEX_VERTEX_NAME_BINDING: {
            const dnArcVertexVertex7603Type& a = *o.arcVertexVertex;
            setIndex(a.aArc.protocol, a.aArc.name, a.zArc.protocol, a.zArc.name, a.indexId);
            break;
        }
        // The same overload as for a vertex name, since both pass a number and a string; inside it
        // the binding tells them apart.
        case SAP_NAME_BINDING: setIndex(o.sap->protocol, o.sap->address); break;
        default: break;
    }
}

// The switch gives the record its type back, because deleting through a void pointer is undefined.
// The strings have to be freed by deleteDnValue beforehand, while the record can still be reached.
// A null record needs no test, as delete ignores it.
Dn::~Dn() {
    switch (nameBinding) {
        case GRAPH_NAME_BINDING: delete udn.graph; break;
        case VERTEX_NAME_BINDING: delete udn.vertex; break;
        case SIMPLE_CONN_GRAPH_NAME_BINDING: delete udn.simpleConnGraph; break;
        case SIMPLE_CONN_VERTEX_NAME_BINDING: delete udn.simpleConnVertex; break;
        case ARC_GRAPH_GRAPH_NAME_BINDING: delete udn.arcGraphGraph; break;
        case ARC_GRAPH_VERTEX_NAME_BINDING: delete udn.arcGraphVertex; break;
        case ARC_VERTEX_GRAPH_NAME_BINDING: delete udn.arcVertexGraph; break;
        case ARC_VERTEX_VERTEX_NAME_BINDING: delete udn.arcVertexVertex; break;
        case SAP_NAME_BINDING: delete udn.sap; break;
        default: GtmError(gtmCode(GTM_INVALID_NAME_BINDING), "Dn: destructor"); break;
    }
}

// Frees the strings and keeps the record, whose pointers hold their old values. Call it once,
// directly before deleting the name, as releaseDn does: isValid would still take those pointers
// for present strings.
void Dn::deleteDnValue() {
    if (!hasRecord(nameBinding)) {
        GtmError(gtmCode(GTM_INVALID_NAME_BINDING), "Dn: deleteDnValue");
        return;
    }
    if (udn.any == nullptr) return;
    switch (nameBinding) {
        case GRAPH_NAME_BINDING: releaseGraphPart(*udn.graph); break;
        case VERTEX_NAME_BINDING: releaseVertexPart(*udn.vertex); break;
        case SIMPLE_CONN_GRAPH_NAME_BINDING: releaseGraphPart(udn.simpleConnGraph->local); break;
        case SIMPLE_CONN_VERTEX_NAME_BINDING: releaseVertexPart(udn.simpleConnVertex->local); break;
        // An arc owns the strings of two ends. The kind of each end selects the helper: two
        // strings for a graph end, one for a vertex end.
        case ARC_GRAPH_GRAPH_NAME_BINDING:
            releaseGraphPart(udn.arcGraphGraph->aArc);
            releaseGraphPart(udn.arcGraphGraph->zArc);
            break;
        case ARC_GRAPH_VERTEX_NAME_BINDING:
            releaseGraphPart(udn.arcGraphVertex->aArc);
            releaseVertexPart(udn.arcGraphVertex->zArc);
            break;
        case ARC_VERTEX_GRAPH_NAME_BINDING:
            releaseVertexPart(udn.arcVertexGraph->aArc);
            releaseGraphPart(udn.arcVertexGraph->zArc);
            break;
        case ARC_VERTEX_VERTEX_NAME_BINDING:
            releaseVertexPart(udn.arcVertexVertex->aArc);
            releaseVertexPart(udn.arcVertexVertex->zArc);
            break;
        case SAP_NAME_BINDING: delete udn.sap->address; break;
        default: break;
    }
}

// Guards the setIndex overloads against a record of another layout. The range is inclusive, and a
// binding outside it is reported under the caller's routine name. A missing record is refused
// without a report, since the constructor has already made one.
bool Dn::accepts(int lo, int hi, const char* routine) const {
    if (nameBinding < lo || nameBinding > hi) {
        GtmError(gtmCode(GTM_INVALID_NAME_BINDING), routine);
        return false;
    }
    return udn.any != nullptr;
}

void Dn::setIndex(graphProtocol7603Type* protocol, OctetString* name) {
    if (!accepts(GRAPH_NAME_BINDING, GRAPH_NAME_BINDING, "Dn: setIndex")) return;
    setGraphPart(*udn.graph, protocol, name);
}

void Dn::setIndex(long protocol, OctetString* nameOrAddress) {
    // Handled apart because accepts takes one continuous range, and a range from the vertex
    // binding to this one would also let in the connection and arc bindings between them.
    if (nameBinding == SAP_NAME_BINDING) {
        if (udn.sap == nullptr) return;
        udn.sap->protocol = protocol;
        udn.sap->address = copyOf(nameOrAddress);
        return;
    }
    if (!accepts(VERTEX_NAME_BINDING, VERTEX_NAME_BINDING, "Dn: setIndex")) return;
    setVertexPart(*udn.vertex, protocol, nameOrAddress);
}

void Dn::setIndex(graphProtocol7603Type* protocol, OctetString* name, index7603Type index) {
    if (!accepts(SIMPLE_CONN_GRAPH_NAME_BINDING, SIMPLE_CONN_GRAPH_NAME_BINDING, "Dn: setIndex")) return;
    setGraphPart(udn.simpleConnGraph->local, protocol, name);
    udn.simpleConnGraph->indexId = index;
}

void Dn::setIndex(long protocol, OctetString* name, index7603Type index) {
    if (!accepts(SIMPLE_CONN_VERTEX_NAME_BINDING, SIMPLE_CONN_VERTEX_NAME_BINDING, "Dn: setIndex")) return;
    setVertexPart(udn.simpleConnVertex->local, protocol, name);
    udn.simpleConnVertex->indexId = index;
}

// The four arc overloads differ in whether the protocol of an end is a string pointer or a number.
// A bare 0 as protocol converts equally well to both and does not compile; 0L selects the number.
void Dn::setIndex(graphProtocol7603Type* aProtocol, OctetString* aName, graphProtocol7603Type* zProtocol,
                  OctetString* zName, index7603Type index) {
    if (!accepts(ARC_GRAPH_GRAPH_NAME_BINDING, ARC_GRAPH_GRAPH_NAME_BINDING, "Dn: setIndex")) return;
    setGraphPart(udn.arcGraphGraph->aArc, aProtocol, aName);
    setGraphPart(udn.arcGraphGraph->zArc, zProtocol, zName);
    udn.arcGraphGraph->indexId = index;
}

void Dn::setIndex(graphProtocol7603Type* aProtocol, OctetString* aName, long zProtocol, OctetString* zName,
                  index7603Type index) {
    if (!accepts(ARC_GRAPH_VERTEX_NAME_BINDING, ARC_GRAPH_VERTEX_NAME_BINDING, "Dn: setIndex")) return;
    setGraphPart(udn.arcGraphVertex->aArc, aProtocol, aName);
    setVertexPart(udn.arcGraphVertex->zArc, zProtocol, zName);
    udn.arcGraphVertex->indexId = index;
}

void Dn::setIndex(long aProtocol, OctetString* aName, graphProtocol7603Type* zProtocol, OctetString* zName,
                  index7603Type index) {
    if (!accepts(ARC_VERTEX_GRAPH_NAME_BINDING, ARC_VERTEX_GRAPH_NAME_BINDING, "Dn: setIndex")) return;
    setVertexPart(udn.arcVertexGraph->aArc, aProtocol, aName);
    setGraphPart(udn.arcVertexGraph->zArc, zProtocol, zName);
    udn.arcVertexGraph->indexId = index;
}

void Dn::setIndex(long aProtocol, OctetString* aName, long zProtocol, OctetString* zName, index7603Type index) {
    if (!accepts(ARC_VERTEX_VERTEX_NAME_BINDING, ARC_VERTEX_VERTEX_NAME_BINDING, "Dn: setIndex")) return;
    setVertexPart(udn.arcVertexVertex->aArc, aProtocol, aName);
    setVertexPart(udn.arcVertexVertex->zArc, zProtocol, zName);
    udn.arcVertexVertex->indexId = index;
}

// Checks that the parts are present, not that the name exists in a tree. Zero is a legal number: a
// vertex to vertex arc with protocols 3 and 0, both names set and index 0 is valid, and the same
// arc with a null z name is not.
boolean Dn::isValid() const {
    if (!hasRecord(nameBinding)) {
        GtmError(gtmCode(GTM_INVALID_DN), "Dn: isValid");
        return 0;
    }
    if (udn.any == nullptr) return 0;
    switch (nameBinding) {
        case GRAPH_NAME_BINDING: return graphPresent(*udn.graph);
        case VERTEX_NAME_BINDING: return vertexPresent(*udn.vertex);
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
            return graphPresent(udn.simpleConnGraph->local) && udn.simpleConnGraph->indexId >= 0;
        case SIMPLE_CONN_VERTEX_NAME_BINDING:
            return vertexPresent(udn.simpleConnVertex->local) && udn.simpleConnVertex->indexId >= 0;
        case ARC_GRAPH_GRAPH_NAME_BINDING: {
            const dnArcGraphGraph7603Type& a = *udn.arcGraphGraph;
            return graphPresent(a.aArc) && graphPresent(a.zArc) && a.indexId >= 0;
        }
        case ARC_GRAPH_VERTEX_NAME_BINDING: {
            const dnArcGraphVertex7603Type& a = *udn.arcGraphVertex;
            return graphPresent(a.aArc) && vertexPresent(a.zArc) && a.indexId >= 0;
        }
        case ARC_VERTEX_GRAPH_NAME_BINDING: {
            const dnArcVertexGraph7603Type& a = *udn.arcVertexGraph;
            return vertexPresent(a.aArc) && graphPresent(a.zArc) && a.indexId >= 0;
        }
        case ARC_VERTEX_VERTEX_NAME_BINDING: {
            const dnArcVertexVertex7603Type& a = *udn.arcVertexVertex;
            return vertexPresent(a.aArc) && vertexPresent(a.zArc) && a.indexId >= 0;
        }
        case SAP_NAME_BINDING: return udn.sap->protocol >= 0 && udn.sap->address != nullptr;
        default: return 0;
    }
}

// The strings go first because they are reached through the record that the destructor frees. Null
// is accepted and does nothing.
void releaseDn(Dn* dn) {
    if (dn == nullptr) return;
    dn->deleteDnValue();
    delete dn;
}
