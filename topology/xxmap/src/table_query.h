// One query of the manager's tables from the map side: the index entry's
// frame, and the request with its answer rows, a failure logged.
#pragma once

#include "XXMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace tablequery {

inline void frame(Entry& q, tableIds table, attributeBitmap valid) {
    q.setTableId(table);
    q.setNotifId(gtmGet);
    q.setNameBinding(_GRAPH_NAME_BINDING);
    q.setValidAttributes(valid);
}

// The manager's code; the rows in out, its cursor at the first.
inline int ask(Entry& q, EntryLst* out) {
    if (XXMap::topoTable == nullptr || out == nullptr) return -1;
    gtmReturnCode rc = XXMap::topoTable->queryEntry(q, *out, gtmQueryTable);
    if (rc != 0) GtmDebugLog(__FILE__, __LINE__);
    out->reset();
    return static_cast<int>(rc);
}

inline OctetString* copyOf(const OctetString* s) { return s != nullptr ? new OctetString(*s) : new OctetString(""); }

// A component protocol: a vertex's number, a graph's OID copied.
inline endpointProtocol7603Type copyEnd(long binding, const endpointProtocol7603Type& p) {
    endpointProtocol7603Type out;
    if (binding == _VERTEX_NAME_BINDING) out.vertex = p.vertex;
    else out.graph = copyOf(p.graph);
    return out;
}

// The members-table index of one component in one graph.
inline void memberIndex(Entry& q, const OctetString* graphProtocol, const OctetString* graphName, long binding,
                        const endpointProtocol7603Type& component, const OctetString* componentName) {
    frame(q, membersTableId, 0x73);
    membersEntryType& m = q.getRow().membersEntry;
    m.memberProtocol = copyOf(graphProtocol);
    m.memberName = copyOf(graphName);
    m.memberNameBinding = binding;
    m.memberComponentProtocol = copyEnd(binding, component);
    m.memberComponentName = copyOf(componentName);
}

}  // namespace tablequery
