// The performance bits of an entry: what the applications can skip asking
// for because the object has none of it.
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmnotif.h"
#include "gtmnametree.h"

namespace {

bool mayHaveBits(nameBinding7603Type b) {
    return b == GRAPH_NAME_BINDING || b == SIMPLE_CONN_GRAPH_NAME_BINDING || b == SIMPLE_CONN_VERTEX_NAME_BINDING ||
           (b >= ARC_GRAPH_GRAPH_NAME_BINDING && b <= ARC_VERTEX_VERTEX_NAME_BINDING);
}

}  // namespace

attributeBitmap SetPerformanceBits(const Dn* dn) {
    // A name that cannot be looked up names no object with anything; a
    // binding that has no bits is not looked up at all.
    if (dn == nullptr || !dn->hasValue() || !dn->isValid() || !mayHaveBits(dn->getNameBinding())) return 0;
    return PerformanceBitsOf(_rootName.getInstance(dn), dn->getNameBinding());
}

attributeBitmap PerformanceBitsOf(Top* top, nameBinding7603Type binding) {
    if (top == nullptr) return 0;
    attributeBitmap bits = 0;
    switch (binding) {
        case GRAPH_NAME_BINDING: {
            auto* graph = modelCast<Graph7603>(top);
            if (graph == nullptr) return 0;
            int type = 0;
            if (graph->handleType(GET, type) == 0 && type >= 1 && type <= 4 &&
                ObjectStatusTypeToGraph7603Type(type) == 4)
                bits |= PERF_BOX_GRAPH;
            if (graph->collection.length() != 0) bits |= PERF_HAS_MEMBERS;
            ObjectLstSet arcs;
            if (graph->handleMemberArcs(GET, arcs) == HANDLER_DONE && arcs.length() != 0) bits |= PERF_HAS_MEMBER_ARCS;
            arcs.restart();
            return bits;
        }
        case SIMPLE_CONN_GRAPH_NAME_BINDING:
        case SIMPLE_CONN_VERTEX_NAME_BINDING: {
            auto* conn = modelCast<SimpleConnection>(top);
            if (conn == nullptr) return 0;
            return conn->underlyingConnectionNames.length() != 0 ? attributeBitmap{PERF_HAS_UNDERLYING} : 0u;
        }
        case ARC_GRAPH_GRAPH_NAME_BINDING:
        case ARC_GRAPH_VERTEX_NAME_BINDING:
        case ARC_VERTEX_GRAPH_NAME_BINDING:
        case ARC_VERTEX_VERTEX_NAME_BINDING: {
            auto* arc = modelCast<Arc>(top);
            if (arc == nullptr) return 0;
            if (arc->componentNames.names.length() != 0) bits |= PERF_HAS_COMPONENTS;
            if (arc->aDetails != nullptr || arc->zDetails != nullptr) bits |= PERF_HAS_DETAILS;
            return bits;
        }
        default: return 0;
    }
}
