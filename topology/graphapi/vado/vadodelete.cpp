// Deletion and status changes. A membership goes first; the object itself
// goes only when dadi says it is in no other graph.
#include <cstdio>

#include "vadoint.h"

namespace {

const vadoProtocolType kNone = vadoVertexProt(0);


}  // namespace

vadoReturnCode vadoDeleteVertex(vadoVertexProtocolType vertexProtocol, const char* vertexName) {
    if (vadoNotInitialized()) return vadoErrno;
    return HandleVertex(DELETE_OPERATION, vertexProtocol, vertexName, STATUS_NORMAL, nullptr, 0, nullptr, nullptr);
}

namespace {

vadoReturnCode deleteGraph(const char* protocol, const char* name, vadoGraphType type) {
    return HandleGraph(DELETE_OPERATION, 0x3, protocol, name, type, NONE_LAYOUT, nullptr, 0, nullptr, nullptr,
                       nullptr);
}

}  // namespace

vadoReturnCode vadoDeleteGraph(vadoGraphProtocolType graphProtocol, const char* graphName) {
    if (vadoNotInitialized()) return vadoErrno;
    return deleteGraph(graphProtocol, graphName, GRAPH);
}

vadoReturnCode vadoDeleteBox(vadoGraphProtocolType boxProtocol, const char* boxName) {
    if (vadoNotInitialized()) return vadoErrno;
    return deleteGraph(boxProtocol, boxName, BOX);
}

vadoReturnCode vadoDeleteArc(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                             const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                             int arcIndexId) {
    if (vadoNotInitialized()) return vadoErrno;
    if (_arcDirection &&
        CompareAZ(aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcNameBinding) != 0)
        return vadoErrno = VADO_BAD_NAME_BINDING;
    return HandleArc(arcNameBinding, DELETE_OPERATION, aEndpointProtocol, aEndpointName, zEndpointProtocol,
                     zEndpointName, arcIndexId, STATUS_NORMAL, nullptr, 0);
}

vadoReturnCode vadoDeleteUsingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                  vadoVertexProtocolType sapProtocol, const char* sapName) {
    if (vadoNotInitialized()) return vadoErrno;
    return HandleSap(DELETE_OPERATION, vertexProtocol, vertexName, sapProtocol, sapName, USING, 0);
}

vadoReturnCode vadoDeleteProvidingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoVertexProtocolType sapProtocol, const char* sapName) {
    if (vadoNotInitialized()) return vadoErrno;
    return HandleSap(DELETE_OPERATION, vertexProtocol, vertexName, sapProtocol, sapName, PROVIDING, 0);
}

namespace {

vadoReturnCode vertexFrom(const char* graphProtocol, const char* graphName, vadoGraphType type,
                          vadoVertexProtocolType vertexProtocol, const char* vertexName) {
    if (vadoNotInitialized()) return vadoErrno;
    vadoReturnCode rc = HandleMember(VERTEX_NAME_BINDING, DELETE_OPERATION, graphProtocol, graphName, type,
                                     vadoVertexProt(vertexProtocol), vertexName, nullptr, nullptr, type, 0);
    if (rc != 0) return rc;
    if (!VertexIsDeletable(vertexProtocol, vertexName)) return vadoErrno;
    return HandleVertex(DELETE_OPERATION, vertexProtocol, vertexName, STATUS_NORMAL, nullptr, 0, nullptr, nullptr);
}

}  // namespace

vadoReturnCode vadoDeleteVertexFromGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                         vadoVertexProtocolType vertexProtocol, const char* vertexName) {
    return vertexFrom(graphProtocol, graphName, GRAPH, vertexProtocol, vertexName);
}

vadoReturnCode vadoDeleteVertexFromBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                       vadoVertexProtocolType vertexProtocol, const char* vertexName) {
    return vertexFrom(boxProtocol, boxName, BOX, vertexProtocol, vertexName);
}

vadoReturnCode vadoDeleteArcFromGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                      vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                      const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                      const char* zEndpointName, int arcIndexId) {
    if (vadoNotInitialized()) return vadoErrno;
    if (_arcDirection &&
        CompareAZ(aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcNameBinding) != 0)
        return vadoErrno = VADO_BAD_NAME_BINDING;
    vadoReturnCode rc =
        HandleMemberArc(arcNameBinding, DELETE_OPERATION, graphProtocol, graphName, GRAPH, aEndpointProtocol,
                        aEndpointName, zEndpointProtocol, zEndpointName, arcIndexId, nullptr, nullptr, 0);
    if (rc != 0) return rc;
    if (!ArcIsDeletable(arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName))
        return vadoErrno;
    return HandleArc(arcNameBinding, DELETE_OPERATION, aEndpointProtocol, aEndpointName, zEndpointProtocol,
                     zEndpointName, arcIndexId, STATUS_NORMAL, nullptr, 0);
}

vadoReturnCode vadoDeleteGenGraphFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                           vadoGraphProtocolType graphProtocol, const char* graphName,
                                           vadoGraphType graphType) {
    if (vadoNotInitialized()) return vadoErrno;
    vadoReturnCode rc = HandleMember(GRAPH_NAME_BINDING, DELETE_OPERATION, graphProtocolParent, graphNameParent, GRAPH,
                                     vadoGraphProt(graphProtocol), graphName, nullptr, nullptr, graphType, 0);
    if (rc != 0) return rc;
    if (!GraphIsDeletable(graphProtocol, graphName)) return vadoErrno;
    return deleteGraph(graphProtocol, graphName, graphType);
}

vadoReturnCode vadoDeleteGraphFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                        vadoGraphProtocolType graphProtocol, const char* graphName) {
    return vadoDeleteGenGraphFromGraph(graphProtocolParent, graphNameParent, graphProtocol, graphName, GRAPH);
}

vadoReturnCode vadoDeleteBoxFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                      vadoGraphProtocolType boxProtocol, const char* boxName) {
    return vadoDeleteGenGraphFromGraph(graphProtocolParent, graphNameParent, boxProtocol, boxName, BOX);
}

vadoReturnCode vadoDeleteUnderlyingArc(vadoNameBindingType arcNameBindingParent,
                                       vadoProtocolType aEndpointProtocolParent, const char* aEndpointNameParent,
                                       vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
                                       int arcIndexIdParent, vadoNameBindingType arcNameBinding,
                                       vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                                       vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId) {
    if (vadoNotInitialized()) return vadoErrno;
    if (_arcDirection) {
        if (CompareAZ(aEndpointProtocolParent, aEndpointNameParent, zEndpointProtocolParent, zEndpointNameParent,
                      arcNameBindingParent) != 0 ||
            CompareAZ(aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcNameBinding) != 0)
            return vadoErrno = VADO_BAD_NAME_BINDING;
    }
    return HandleUla(DELETE_OPERATION, arcNameBindingParent, aEndpointProtocolParent, aEndpointNameParent,
                     zEndpointProtocolParent, zEndpointNameParent, arcIndexIdParent, arcNameBinding,
                     aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcIndexId,
                     DONT_CARE_NAME_BINDING, kNone, nullptr, kNone, nullptr, 0, SERIAL, nullptr, nullptr, 0);
}

// ---- status ------------------------------------------------------------------------

vadoReturnCode vadoChangeVertexStatus(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoStatusType vertexStatus) {
    if (vadoNotInitialized()) return vadoErrno;
    if (vertexStatus == STATUS_UNMANAGED) {
        vadoTrace("vadoChangeVertexStatus: ERROR - invalid status");
        return vadoErrno = VADO_BAD_STATUS;
    }
    char line[512];
    if (vertexName != nullptr)
        snprintf(line, sizeof line, "VADO_API CALL vadoChangeVertexStatus(%d, %s, %d)", vertexProtocol, vertexName,
                 vertexStatus);
    else
        snprintf(line, sizeof line, "VADO_API CALL vadoChangeVertexStatus(%d, NULL, %d)", vertexProtocol,
                 vertexStatus);
    vadoTrace(line);
    return HandleVertex(SC_OPERATION, vertexProtocol, vertexName, vertexStatus, nullptr, 0x1E00, nullptr, nullptr);
}

vadoReturnCode vadoChangeArcStatus(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                   const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                   const char* zEndpointName, int arcIndexId, vadoStatusType arcStatus) {
    if (vadoNotInitialized()) return vadoErrno;
    if (arcStatus == STATUS_UNMANAGED) {
        vadoTrace("VADO_API CALL vadoChangeArcStatus ERROR - invalid status");
        return vadoErrno = VADO_BAD_STATUS;
    }
    vadoTrace("VADO_API CALL vadoChangeArcStatus()");
    if (!EndpointsExist(arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName)) {
        vadoTrace("VADO_API CALL vadoChangeArcStatus: returning end point did not exist");
        return vadoErrno;
    }
    if (_arcDirection &&
        CompareAZ(aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcNameBinding) != 0)
        return vadoErrno;
    return HandleArc(arcNameBinding, SC_OPERATION, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName,
                     arcIndexId, arcStatus, nullptr, 0xF000);
}
