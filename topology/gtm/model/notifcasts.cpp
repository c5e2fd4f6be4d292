// The casts from a builder to the part that carries one class's
// attributes. Codes: 0 Arc7603, 1 Graph7603, 2 SimpleConnection7603,
// 3 Vertex7603, 4 Top and CTop, 5 SinglePeerConnection, 6 Sap2,
// 7 CommunicationsEntity, 8 Function7603, 9 Collection, 10 Common7603,
// 11 SimpleConnection, 12 Arc, 13 Vertex.
#include "gtmnotif.h"

namespace {

void* unknown(void* builder, const char* cast) {
    GtmDebug(cast, "unknown class");
    return builder;
}

// The builder itself, and its kind block for the Top code.
template <class B, class Kind>
void* self(B* b, int classCode) {
    if (classCode == TOP_ID) return static_cast<Kind*>(b);
    return static_cast<void*>(b);
}

}  // namespace

void* OCCastVertex(void* builder, int code) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<Vertex7603OC*>(builder);
    switch (code) {
        case VERTEX7603_ID:
        case TOP_ID:
        case COMMUNICATIONS_ENTITY_ID:
        case VERTEX_ID: return self<Vertex7603OC, NotifOCAttr>(b, code);
        case FUNCTION7603_ID: return &b->function;
        case COMMON7603_ID: return &b->common;
        default: return unknown(builder, "OCCastVertex");
    }
}

void* AVCCastVertex(void* builder, int code) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<Vertex7603AVC*>(builder);
    switch (code) {
        case VERTEX7603_ID:
        case TOP_ID:
        case COMMUNICATIONS_ENTITY_ID:
        case VERTEX_ID: return self<Vertex7603AVC, NotifAVCAttr>(b, code);
        case COMMON7603_ID: return &b->common;
        default: return unknown(builder, "AVCCastVertex");
    }
}

void* SCCastVertex(void* builder, int code) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<Vertex7603SC*>(builder);
    switch (code) {
        case VERTEX7603_ID:
        case FUNCTION7603_ID: return static_cast<Function7603SC*>(b);
        default: return unknown(builder, "SCCastVertex");
    }
}

void* ODCastVertex(void* builder, int code) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<Vertex7603OD*>(builder);
    switch (code) {
        case VERTEX7603_ID:
        case TOP_ID:
        case COMMUNICATIONS_ENTITY_ID:
        case VERTEX_ID: return self<Vertex7603OD, NotifODAttr>(b, code);
        case FUNCTION7603_ID: return &b->function;
        case COMMON7603_ID: return &b->common;
        default: return unknown(builder, "ODCastVertex");
    }
}

namespace {

template <class B, class Kind>
void* graphPart(void* builder, int code, const char* cast) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<B*>(builder);
    switch (code) {
        case GRAPH7603_ID:
        case TOP_ID:
        case COLLECTION_ID:
        case VERTEX_ID: return self<B, Kind>(b, code);
        case COMMON7603_ID: return &b->common;
        default: return unknown(builder, cast);
    }
}

// The state-change builders of connections and arcs are their state part.
template <class B>
void* statePart(void* builder, int code, int own, const char* cast) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<B*>(builder);
    if (code == own || code == FUNCTION7603_ID) return static_cast<Function7603SC*>(b);
    return unknown(builder, cast);
}

// An arc or a connection: its own code, the Top code, its single peer
// connection part and its own base share the builder.
template <class B, class Kind>
void* connectionPart(void* builder, int code, int own, int base) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<B*>(builder);
    if (code == own || code == TOP_ID || code == SINGLE_PEER_CONNECTION_ID || code == base)
        return self<B, Kind>(b, code);
    if (code == COMMON7603_ID) return &b->common;
    return nullptr;
}

}  // namespace

void* OCCastGraph(void* builder, int code) { return graphPart<Graph7603OC, NotifOCAttr>(builder, code, "OCCastGraph"); }
void* AVCCastGraph(void* builder, int code) {
    return graphPart<Graph7603AVC, NotifAVCAttr>(builder, code, "AVCCastGraph");
}
void* ODCastGraph(void* builder, int code) { return graphPart<Graph7603OD, NotifODAttr>(builder, code, "ODCastGraph"); }

void* OCCastSimpleConnection(void* builder, int code) {
    if (code == FUNCTION7603_ID && builder != nullptr) return &static_cast<SimpleConnection7603OC*>(builder)->function;
    void* part = connectionPart<SimpleConnection7603OC, NotifOCAttr>(builder, code, SIMPLE_CONNECTION7603_ID,
                                                                      SIMPLE_CONNECTION_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "OCCastSimpleConnection");
}
void* AVCCastSimpleConnection(void* builder, int code) {
    void* part = connectionPart<SimpleConnection7603AVC, NotifAVCAttr>(
        builder, code, SIMPLE_CONNECTION7603_ID, SIMPLE_CONNECTION_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "AVCCastSimpleConnection");
}
void* SCCastSimpleConnection(void* builder, int code) {
    return statePart<SimpleConnection7603SC>(builder, code, SIMPLE_CONNECTION7603_ID, "SCCastSimpleConnection");
}
void* ODCastSimpleConnection(void* builder, int code) {
    if (code == FUNCTION7603_ID && builder != nullptr) return &static_cast<SimpleConn7603OD*>(builder)->function;
    void* part = connectionPart<SimpleConn7603OD, NotifODAttr>(builder, code, SIMPLE_CONNECTION7603_ID,
                                                               SIMPLE_CONNECTION_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "ODCastSimpleConnection");
}

void* OCCastArc(void* builder, int code) {
    if (code == FUNCTION7603_ID && builder != nullptr) return &static_cast<Arc7603OC*>(builder)->function;
    void* part = connectionPart<Arc7603OC, NotifOCAttr>(builder, code, ARC7603_ID, ARC_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "OCCastArc");
}
void* AVCCastArc(void* builder, int code) {
    void* part = connectionPart<Arc7603AVC, NotifAVCAttr>(builder, code, ARC7603_ID, ARC_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "AVCCastArc");
}
void* SCCastArc(void* builder, int code) { return statePart<Arc7603SC>(builder, code, ARC7603_ID, "SCCastArc"); }
void* ODCastArc(void* builder, int code) {
    if (code == FUNCTION7603_ID && builder != nullptr) return &static_cast<Arc7603OD*>(builder)->function;
    void* part = connectionPart<Arc7603OD, NotifODAttr>(builder, code, ARC7603_ID, ARC_ID);
    return part != nullptr || builder == nullptr ? part : unknown(builder, "ODCastArc");
}

void* ODCastSap(void* builder, int code) {
    if (builder == nullptr) return nullptr;
    auto* b = static_cast<Sap2OD*>(builder);
    if (code == SAP2_ID || code == TOP_ID) return self<Sap2OD, NotifODAttr>(b, code);
    return unknown(builder, "ODCastSap");
}
