// Vertices on the open map: their icons follow the row's label and status
// and go with the row. They are placed by the graphs and boxes that hold
// them.
#include "VertexMap.h"
#include "Symbol.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

namespace {
enum : attributeBitmap { LABEL_BIT = 0x8, ICON_BIT = 0x100 };
}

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
