// The vertex's builders: its creation, attribute change, state change and
// deletion entries of the vertex table.
#include "gtmconv.h"
#include "gtmmodel.h"
#include "gtmnotif.h"
#include "notifutil.h"

namespace {

// These are the vertex row's valid-attribute bits, passed to setRowValues. They must stay clear of
// the key bits 0x3 and of 0x10 and 0x20, which buildMainEntry sets itself.
constexpr CommonRowBits kVertexCommonBits = {0x4, 0x8, 0x100, 0x40, 0x80};
constexpr FunctionRowBits kVertexFunctionBits = {0x200, 0x800, 0x1000, 0x400};

// A new entry of the vertex table keyed by the builder's vertex, appended
// even when the key does not convert (then with binding 12).
Entry* vertexEntry(EntryLst& list, Dn* dn, const char* label) {
    Entry* e = gtmnotif::newEntry(list, vertexTableId, label);
    if (e == nullptr) return nullptr;
    vertexEntryType& row = e->getRowAddr()->vertexEntry;
    long protocol = 0;
    OctetString* name = nullptr;
    if (DnToIndexVertexTable(dn, &protocol, &name) == 0) {
        row.vertexProtocol = protocol;
        // The row borrows the string inside the Dn, so the Dn has to outlive the entry. This is
        // why the deletion builder holds the name until its restart.
        row.vertexName = name;
        e->setValidAttributes(e->getValidAttributes() | 0x3);
        e->setNameBinding(VERTEX_NAME_BINDING);
    } else {
        e->setNameBinding(INVALID_NAME_BINDING);
        GtmForwardError(label);
    }
    return e;
}

}  // namespace

void Vertex7603OC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = vertexEntry(list, builderLink, "Vertex7603OC: buildTrap");
    if (e == nullptr) return;
    // A creation reports the whole row. 0x1ffc is the five common bits, the four function bits and
    // 0x10 and 0x20; with the key's 0x3 it makes 0x1fff.
    e->setValidAttributes(e->getValidAttributes() | 0x1ffc);
    vertexEntryType& row = e->getRowAddr()->vertexEntry;
    putStates(row, function.rowValues());
    int type = 0;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr);
    row.type = ObjectStatusTypeToVertex7603Type(type);
    row.vertexMine = values.vertexMine;
    row.vertexLocation = values.vertexLocation;
    e->setNotifId(gtmCreate);
}

// Nothing is deleted here: the SAP list is a view, the location belongs to the vertex and the name
// is only dropped.
void Vertex7603OC::restart() {
    function.restart();
    common.restart();
    sapIndex.restart();
    values = Vertex7603Values();
    builderLink = nullptr;
}

void Vertex7603AVC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    // Scalar changes and SAP list changes go into separate entries. A builder with only
    // VERTEX_SAP_INDEX_CHANGED set skips the main entry and builds just the list entry.
    if ((mask & (VERTEX_MINE_CHANGED | VERTEX_LOCATION_CHANGED)) != 0 || (common.mask & 0x1f) != 0)
        buildMainEntry(list);
    if (mask & VERTEX_SAP_INDEX_CHANGED) buildListEntry(list);
}

void Vertex7603AVC::buildMainEntry(EntryLst& list) {
    Entry* e = vertexEntry(list, builderLink, "Vertex7603AVC: buildTrap");
    if (e == nullptr) return;
    vertexEntryType& row = e->getRowAddr()->vertexEntry;
    int type = 1;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr, *e,
                        kVertexCommonBits);
    // Only a changed type is converted; otherwise the row simply holds 1.
    row.type = (common.mask & COMMON_TYPE_CHANGED) == 0 ? 1 : ObjectStatusTypeToVertex7603Type(type);
    // The bits are read after setRowValues has had the entry, because the write back below would
    // drop any set in between. Starting from the key's 0x3, an ownership change alone gives 0x13,
    // and with the location 0x33.
    attributeBitmap valid = e->getValidAttributes();
    if (mask & VERTEX_MINE_CHANGED) { row.vertexMine = newValues.vertexMine; valid |= 0x10; }
    if (mask & VERTEX_LOCATION_CHANGED) { row.vertexLocation = newValues.vertexLocation; valid |= 0x20; }
    e->setValidAttributes(valid);
    e->setNotifId(gtmAVC);
}

void Vertex7603AVC::restart() {
    common.restart();
    // The old location is a heap copy made by handleVertexLocation under this same bit. The new
    // one points into the vertex and must not be deleted.
    if (mask & VERTEX_LOCATION_CHANGED) delete oldValues.vertexLocation;
    // A SAP the vertex stopped naming goes when nobody else names it; the
    // old list holds copies of the replaced SAP elements: they go too.
    if ((mask & VERTEX_SAP_INDEX_CHANGED) && sapIndex.oldList.length() != 0) {
        auto* first = static_cast<IndexElement*>(sapIndex.oldList.getFirst());
        if (first == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), "Vertex7603AVC: restart");
        else if (first->flags & INDEX_DN) DeleteOldSapIfEmpty(first->dn);
    }
    // This has to follow the SAP check above, which reads a name held by the old list. The mask is
    // cleared later still, as both tests depend on it.
    sapIndex.restart();
    oldValues = Vertex7603Values();
    newValues = Vertex7603Values();
    mask = 0;
    builderLink = nullptr;
}

void Vertex7603SC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = vertexEntry(list, builderLink, "Vertex7603SC: buildTrap");
    if (e == nullptr) return;
    vertexEntryType& row = e->getRowAddr()->vertexEntry;
    // The row's present states are loaded first, so a state that setRowValues leaves alone is
    // written back unchanged by putStates.
    Function7603Row states = {row.operationalState, row.availabilityStatus, row.alarmStatus, row.unknownStatus};
    setRowValues(states, *e, kVertexFunctionBits);
    putStates(row, states);
    e->setNotifId(gtmStatus);
}

void Vertex7603OD::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = vertexEntry(list, builderLink, "Vertex7603OD: buildTrap");
    if (e != nullptr) e->setNotifId(gtmDelete);
}

// Unlike the other builders, this one owns what it holds, because the vertex is gone by the time
// it is flushed. The name is therefore released here and not merely dropped.
void Vertex7603OD::restart() {
    releaseCommonValues(common);
    function.restart();
    delete values.vertexLocation;
    values = Vertex7603Values();
    if (builderLink != nullptr) releaseDn(builderLink);
    builderLink = nullptr;
}
