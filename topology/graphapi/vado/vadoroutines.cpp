// Translations between the API's texts, octet records, protocols and status
// and the manager's octet strings, endpoint words and four state attributes,
// each with the code that the operations pass on.
#include <cstdlib>
#include <cstring>
#include <new>

#include "vadoint.h"

vadoReturnCode NewOctetString(OctetString*& octet, const char* value) {
    octet = value != nullptr ? new (std::nothrow) OctetString(value, static_cast<unsigned>(strlen(value)))
                             : new (std::nothrow) OctetString();
    return vadoErrno = octet != nullptr ? 0 : VADO_NO_MEMORY;
}

vadoReturnCode NewIndexOctetStr(OctetString*& octet, const char* value) {
    if (value == nullptr) {
        octet = nullptr;
        return vadoErrno = VADO_BAD_INDEX;
    }
    return NewOctetString(octet, value);
}

vadoReturnCode NewVadoOctetOctetStr(OctetString*& octet, const vadoOctetString* value) {
    if (value == nullptr || value->octetString == nullptr || value->octetLength <= 0) {
        octet = new (std::nothrow) OctetString();
    } else {
        octet = new (std::nothrow) OctetString(value->octetString, static_cast<unsigned>(value->octetLength));
    }
    return octet != nullptr ? 0 : VADO_NO_MEMORY;
}

vadoReturnCode OctetStrToVadoOctet(vadoOctetString*& value, const OctetString* octet) {
    value = static_cast<vadoOctetString*>(calloc(1, sizeof(vadoOctetString)));
    if (value == nullptr) return VADO_NO_MEMORY;
    unsigned int n = octet != nullptr ? octet->getLen() : 0;
    value->octetLength = static_cast<int32_t>(n);
    if (n != 0) {
        value->octetString = static_cast<char*>(malloc(n));
        if (value->octetString == nullptr) {
            free(value);
            value = nullptr;
            return VADO_NO_MEMORY;
        }
        memcpy(value->octetString, octet->getStrPtr(), n);
    }
    return 0;
}

vadoReturnCode OctetToChar(char*& value, const OctetString* octet) {
    vadoErrno = 0;
    value = nullptr;
    if (octet == nullptr || octet->getLen() == 0) return 0;
    const char* bytes = octet->getStrPtr();
    size_t n = strnlen(bytes, octet->getLen());
    value = static_cast<char*>(malloc(n + 1));
    if (value == nullptr) return vadoErrno = VADO_NO_MEMORY;
    memcpy(value, bytes, n);
    value[n] = '\0';
    return 0;
}

vadoReturnCode NewVertexProtocol(long& dst, vadoVertexProtocolType src) {
    if (src < 0) return vadoErrno = VADO_BAD_VERTEX_PROTOCOL;
    dst = src;
    return vadoErrno = 0;
}

vadoReturnCode VertexType(long& dest, vadoVertexType src) {
    if (src < OTHER_VERTEX || src > VERTEX) return VADO_BAD_VERTEX_TYPE;
    dest = src;
    return 0;
}

vadoReturnCode MountGraphIndex(OctetString*& dstGProtocol, OctetString*& dstGName, const char* graphProtocol,
                               const char* graphName, vadoGraphType graphType) {
    dstGProtocol = dstGName = nullptr;
    vadoReturnCode missing = graphType == BOX ? VADO_BAD_BOX_INDEX : VADO_BAD_GRAPH_INDEX;
    vadoReturnCode rc = NewIndexOctetStr(dstGProtocol, graphProtocol);
    if (rc == 0) rc = NewIndexOctetStr(dstGName, graphName);
    if (rc == 0) return vadoErrno = 0;
    delete dstGProtocol;
    delete dstGName;
    dstGProtocol = dstGName = nullptr;
    return vadoErrno = rc == VADO_BAD_INDEX ? missing : rc;
}

vadoReturnCode MountVertexIndex(long& dstVProtocol, OctetString*& dstVName, vadoVertexProtocolType vertexProtocol,
                                const char* vertexName) {
    dstVName = nullptr;
    if (vertexProtocol < 0 || vertexName == nullptr) return vadoErrno = VADO_BAD_VERTEX_INDEX;
    dstVProtocol = vertexProtocol;
    if (NewOctetString(dstVName, vertexName) != 0) return vadoErrno;
    return vadoErrno = 0;
}

namespace {

// One endpoint with its name: a graph by its index, a vertex by its.
vadoReturnCode mountOne(bool graph, endpointProtocol7603Type& dst, OctetString*& dstName, vadoProtocolType p,
                        const char* name) {
    if (graph) {
        OctetString* prot = nullptr;
        vadoReturnCode rc = MountGraphIndex(prot, dstName, p.graphProtocol, name, GRAPH);
        if (rc == VADO_BAD_GRAPH_INDEX) rc = vadoErrno = VADO_BAD_ENDPOINT_GRAPH_INDEX;
        dst.graph = prot;
        return rc;
    }
    long v = 0;
    vadoReturnCode rc = MountVertexIndex(v, dstName, p.vertexProtocol, name);
    dst.vertex = v;
    return rc;
}

void releaseEndpoint(bool graph, endpointProtocol7603Type& ep) {
    if (graph) {
        delete ep.graph;
        ep.graph = nullptr;
    }
}

bool isArcBinding(vadoNameBindingType b) { return b >= ARC_GRAPH_GRAPH_NAME_BINDING && b <= ARC_VERTEX_VERTEX_NAME_BINDING; }

}  // namespace

vadoReturnCode MountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep, OctetString*& dstAepName,
                              endpointProtocol7603Type& dstZep, OctetString*& dstZepName,
                              vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                              vadoProtocolType zEndpointProtocol, const char* zEndpointName) {
    if (!isArcBinding(naming)) return vadoErrno = VADO_BAD_NAME_BINDING;
    vadoReturnCode rc = mountOne(vadoAIsGraph(naming), dstAep, dstAepName, aEndpointProtocol, aEndpointName);
    if (rc != 0) return rc;
    rc = mountOne(vadoZIsGraph(naming), dstZep, dstZepName, zEndpointProtocol, zEndpointName);
    if (rc != 0) {
        // What was made for A is not handed on.
        releaseEndpoint(vadoAIsGraph(naming), dstAep);
        delete dstAepName;
        dstAepName = nullptr;
    }
    return rc;
}

namespace {

vadoReturnCode protocolOnly(bool graph, endpointProtocol7603Type& dst, vadoProtocolType p) {
    if (graph) {
        OctetString* s = nullptr;
        vadoReturnCode rc = NewIndexOctetStr(s, p.graphProtocol);
        dst.graph = s;
        return rc;
    }
    if (p.vertexProtocol < 0) return VADO_BAD_VERTEX_PROTOCOL;
    dst.vertex = p.vertexProtocol;
    return 0;
}

}  // namespace

vadoReturnCode MountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep,
                              endpointProtocol7603Type& dstZep, vadoProtocolType aEndpointProtocol,
                              vadoProtocolType zEndpointProtocol) {
    if (!isArcBinding(naming)) return VADO_BAD_NAME_BINDING;
    vadoReturnCode rc = protocolOnly(vadoAIsGraph(naming), dstAep, aEndpointProtocol);
    if (rc != 0) return rc;
    rc = protocolOnly(vadoZIsGraph(naming), dstZep, zEndpointProtocol);
    if (rc != 0) releaseEndpoint(vadoAIsGraph(naming), dstAep);
    return rc;
}

vadoReturnCode NewMountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep,
                                 endpointProtocol7603Type& dstZep, vadoProtocolType aEndpointProtocol,
                                 vadoProtocolType zEndpointProtocol, vadoAttributeBitmapType validAttr,
                                 vadoAttributeBitmapType aAttr, vadoAttributeBitmapType zAttr) {
    vadoErrno = 0;
    if (!isArcBinding(naming)) return VADO_BAD_NAME_BINDING;
    if (validAttr & aAttr) {
        vadoReturnCode rc = protocolOnly(vadoAIsGraph(naming), dstAep, aEndpointProtocol);
        if (rc != 0) return rc;
    }
    if (validAttr & zAttr) {
        vadoReturnCode rc = protocolOnly(vadoZIsGraph(naming), dstZep, zEndpointProtocol);
        if (rc != 0) return rc;
    }
    return 0;
}

namespace {

vadoReturnCode unmountOne(bool graph, const endpointProtocol7603Type& ep, vadoProtocolType& out) {
    if (graph) {
        char* text = nullptr;
        vadoReturnCode rc = OctetToChar(text, ep.graph);
        out.graphProtocol = text;
        return rc;
    }
    if (ep.vertex < 0) return VADO_BAD_VERTEX_PROTOCOL;
    out.graphProtocol = nullptr;
    out.vertexProtocol = static_cast<vadoVertexProtocolType>(ep.vertex);
    return 0;
}

}  // namespace

vadoReturnCode UnMountEndpoints(vadoNameBindingType naming, const endpointProtocol7603Type& aEp,
                                const endpointProtocol7603Type& zEp, vadoProtocolType& aEndpointProtocol,
                                vadoProtocolType& zEndpointProtocol) {
    return NewUnMountEndpoints(naming, aEp, zEp, aEndpointProtocol, zEndpointProtocol, 0x3, 0x1, 0x2);
}

vadoReturnCode NewUnMountEndpoints(vadoNameBindingType naming, const endpointProtocol7603Type& aEp,
                                   const endpointProtocol7603Type& zEp, vadoProtocolType& aEndpointProtocol,
                                   vadoProtocolType& zEndpointProtocol, vadoAttributeBitmapType validAttr,
                                   vadoAttributeBitmapType aAttr, vadoAttributeBitmapType zAttr) {
    if (!isArcBinding(naming)) return VADO_BAD_NAME_BINDING;
    if (validAttr & aAttr) {
        vadoReturnCode rc = unmountOne(vadoAIsGraph(naming), aEp, aEndpointProtocol);
        if (rc != 0) return rc;
    }
    if (validAttr & zAttr) {
        vadoReturnCode rc = unmountOne(vadoZIsGraph(naming), zEp, zEndpointProtocol);
        if (rc != 0) return rc;
    }
    return 0;
}

vadoReturnCode MapQZwStatusTo7603Status(vadoStatusType status, long& operationalState, long& unknownStatus,
                                        long& availabilityStatus, long& alarmStatus) {
    switch (status) {
    case STATUS_NORMAL:
        operationalState = ENABLED, unknownStatus = FALSE_7603, availabilityStatus = EMPTY_SET_AVAI_ST,
        alarmStatus = MINOR;
        return 0;
    case STATUS_CRITICAL:
        operationalState = ENABLED, unknownStatus = FALSE_7603, availabilityStatus = DEGRADED, alarmStatus = CRITICAL;
        return 0;
    case STATUS_UNKNOWN:
        operationalState = DISABLED, unknownStatus = TRUE_7603, availabilityStatus = EMPTY_SET_AVAI_ST,
        alarmStatus = MINOR;
        return 0;
    case STATUS_MARGINAL:
        operationalState = ENABLED, unknownStatus = FALSE_7603, availabilityStatus = IN_TEST, alarmStatus = MINOR;
        return 0;
    case STATUS_UNMANAGED:
        operationalState = DISABLED, unknownStatus = FALSE_7603, availabilityStatus = NOT_INSTALLED,
        alarmStatus = MINOR;
        return 0;
    default:
        return VADO_BAD_STATUS;
    }
}

vadoStatusType gtmToVADOStatus(long operationalState, long unknownStatus, long availabilityStatus, long alarmStatus) {
    if (unknownStatus == TRUE_7603) return (alarmStatus & CRITICAL) ? STATUS_CRITICAL : STATUS_UNKNOWN;
    if (unknownStatus == FALSE_7603 && operationalState == DISABLED) {
        if (availabilityStatus & NOT_INSTALLED) return STATUS_UNMANAGED;
        if (availabilityStatus & (FAILED | POWER_OFF | DEPENDENCY)) return STATUS_CRITICAL;
        if (availabilityStatus & OFF_LINE) return STATUS_MARGINAL;
        if (availabilityStatus & OFF_DUTY) return STATUS_NORMAL;
        return STATUS_UNKNOWN;
    }
    if (unknownStatus == FALSE_7603 && operationalState == ENABLED) {
        if (availabilityStatus == 0 || (availabilityStatus & OFF_DUTY)) return STATUS_NORMAL;
        if (availabilityStatus & IN_TEST) return STATUS_MARGINAL;
        if (availabilityStatus & DEGRADED) return (alarmStatus & CRITICAL) ? STATUS_CRITICAL : STATUS_MARGINAL;
        return STATUS_UNKNOWN;
    }
    return STATUS_UNKNOWN;
}
