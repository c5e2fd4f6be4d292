// What the arc and connection maps share to key the manager's rows: an
// endpoint protocol copied into a row that owns it (an object identifier
// for a graph end, a number for a vertex end), and the ends' kinds by the
// name binding.
#pragma once

#include "XXMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotoctet.h"
#include "zrotsession.h"
#include "zrottypes.h"

namespace rowkeys {

inline bool aEndIsGraph(int arcBinding) {
    return arcBinding == _ARC_GRAPH_GRAPH_NAME_BINDING || arcBinding == _ARC_GRAPH_VERTEX_NAME_BINDING;
}
inline bool zEndIsGraph(int arcBinding) {
    return arcBinding == _ARC_GRAPH_GRAPH_NAME_BINDING || arcBinding == _ARC_VERTEX_GRAPH_NAME_BINDING;
}
inline bool isArcBinding(int b) { return b >= _ARC_GRAPH_GRAPH_NAME_BINDING && b <= _ARC_VERTEX_VERTEX_NAME_BINDING; }

inline endpointProtocol7603Type copyEndpoint(endpointProtocol7603Type v, bool graph) {
    endpointProtocol7603Type out{};
    if (graph) out.graph = v.graph != nullptr ? new OctetString(*v.graph) : new OctetString("");
    else out.vertex = v.vertex;
    return out;
}
inline OctetString* copyText(const OctetString* s) { return s != nullptr ? new OctetString(*s) : new OctetString(""); }
inline bool nonEmpty(const OctetString* s) { return s != nullptr && s->getLen() > 0; }

// The manager's rows for a filled query entry, appended to out with its
// cursor on the first; the manager's error code (logged), -1 without a
// manager.
inline int ask(Entry& query, EntryLst* out) {
    if (XXMap::topoTable == nullptr || out == nullptr) return -1;
    query.setNotifId(gtmGet);
    gtmReturnCode rc = XXMap::topoTable->queryEntry(query, *out, gtmQueryTable);
    if (rc != 0) GtmDebugLog(__FILE__, __LINE__);
    out->reset();
    return static_cast<int>(rc);
}

}  // namespace rowkeys
