// Vertices on the open map: their icons follow the row's label and status
// and go with the row. They are placed by the graphs and boxes that hold
// them.
#include "VertexMap.h"
#include "Symbol.h"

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

void VertexMap::synchVertexObject(QZwObjectId obj, QZwSubmapId, Symbol*, int flags) {
    if (obj == 0 || flags == 0) return;
    Symbol view(obj, false);
    view.updateStatus();
}
