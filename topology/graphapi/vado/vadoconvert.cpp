// Records into manager entries and back, one pair per record kind, and the
// manager's answer lists into the API's list records.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "vadoint.h"

namespace {

// A forward conversion's scratch row, with the strings made for it so far:
// they are released when the conversion fails, and handed to the entry when
// it succeeds.
class Fwd {
public:
    // Clearing the row gives each field whose bit is off a null pointer or zero, whatever the
    // caller's record holds there.
    explicit Fwd(vadoAttributeBitmapType bits) : bits_(bits) { memset(&row, 0, sizeof row); }
    // A converter can leave at any field through TRY, so the clean-up sits here instead of at each
    // return. After a successful make the entry owns the strings, and deleting them here would
    // leave it with dangling pointers.
    ~Fwd() {
        if (!handedOver_)
            for (OctetString* s : made_) delete s;
    }
    bool has(vadoAttributeBitmapType bit) const { return (bits_ & bit) != 0; }

    // For optional text: a null source is passed on to NewOctetString, while required refuses it.
    vadoReturnCode text(vadoAttributeBitmapType bit, const char* src, gtmString& dst) {
        if (!has(bit)) return 0;
        return keep(NewOctetString(dst, src), dst);
    }
    // For text that is part of a key. Null has to be caught before the string is made, because
    // keep reports each failure as VADO_NO_MEMORY and the caller would not learn that the index
    // was bad.
    vadoReturnCode required(vadoAttributeBitmapType bit, const char* src, gtmString& dst) {
        if (!has(bit)) return 0;
        if (src == nullptr) return VADO_BAD_INDEX;
        return keep(NewOctetString(dst, src), dst);
    }
    vadoReturnCode octets(vadoAttributeBitmapType bit, const vadoOctetString* src, gtmString& dst) {
        if (!has(bit)) return 0;
        return keep(NewVadoOctetOctetStr(dst, src), dst);
    }
    // Both limits are inclusive and the field's own error code is supplied by the caller. With
    // limits 1 and 2, for example, the values 0 and 3 return code and leave dst at zero.
    vadoReturnCode range(vadoAttributeBitmapType bit, int32_t v, int32_t lo, int32_t hi, vadoReturnCode code,
                         gtmFixed& dst) {
        if (!has(bit)) return 0;
        if (v < lo || v > hi) return code;
        dst = v;
        return 0;
    }
    // Copies the number unchecked; fields with a limited set of values go through range or boolean
    // instead.
    void value(vadoAttributeBitmapType bit, long v, gtmFixed& dst) {
        if (has(bit)) dst = v;
    }
    // A boolean whose 0 stands for false: the caller's record is mended too.
    vadoReturnCode boolean(vadoAttributeBitmapType bit, uint32_t& v, gtmFixed& dst) {
        if (!has(bit)) return 0;
        if (v == 0) v = FALSE_7603;
        // Tested after 0 has been turned into FALSE_7603, so only values that are none of the
        // three are refused.
        if (v != TRUE_7603 && v != FALSE_7603) return VADO_BAD_BOOLEAN;
        dst = v;
        return 0;
    }
    // A protocol by the binding that governs it: a graph's required text or
    // a vertex number (negative refused with 4 when checked).
    vadoReturnCode protocol(vadoAttributeBitmapType bit, bool graph, vadoProtocolType p, endpointProtocol7603Type& dst,
                            bool checkSign) {
        // Without the bit neither the protocol nor its kind is looked at, so a record may hold
        // anything there.
        if (!has(bit)) return 0;
        if (graph) {
            if (p.graphProtocol == nullptr) return VADO_BAD_INDEX;
            OctetString* s = nullptr;
            vadoReturnCode rc = keep(NewOctetString(s, p.graphProtocol), s);
            dst.graph = s;
            return rc;
        }
        if (checkSign && p.vertexProtocol < 0) return VADO_BAD_VERTEX_PROTOCOL;
        dst.vertex = p.vertexProtocol;
        return 0;
    }
    // Both endpoint protocols of an arc binding, each under its bit.
    vadoReturnCode endpoints(vadoNameBindingType b, vadoAttributeBitmapType aBit, vadoAttributeBitmapType zBit,
                             vadoProtocolType a, vadoProtocolType z, endpointProtocol7603Type& dA,
                             endpointProtocol7603Type& dZ) {
        // The binding is checked before the bits are, so a bad one is refused even when neither
        // endpoint is marked valid. The range test relies on the four arc bindings being
        // consecutive, with graph-graph lowest and vertex-vertex highest.
        if (b < ARC_GRAPH_GRAPH_NAME_BINDING || b > ARC_VERTEX_VERTEX_NAME_BINDING) return VADO_BAD_NAME_BINDING;
        vadoReturnCode rc = protocol(aBit, vadoAIsGraph(b), a, dA, true);
        if (rc == 0) rc = protocol(zBit, vadoZIsGraph(b), z, dZ, true);
        return rc;
    }

    // The new entry over the row; null with the code when the entry refuses it.
    vadoReturnCode make(tableIds table, int32_t binding, vadoOperationType op, Entry*& out) {
        // The constructor reports through rc, so a non-null pointer alone does not mean success.
        // On both failures out is left as the caller had it, and the strings stay with this object
        // for its destructor.
        int rc = 0;
        Entry* e = new (std::nothrow) Entry(table, row, rc, static_cast<nameBinding7603Type>(binding),
                                            static_cast<gtmNotification>(op), bits_, 0);
        if (e == nullptr) return VADO_NO_MEMORY;
        if (rc != 0) {
            // The entry refused the binding and left the strings to us.
            delete e;
            return VADO_BAD_NAME_BINDING;
        }
        // Set only once the entry has accepted the row. Setting it any earlier would leave the
        // strings without an owner on the failure path above.
        handedOver_ = true;
        out = e;
        return 0;
    }

    // Converters write straight into the member that belongs to their table. The same table id
    // must then be given to make, since nothing else records which member was filled.
    rowType row;

private:
    // The one place where string failures get their code: whatever the string maker returned
    // becomes VADO_NO_MEMORY.
    vadoReturnCode keep(vadoReturnCode rc, OctetString* s) {
        if (s != nullptr) made_.push_back(s);
        return rc != 0 ? VADO_NO_MEMORY : 0;
    }
    vadoAttributeBitmapType bits_;
    std::vector<OctetString*> made_;
    bool handedOver_ = false;
};

// Leaves the enclosing function with the first nonzero code, so it fits only functions that return
// vadoReturnCode. The argument is evaluated once, and the do/while form makes it a single
// statement that can follow an if. Because the first failure wins, the order of the TRY lines
// decides which code a record with several bad fields gets.
#define TRY(x)                         \
    do {                               \
        vadoReturnCode rc_ = (x);      \
        if (rc_ != 0) return rc_;      \
    } while (0)

// The reverse direction: fields are written only under their bits.
struct Rev {
    // Nothing is written for a bit that is off, so the target keeps its old content there. Callers
    // that want to release a record afterwards should therefore start from a zeroed one, as toList
    // and toGeneric do.
    explicit Rev(vadoAttributeBitmapType b) : bits(b) {}
    bool has(vadoAttributeBitmapType bit) const { return (bits & bit) != 0; }
    vadoReturnCode text(vadoAttributeBitmapType bit, const OctetString* src, char*& dst) {
        return has(bit) ? OctetToChar(dst, src) : 0;
    }
    vadoReturnCode octets(vadoAttributeBitmapType bit, const OctetString* src, vadoOctetString*& dst) {
        return has(bit) ? OctetStrToVadoOctet(dst, src) : 0;
    }
    // The row holds its numbers as long; the cast brings them to the type of the record's field.
    template <typename T>
    void value(vadoAttributeBitmapType bit, long src, T& dst) {
        if (has(bit)) dst = static_cast<T>(src);
    }
    vadoReturnCode protocol(vadoAttributeBitmapType bit, bool graph, const endpointProtocol7603Type& src,
                            vadoProtocolType& dst) {
        if (!has(bit)) return 0;
        if (graph) {
            // The text goes through a local pointer, so graphProtocol ends up as null or whatever
            // OctetToChar produced and never keeps an older value.
            char* t = nullptr;
            vadoReturnCode rc = OctetToChar(t, src.graph);
            dst.graphProtocol = t;
            return rc;
        }
        // The pointer is cleared before the number is written, so no old graph pointer remains
        // with a vertex protocol.
        dst.graphProtocol = nullptr;
        dst.vertexProtocol = static_cast<vadoVertexProtocolType>(src.vertex);
        return 0;
    }
    vadoAttributeBitmapType bits;
};


}  // namespace

// ---- forward ------------------------------------------------------------------------

vadoReturnCode ConvertVertexToEntry(vadoVertex& vertex, Entry*& entry) {
    // The usual shape of a forward conversion: fields go into the scratch row under their bits, a
    // refusal returns at once and lets Fwd clean up, and make builds the entry at the end. The
    // caller's pointer is set only by a successful make. The record is not constant because a 0 in
    // the unknown status is rewritten as FALSE_7603.
    vadoVertexAttrType& a = vertex.vertexAttr;
    Fwd f(vertex.validAttributes);
    vertexEntryType& r = f.row.vertexEntry;
    // VertexType and NewVertexProtocol know nothing of the bitmap, so the bit is tested outside.
    // Their codes are returned as they are, without going through keep.
    if (f.has(0x4)) TRY(VertexType(r.type, a.vertexType));
    if (f.has(0x1)) TRY(NewVertexProtocol(r.vertexProtocol, a.vertexProtocol));
    TRY(f.required(0x2, a.vertexName, r.vertexName));
    TRY(f.range(0x10, a.vertexMine, 1, 2, VADO_BAD_MINE, r.vertexMine));
    TRY(f.text(0x20, a.vertexLocation, r.vertexLocation));
    TRY(f.octets(0x40, a.vertexManagementExtension, r.managementExtension));
    TRY(f.octets(0x80, a.vertexManagementAddr, r.managementAddr));
    TRY(f.range(0x200, a.vertexOperationalState, 1, 2, VADO_BAD_OPER_STATE, r.operationalState));
    TRY(f.boolean(0x400, a.vertexUnknownStatus, r.unknownStatus));
    f.value(0x800, a.vertexAvailabilityStatus, r.availabilityStatus);
    f.value(0x1000, a.vertexAlarmStatus, r.alarmStatus);
    TRY(f.text(0x8, a.vertexLabel, r.label));
    TRY(f.text(0x100, a.vertexIcon, r.icon));
    return f.make(vertexTableId, _VERTEX_NAME_BINDING, vertex.operation, entry);
}

namespace {

// Shared by graphs and boxes, which use one attribute record and one table. For a box the label
// (0x800) and the icon (0x200) are not copied. Graph types 1 to 4 are accepted, and others are
// reported as VADO_NO_GRAPH; layouts run from 1 to 9.
vadoReturnCode graphToEntry(vadoOperationType op, vadoAttributeBitmapType bits, vadoGraphAttrType& a, bool box,
                            Entry*& entry) {
    Fwd f(bits);
    graphEntryType& r = f.row.graphEntry;
    TRY(f.range(0x4, a.graphType, 1, 4, VADO_NO_GRAPH, r.type));
    TRY(f.required(0x1, a.graphProtocol, r.graphProtocol));
    TRY(f.required(0x2, a.graphName, r.graphName));
    TRY(f.range(0x8, a.layoutAlgorithm, 1, 9, VADO_BAD_LAYOUT, r.layoutAlgorithm));
    TRY(f.text(0x10, a.userDefinedLayout, r.userDefinedLayout));
    TRY(f.text(0x40, a.backgroundMap, r.backgroundMap));
    TRY(f.text(0x20, a.graphLocation, r.graphLocation));
    TRY(f.octets(0x80, a.graphManagementExtension, r.managementExtension));
    TRY(f.octets(0x100, a.graphManagementAddr, r.managementAddr));
    // An isRoot of 0 is written back to the caller's record as FALSE_7603, so the record can
    // differ after the call.
    TRY(f.boolean(0x400, a.isRoot, r.isRoot));
    if (!box) {
        TRY(f.text(0x800, a.graphLabel, r.label));
        TRY(f.text(0x200, a.graphIcon, r.icon));
    }
    return f.make(graphTableId, _GRAPH_NAME_BINDING, op, entry);
}

}  // namespace

// Passes box as false, which brings in the label and icon.
vadoReturnCode ConvertGraphToEntry(vadoGraph& graph, Entry*& entry) {
    return graphToEntry(graph.operation, graph.validAttributes, graph.graphAttr, false, entry);
}

// The stored type still comes from the record: nothing here forces it to BOX, so the caller has to
// set it.
vadoReturnCode ConvertBoxToEntry(vadoBox& box, Entry*& entry) {
    return graphToEntry(box.operation, box.validAttributes, box.boxAttr, true, entry);
}

vadoReturnCode ConvertArcToEntry(vadoArc& arc, Entry*& entry) {
    // The arc's own label and icon live in its member-arc rows.
    arc.validAttributes &= ~(0x40u | 0x800u);
    vadoArcAttrType& a = arc.arcAttr;
    // Fwd takes its copy of the bitmap here, so the two bits must already be gone: the same copy
    // is what the new entry declares as valid. A bitmap of 0x845 becomes 0x5, leaving the A
    // protocol and the A name. The caller's record keeps the reduced bitmap.
    Fwd f(arc.validAttributes);
    arcEntryType& r = f.row.arcEntry;
    TRY(f.range(0x20, a.arcType, 1, 3, VADO_BAD_ARC_TYPE, r.type));
    // The arc's own binding decides for each end whether a text or a number is expected, and it
    // must be one of the four arc bindings even if both protocol bits are off.
    TRY(f.endpoints(arc.nameBinding, 0x1, 0x2, a.aEndpointProtocol, a.zEndpointProtocol, r.aEndpointProtocol,
                    r.zEndpointProtocol));
    TRY(f.required(0x4, a.aEndpointName, r.aEndpointName));
    TRY(f.required(0x8, a.zEndpointName, r.zEndpointName));
    // The index numbers are copied unchecked. A negative arc index is not refused here, although
    // GetArc refuses one in a question.
    f.value(0x10, a.arcIndexId, r.arcIndexId);
    f.value(0x80, a.aDetailsIndexId, r.aDetailsIndexId);
    f.value(0x100, a.zDetailsIndexId, r.zDetailsIndexId);
    TRY(f.octets(0x200, a.arcManagementExtension, r.managementExtension));
    TRY(f.octets(0x400, a.arcManagementAddr, r.managementAddr));
    TRY(f.range(0x1000, a.arcOperationalState, 1, 2, VADO_BAD_OPER_STATE, r.operationalState));
    TRY(f.boolean(0x2000, a.arcUnknownStatus, r.unknownStatus));
    f.value(0x4000, a.arcAvailabilityStatus, r.availabilityStatus);
    f.value(0x8000, a.arcAlarmStatus, r.alarmStatus);
    return f.make(arcTableId, arc.nameBinding, arc.operation, entry);
}

// An access point is keyed by the vertex it belongs to, so the entry's binding is fixed to the
// vertex one and not read from the record. Both protocol numbers must not be negative, and the
// address and vertex name must be present when their bits are set.
vadoReturnCode ConvertSapToEntry(vadoSap& sap, Entry*& entry) {
    vadoSapAttrType& a = sap.sapAttr;
    Fwd f(sap.validAttributes);
    sapEntryType& r = f.row.sapEntry;
    if (f.has(0x8)) {
        if (a.sapProtocol < 0) return VADO_BAD_VERTEX_PROTOCOL;
        r.sapProtocol = a.sapProtocol;
    }
    TRY(f.required(0x10, a.sapAddress, r.sapAddress));
    f.value(0x20, a.sapServiceType, r.sapServiceType);
    if (f.has(0x1)) {
        if (a.sapVertexProtocol < 0) return VADO_BAD_VERTEX_PROTOCOL;
        r.sapVertexProtocol = a.sapVertexProtocol;
    }
    TRY(f.required(0x2, a.sapVertexName, r.sapVertexName));
    return f.make(sapTableId, _VERTEX_NAME_BINDING, sap.operation, entry);
}

namespace {

// A connection endpoint under a simple-connection binding: 2 a graph, 3 a
// vertex, anything else refused.
vadoReturnCode connProtocol(Fwd& f, vadoAttributeBitmapType bit, vadoNameBindingType b, vadoProtocolType p,
                            endpointProtocol7603Type& dst, int graphBinding, int vertexBinding, bool refuseOther) {
    // The two binding numbers are parameters because the row's own endpoint uses 2 and 3 while a
    // connection partner uses 0 and 1. With refuseOther off, an unknown binding leaves the field
    // zeroed and the conversion goes on. Negative vertex numbers are let through, since checkSign
    // is passed as false.
    if (!f.has(bit)) return 0;
    if (b == graphBinding) return f.protocol(bit, true, p, dst, false);
    if (b == vertexBinding) return f.protocol(bit, false, p, dst, false);
    return refuseOther ? VADO_BAD_NAME_BINDING : 0;
}

}  // namespace

// Two bindings are at work: sc.nameBinding governs the local endpoint and becomes the entry's
// binding, while a.nameBinding governs the partner only.
vadoReturnCode ConvertSimpleConnToEntry(vadoSimpleConnection& sc, Entry*& entry) {
    vadoScAttrType& a = sc.scAttr;
    Fwd f(sc.validAttributes);
    simpleConnectionEntryType& r = f.row.simpleConnectionEntry;
    f.value(0x8, a.simpleConnType, r.type);
    TRY(f.text(0x10, a.simpleConnName, r.label));
    f.value(0x4, a.simpleConnIndexId, r.simpleConnIndexId);
    TRY(connProtocol(f, 0x1, sc.nameBinding, a.localEndpointProtocol, r.localEndpointProtocol, 2, 3, true));
    TRY(f.text(0x2, a.localEndpointName, r.localEndpointName));
    f.value(0x20, a.nameBinding, r.connectionNameBinding);
    // The partner's protocol can only be read with its binding. If 0x40 is set without 0x20, the
    // protocol is left out of the row instead of being guessed at. With binding 0 it is taken as a
    // text, with 1 as a number.
    if (f.has(0x20)) {
        TRY(connProtocol(f, 0x40, a.nameBinding, a.connectionPartnerProtocol, r.connectionPartnerProtocol, 0, 1, true));
    }
    TRY(f.text(0x80, a.connectionPartnerName, r.connectionPartnerName));
    TRY(f.octets(0x100, a.simpleConnManagementExtension, r.managementExtension));
    TRY(f.octets(0x200, a.simpleConnManagementAddr, r.managementAddr));
    TRY(f.text(0x400, a.simpleConnIcon, r.icon));
    f.value(0x800, a.simpleConnOperationalState, r.operationalState);
    TRY(f.boolean(0x1000, a.simpleConnUnknownStatus, r.unknownStatus));
    f.value(0x2000, a.simpleConnAvailabilityStatus, r.availabilityStatus);
    f.value(0x4000, a.simpleConnAlarmStatus, r.alarmStatus);
    return f.make(simpleConnTableId, sc.nameBinding, sc.operation, entry);
}

// Three endpoints may be present, each with its own binding: the connection's own under
// ulc.nameBinding, the underlying one under a.nameBinding and the next serial one under
// a.nextSerialNameBinding.
vadoReturnCode ConvertUnderlyingConnToEntry(vadoUnderlyingConnection& ulc, Entry*& entry) {
    vadoUlcAttrType& a = ulc.ulcAttr;
    // The manager reads the next serial endpoint under the underlying
    // connection's binding: a record whose two bindings name different
    // kinds of endpoint would be misread there, so it is refused.
    if ((ulc.validAttributes & 0x40) && (ulc.validAttributes & 0x800) && (ulc.validAttributes & 0x1000) &&
        a.nameBinding != a.nextSerialNameBinding)
        return VADO_BAD_NAME_BINDING;
    Fwd f(ulc.validAttributes);
    ulConnectionEntryType& r = f.row.ulConnectionEntry;
    // This endpoint is read under the entry's own binding, 2 for a graph and 3 for a vertex;
    // another value is refused as soon as bit 0x1 is set.
    TRY(connProtocol(f, 0x1, ulc.nameBinding, a.ulcEndpointProtocol, r.ulcEndpointProtocol, 2, 3, true));
    TRY(f.required(0x2, a.ulcEndpointName, r.ulcEndpointName));
    f.value(0x4, a.ulcEndpointId, r.ulcEndpointId);
    f.value(0x20, a.underlyingConnectionKind, r.underlyingConnectionKind);
    f.value(0x40, a.nameBinding, r.uconnNameBinding);
    if (f.has(0x40)) {
        TRY(connProtocol(f, 0x80, a.nameBinding, a.uconnEndpointProtocol, r.uconnEndpointProtocol, 2, 3, true));
    }
    TRY(f.required(0x100, a.uconnEndpointName, r.uconnEndpointName));
    f.value(0x200, a.uconnSimpleConnId, r.uconnSimpleConnId);
    f.value(0x800, a.nextSerialNameBinding, r.nextSerialNameBinding);
    // An unknown binding does not fail here, unlike for the two endpoints before it: the protocol
    // stays zeroed and the remaining fields are still copied.
    if (f.has(0x800)) {
        TRY(connProtocol(f, 0x1000, a.nextSerialNameBinding, a.nextSerialEndpointProtocol,
                         r.nextSerialEndpointProtocol, 2, 3, false));
    }
    TRY(f.required(0x2000, a.nextSerialEndpointName, r.nextSerialEndpointName));
    f.value(0x4000, a.nextSerialSimpleConnId, r.nextSerialSimpleConnId);
    TRY(f.text(0x8000, a.ulcLabel, r.ulcLabel));
    TRY(f.text(0x10000, a.ulcIcon, r.ulcIcon));
    return f.make(ulConnectionTableId, ulc.nameBinding, ulc.operation, entry);
}

// Holds up to three pairs of endpoints, each read under its own arc binding: the row's own under
// ula.nameBinding, the underlying arc's under a.nameBinding and the next serial arc's under
// a.nextSerialNameBinding.
vadoReturnCode ConvertUnderlyingArcToEntry(vadoUnderlyingArc& ula, Entry*& entry) {
    vadoUlaAttrType& a = ula.ulaAttr;
    Fwd f(ula.validAttributes);
    ulArcEntryType& r = f.row.ulArcEntry;
    f.value(0x10, a.ulaArcIndexId, r.ulaArcIndexId);
    f.value(0x400, a.underlyingArcKind, r.underlyingArcKind);
    TRY(f.endpoints(ula.nameBinding, 0x1, 0x2, a.ulaAendpointProtocol, a.ulaZendpointProtocol, r.ulaAendpointProtocol,
                    r.ulaZendpointProtocol));
    TRY(f.required(0x4, a.ulaAendpointName, r.ulaAendpointName));
    TRY(f.required(0x8, a.ulaZendpointName, r.ulaZendpointName));
    // Written without a look at bit 0x40. The entry carries the bitmap as well, and that is what
    // tells a reader whether the value counts.
    r.uconnNameBinding = a.nameBinding;
    // Without the binding's bit the pair's protocols are skipped, since their kind would be
    // unknown. With it, a binding outside the four arc kinds is refused even when 0x80 and 0x100
    // are both off.
    if (f.has(0x40)) {
        TRY(f.endpoints(a.nameBinding, 0x80, 0x100, a.uconnAendpointProtocol, a.uconnZendpointProtocol,
                        r.uconnAendpointProtocol, r.uconnZendpointProtocol));
    }
    TRY(f.required(0x800, a.uconnAendpointName, r.uconnAendpointName));
    TRY(f.required(0x1000, a.uconnZendpointName, r.uconnZendpointName));
    f.value(0x2000, a.uconnArcIndexId, r.uconnArcIndexId);
    r.nextSerialNameBinding = a.nextSerialNameBinding;
    // The same rule as for the underlying pair. The bits are not in one run here: the protocols
    // are 0x10000 and 0x40000, with the A name at 0x20000 between them and the Z name at 0x80000.
    if (f.has(0x8000)) {
        TRY(f.endpoints(a.nextSerialNameBinding, 0x10000, 0x40000, a.nextSerialAendpointProtocol,
                        a.nextSerialZendpointProtocol, r.nextSerialAendpointProtocol, r.nextSerialZendpointProtocol));
    }
    TRY(f.required(0x20000, a.nextSerialAendpointName, r.nextSerialAendpointName));
    TRY(f.required(0x80000, a.nextSerialZendpointName, r.nextSerialZendpointName));
    f.value(0x100000, a.nextSerialArcIndexId, r.nextSerialArcIndexId);
    TRY(f.text(0x200000, a.ulaLabel, r.ulaLabel));
    TRY(f.text(0x400000, a.ulaIcon, r.ulaIcon));
    return f.make(ulArcTableId, ula.nameBinding, ula.operation, entry);
}

// A row links a container with one member. The container's protocol is read as a text without
// asking for a binding, whereas the member's protocol depends on a.nameBinding. The entry itself
// is made under m.nameBinding, which is a separate field of the record.
vadoReturnCode ConvertMemberToEntry(vadoMembers& m, Entry*& entry) {
    vadoMembersAttrType& a = m.membersAttr;
    Fwd f(m.validAttributes);
    membersEntryType& r = f.row.membersEntry;
    TRY(f.range(0x8, a.memberType, 1, 2, VADO_BAD_VALID_ENTRY, r.memberType));
    TRY(f.required(0x1, a.memberProtocol.graphProtocol, r.memberProtocol));
    TRY(f.text(0x2, a.memberName, r.memberName));
    r.memberNameBinding = a.nameBinding;
    // Both bits are needed: 0x10 says the binding is valid and 0x20 that there is a protocol to
    // read with it. With both set, a binding that is neither graph nor vertex is refused, and so
    // are a null text and a negative number.
    if (f.has(0x10) && f.has(0x20)) {
        if (a.nameBinding == GRAPH_NAME_BINDING) {
            TRY(f.protocol(0x20, true, a.memberComponentProtocol, r.memberComponentProtocol, true));
        } else if (a.nameBinding == VERTEX_NAME_BINDING) {
            TRY(f.protocol(0x20, false, a.memberComponentProtocol, r.memberComponentProtocol, true));
        } else {
            return VADO_BAD_NAME_BINDING;
        }
    }
    TRY(f.required(0x40, a.memberComponentName, r.memberComponentName));
    TRY(f.text(0x80, a.memberLabel, r.memberLabel));
    TRY(f.text(0x100, a.memberIcon, r.memberIcon));
    return f.make(membersTableId, m.nameBinding, m.operation, entry);
}

// The container is named by a text protocol and the arc by a pair of endpoints under
// a.nameBinding. The label and icon of the arc are carried here, which is why ConvertArcToEntry
// drops them.
vadoReturnCode ConvertMemberArcToEntry(vadoMemberArcs& m, Entry*& entry) {
    vadoMaAttrType& a = m.maAttr;
    Fwd f(m.validAttributes);
    maGraphEntryType& r = f.row.maGraphEntry;
    TRY(f.range(0x8, a.maType, 1, 2, VADO_BAD_VALID_ENTRY, r.maType));
    TRY(f.required(0x2, a.maGraphName, r.maGraphName));
    TRY(f.required(0x1, a.maGraphProtocol.graphProtocol, r.maGraphProtocol));
    f.value(0x200, a.maArcIndexId, r.maArcIndexId);
    r.maNameBinding = a.nameBinding;
    // With 0x10 set the binding has to be one of the four arc kinds, whether or not a protocol bit
    // is set. With 0x10 off, 0x20 and 0x40 have no effect on the row.
    if (f.has(0x10)) {
        TRY(f.endpoints(a.nameBinding, 0x20, 0x40, a.maAendpointProtocol, a.maZendpointProtocol, r.maAendpointProtocol,
                        r.maZendpointProtocol));
    }
    TRY(f.required(0x80, a.maAendpointName, r.maAendpointName));
    TRY(f.required(0x100, a.maZendpointName, r.maZendpointName));
    TRY(f.text(0x400, a.maLabel, r.maLabel));
    TRY(f.text(0x800, a.maIcon, r.maIcon));
    return f.make(maGraphTableId, m.nameBinding, m.operation, entry);
}

// Takes the same path as the member arc, with the same bits for the type, the binding and the
// endpoints. The table differs, and there is no label or icon to copy.
vadoReturnCode ConvertAttachedArcToEntry(vadoAttachedArcs& m, Entry*& entry) {
    vadoAaAttrType& a = m.aaAttr;
    Fwd f(m.validAttributes);
    aaGraphEntryType& r = f.row.aaGraphEntry;
    TRY(f.range(0x8, a.aaType, 1, 2, VADO_BAD_VALID_ENTRY, r.aaType));
    TRY(f.required(0x1, a.aaGraphProtocol.graphProtocol, r.aaGraphProtocol));
    TRY(f.required(0x2, a.aaGraphName, r.aaGraphName));
    r.aaNameBinding = a.nameBinding;
    if (f.has(0x10)) {
        TRY(f.endpoints(a.nameBinding, 0x20, 0x40, a.aaAendpointProtocol, a.aaZendpointProtocol, r.aaAendpointProtocol,
                        r.aaZendpointProtocol));
    }
    TRY(f.required(0x80, a.aaAendpointName, r.aaAendpointName));
    TRY(f.required(0x100, a.aaZendpointName, r.aaZendpointName));
    f.value(0x200, a.aaArcIndexId, r.aaArcIndexId);
    return f.make(aaGraphTableId, m.nameBinding, m.operation, entry);
}

// Names two graphs by text: the one the row describes (0x1 and 0x2) and its root (0x100 and
// 0x200). No protocol here depends on a binding, so the entry's binding is the fixed graph one.
vadoReturnCode ConvertAdditionalGraphToEntry(vadoAdditionalGraph& m, Entry*& entry) {
    vadoAddGraphAttrType& a = m.addGraphAttr;
    Fwd f(m.validAttributes);
    addGraphEntryType& r = f.row.addGraphEntry;
    TRY(f.range(0x8, a.addGraphType, 1, 2, VADO_BAD_VALID_ENTRY, r.addGraphType));
    TRY(f.required(0x1, a.addGraphProtocol.graphProtocol, r.addGraphProtocol));
    TRY(f.required(0x2, a.addGraphName, r.addGraphName));
    f.value(0x4, a.addGraphIndexID, r.addGraphIndexId);
    TRY(f.text(0x20, a.graphDesc1, r.graphDesc1));
    // The coordinates are copied as they are; no limits are applied, so negative positions pass.
    f.value(0x40, a.graphDescrX, r.graphDescrX);
    f.value(0x80, a.graphDescrY, r.graphDescrY);
    TRY(f.text(0x400, a.rootGraphLabel, r.rootGraphLabel));
    TRY(f.text(0x800, a.rootGraphIcon, r.rootGraphIcon));
    TRY(f.required(0x100, a.graphRootProtocol, r.graphRootProtocol));
    TRY(f.required(0x200, a.graphRootName, r.graphRootName));
    return f.make(addGraphTableId, _GRAPH_NAME_BINDING, m.operation, entry);
}

// More lenient than ConvertMemberToEntry: the component's name may be null, a negative vertex
// number is not refused, and a binding that is neither graph nor vertex leaves the component's
// protocol zeroed instead of failing.
vadoReturnCode ConvertAdditionalMemberToEntry(vadoAdditionalMembers& m, Entry*& entry) {
    vadoAddMembersAttrType& a = m.addMembersAttr;
    Fwd f(m.validAttributes);
    addMembersEntryType& r = f.row.addMembersEntry;
    TRY(f.range(0x8, a.aMemberType, 1, 2, VADO_BAD_VALID_ENTRY, r.aMemberType));
    TRY(f.required(0x1, a.aMemberProtocol.graphProtocol, r.aMemberProtocol));
    TRY(f.required(0x2, a.aMemberName, r.aMemberName));
    f.value(0x10, a.xCoordinate, r.xCoordinate);
    f.value(0x20, a.yCoordinate, r.yCoordinate);
    f.value(0x40, a.xGrid, r.xGrid);
    f.value(0x80, a.yGrid, r.yGrid);
    r.aMemberNameBinding = a.nameBinding;
    // The graph text is still required in this branch: checkSign affects vertex numbers only, so a
    // null graph protocol gives VADO_BAD_INDEX.
    if (f.has(0x100) && f.has(0x200)) {
        if (a.nameBinding == GRAPH_NAME_BINDING) {
            TRY(f.protocol(0x200, true, a.aMemberComponentProtocol, r.aMemberComponentProtocol, false));
        } else if (a.nameBinding == VERTEX_NAME_BINDING) {
            TRY(f.protocol(0x200, false, a.aMemberComponentProtocol, r.aMemberComponentProtocol, false));
        }
    }
    TRY(f.text(0x400, a.aMemberComponentName, r.aMemberComponentName));
    return f.make(addMembersTableId, m.nameBinding, m.operation, entry);
}

// ---- reverse ------------------------------------------------------------------------
//
// The entry's table is checked first: a row of another table read as this
// kind would turn numbers into pointers.

namespace {

bool tableIs(Entry& e, tableIds t) { return e.getTableId() == t; }

// Hands the whole bitmap to NewUnMountEndpoints together with the two bits that matter, so one
// helper can serve rows whose endpoint bits differ, such as 0x1 and 0x2 for an arc and 0x20 and
// 0x40 for a member arc.
vadoReturnCode revEndpoints(Rev& r, vadoNameBindingType b, vadoAttributeBitmapType aBit, vadoAttributeBitmapType zBit,
                            const endpointProtocol7603Type& a, const endpointProtocol7603Type& z,
                            vadoProtocolType& dA, vadoProtocolType& dZ) {
    return NewUnMountEndpoints(b, a, z, dA, dZ, r.bits, aBit, zBit);
}

}  // namespace

// The usual shape of a reverse conversion: check the table, copy the fields whose bits are set,
// then take the operation and bitmap from the entry. A failure part way returns before those last
// lines, so the record may already hold some new strings while its operation and bitmap are still
// the old ones.
vadoReturnCode ConvertEntryToVertex(Entry& entry, vadoVertex& vertex) {
    if (!tableIs(entry, vertexTableId)) return VADO_CONVERSION_ERROR;
    vertexEntryType& s = entry.getRow().vertexEntry;
    vadoVertexAttrType& a = vertex.vertexAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x4, s.type, a.vertexType);
    r.value(0x1, s.vertexProtocol, a.vertexProtocol);
    TRY(r.text(0x2, s.vertexName, a.vertexName));
    r.value(0x10, s.vertexMine, a.vertexMine);
    TRY(r.text(0x20, s.vertexLocation, a.vertexLocation));
    TRY(r.octets(0x40, s.managementExtension, a.vertexManagementExtension));
    TRY(r.octets(0x80, s.managementAddr, a.vertexManagementAddr));
    r.value(0x200, s.operationalState, a.vertexOperationalState);
    r.value(0x400, s.unknownStatus, a.vertexUnknownStatus);
    r.value(0x800, s.availabilityStatus, a.vertexAvailabilityStatus);
    r.value(0x1000, s.alarmStatus, a.vertexAlarmStatus);
    TRY(r.text(0x8, s.label, a.vertexLabel));
    TRY(r.text(0x100, s.icon, a.vertexIcon));
    vertex.operation = entry.getNotifId();
    vertex.validAttributes = entry.getValidAttributes();
    return 0;
}

namespace {

// Fills the attributes only; the two callers add the operation and bitmap once this has succeeded.
// A box gets no label or icon, as in the forward direction.
vadoReturnCode entryToGraph(Entry& entry, vadoGraphAttrType& a, bool box) {
    if (!tableIs(entry, graphTableId)) return VADO_CONVERSION_ERROR;
    graphEntryType& s = entry.getRow().graphEntry;
    Rev r(entry.getValidAttributes());
    r.value(0x4, s.type, a.graphType);
    TRY(r.text(0x1, s.graphProtocol, a.graphProtocol));
    TRY(r.text(0x2, s.graphName, a.graphName));
    r.value(0x8, s.layoutAlgorithm, a.layoutAlgorithm);
    TRY(r.text(0x10, s.userDefinedLayout, a.userDefinedLayout));
    TRY(r.text(0x40, s.backgroundMap, a.backgroundMap));
    TRY(r.text(0x20, s.graphLocation, a.graphLocation));
    TRY(r.octets(0x80, s.managementExtension, a.graphManagementExtension));
    TRY(r.octets(0x100, s.managementAddr, a.graphManagementAddr));
    // The row's TRUE_7603 and FALSE_7603 become 1 and 0 for the caller. Everything other than
    // FALSE_7603 counts as true.
    if (r.has(0x400)) a.isRoot = s.isRoot != FALSE_7603 ? 1 : 0;
    if (!box) {
        TRY(r.text(0x800, s.label, a.graphLabel));
        TRY(r.text(0x200, s.icon, a.graphIcon));
    }
    return 0;
}

}  // namespace

// The operation and bitmap lie outside the shared attribute record, which is why they are copied
// here and not in entryToGraph.
vadoReturnCode ConvertEntryToGraph(Entry& entry, vadoGraph& graph) {
    TRY(entryToGraph(entry, graph.graphAttr, false));
    graph.operation = entry.getNotifId();
    graph.validAttributes = entry.getValidAttributes();
    return 0;
}

// Any row of the graph table is accepted, since the table check cannot tell a box from a graph.
// The stored type is copied to the record for the caller to look at.
vadoReturnCode ConvertEntryToBox(Entry& entry, vadoBox& box) {
    TRY(entryToGraph(entry, box.boxAttr, true));
    box.operation = entry.getNotifId();
    box.validAttributes = entry.getValidAttributes();
    return 0;
}

vadoReturnCode ConvertEntryToArc(Entry& entry, vadoArc& arc) {
    if (!tableIs(entry, arcTableId)) return VADO_CONVERSION_ERROR;
    arcEntryType& s = entry.getRow().arcEntry;
    vadoArcAttrType& a = arc.arcAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x20, s.type, a.arcType);
    // The result is held back instead of ending the conversion. The rest of the arc is still
    // filled in, including operation, bitmap and binding, and the code is returned at the end. A
    // failing string copy in between returns first and hides it.
    vadoReturnCode endpointsRc =
        revEndpoints(r, entry.getNameBinding(), 0x1, 0x2, s.aEndpointProtocol, s.zEndpointProtocol,
                     a.aEndpointProtocol, a.zEndpointProtocol);
    TRY(r.text(0x4, s.aEndpointName, a.aEndpointName));
    TRY(r.text(0x8, s.zEndpointName, a.zEndpointName));
    r.value(0x10, s.arcIndexId, a.arcIndexId);
    r.value(0x80, s.aDetailsIndexId, a.aDetailsIndexId);
    r.value(0x100, s.zDetailsIndexId, a.zDetailsIndexId);
    TRY(r.octets(0x200, s.managementExtension, a.arcManagementExtension));
    TRY(r.octets(0x400, s.managementAddr, a.arcManagementAddr));
    r.value(0x1000, s.operationalState, a.arcOperationalState);
    r.value(0x2000, s.unknownStatus, a.arcUnknownStatus);
    r.value(0x4000, s.availabilityStatus, a.arcAvailabilityStatus);
    r.value(0x8000, s.alarmStatus, a.arcAlarmStatus);
    arc.operation = entry.getNotifId();
    arc.validAttributes = entry.getValidAttributes();
    arc.nameBinding = entry.getNameBinding();
    return endpointsRc;
}

// Rows of this table are what GetSaps receives. Both protocols are plain vertex numbers, so no
// binding is consulted and none is copied to the record.
vadoReturnCode ConvertEntryToSap(Entry& entry, vadoSap& sap) {
    if (!tableIs(entry, sapTableId)) return VADO_CONVERSION_ERROR;
    sapEntryType& s = entry.getRow().sapEntry;
    vadoSapAttrType& a = sap.sapAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.sapProtocol, a.sapProtocol);
    TRY(r.text(0x10, s.sapAddress, a.sapAddress));
    r.value(0x20, s.sapServiceType, a.sapServiceType);
    r.value(0x1, s.sapVertexProtocol, a.sapVertexProtocol);
    TRY(r.text(0x2, s.sapVertexName, a.sapVertexName));
    sap.operation = entry.getNotifId();
    sap.validAttributes = entry.getValidAttributes();
    return 0;
}

namespace {

// The mirror of connProtocol, with the same meaning for its binding numbers and refuseOther. The
// choice matters more here: a vertex number read as a graph would be followed as a string pointer.
vadoReturnCode revConn(Rev& r, vadoAttributeBitmapType bit, int32_t b, const endpointProtocol7603Type& src,
                       vadoProtocolType& dst, int graphB, int vertexB, bool refuseOther) {
    if (!r.has(bit)) return 0;
    if (b == graphB) return r.protocol(bit, true, src, dst);
    if (b == vertexB) return r.protocol(bit, false, src, dst);
    return refuseOther ? VADO_BAD_NAME_BINDING : 0;
}

}  // namespace

vadoReturnCode ConvertEntryToSimpleConn(Entry& entry, vadoSimpleConnection& sc) {
    if (!tableIs(entry, simpleConnTableId)) return VADO_CONVERSION_ERROR;
    simpleConnectionEntryType& s = entry.getRow().simpleConnectionEntry;
    vadoScAttrType& a = sc.scAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.type, a.simpleConnType);
    TRY(r.text(0x10, s.label, a.simpleConnName));
    r.value(0x4, s.simpleConnIndexId, a.simpleConnIndexId);
    // The local endpoint is read under the entry's own binding, the one that the forward
    // conversion gave to make.
    TRY(revConn(r, 0x1, entry.getNameBinding(), s.localEndpointProtocol, a.localEndpointProtocol, 2, 3, true));
    TRY(r.text(0x2, s.localEndpointName, a.localEndpointName));
    r.value(0x20, s.connectionNameBinding, a.nameBinding);
    // The partner's binding is taken from the row and used only when its bit is set. Without it
    // the partner's protocol is skipped, since text and number could not be told apart.
    if (r.has(0x20)) {
        TRY(revConn(r, 0x40, static_cast<int32_t>(s.connectionNameBinding), s.connectionPartnerProtocol,
                    a.connectionPartnerProtocol, 0, 1, true));
    }
    TRY(r.text(0x80, s.connectionPartnerName, a.connectionPartnerName));
    TRY(r.octets(0x100, s.managementExtension, a.simpleConnManagementExtension));
    TRY(r.octets(0x200, s.managementAddr, a.simpleConnManagementAddr));
    TRY(r.text(0x400, s.icon, a.simpleConnIcon));
    r.value(0x800, s.operationalState, a.simpleConnOperationalState);
    r.value(0x1000, s.unknownStatus, a.simpleConnUnknownStatus);
    r.value(0x2000, s.availabilityStatus, a.simpleConnAvailabilityStatus);
    r.value(0x4000, s.alarmStatus, a.simpleConnAlarmStatus);
    sc.operation = entry.getNotifId();
    sc.validAttributes = entry.getValidAttributes();
    sc.nameBinding = entry.getNameBinding();
    return 0;
}

// The entry's binding governs the first endpoint and the row's uconnNameBinding the other two.
// That works for the next serial endpoint because the forward conversion refuses a record whose
// two bindings differ while both bindings and the protocol are marked valid.
vadoReturnCode ConvertEntryToUnderlyingConn(Entry& entry, vadoUnderlyingConnection& ulc) {
    if (!tableIs(entry, ulConnectionTableId)) return VADO_CONVERSION_ERROR;
    ulConnectionEntryType& s = entry.getRow().ulConnectionEntry;
    vadoUlcAttrType& a = ulc.ulcAttr;
    Rev r(entry.getValidAttributes());
    TRY(revConn(r, 0x1, entry.getNameBinding(), s.ulcEndpointProtocol, a.ulcEndpointProtocol, 2, 3, true));
    TRY(r.text(0x2, s.ulcEndpointName, a.ulcEndpointName));
    r.value(0x4, s.ulcEndpointId, a.ulcEndpointId);
    r.value(0x10, s.ulcType, a.ulcType);
    r.value(0x20, s.underlyingConnectionKind, a.underlyingConnectionKind);
    r.value(0x40, s.uconnNameBinding, a.nameBinding);
    if (r.has(0x40)) {
        TRY(revConn(r, 0x80, static_cast<int32_t>(s.uconnNameBinding), s.uconnEndpointProtocol,
                    a.uconnEndpointProtocol, 2, 3, true));
    }
    TRY(r.text(0x100, s.uconnEndpointName, a.uconnEndpointName));
    r.value(0x200, s.uconnSimpleConnId, a.uconnSimpleConnId);
    r.value(0x800, s.nextSerialNameBinding, a.nextSerialNameBinding);
    if (r.has(0x800)) {
        // The row holds this endpoint under the underlying connection's
        // binding; read it the way it was written.
        TRY(revConn(r, 0x1000, static_cast<int32_t>(s.uconnNameBinding), s.nextSerialEndpointProtocol,
                    a.nextSerialEndpointProtocol, 2, 3, false));
    }
    TRY(r.text(0x2000, s.nextSerialEndpointName, a.nextSerialEndpointName));
    r.value(0x4000, s.nextSerialSimpleConnId, a.nextSerialSimpleConnId);
    ulc.operation = entry.getNotifId();
    ulc.validAttributes = entry.getValidAttributes();
    ulc.nameBinding = entry.getNameBinding();
    return 0;
}

// Each of the three endpoint pairs is read under its own binding. A failure in one pair ends the
// conversion at once, unlike in ConvertEntryToArc, where that code is held back to the end.
vadoReturnCode ConvertEntryToUnderlyingArc(Entry& entry, vadoUnderlyingArc& ula) {
    if (!tableIs(entry, ulArcTableId)) return VADO_CONVERSION_ERROR;
    ulArcEntryType& s = entry.getRow().ulArcEntry;
    vadoUlaAttrType& a = ula.ulaAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x10, s.ulaArcIndexId, a.ulaArcIndexId);
    r.value(0x400, s.underlyingArcKind, a.underlyingArcKind);
    TRY(revEndpoints(r, entry.getNameBinding(), 0x1, 0x2, s.ulaAendpointProtocol, s.ulaZendpointProtocol,
                     a.ulaAendpointProtocol, a.ulaZendpointProtocol));
    TRY(r.text(0x4, s.ulaAendpointName, a.ulaAendpointName));
    TRY(r.text(0x8, s.ulaZendpointName, a.ulaZendpointName));
    // Must come before the endpoints: the call below reads a.nameBinding, which holds the row's
    // value only after this line. Both depend on bit 0x40, so a stale binding is never used.
    r.value(0x40, s.uconnNameBinding, a.nameBinding);
    if (r.has(0x40)) {
        TRY(revEndpoints(r, a.nameBinding, 0x80, 0x100, s.uconnAendpointProtocol, s.uconnZendpointProtocol,
                         a.uconnAendpointProtocol, a.uconnZendpointProtocol));
    }
    TRY(r.text(0x800, s.uconnAendpointName, a.uconnAendpointName));
    TRY(r.text(0x1000, s.uconnZendpointName, a.uconnZendpointName));
    r.value(0x2000, s.uconnArcIndexId, a.uconnArcIndexId);
    // The same order holds for the next serial pair: its binding is copied first and then used to
    // read the protocols.
    r.value(0x8000, s.nextSerialNameBinding, a.nextSerialNameBinding);
    if (r.has(0x8000)) {
        TRY(revEndpoints(r, a.nextSerialNameBinding, 0x10000, 0x40000, s.nextSerialAendpointProtocol,
                         s.nextSerialZendpointProtocol, a.nextSerialAendpointProtocol, a.nextSerialZendpointProtocol));
    }
    TRY(r.text(0x20000, s.nextSerialAendpointName, a.nextSerialAendpointName));
    TRY(r.text(0x80000, s.nextSerialZendpointName, a.nextSerialZendpointName));
    r.value(0x100000, s.nextSerialArcIndexId, a.nextSerialArcIndexId);
    r.value(0x200, s.ulaType, a.ulaType);
    ula.operation = entry.getNotifId();
    ula.validAttributes = entry.getValidAttributes();
    ula.nameBinding = entry.getNameBinding();
    return 0;
}

// The container's protocol is a text and is copied directly. The member's protocol needs the
// binding stored in the row, where 0 means a graph and 1 a vertex; other values are refused when
// bit 0x20 is set.
vadoReturnCode ConvertEntryToMember(Entry& entry, vadoMembers& m) {
    if (!tableIs(entry, membersTableId)) return VADO_CONVERSION_ERROR;
    membersEntryType& s = entry.getRow().membersEntry;
    vadoMembersAttrType& a = m.membersAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.memberType, a.memberType);
    if (r.has(0x1)) TRY(OctetToChar(a.memberProtocol.graphProtocol, s.memberProtocol));
    TRY(r.text(0x2, s.memberName, a.memberName));
    r.value(0x10, s.memberNameBinding, a.nameBinding);
    if (r.has(0x10)) {
        TRY(revConn(r, 0x20, static_cast<int32_t>(s.memberNameBinding), s.memberComponentProtocol,
                    a.memberComponentProtocol, 0, 1, true));
    }
    TRY(r.text(0x40, s.memberComponentName, a.memberComponentName));
    TRY(r.text(0x80, s.memberLabel, a.memberLabel));
    TRY(r.text(0x100, s.memberIcon, a.memberIcon));
    m.operation = entry.getNotifId();
    m.validAttributes = entry.getValidAttributes();
    // This is the entry's binding, kept apart from the a.nameBinding copied from the row above,
    // which describes the member.
    m.nameBinding = entry.getNameBinding();
    return 0;
}

// The endpoint protocols are read under the binding stored in the row, not under the entry's own.
// Without bit 0x10 they are left alone even if 0x20 or 0x40 is set.
vadoReturnCode ConvertEntryToMemberArc(Entry& entry, vadoMemberArcs& m) {
    if (!tableIs(entry, maGraphTableId)) return VADO_CONVERSION_ERROR;
    maGraphEntryType& s = entry.getRow().maGraphEntry;
    vadoMaAttrType& a = m.maAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.maType, a.maType);
    TRY(r.text(0x2, s.maGraphName, a.maGraphName));
    if (r.has(0x1)) TRY(OctetToChar(a.maGraphProtocol.graphProtocol, s.maGraphProtocol));
    r.value(0x200, s.maArcIndexId, a.maArcIndexId);
    // Copied first because revEndpoints takes the binding from the record that this line fills.
    r.value(0x10, s.maNameBinding, a.nameBinding);
    if (r.has(0x10)) {
        TRY(revEndpoints(r, a.nameBinding, 0x20, 0x40, s.maAendpointProtocol, s.maZendpointProtocol,
                         a.maAendpointProtocol, a.maZendpointProtocol));
    }
    TRY(r.text(0x80, s.maAendpointName, a.maAendpointName));
    TRY(r.text(0x100, s.maZendpointName, a.maZendpointName));
    TRY(r.text(0x400, s.maLabel, a.maLabel));
    TRY(r.text(0x800, s.maIcon, a.maIcon));
    m.operation = entry.getNotifId();
    m.validAttributes = entry.getValidAttributes();
    m.nameBinding = entry.getNameBinding();
    return 0;
}

// Like the arc conversion, it keeps an endpoint failure until the end, so names, index and bitmap
// are filled in before the code is returned.
vadoReturnCode ConvertEntryToAttachedArc(Entry& entry, vadoAttachedArcs& m) {
    if (!tableIs(entry, aaGraphTableId)) return VADO_CONVERSION_ERROR;
    aaGraphEntryType& s = entry.getRow().aaGraphEntry;
    vadoAaAttrType& a = m.aaAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.aaType, a.aaType);
    if (r.has(0x1)) TRY(OctetToChar(a.aaGraphProtocol.graphProtocol, s.aaGraphProtocol));
    TRY(r.text(0x2, s.aaGraphName, a.aaGraphName));
    r.value(0x10, s.aaNameBinding, a.nameBinding);
    // Starts at 0 because the endpoints are skipped when the binding's bit is off, and that is not
    // an error.
    vadoReturnCode endpointsRc = 0;
    if (r.has(0x10)) {
        endpointsRc = revEndpoints(r, a.nameBinding, 0x20, 0x40, s.aaAendpointProtocol, s.aaZendpointProtocol,
                                   a.aaAendpointProtocol, a.aaZendpointProtocol);
    }
    TRY(r.text(0x80, s.aaAendpointName, a.aaAendpointName));
    TRY(r.text(0x100, s.aaZendpointName, a.aaZendpointName));
    r.value(0x200, s.aaArcIndexId, a.aaArcIndexId);
    m.operation = entry.getNotifId();
    m.validAttributes = entry.getValidAttributes();
    m.nameBinding = entry.getNameBinding();
    return endpointsRc;
}

// The graph and its root are both named by plain text, so the entry's binding is not needed to
// read the row and is not copied to the record.
vadoReturnCode ConvertEntryToAdditionalGraph(Entry& entry, vadoAdditionalGraph& m) {
    if (!tableIs(entry, addGraphTableId)) return VADO_CONVERSION_ERROR;
    addGraphEntryType& s = entry.getRow().addGraphEntry;
    vadoAddGraphAttrType& a = m.addGraphAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.addGraphType, a.addGraphType);
    if (r.has(0x1)) TRY(OctetToChar(a.addGraphProtocol.graphProtocol, s.addGraphProtocol));
    TRY(r.text(0x2, s.addGraphName, a.addGraphName));
    r.value(0x4, s.addGraphIndexId, a.addGraphIndexID);
    TRY(r.text(0x20, s.graphDesc1, a.graphDesc1));
    r.value(0x40, s.graphDescrX, a.graphDescrX);
    r.value(0x80, s.graphDescrY, a.graphDescrY);
    TRY(r.text(0x400, s.rootGraphLabel, a.rootGraphLabel));
    TRY(r.text(0x800, s.rootGraphIcon, a.rootGraphIcon));
    TRY(r.text(0x100, s.graphRootProtocol, a.graphRootProtocol));
    TRY(r.text(0x200, s.graphRootName, a.graphRootName));
    m.operation = entry.getNotifId();
    m.validAttributes = entry.getValidAttributes();
    return 0;
}

// An unknown binding is tolerated, as in the forward direction: the component's protocol is then
// left untouched and the rest of the row is still read.
vadoReturnCode ConvertEntryToAdditionalMember(Entry& entry, vadoAdditionalMembers& m) {
    if (!tableIs(entry, addMembersTableId)) return VADO_CONVERSION_ERROR;
    addMembersEntryType& s = entry.getRow().addMembersEntry;
    vadoAddMembersAttrType& a = m.addMembersAttr;
    Rev r(entry.getValidAttributes());
    r.value(0x8, s.aMemberType, a.aMemberType);
    if (r.has(0x1)) TRY(OctetToChar(a.aMemberProtocol.graphProtocol, s.aMemberProtocol));
    TRY(r.text(0x2, s.aMemberName, a.aMemberName));
    r.value(0x10, s.xCoordinate, a.xCoordinate);
    r.value(0x20, s.yCoordinate, a.yCoordinate);
    r.value(0x40, s.xGrid, a.xGrid);
    r.value(0x80, s.yGrid, a.yGrid);
    r.value(0x100, s.aMemberNameBinding, a.nameBinding);
    if (r.has(0x100)) {
        TRY(revConn(r, 0x200, static_cast<int32_t>(s.aMemberNameBinding), s.aMemberComponentProtocol,
                    a.aMemberComponentProtocol, 0, 1, false));
    }
    TRY(r.text(0x400, s.aMemberComponentName, a.aMemberComponentName));
    m.operation = entry.getNotifId();
    m.validAttributes = entry.getValidAttributes();
    m.nameBinding = entry.getNameBinding();
    return 0;
}

// ---- lists --------------------------------------------------------------------------

namespace {

// Builds a list record with one element per entry. The array function gives access to the list's
// array pointer, whose member name differs from list to list, and convert fills one element. List
// and array come zeroed from calloc, so elements that were never reached hold null pointers when a
// failed list is released.
template <typename List, typename Rec>
vadoReturnCode toList(EntryLst& entries, List*& list, Rec*& (*array)(List&),
                      vadoReturnCode (*convert)(Entry&, Rec&)) {
    list = static_cast<List*>(calloc(1, sizeof(List)));
    if (list == nullptr) return VADO_NO_MEMORY;
    int n = static_cast<int>(entries.length());
    list->count = n;
    Rec*& elems = array(*list);
    // At least one element is requested, because calloc may return null for a size of zero and
    // that would look like lack of memory. An empty answer thus gives a count of 0 with a valid
    // array of one unused element.
    elems = static_cast<Rec*>(calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(Rec)));
    if (elems == nullptr) {
        free(list);
        list = nullptr;
        return VADO_NO_MEMORY;
    }
    // Puts the cursor in front of the first entry, so that the ++ in the loop yields each entry in
    // turn and null at the end.
    entries.reset();
    int i = 0;
    for (Entry* e; (e = entries++) != nullptr; i++) {
        // The converter's own code is replaced by VADO_CONVERSION_ERROR. The list stays allocated
        // with its full count, so the caller has to release it on this code too, as GetSaps does.
        if (convert(*e, elems[i]) != 0) return VADO_CONVERSION_ERROR;
    }
    return 0;
}

// These return a reference to the pointer, not its value, since toList stores the newly allocated
// array through it.
vadoVertex*& vertexArray(vadoVertexList& l) { return l.vertex; }
vadoGraph*& graphArray(vadoGraphList& l) { return l.graph; }
vadoBox*& boxArray(vadoBoxList& l) { return l.box; }
vadoArc*& arcArray(vadoArcList& l) { return l.arc; }
vadoSap*& sapArray(vadoSapList& l) { return l.sap; }
vadoGeneric*& genericArray(vadoGenericList& l) { return l.element; }

// Runs a typed converter on a temporary record and moves the result into the generic one. The two
// member pointers say where the attributes lie on each side, and binding is passed as true for the
// tables whose records carry a name binding.
template <typename Rec, typename Attr>
vadoReturnCode toGeneric(Entry& e, vadoGeneric& g, vadoReturnCode (*convert)(Entry&, Rec&), Attr Rec::*attr,
                         Attr vadoGenericAttrType::*gattr, bool binding) {
    Rec rec;
    // Cleared because the converters skip fields whose bits are off; otherwise stray stack values
    // would be copied out as pointers.
    memset(&rec, 0, sizeof rec);
    vadoReturnCode rc = convert(e, rec);
    g.operation = rec.operation;
    g.validAttributes = rec.validAttributes;
    // Copied even when convert failed. The record has no clean-up of its own, so its strings now
    // belong to g; leaving them behind would lose those made before the failure.
    g.genericAttr.*gattr = rec.*attr;
    if (binding) g.nameBinding = e.getNameBinding();
    return rc;
}

// Chooses the converter by the entry's table, so one list can mix rows of different kinds. The
// table is stored first because it tells a reader which attribute member was filled.
vadoReturnCode convertGeneric(Entry& e, vadoGeneric& g) {
    g.table = static_cast<vadoTableType>(e.getTableId());
    switch (e.getTableId()) {
    case vertexTableId:
        return toGeneric(e, g, ConvertEntryToVertex, &vadoVertex::vertexAttr, &vadoGenericAttrType::vertexAttr, false);
    case graphTableId:
        return toGeneric(e, g, ConvertEntryToGraph, &vadoGraph::graphAttr, &vadoGenericAttrType::graphAttr, false);
    case arcTableId:
        return toGeneric(e, g, ConvertEntryToArc, &vadoArc::arcAttr, &vadoGenericAttrType::arcAttr, true);
    case sapTableId:
        return toGeneric(e, g, ConvertEntryToSap, &vadoSap::sapAttr, &vadoGenericAttrType::sapAttr, false);
    case simpleConnTableId:
        return toGeneric(e, g, ConvertEntryToSimpleConn, &vadoSimpleConnection::scAttr, &vadoGenericAttrType::scAttr,
                         true);
    case ulConnectionTableId:
        return toGeneric(e, g, ConvertEntryToUnderlyingConn, &vadoUnderlyingConnection::ulcAttr,
                         &vadoGenericAttrType::ulcAttr, true);
    case ulArcTableId:
        return toGeneric(e, g, ConvertEntryToUnderlyingArc, &vadoUnderlyingArc::ulaAttr, &vadoGenericAttrType::ulaAttr,
                         true);
    case membersTableId:
        return toGeneric(e, g, ConvertEntryToMember, &vadoMembers::membersAttr, &vadoGenericAttrType::membersAttr,
                         true);
    case maGraphTableId:
        return toGeneric(e, g, ConvertEntryToMemberArc, &vadoMemberArcs::maAttr, &vadoGenericAttrType::maAttr, true);
    case aaGraphTableId:
        return toGeneric(e, g, ConvertEntryToAttachedArc, &vadoAttachedArcs::aaAttr, &vadoGenericAttrType::aaAttr,
                         true);
    case addGraphTableId:
        return toGeneric(e, g, ConvertEntryToAdditionalGraph, &vadoAdditionalGraph::addGraphAttr,
                         &vadoGenericAttrType::addGraphAttr, false);
    case addMembersTableId:
        return toGeneric(e, g, ConvertEntryToAdditionalMember, &vadoAdditionalMembers::addMembersAttr,
                         &vadoGenericAttrType::addMembersAttr, true);
    default:
        // A row of an unlisted table is not an error: its element keeps the table number with the
        // other fields zeroed, and the list goes on.
        return 0;
    }
}

}  // namespace

// In the typed lists all entries must come from the matching table. A single foreign row makes its
// converter refuse, and the whole call then returns VADO_CONVERSION_ERROR.
vadoReturnCode ConvertEntryLstToVertexLst(EntryLst& e, vadoVertexList*& l) {
    return toList(e, l, vertexArray, ConvertEntryToVertex);
}
vadoReturnCode ConvertEntryLstToGraphLst(EntryLst& e, vadoGraphList*& l) {
    return toList(e, l, graphArray, ConvertEntryToGraph);
}
vadoReturnCode ConvertEntryLstToBoxLst(EntryLst& e, vadoBoxList*& l) { return toList(e, l, boxArray, ConvertEntryToBox); }
vadoReturnCode ConvertEntryLstToArcLst(EntryLst& e, vadoArcList*& l) { return toList(e, l, arcArray, ConvertEntryToArc); }
vadoReturnCode ConvertEntryLstToSapLst(EntryLst& e, vadoSapList*& l) { return toList(e, l, sapArray, ConvertEntryToSap); }
// The variant for mixed answers: convertGeneric picks the kind for each entry, so differing tables
// do not make it fail.
vadoReturnCode ConvertEntryLstToGenericLst(EntryLst& e, vadoGenericList*& l) {
    return toList(e, l, genericArray, convertGeneric);
}
