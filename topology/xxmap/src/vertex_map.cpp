// Vertices on the open map: their icons follow the row's label and status
// and go with the row. They are placed by the graphs and boxes that hold
// them.
#include <cstdlib>

#include "VertexMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "row_keys.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

namespace {
enum : attributeBitmap { LABEL_BIT = 0x8, ICON_BIT = 0x100, STATUS_BITS = 0x1e00 };

// The member row of a graph that stands for the vertex.
bool standsFor(Entry* e, vertexProtocol7603Type protocol, OctetString* name) {
    const membersEntryType& row = e->getRow().membersEntry;
    if (static_cast<int>(row.memberNameBinding) != 1 || row.memberComponentName == nullptr) return false;
    Protocol component(static_cast<nameBinding7603Type>(1), row.memberComponentProtocol);
    if (static_cast<vertexProtocol7603Type>(component) != protocol) return false;
    return *row.memberComponentName == *name;
}
}  // namespace

VertexMap::VertexMap(Entry* e) : xVertex(e) {}

VertexMap::~VertexMap() = default;

void VertexMap::changeMap() {
    if (objectId == 0) return;
    vertexEntryType& v = entry->getRow().vertexEntry;
    if ((entry->getValidAttributes() & LABEL_BIT) && v.label != nullptr && v.label->getLen() > 0) {
        Symbol view(objectId, protocol, 2, false);
        view.setLabel(static_cast<char*>(*v.label));
    }
    if ((entry->getValidAttributes() & ICON_BIT) && v.icon != nullptr && v.icon->getLen() > 0) {
        Symbol view(objectId, protocol, 2, false);
        view.setSymbolType(octetStringSymbolType(v.icon, "Cards:Generic", 1));
    }
    statusChangeMap();
}

void VertexMap::removeMap() { removeObject(objectId); }

// The vertex's symbols take their status from the protocol's status field,
// which the view of that protocol names.
void VertexMap::statusChangeMap() {
    if (objectId == 0) return;
    Symbol view(objectId, protocol, 2, false);
    updateViewStatus(view, static_cast<int>(entry->getValidAttributes() != 0));
    if (Map::PropagatePerProtocol && (entry->getValidAttributes() & STATUS_BITS))
        propagateStatus(objectId, static_cast<vertexProtocol7603Type>(entry->getRow().vertexEntry.vertexProtocol),
                        entry->getRow().vertexEntry.vertexName);
}

// A box shown per protocol takes, under each protocol whose graph holds the
// vertex, the compound status of that graph's members.
void VertexMap::propagateStatus(QZwObjectId obj, vertexProtocol7603Type protocol, OctetString* name) {
    if (obj == 0 || name == nullptr) return;
    const int node = oGetIntField(obj, TopM_Node_ID_index);
    if (node <= 0) return;
    const QZwObjectId box = static_cast<QZwObjectId>(node);
    QZwFieldValue* protocols = oGetListField(box, Protocol_List_index);
    if (protocols == nullptr) return;
    for (int i = 0; protocols->is_list && i < protocols->un.list_val->count; ++i) {
        const char* protocolName = protocols->un.list_val->list[i].un.string_val;
        if (protocolName == nullptr) continue;
        Protocol p(static_cast<nameBinding7603Type>(0), protocolName);
        char* graphName = oGetStringField(box, null_index, p.ProtocolFieldName());
        if (graphName == nullptr) continue;
        EntryLst members;
        const bool listed = MemberMap::membersOf(&members, protocolName, graphName) == 0;
        free(graphName);
        if (!listed) continue;
        bool holds = false;
        members.reset();
        for (Entry* e; !holds && (e = members++) != nullptr;) holds = standsFor(e, protocol, name);
        if (!holds) continue;
        Symbol view(box, p, 4, false);
        view.setStatusFromMembers(&members);
    }
    QZwDbFreeFieldValue(protocols);
}

// One question for the whole vertex table: a label changed while no XX Map
// listened reached nobody, and the saved map still shows the old one.
void VertexMap::synchLabels() {
    Entry query;
    query.setTableId(vertexTableId);
    query.setNameBinding(_VERTEX_NAME_BINDING);
    query.setValidAttributes(0);
    EntryLst rows;
    if (rowkeys::ask(query, &rows) != 0) return;
    for (Entry* e; (e = rows++) != nullptr;) {
        const vertexEntryType& v = e->getRow().vertexEntry;
        if (!(e->getValidAttributes() & LABEL_BIT) || v.label == nullptr || v.label->getLen() == 0) continue;
        VertexMap vertex(e);
        if (refused(e) || vertex.objectId == 0 || !vertex.isManaged(mapInfo)) continue;
        Symbol view(vertex.objectId, vertex.protocol, 2, false);
        view.setLabel(static_cast<char*>(*v.label));
    }
}

// Each protocol's symbols take that protocol's status as the object holds
// it: only a view of the protocol names the status field to read.
void VertexMap::synchVertexObject(QZwObjectId obj, QZwSubmapId, Symbol*, int flags) {
    if (obj == 0 || flags == 0) return;
    QZwFieldValue* protocols = oGetListField(obj, Protocol_List_index);
    if (protocols == nullptr) {
        Dbg(__FILE__, __LINE__, "VertexMap::synchVertex", "Cannot determine the protocol of the object.", 4);
        return;
    }
    for (int i = 0; protocols->is_list && i < protocols->un.list_val->count; ++i) {
        const char* name = protocols->un.list_val->list[i].un.string_val;
        if (name == nullptr) continue;
        Protocol p(static_cast<nameBinding7603Type>(1), name);
        Symbol view(obj, p, 2, false);
        view.updateStatus();
    }
    QZwDbFreeFieldValue(protocols);
}
