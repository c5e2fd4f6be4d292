// The manager's answers about graph membership the map side asks for: the
// graphs that hold an object, a graph's members, one member's row.
#include "MemberMap.h"
#include "XXMap.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

OctetString* text(const char* s) { return new OctetString(s != nullptr ? s : ""); }

// The request sent, its answer rows in out; the manager's error code.
int ask(Entry& query, EntryLst* out) {
    if (XXMap::topoTable == nullptr || out == nullptr) return -1;
    gtmReturnCode rc = XXMap::topoTable->queryEntry(query, *out, gtmQueryTable);
    GtmDebugLog(__FILE__, __LINE__);
    if (rc == 0) out->reset();
    return static_cast<int>(rc);
}

void membersQuery(Entry& q, attributeBitmap valid, const char* protocol, const char* name) {
    q.setTableId(membersTableId);
    q.setNotifId(gtmGet);
    q.setNameBinding(_GRAPH_NAME_BINDING);
    q.setValidAttributes(valid);
    membersEntryType& m = q.getRow().membersEntry;
    m.memberProtocol = Protocol::stringToGraphProtocol(protocol);
    if (m.memberProtocol == nullptr) m.memberProtocol = text("");
    m.memberName = text(name);
}

}  // namespace

int MemberMap::graphsContaining(EntryLst* out, int isVertex, const char* protocol, const char* name) {
    Entry q;
    q.setNotifId(gtmSpecialGetMemberOf);
    q.setValidAttributes(3);
    if (isVertex == 1) {
        q.setTableId(vertexTableId);
        q.setNameBinding(_VERTEX_NAME_BINDING);
        q.getRow().vertexEntry.vertexProtocol = Protocol::stringToVertexProtocol(protocol);
        q.getRow().vertexEntry.vertexName = text(name);
    } else {
        q.setTableId(graphTableId);
        q.setNameBinding(_GRAPH_NAME_BINDING);
        OctetString* oid = Protocol::stringToGraphProtocol(protocol);
        q.getRow().graphEntry.graphProtocol = oid != nullptr ? oid : text("");
        q.getRow().graphEntry.graphName = text(name);
    }
    return ask(q, out);
}

int MemberMap::membersOf(EntryLst* out, const char* protocol, const char* name) {
    Entry q;
    membersQuery(q, 3, protocol, name);
    return ask(q, out);
}

int MemberMap::memberEntry(EntryLst* out, const char* protocol, const char* name, int binding,
                           const char* componentProtocol, const char* componentName) {
    Entry q;
    membersQuery(q, 0x73, protocol, name);
    membersEntryType& m = q.getRow().membersEntry;
    m.memberNameBinding = binding;
    if (binding == _VERTEX_NAME_BINDING) {
        m.memberComponentProtocol.vertex = Protocol::stringToVertexProtocol(componentProtocol);
    } else {
        OctetString* oid = Protocol::stringToGraphProtocol(componentProtocol);
        m.memberComponentProtocol.graph = oid != nullptr ? oid : text("");
    }
    m.memberComponentName = text(componentName);
    return ask(q, out);
}
