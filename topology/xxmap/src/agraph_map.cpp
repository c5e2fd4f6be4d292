// Additional graph information on the open map: the member at the centre
// of a star, and the label and icon a root graph shows on the root submap.
#include "aGraphMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "table_query.h"

namespace {

enum : attributeBitmap { ROOT_PROTOCOL_BIT = 0x100, ROOT_NAME_BIT = 0x200, ROOT_LABEL_BIT = 0x400, ROOT_ICON_BIT = 0x800 };
enum { STAR_LAYOUT = 5 };

using tablequery::copyOf;

// A null pointer and a zero-length string count alike, so a false result also tells the caller
// that the pointer can be dereferenced.
bool blank(OctetString* s) { return s == nullptr || s->getLen() == 0; }

}  // namespace

// The checks form one chain, so the object lookup is reached only when both protocol and name hold
// text. If GetFid gives 0 for the protocol's name field, find is skipped and objectId stays 0,
// which is refused just like a graph that was not found.
aGraphMap::aGraphMap(Entry* e) : TableRow(e), protocol(e->getRow().addGraphEntry.addGraphProtocol) {
    static const char* const fn = "aGraphMap::aGraphMap";
    const addGraphEntryType& a = e->getRow().addGraphEntry;
    if (e->getNotifId() == gtmStatus) {
        refuse(fn, "Additional Graph Information table does not support status.");
    } else if (blank(a.addGraphProtocol)) {
        refuse(fn, "The protocol of the object is blank.");
    } else if (blank(a.addGraphName)) {
        refuse(fn, "The name of the object is blank.");
    } else {
        nameFieldId = GetFid(protocol.ProtocolFieldName());
        name = static_cast<char*>(*a.addGraphName);
        objectId = nameFieldId != 0 ? find(nameFieldId, name) : 0;
        if (objectId == 0) refuse(fn, "The graph is not in the qzwdb.");
    }
}

aGraphMap::~aGraphMap() = default;

int aGraphMap::queryAddGraph(EntryLst* out, OctetString* graphProtocol, OctetString* graphName) {
    Entry q;
    tablequery::frame(q, addGraphTableId, 3);
    q.getRow().addGraphEntry.addGraphProtocol = copyOf(graphProtocol);
    q.getRow().addGraphEntry.addGraphName = copyOf(graphName);
    return tablequery::ask(q, out);
}

void aGraphMap::setCentre(bool remove) {
    const attributeBitmap mask = entry->getValidAttributes();
    // Both bits must be set, 0x300 together: a mask of 0x500 has the root protocol and a label but
    // no root name, leaves 0x100 here and returns.
    if ((mask & (ROOT_PROTOCOL_BIT | ROOT_NAME_BIT)) != (ROOT_PROTOCOL_BIT | ROOT_NAME_BIT)) return;
    if (getEnumField(XXMAP_Layout_Algorithm_index) != STAR_LAYOUT) return;
    const addGraphEntryType& a = entry->getRow().addGraphEntry;
    Entry m;
    endpointProtocol7603Type root;
    root.graph = a.graphRootProtocol;
    // The root is addressed as a member of this row's graph: the row's own protocol and name come
    // first, the root's pair last, and root.graph is the field filled to go with
    // _GRAPH_NAME_BINDING.
    tablequery::memberIndex(m, a.addGraphProtocol, a.addGraphName, _GRAPH_NAME_BINDING, root, a.graphRootName);
    MemberMap centre(&m);
    // The flag is inverted to what one might expect: 1 takes the centre away and 0 sets it.
    if (!refused(&m)) centre.setCenter(remove ? 1 : 0);
}

void aGraphMap::addMap() {
    Symbol view(objectId, protocol, 2, false);
    // Runs before the root graph test, so a star that is not a root graph still gets its centre.
    setCentre(false);
    if (getBoolField(isRootGraph_index) != 1) return;
    const attributeBitmap mask = entry->getValidAttributes();
    const addGraphEntryType& a = entry->getRow().addGraphEntry;
    if ((mask & ROOT_LABEL_BIT) && !blank(a.rootGraphLabel)) {
        const char* label = static_cast<char*>(*a.rootGraphLabel);
        view.setLabel(label);
        if (QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, objectId)) {
            // A child_submap_id of 0 means there is no submap to rename; a failed rename is only
            // logged, and info is freed either way.
            if (info->child_submap_id != 0 && QZwSetSubmapName(mapInfo, info->child_submap_id, label) < 0)
                QZwDebug(__FILE__, __LINE__);
            QZwFreeObjectInfo(info);
        }
    }
    if (mask & ROOT_ICON_BIT) view.setSymbolType(octetStringSymbolType(a.rootGraphIcon, "Network:Generic", 1));
}

// Adding again serves as a change because the label and icon are touched only when the row's mask
// marks them valid.
void aGraphMap::changeMap() { addMap(); }

// Only the centre is undone here; the label and icon stay as addMap left them.
void aGraphMap::removeMap() { setCentre(true); }
