// Creation: root graphs, graphs and boxes in graphs, vertices, arcs, SAPs and
// underlying arcs, each checked against dadi when checking is on, and with
// synchronous creation the map object id of what was made.
#include <memory>

#include "vadoint.h"

namespace {

const vadoPositionType kNoPosition = {-1, -1, -1, -1};

// The object id when synchronous creation is on and nothing failed so far.
QZwObjectId waitForId(vadoProtocolType a, const char* aName, vadoNameBindingType b, vadoProtocolType z,
                      const char* zName, int index) {
    if (!_syncCreation || vadoErrno != 0) return 0;
    return GetQZwObjectId(a, aName, b, z, zName, index);
}

QZwObjectId waitForGraph(const char* protocol, const char* name) {
    return waitForId(vadoGraphProt(protocol), name, GRAPH_NAME_BINDING, vadoGraphProt(nullptr), nullptr, 0);
}

// The stored graph's "already exists" code, or 0 when there is none; a
// failed question gives its own code through `failed`.
vadoReturnCode existingGraph(const char* protocol, const char* name, bool& failed) {
    failed = false;
    if (!_checkOn) return 0;
    EntryLst* graphs = nullptr;
    vadoReturnCode rc = GetGraph(protocol, name, graphs);
    std::unique_ptr<EntryLst> hold(graphs);
    if (rc != 0) {
        failed = true;
        return rc;
    }
    return SetErrorGraphExist(graphs);
}

QZwObjectId childGraph(const char* parentProtocol, const char* parentName, const char* protocol, const char* name,
                       vadoLayoutType layout, const char* background, const char* icon, const char* label,
                       vadoOctetString* details, vadoGraphType type) {
    if (vadoNotInitialized()) return 0;
    if (!GraphExist(parentProtocol, parentName, GRAPH, 0)) return 0;
    if (!IsValidProtocol(parentProtocol, GRAPH)) return 0;
    if (!IsValidProtocol(protocol, type)) return 0;
    bool failed = false;
    vadoReturnCode existing = existingGraph(protocol, name, failed);
    if (failed) {
        if (type == BOX && existing == VADO_BAD_GRAPH_INDEX) vadoErrno = VADO_BAD_BOX_INDEX;
        return 0;
    }
    // A graph may be sent again as a child; a box only over a box.
    bool accepted = type == BOX ? existing == 0 || existing == VADO_BOX_EXISTS
                                : existing == 0 || existing == VADO_GRAPH_EXISTS || existing == VADO_ROOT_GRAPH_EXISTS;
    if (!accepted) {
        vadoErrno = existing;
        return 0;
    }
    vadoReturnCode rc = HandleGraph(CREATE_OPERATION, 0xCCF, protocol, name, type, layout, background, 0, details,
                                    label, nullptr);
    if (rc == 0) {
        rc = HandleMember(GRAPH_NAME_BINDING, CREATE_OPERATION, parentProtocol, parentName, GRAPH,
                          vadoGraphProt(protocol), name, icon, label, type, 0x180);
    }
    if (rc != 0) {
        if (type == BOX && rc == VADO_BAD_GRAPH_INDEX) rc = VADO_BAD_BOX_INDEX;
        vadoErrno = rc;
        return 0;
    }
    vadoErrno = 0;
    return waitForGraph(protocol, name);
}

QZwObjectId vertexIn(const char* graphProtocol, const char* graphName, vadoGraphType parentType,
                     vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon, const char* label,
                     vadoOctetString* details, vadoStatusType status) {
    if (vadoNotInitialized()) return 0;
    if (!GraphExist(graphProtocol, graphName, parentType, 0)) return 0;
    if (!IsValidProtocol(graphProtocol, parentType)) return 0;
    if (!IsValidProtocol(vertexProtocol, parentType)) return 0;
    if (HandleVertex(CREATE_OPERATION, vertexProtocol, vertexName, status, details, 0x1E40, nullptr, nullptr) != 0)
        return 0;
    if (HandleMember(VERTEX_NAME_BINDING, CREATE_OPERATION, graphProtocol, graphName, parentType,
                     vadoVertexProt(vertexProtocol), vertexName, icon, label, parentType, 0x180) != 0)
        return 0;
    return waitForId(vadoVertexProt(vertexProtocol), vertexName, VERTEX_NAME_BINDING, vadoVertexProt(0), nullptr, 0);
}

bool validEndpoint(bool graph, vadoProtocolType p) {
    return graph ? IsValidProtocol(p.graphProtocol, GRAPH) != 0 : IsValidProtocol(p.vertexProtocol, GRAPH) != 0;
}

}  // namespace

QZwObjectId vadoCreateRootGraph(vadoGraphProtocolType graphProtocol, const char* graphName, vadoLayoutType graphLayout,
                                const char* background, const char* icon, const char* label,
                                vadoOctetString* graphDetails) {
    if (vadoNotInitialized()) return 0;
    bool failed = false;
    vadoReturnCode rc = existingGraph(graphProtocol, graphName, failed);
    if (failed) return 0;
    if (rc == 0) {
        if (!IsValidProtocol(graphProtocol, GRAPH)) return 0;
        rc = HandleGraph(CREATE_OPERATION, 0xCCF, graphProtocol, graphName, GRAPH, graphLayout, background, 1,
                         graphDetails, label, nullptr);
        if (rc == 0 && (icon != nullptr || label != nullptr))
            rc = HandleAddGraph(CREATE_OPERATION, graphProtocol, graphName, kNoPosition, GRAPH, icon, label, 0xC00);
    }
    QZwObjectId id = 0;
    if (rc == 0 || rc == VADO_GRAPH_EXISTS || rc == VADO_BOX_EXISTS || rc == VADO_ROOT_GRAPH_EXISTS) {
        vadoErrno = 0;
        id = waitForGraph(graphProtocol, graphName);
        if (vadoErrno != 0) return id;
    }
    vadoErrno = rc;
    return id;
}

QZwObjectId vadoCreateGraphInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                   vadoGraphProtocolType graphProtocol, const char* graphName,
                                   vadoLayoutType graphChildLayout, const char* background, const char* icon,
                                   const char* label, vadoOctetString* graphDetails) {
    return childGraph(graphProtocolParent, graphNameParent, graphProtocol, graphName, graphChildLayout, background,
                      icon, label, graphDetails, GRAPH);
}

QZwObjectId vadoCreateBoxInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                 vadoGraphProtocolType boxProtocol, const char* boxName, vadoLayoutType boxLayout,
                                 const char* background, const char* icon, const char* label,
                                 vadoOctetString* boxDetails) {
    return childGraph(graphProtocolParent, graphNameParent, boxProtocol, boxName, boxLayout, background, icon, label,
                      boxDetails, BOX);
}

QZwObjectId vadoCreateVertexInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                    vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon,
                                    const char* label, vadoOctetString* vertexDetails, vadoStatusType vertexStatus) {
    return vertexIn(graphProtocol, graphName, GRAPH, vertexProtocol, vertexName, icon, label, vertexDetails,
                    vertexStatus);
}

QZwObjectId vadoCreateVertexInBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                  vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon,
                                  const char* label, vadoOctetString* vertexDetails, vadoStatusType vertexStatus) {
    return vertexIn(boxProtocol, boxName, BOX, vertexProtocol, vertexName, icon, label, vertexDetails, vertexStatus);
}

QZwObjectId vadoCreateArcInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                 vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                 const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                 const char* zEndpointName, int arcIndexId, const char* icon, const char* label,
                                 vadoOctetString* arcDetails, vadoStatusType arcStatus) {
    if (vadoNotInitialized()) return 0;
    if (!GraphExist(graphProtocol, graphName, GRAPH, 0)) return 0;
    if (!EndpointsExist(arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName)) return 0;
    if (!IsValidProtocol(graphProtocol, GRAPH)) return 0;
    if (arcNameBinding < ARC_GRAPH_GRAPH_NAME_BINDING || arcNameBinding > ARC_VERTEX_VERTEX_NAME_BINDING) {
        vadoErrno = VADO_BAD_NAME_BINDING;
        return 0;
    }
    bool aGraph = vadoAIsGraph(arcNameBinding), zGraph = vadoZIsGraph(arcNameBinding);
    if (!validEndpoint(aGraph, aEndpointProtocol) || !validEndpoint(zGraph, zEndpointProtocol)) return 0;
    if (!MemberExists(graphProtocol, graphName, aGraph ? GRAPH_NAME_BINDING : VERTEX_NAME_BINDING, aEndpointProtocol,
                      aEndpointName))
        return 0;
    if (!MemberExists(graphProtocol, graphName, zGraph ? GRAPH_NAME_BINDING : VERTEX_NAME_BINDING, zEndpointProtocol,
                      zEndpointName))
        return 0;
    if (_arcDirection &&
        CompareAZ(aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcNameBinding) != 0)
        return 0;
    if (HandleArc(arcNameBinding, CREATE_OPERATION, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName,
                  arcIndexId, arcStatus, arcDetails, 0xF200) != 0)
        return 0;
    HandleMemberArc(arcNameBinding, CREATE_OPERATION, graphProtocol, graphName, GRAPH, aEndpointProtocol,
                    aEndpointName, zEndpointProtocol, zEndpointName, arcIndexId, icon, label, 0xC00);
    if (vadoErrno != 0) return 0;
    return waitForId(aEndpointProtocol, aEndpointName, arcNameBinding, zEndpointProtocol, zEndpointName, arcIndexId);
}

namespace {

QZwObjectId plainGraph(const char* protocol, const char* name, vadoLayoutType layout, const char* background,
                       vadoGraphType type) {
    if (vadoNotInitialized()) return 0;
    if (GraphExist(protocol, name, type, 0)) {
        vadoErrno = 0;
        return 0;
    }
    if (vadoErrno != VADO_NO_GRAPH && vadoErrno != VADO_NO_BOX) return 0;
    vadoErrno = 0;
    if (!IsValidProtocol(protocol, GRAPH)) return 0;
    if (HandleGraph(CREATE_OPERATION, 0x4CF, protocol, name, type, layout, background, 0, nullptr, nullptr, nullptr) !=
        0)
        return 0;
    return waitForGraph(protocol, name);
}

vadoReturnCode sap(vadoVertexProtocolType vertexProtocol, const char* vertexName, vadoVertexProtocolType sapProtocol,
                   const char* sapName, vadoServiceType service) {
    if (vadoNotInitialized()) return vadoErrno;
    if (IsValidProtocol(vertexProtocol, GRAPH))
        HandleSap(CREATE_OPERATION, vertexProtocol, vertexName, sapProtocol, sapName, service, 0);
    return vadoErrno;
}

vadoReturnCode underlying(vadoNameBindingType bP, vadoProtocolType aPP, const char* aNP, vadoProtocolType zPP,
                          const char* zNP, int idxP, vadoNameBindingType b, vadoProtocolType aP, const char* aN,
                          vadoProtocolType zP, const char* zN, int idx, const char* icon, const char* label,
                          vadoNameBindingType bS, vadoProtocolType aPS, const char* aNS, vadoProtocolType zPS,
                          const char* zNS, int idxS, vadoUnderlyingKindType kind) {
    if (vadoNotInitialized()) return vadoErrno;
    if (bS != DONT_CARE_NAME_BINDING && !ArcExist(bS, aPS, aNS, zPS, zNS, idxS)) return vadoErrno = VADO_NO_NEXT_SERIAL_ARC;
    if (!ArcExist(bP, aPP, aNP, zPP, zNP, idxP)) return vadoErrno;
    if (!EndpointsExist(b, aP, aN, zP, zN)) return vadoErrno;
    return HandleUla(CREATE_OPERATION, bP, aPP, aNP, zPP, zNP, idxP, b, aP, aN, zP, zN, idx, bS, aPS, aNS, zPS, zNS,
                     idxS, kind, label, icon, 0x600400);
}

}  // namespace

QZwObjectId vadoCreateGraph(vadoGraphProtocolType graphProtocol, const char* graphName, vadoLayoutType graphLayout,
                            const char* graphBackground) {
    return plainGraph(graphProtocol, graphName, graphLayout, graphBackground, GRAPH);
}

QZwObjectId vadoCreateBox(vadoGraphProtocolType boxProtocol, const char* boxName, vadoLayoutType boxLayout,
                          const char* boxBackground) {
    return plainGraph(boxProtocol, boxName, boxLayout, boxBackground, BOX);
}

vadoReturnCode vadoCreateUsingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                  vadoVertexProtocolType sapProtocol, const char* sapName) {
    return sap(vertexProtocol, vertexName, sapProtocol, sapName, USING);
}

vadoReturnCode vadoCreateProvidingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoVertexProtocolType sapProtocol, const char* sapName) {
    return sap(vertexProtocol, vertexName, sapProtocol, sapName, PROVIDING);
}

vadoReturnCode vadoCreateSerialUnderlyingArc(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaIcon, const char* ulaLabel, vadoNameBindingType nextSerialNameBinding,
    vadoProtocolType nextSerialAEndpointProtocol, const char* nextSerialAEndpointName,
    vadoProtocolType nextSerialZEndpointProtocol, const char* nextSerialZEndpointName, int nextSerialArcIndexId) {
    return underlying(arcNameBindingParent, aEndpointProtocolParent, aEndpointNameParent, zEndpointProtocolParent,
                      zEndpointNameParent, arcIndexIdParent, arcNameBinding, aEndpointProtocol, aEndpointName,
                      zEndpointProtocol, zEndpointName, arcIndexId, ulaIcon, ulaLabel, nextSerialNameBinding,
                      nextSerialAEndpointProtocol, nextSerialAEndpointName, nextSerialZEndpointProtocol,
                      nextSerialZEndpointName, nextSerialArcIndexId, SERIAL);
}

vadoReturnCode vadoCreateParallelUnderlyingArc(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaIcon, const char* ulaLabel) {
    return underlying(arcNameBindingParent, aEndpointProtocolParent, aEndpointNameParent, zEndpointProtocolParent,
                      zEndpointNameParent, arcIndexIdParent, arcNameBinding, aEndpointProtocol, aEndpointName,
                      zEndpointProtocol, zEndpointName, arcIndexId, ulaIcon, ulaLabel, DONT_CARE_NAME_BINDING,
                      vadoVertexProt(0), nullptr, vadoVertexProt(0), nullptr, 0, PARALLEL);
}
