// The row builders: each fills one row of one manager table from the
// caller's arguments, with the checks and codes of that table, and sends it
// to dadi as one change.
#include <cstring>
#include <new>
#include <vector>

#include "vadoint.h"

namespace {

// A row under construction. Strings made for it are released when the
// builder gives up, and handed to the entry when it is sent.
class Row {
public:
    // All fields start at zero, so a string field that no step has filled is null. The keep method
    // passes over null, which lets a step that failed without writing its field go through the
    // same path as one that succeeded.
    Row() { memset(&row, 0, sizeof row); }
    // Runs on every return after the Row is made, early or late. It deletes what is still listed
    // in made_; once send has emptied the list, the row's pointers are left alone.
    ~Row() {
        for (OctetString* s : made_) delete s;
    }
    // Enters a string in made_ so that the destructor deletes it. A pointer must be entered once
    // only, because two entries for the same string would delete it twice.
    OctetString*& keep(OctetString*& s) {
        if (s != nullptr) made_.push_back(s);
        return s;
    }
    // A graph end carries its protocol as a string in ep.graph, while a vertex end carries a
    // number in ep.vertex and has no string to release. The flag therefore decides whether
    // ep.graph is read as a pointer at all.
    void keepEp(bool graph, endpointProtocol7603Type& ep) {
        if (graph && ep.graph != nullptr) made_.push_back(ep.graph);
    }
    // A text attribute; its code is also left in vadoErrno.
    vadoReturnCode text(const char* value, gtmString& dst) {
        vadoReturnCode rc = NewOctetString(dst, value);
        keep(dst);
        return rc;
    }
    // The code goes to vadoErrno whatever it is, so a success here also resets an earlier error to
    // zero.
    vadoReturnCode octets(const vadoOctetString* value, gtmString& dst) {
        vadoReturnCode rc = NewVadoOctetOctetStr(dst, value);
        keep(dst);
        return vadoErrno = rc;
    }
    // Both pointers are kept before the caller sees the code. If the protocol string was made and
    // the name was then refused, the destructor still releases the first one.
    vadoReturnCode graphIndex(OctetString*& p, OctetString*& n, const char* gp, const char* gn, vadoGraphType t) {
        vadoReturnCode rc = MountGraphIndex(p, n, gp, gn, t);
        keep(p);
        keep(n);
        return rc;
    }
    // The vertex protocol is a plain number, so the name is the one string to keep.
    vadoReturnCode vertexIndex(long& p, OctetString*& n, vadoVertexProtocolType vp, const char* vn) {
        vadoReturnCode rc = MountVertexIndex(p, n, vp, vn);
        keep(n);
        return rc;
    }
    // Mounts both ends in one call and takes over their strings only when the code is 0; after a
    // failure the fields are not read. The binding tells for each end whether its protocol is a
    // string: with a graph at A and a vertex at Z, the protocol of A and both names are kept,
    // three strings in all.
    vadoReturnCode endpoints(vadoNameBindingType b, endpointProtocol7603Type& a, OctetString*& an,
                             endpointProtocol7603Type& z, OctetString*& zn, vadoProtocolType ap, const char* aName,
                             vadoProtocolType zp, const char* zName) {
        vadoReturnCode rc = MountEndpoints(b, a, an, z, zn, ap, aName, zp, zName);
        if (rc == 0) {
            keepEp(vadoAIsGraph(b), a);
            keepEp(vadoZIsGraph(b), z);
            keep(an);
            keep(zn);
        }
        return rc;
    }
    // A member: a graph or a vertex by the member binding.
    vadoReturnCode member(vadoNameBindingType b, endpointProtocol7603Type& p, OctetString*& n, vadoProtocolType mp,
                          const char* mn, vadoGraphType graphType) {
        // The binding also selects which side of mp is read, the graph protocol string or the
        // vertex protocol number. The caller must have filled the side that matches.
        if (b == GRAPH_NAME_BINDING) {
            OctetString* prot = nullptr;
            vadoReturnCode rc = graphIndex(prot, n, mp.graphProtocol, mn, graphType);
            // The string is already in made_ through graphIndex, so this is a second pointer to it
            // and must not be kept again.
            p.graph = prot;
            return rc;
        }
        if (b == VERTEX_NAME_BINDING) {
            long v = 0;
            vadoReturnCode rc = vertexIndex(v, n, mp.vertexProtocol, mn);
            p.vertex = v;
            return rc;
        }
        // Arc bindings end here too: a member is a single object, and an arc goes through
        // HandleMemberArc.
        return vadoErrno = VADO_BAD_NAME_BINDING;
    }
    // Wraps the row in an entry and passes it on. The binding is a plain integer because the
    // builders pass both fixed constants and caller values of vadoNameBindingType. Its number is
    // cast without any mapping, so both enumerations have to number the bindings alike.
    vadoReturnCode send(tableIds table, int32_t binding, vadoOperationType notif) {
        int rc = 0;
        Entry e(table, row, rc, static_cast<nameBinding7603Type>(binding), static_cast<gtmNotification>(notif), bits, 0);
        // The list is still full on this path, so the destructor of Row releases the strings.
        if (rc != 0) return vadoErrno = VADO_BAD_NAME_BINDING;
        // This has to precede the sending: whatever code comes back from SendTrapToGtm, Row no
        // longer deletes strings that the entry holds.
        made_.clear();  // the entry owns them now
        return vadoErrno = SendTrapToGtm(e);
    }

    rowType row;
    // One bit for each attribute filled in row, in the numbering of the table that send is given.
    // The same bit differs between tables: 0x40 is the management extension of a vertex but the
    // background map of a graph.
    vadoAttributeBitmapType bits = 0;

private:
    std::vector<OctetString*> made_;
};

// Evaluates its argument once and leaves the calling function on a non-zero code, after copying
// the code to vadoErrno. The return runs the destructor of Row, so no builder needs cleanup code
// of its own. The do-while form makes the macro a single statement.
#define TRY(x)                                    \
    do {                                          \
        vadoReturnCode rc_ = (x);                 \
        if (rc_ != 0) return vadoErrno = rc_;     \
    } while (0)

// Builders that ask this leave out their optional attributes for a delete, even when
// validAttributes names them, and send the identifying ones alone.
bool isDelete(vadoOperationType n) { return n == DELETE_OPERATION; }

}  // namespace

// The index is mounted first, so a bad protocol or name is reported before any fault in the
// optional attributes. These are taken up one by one as validAttributes asks, and r.bits records
// what was really filled, not what was asked.
vadoReturnCode HandleVertex(vadoOperationType notifId, vadoVertexProtocolType vertexProtocol, const char* vertexName,
                            vadoStatusType vertexStatus, const vadoOctetString* vertexManagementExtension,
                            vadoAttributeBitmapType validAttributes, const char* vertexLabel, const char* vertexIcon) {
    Row r;
    vertexEntryType& v = r.row.vertexEntry;
    TRY(r.vertexIndex(v.vertexProtocol, v.vertexName, vertexProtocol, vertexName));
    if (!isDelete(notifId)) {
        // One status value yields four fields, so any one of the four bits brings in all of them.
        // With validAttributes 0x200, r.bits still gains the whole 0x1e00.
        if (validAttributes & 0x1e00) {
            TRY(MapQZwStatusTo7603Status(vertexStatus, v.operationalState, v.unknownStatus, v.availabilityStatus,
                                         v.alarmStatus));
            r.bits |= 0x1e00;
        }
        // A null extension is passed over without an error, and its bit stays clear so that the
        // row does not announce an empty field.
        if ((validAttributes & 0x40) && vertexManagementExtension != nullptr) {
            TRY(r.octets(vertexManagementExtension, v.managementExtension));
            r.bits |= 0x40;
        }
        if (validAttributes & 0x100) {
            TRY(r.text(vertexIcon, v.icon));
            // OWN_GRAPHIC_ONLY accompanies an icon or a label of a vertex or graph row. The member
            // builders set their icon and label bits without it.
            r.bits |= 0x100 | OWN_GRAPHIC_ONLY;
        }
        if (validAttributes & 0x8) {
            TRY(r.text(vertexLabel, v.label));
            r.bits |= 0x8 | OWN_GRAPHIC_ONLY;
        }
    }
    r.bits |= 0x3;
    return r.send(vertexTableId, _VERTEX_NAME_BINDING, notifId);
}

// Follows the pattern of HandleVertex with the bit numbers of the graph table. The graph type is
// needed for mounting the index in every operation, but it enters the row as an attribute only
// when bit 0x4 is asked for.
vadoReturnCode HandleGraph(vadoOperationType notifId, vadoAttributeBitmapType validAttributes,
                           const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                           vadoLayoutType graphLayout, const char* graphBackgroundMap, vadoBooleanType graphIsRoot,
                           const vadoOctetString* graphManagementExtension, const char* graphLabel,
                           const char* graphIcon) {
    Row r;
    graphEntryType& g = r.row.graphEntry;
    TRY(r.graphIndex(g.graphProtocol, g.graphName, graphProtocol, graphName, graphType));
    r.bits |= 0x3;
    if (!isDelete(notifId)) {
        if (validAttributes & 0x4) {
            g.type = graphType;
            r.bits |= 0x4;
        }
        if ((validAttributes & 0x80) && graphManagementExtension != nullptr) {
            TRY(r.octets(graphManagementExtension, g.managementExtension));
            r.bits |= 0x80;
        }
        if (validAttributes & 0x8) {
            // The layout is checked only when its bit is set, so a caller who does not ask for it
            // may pass any value. The bounds themselves are accepted.
            if (graphLayout < NONE_LAYOUT || graphLayout > TREE_LAYOUT) return vadoErrno = VADO_BAD_LAYOUT;
            g.layoutAlgorithm = graphLayout;
            r.bits |= 0x8;
        }
        if (validAttributes & 0x40) {
            TRY(r.text(graphBackgroundMap, g.backgroundMap));
            r.bits |= 0x40;
        }
        if (validAttributes & 0x400) {
            // Any non-zero argument counts as true, so 5 is stored as TRUE_7603.
            g.isRoot = graphIsRoot != 0 ? TRUE_7603 : FALSE_7603;
            r.bits |= 0x400;
        }
        if (validAttributes & 0x200) {
            TRY(r.text(graphIcon, g.icon));
            r.bits |= 0x200 | OWN_GRAPHIC_ONLY;
        }
        if (validAttributes & 0x800) {
            TRY(r.text(graphLabel, g.label));
            r.bits |= 0x800 | OWN_GRAPHIC_ONLY;
        }
    }
    return r.send(graphTableId, _GRAPH_NAME_BINDING, notifId);
}

// Here the optional attributes come before the endpoints. When both the status and an endpoint are
// bad, the caller therefore gets the code of the status. The strings made up to that point are
// released by Row.
vadoReturnCode HandleArc(vadoNameBindingType arcNameBinding, vadoOperationType notifId,
                         vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                         vadoProtocolType zEndpointProtocol, const char* zEndpointName, int index,
                         vadoStatusType arcStatus, const vadoOctetString* arcManagementExtension,
                         vadoAttributeBitmapType validAttributes) {
    Row r;
    arcEntryType& a = r.row.arcEntry;
    if (!isDelete(notifId)) {
        if (validAttributes & 0xf000) {
            TRY(MapQZwStatusTo7603Status(arcStatus, a.operationalState, a.unknownStatus, a.availabilityStatus,
                                         a.alarmStatus));
            r.bits |= 0xf000;
        }
        if ((validAttributes & 0x200) && arcManagementExtension != nullptr) {
            TRY(r.octets(arcManagementExtension, a.managementExtension));
            r.bits |= 0x200;
        }
    }
    TRY(r.endpoints(arcNameBinding, a.aEndpointProtocol, a.aEndpointName, a.zEndpointProtocol, a.zEndpointName,
                    aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName));
    // Zero is a valid index; only negative numbers are refused. The bits 0x1f set below cover the
    // two endpoint pairs and this index, five fields that are sent for a delete as well.
    if (index < 0) return vadoErrno = VADO_BAD_ARC_INDEX;
    a.arcIndexId = index;
    r.bits |= 0x1f;
    return r.send(arcTableId, arcNameBinding, notifId);
}

// The last parameter has no name because it is not used: all five fields are sent in every
// operation. A service access point must have a protocol other than that of its vertex, which is
// checked before anything is allocated.
vadoReturnCode HandleSap(vadoOperationType notifId, vadoVertexProtocolType sapVertexProtocol, const char* sapVertexName,
                         vadoVertexProtocolType sapProtocol, const char* sapName, vadoServiceType sapServiceType,
                         vadoAttributeBitmapType) {
    if (sapVertexProtocol == sapProtocol) return vadoErrno = VADO_BAD_SAP_INDEX;
    Row r;
    sapEntryType& s = r.row.sapEntry;
    TRY(r.vertexIndex(s.sapVertexProtocol, s.sapVertexName, sapVertexProtocol, sapVertexName));
    // Any failure in the protocol or the address is reported as VADO_BAD_SAP_INDEX, replacing the
    // code of the helper. TRY would have passed that code through.
    if (NewVertexProtocol(s.sapProtocol, sapProtocol) != 0) return vadoErrno = VADO_BAD_SAP_INDEX;
    if (NewIndexOctetStr(s.sapAddress, sapName) != 0) return vadoErrno = VADO_BAD_SAP_INDEX;
    r.keep(s.sapAddress);
    s.sapServiceType = sapServiceType;
    // A plain assignment is enough, as no step before it sets a bit. 0x3b has five bits, one for
    // each field filled above.
    r.bits = 0x3b;
    return r.send(sapTableId, _VERTEX_NAME_BINDING, notifId);
}

// Two objects are mounted: the containing graph, which goes into memberProtocol and memberName,
// and the member itself, which goes into the component fields. Each has its own graph type, and
// memberGraphType is used only when the member is a graph.
vadoReturnCode HandleMember(vadoNameBindingType memberNameBinding, vadoOperationType notifId,
                            const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                            vadoProtocolType memberProtocol, const char* memberName, const char* icon,
                            const char* label, vadoGraphType memberGraphType, vadoAttributeBitmapType validAttributes) {
    Row r;
    membersEntryType& m = r.row.membersEntry;
    TRY(r.graphIndex(m.memberProtocol, m.memberName, graphProtocol, graphName, graphType));
    m.memberNameBinding = memberNameBinding;
    TRY(r.member(memberNameBinding, m.memberComponentProtocol, m.memberComponentName, memberProtocol, memberName,
                 memberGraphType));
    if (!isDelete(notifId)) {
        if (validAttributes & 0x100) {
            TRY(r.text(icon, m.memberIcon));
            r.bits |= 0x100;
        }
        if (validAttributes & 0x80) {
            TRY(r.text(label, m.memberLabel));
            r.bits |= 0x80;
        }
    }
    // Five bits for the fields filled in every operation: the graph pair, the binding and the
    // component pair. They are added last, but the order is free because a failed step discards
    // the whole row.
    r.bits |= 0x73;
    return r.send(membersTableId, memberNameBinding, notifId);
}

// Identifies an arc within a graph, so the row needs the graph pair, the binding, both endpoint
// pairs and the arc index. These eight fields give the eight bits of 0x3f3; icon and label are
// optional and left out of a delete.
vadoReturnCode HandleMemberArc(vadoNameBindingType arcNameBinding, vadoOperationType notifId,
                               const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                               vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                               vadoProtocolType zEndpointProtocol, const char* zEndpointName, int index,
                               const char* icon, const char* label, vadoAttributeBitmapType validAttributes) {
    Row r;
    maGraphEntryType& m = r.row.maGraphEntry;
    TRY(r.graphIndex(m.maGraphProtocol, m.maGraphName, graphProtocol, graphName, graphType));
    TRY(r.endpoints(arcNameBinding, m.maAendpointProtocol, m.maAendpointName, m.maZendpointProtocol,
                    m.maZendpointName, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName));
    if (index < 0) return vadoErrno = VADO_BAD_ARC_INDEX;
    m.maArcIndexId = index;
    if (!isDelete(notifId)) {
        if (validAttributes & 0x800) {
            TRY(r.text(icon, m.maIcon));
            r.bits |= 0x800;
        }
        if (validAttributes & 0x400) {
            TRY(r.text(label, m.maLabel));
            r.bits |= 0x400;
        }
    }
    m.maNameBinding = arcNameBinding;
    r.bits |= 0x3f3;
    return r.send(maGraphTableId, arcNameBinding, notifId);
}

// Unlike the neighbouring builders this one does not test for a delete, and it ignores the last
// argument. What is sent beyond the five fixed fields depends on the position values alone.
vadoReturnCode HandleAddMember(vadoOperationType notifId, const char* aMemberProtocol, const char* aMemberName,
                               vadoGraphType graphType, vadoPositionType newPosition, vadoNameBindingType nameBind,
                               vadoProtocolType aMemberComponentProtocol, const char* aMemberComponentName,
                               vadoGraphType graphType2, vadoAttributeBitmapType) {
    Row r;
    addMembersEntryType& m = r.row.addMembersEntry;
    TRY(r.graphIndex(m.aMemberProtocol, m.aMemberName, aMemberProtocol, aMemberName, graphType));
    m.aMemberNameBinding = nameBind;
    TRY(r.member(nameBind, m.aMemberComponentProtocol, m.aMemberComponentName, aMemberComponentProtocol,
                 aMemberComponentName, graphType2));
    // The comma joins the assignment and its bit into one statement, so both depend on the
    // condition. Coordinates count from 0 and grids from 1: a position of x 0, y -1, xGrid 0,
    // yGrid 2 sets 0x10 and 0x80.
    if (newPosition.xCoordinate >= 0) m.xCoordinate = newPosition.xCoordinate, r.bits |= 0x10;
    if (newPosition.yCoordinate >= 0) m.yCoordinate = newPosition.yCoordinate, r.bits |= 0x20;
    if (newPosition.xGrid > 0) m.xGrid = newPosition.xGrid, r.bits |= 0x40;
    if (newPosition.yGrid > 0) m.yGrid = newPosition.yGrid, r.bits |= 0x80;
    r.bits |= 0x703;
    return r.send(addMembersTableId, nameBind, notifId);
}

// The position is judged by its values, as in HandleAddMember, but a delete skips it. The grid
// values of newPosition are not used here.
vadoReturnCode HandleAddGraph(vadoOperationType notifId, const char* aGraphProtocol, const char* aGraphName,
                              vadoPositionType newPosition, vadoGraphType graphType, const char* rootGraphIcon,
                              const char* rootGraphLabel, vadoAttributeBitmapType validAttributes) {
    Row r;
    addGraphEntryType& g = r.row.addGraphEntry;
    TRY(r.graphIndex(g.addGraphProtocol, g.addGraphName, aGraphProtocol, aGraphName, graphType));
    g.addGraphIndexId = 0;
    if (!isDelete(notifId)) {
        if (validAttributes & 0x800) {
            TRY(r.text(rootGraphIcon, g.rootGraphIcon));
            r.bits |= 0x800;
        }
        if (validAttributes & 0x400) {
            TRY(r.text(rootGraphLabel, g.rootGraphLabel));
            r.bits |= 0x400;
        }
        if (newPosition.xCoordinate >= 0) g.graphDescrX = newPosition.xCoordinate, r.bits |= 0x40;
        if (newPosition.yCoordinate >= 0) g.graphDescrY = newPosition.yCoordinate, r.bits |= 0x80;
    }
    r.bits |= 0x7;
    return r.send(addGraphTableId, _GRAPH_NAME_BINDING, notifId);
}

// Builds a row from up to three arcs: the parent, the arc underlying it and the next one in
// series. Each is mounted by its own binding, and the entry is sent under the binding of the
// parent. The strings of all of them gather in the same Row, so a fault in the last arc releases
// those of the first two.
vadoReturnCode HandleUla(vadoOperationType notifId, vadoNameBindingType arcNameBindingParent,
                         vadoProtocolType aEndpointProtocolParent, const char* aEndpointNameParent,
                         vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
                         int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                         const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                         int arcIndexId, vadoNameBindingType nextSerialNameBinding,
                         vadoProtocolType nextSerialAEndpointProtocol, const char* nextSerialAEndpointName,
                         vadoProtocolType nextSerialZEndpointProtocol, const char* nextSerialZEndpointName,
                         int nextSerialArcIndexId, vadoUnderlyingKindType ulaKind, const char* ulaLabel,
                         const char* ulaIcon, vadoAttributeBitmapType validAttributes) {
    Row r;
    ulArcEntryType& u = r.row.ulArcEntry;
    TRY(r.endpoints(arcNameBindingParent, u.ulaAendpointProtocol, u.ulaAendpointName, u.ulaZendpointProtocol,
                    u.ulaZendpointName, aEndpointProtocolParent, aEndpointNameParent, zEndpointProtocolParent,
                    zEndpointNameParent));
    r.bits |= 0xf;
    if (arcIndexIdParent < 0) return vadoErrno = VADO_BAD_ARC_INDEX;
    u.ulaArcIndexId = arcIndexIdParent;
    r.bits |= 0x10;
    u.uconnNameBinding = arcNameBinding;
    r.bits |= 0x40;
    TRY(r.endpoints(arcNameBinding, u.uconnAendpointProtocol, u.uconnAendpointName, u.uconnZendpointProtocol,
                    u.uconnZendpointName, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName));
    r.bits |= 0x1980;
    if (arcIndexId < 0) return vadoErrno = VADO_BAD_ARC_INDEX;
    u.uconnArcIndexId = arcIndexId;
    r.bits |= 0x2000;
    // DONT_CARE_NAME_BINDING means there is no next arc; its arguments are then not looked at and
    // its bits stay clear. Without it the fixed bits add up to 0x39df, with it to 0x1fb9df.
    if (nextSerialNameBinding != DONT_CARE_NAME_BINDING) {
        u.nextSerialNameBinding = nextSerialNameBinding;
        r.bits |= 0x8000;
        TRY(r.endpoints(nextSerialNameBinding, u.nextSerialAendpointProtocol, u.nextSerialAendpointName,
                        u.nextSerialZendpointProtocol, u.nextSerialZendpointName, nextSerialAEndpointProtocol,
                        nextSerialAEndpointName, nextSerialZEndpointProtocol, nextSerialZEndpointName));
        r.bits |= 0xf0000;
        // A negative index of the next arc has a code of its own, which lets the caller tell it
        // from a bad index of the parent or the underlying arc.
        if (nextSerialArcIndexId < 0) return vadoErrno = VADO_BAD_UNDERLYING_INDEX;
        u.nextSerialArcIndexId = nextSerialArcIndexId;
        r.bits |= 0x100000;
    }
    if (!isDelete(notifId)) {
        if (validAttributes & 0x400) {
            u.underlyingArcKind = ulaKind;
            r.bits |= 0x400;
        }
        if (validAttributes & 0x400000) {
            TRY(r.text(ulaIcon, u.ulaIcon));
            r.bits |= 0x400000;
        }
        if (validAttributes & 0x200000) {
            TRY(r.text(ulaLabel, u.ulaLabel));
            r.bits |= 0x200000;
        }
    }
    return r.send(ulArcTableId, arcNameBindingParent, notifId);
}

// Sends a change that names the centre of a star graph. The graph must exist, its layout must be a
// star, and the centre graph must exist. These checks come before the Row is made, and each hands
// back the code found in vadoErrno.
vadoReturnCode SetGenCenter(vadoOperationType notifId, const char* aGraphProtocol, const char* aGraphName,
                            vadoGraphType graphType, vadoGraphType centerGraphType, const char* centerProtocol,
                            const char* centerName) {
    if (!GraphExist(aGraphProtocol, aGraphName, graphType, 0)) return vadoErrno;
    if (!GraphsLayoutIsStar(aGraphProtocol, aGraphName)) return vadoErrno;
    if (!GraphExist(centerProtocol, centerName, centerGraphType, 0)) return vadoErrno;
    Row r;
    addGraphEntryType& g = r.row.addGraphEntry;
    TRY(r.graphIndex(g.addGraphProtocol, g.addGraphName, aGraphProtocol, aGraphName, graphType));
    // The centre is mounted as a second graph pair in the same row. It accounts for 0x300 in the
    // bitmap, and the 0x7 stands for the graph pair and the index id.
    TRY(r.graphIndex(g.graphRootProtocol, g.graphRootName, centerProtocol, centerName, centerGraphType));
    g.addGraphIndexId = 0;
    r.bits = 0x307;
    return r.send(addGraphTableId, _GRAPH_NAME_BINDING, notifId);
}

// Stores the number as given, with no range check, and leaves vadoErrno unchanged.
vadoReturnCode SetLibzrotTraceFlag(int x) {
    GtmTraceFlag = x;
    return 0;
}
