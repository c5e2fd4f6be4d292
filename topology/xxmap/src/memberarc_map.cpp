// Member arcs on the open map: an arc the manager lists as drawn in a
// graph becomes a connection in the graph's submap between the symbols of
// its two ends, labelled and typed by the member-arc row.
#include "MemberArcMap.h"

#include "ArcMap.h"
#include "Sconn.h"
#include "Symbol.h"
#include "symbol_index.h"
#include "row_keys.h"
#include "table_query.h"

namespace {

enum : attributeBitmap { LABEL_BIT = 0x400, ICON_BIT = 0x800, INDEX_BITS = 0x3f0, HAS_DETAILS_BIT = 0x80000000 };
enum { BUS_LAYOUT = 4, SPOKED_RING_LAYOUT = 6, ROWCOL_LAYOUT = 7, POINT_TO_POINT_RING_LAYOUT = 8 };

bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }
const char* textOf(OctetString* s) { return s != nullptr ? static_cast<char*>(*s) : ""; }
nameBinding7603Type bindingOf(Entry* e) {
    return static_cast<nameBinding7603Type>(e->getRow().maGraphEntry.maNameBinding);
}

}  // namespace

MemberArc::MemberArc(Entry* e)
    : TableRow(e),
      graphProtocol(e->getRow().maGraphEntry.maGraphProtocol),
      arcProtocol(bindingOf(e), e->getRow().maGraphEntry.maAendpointProtocol,
                  e->getRow().maGraphEntry.maZendpointProtocol) {
    const maGraphEntryType& m = e->getRow().maGraphEntry;
    nameFieldId = GetFid(graphProtocol.ProtocolFieldName());
    name = textOf(m.maGraphName);
    objectId = nameFieldId != 0 ? find(nameFieldId, name) : 0;
    arcNameFieldId = GetFid(arcProtocol.ProtocolFieldName(), Selection_Name_index);
    // Each end copied before the next is printed: the printable forms
    // share their storage.
    SString a = textOf(m.maAendpointName);
    SString z = textOf(m.maZendpointName);
    xArc::makeName(arcName, a, z, m.maArcIndexId);
    arcObjectId = arcNameFieldId != 0 ? find(arcNameFieldId, arcName) : 0;
    if (objectId == 0 || arcObjectId == 0) {
        refuse("MemberArc::MemberArc", isDelete() ? nullptr : "Graph or Arc object not found.");
        return;
    }
    statusFieldId = lookupId(Status_index);
    aEndpointObjectId = find(GetFid(arcProtocol.getaProtocol().ProtocolFieldName()), a);
    zEndpointObjectId = find(GetFid(arcProtocol.getzProtocol().ProtocolFieldName()), z);
    if (aEndpointObjectId == 0 || zEndpointObjectId == 0) QZwDebugNF(__FILE__, __LINE__);
}

MemberArcMap::MemberArcMap(Entry* e) : MemberArc(e), Submap(refused(e) ? 0 : objectId) {}

MemberArcMap::MemberArcMap(Entry* e, QZwObjectId graph, QZwSubmapId graphSubmap) : MemberArc(e), Submap(0) {
    if (refused(e) || objectId == 0) return;
    if (objectId == graph && graphSubmap != 0) submapId = graphSubmap;
    else setObject(objectId);
}

MemberArcMap::~MemberArcMap() = default;

int MemberArcMap::queryMemberArcs(EntryLst* out, OctetString* graphProtocol, OctetString* graphName) {
    Entry q;
    tablequery::frame(q, maGraphTableId, 3);
    q.getRow().maGraphEntry.maGraphProtocol = tablequery::copyOf(graphProtocol);
    q.getRow().maGraphEntry.maGraphName = tablequery::copyOf(graphName);
    return tablequery::ask(q, out);
}

int MemberArcMap::graphLayout() {
    int layout = getEnumField(XXMAP_Layout_Algorithm_index);
    if (layout < 0) Dbg(__FILE__, __LINE__, "MemberArcMap::graphLayout", "Graph layout algorithm not found.", 4);
    return layout;
}

const char* MemberArcMap::label() {
    OctetString* l = entry->getRow().maGraphEntry.maLabel;
    return (entry->getValidAttributes() & LABEL_BIT) && nonEmpty(l) ? textOf(l) : static_cast<const char*>(arcName);
}

const char* MemberArcMap::symbolType() {
    OctetString* icon = entry->getRow().maGraphEntry.maIcon;
    return octetStringSymbolType(icon, "Connection:Generic", (entry->getValidAttributes() & ICON_BIT) ? 1 : 0);
}

namespace {

// An end's symbols on the submap with its queued creation: a vertex's are
// kept per protocol, a graph's are its object's.
Symbol* endView(QZwObjectId obj, Protocol& p, bool vertex, QZwSubmapId submap) {
    return vertex ? new Symbol(obj, p, submap, 2, true) : new Symbol(obj, submap);
}

}  // namespace

// Queued between the ends' symbols, or their creations still queued; an
// end not on the submap at all leaves the arc to the next walk.
void MemberArcMap::queueConnection(int layout) {
    if (aEndpointObjectId == 0 || zEndpointObjectId == 0) return;
    const int binding = static_cast<int>(entry->getRow().maGraphEntry.maNameBinding);
    const bool aVertex = binding == 6 || binding == 7, zVertex = binding == 5 || binding == 7;
    Symbol* a = endView(aEndpointObjectId, arcProtocol.getaProtocol(), aVertex, submapId);
    Symbol* z = endView(zEndpointObjectId, arcProtocol.getzProtocol(), zVertex, submapId);
    const QZwSymbolId aId = a->symbolOnSubmap(submapId), zId = z->symbolOnSubmap(submapId);
    const int aIndex = aId == 0 ? a->pendingIndex(aEndpointObjectId, submapId) : -1;
    const int zIndex = zId == 0 ? z->pendingIndex(zEndpointObjectId, submapId) : -1;
    if ((aId == 0 && aIndex < 0) || (zId == 0 && zIndex < 0)) {
        Dbg(__FILE__, __LINE__, "MemberArcMap::queueConnection", "Arc endpoint symbols not found.", 2);
        delete a;
        delete z;
        return;
    }
    // Its callers found the arc neither shown nor queued on the submap: the
    // connection's view starts empty without asking the map again.
    Symbol* connection = new Symbol(arcObjectId, submapId, *a, *z, 0, false, false);
    connection->statusFieldId = statusFieldId;
    const bool multiple = layout == BUS_LAYOUT || layout == SPOKED_RING_LAYOUT;
    const bool ordered = multiple || layout == ROWCOL_LAYOUT || layout == POINT_TO_POINT_RING_LAYOUT;
    SString text = label();
    connection->createConnection(text, symbolType(), aId, zId, aIndex, zIndex, a, z, multiple, ordered);
    Symbol::deleteAfterFlush(connection);
    Symbol::deleteAfterFlush(a);
    Symbol::deleteAfterFlush(z);
}

void MemberArcMap::placeArc(SymbolIndex* stale, int flags) {
    if (submapId == 0) return;
    int seen = -1;
    if (!checkGraph(&seen, arcs, arcObjectId, submapId, &flags)) {
        // Drawn already in this synchronisation: what it drew stays, its
        // details with it.
        if (stale == nullptr) return;
        stale->keep(Symbol(arcObjectId, submapId));
        const int layout = getEnumField(XXMAP_Layout_Algorithm_index);
        EntryLst rows;
        if (layout >= 0 && mapInfo->permissions == 2) placeDetails(arcRow(rows), layout, stale);
        return;
    }
    if (Synch::usage > 0 && seen >= 0 && (flags & 1) && !(flags & 0x80)) addSubmap(seen, arcs, submapId);
    // One question for the arc's row serves its details and its own submap.
    EntryLst rows;
    Entry* row = (flags & 3) != 0 ? arcRow(rows) : nullptr;
    if (mapInfo->permissions == 2) placeInGraph(row, stale, flags);
    // The arc's own submap (its underlying arcs and details) is the arc's
    // to fill, once a synchronisation: marked filled here, it would be left
    // empty. After the details in the graph: the fill would take them for
    // drawn already. Left to the resynchronisation's later pass over every
    // arc, the fill would take the details drawn here for stale ones.
    if (row != nullptr && (flags & 2) && !(flags & 0x40)) ArcMap::synchArcRow(row, 0, -1, nullptr, PARALLEL_7603, 2);
}

void MemberArcMap::placeInGraph(Entry* row, SymbolIndex* stale, int flags) {
    const int layout = graphLayout();
    if (layout < 0) return;
    Symbol shown(arcObjectId, submapId);
    if (stale != nullptr) stale->keep(shown);
    if (!(flags & 1)) return;
    if (shown.symbolListEmpty() && shown.pendingCount() == 0) {
        queueConnection(layout);
    } else {
        const attributeBitmap mask = entry->getValidAttributes();
        const maGraphEntryType& m = entry->getRow().maGraphEntry;
        if ((mask & LABEL_BIT) && nonEmpty(m.maLabel)) shown.setLabel(textOf(m.maLabel));
        if ((mask & ICON_BIT) && nonEmpty(m.maIcon)) shown.setSymbolType(symbolType());
    }
    placeDetails(row, layout, stale);
}

Entry* MemberArcMap::arcRow(EntryLst& rows) {
    const maGraphEntryType& m = entry->getRow().maGraphEntry;
    Entry q;
    ArcMap::fillArcIndex(q, static_cast<int>(m.maNameBinding), m.maAendpointProtocol, m.maZendpointProtocol,
                         m.maAendpointName, m.maZendpointName, m.maArcIndexId);
    return rowkeys::ask(q, &rows) == 0 ? rows() : nullptr;
}

// Drawn by the graph's layout as the arc is (multiple connections in a bus
// or a spoked ring). The member-arc row carries its graph's performance
// bits, not the arc's: the arc row says whether there are details.
void MemberArcMap::placeDetails(Entry* row, int layout, SymbolIndex* stale) {
    if (row == nullptr || !(row->getValidAttributes() & HAS_DETAILS_BIT)) return;
    ArcMap arc(row, submapId);
    if (refused(row)) return;
    arc.synchDetails(layout, submapId, stale != nullptr ? stale->set() : nullptr);
}

void MemberArcMap::addMap() {
    if (submapId == 0) return;
    const int layout = graphLayout();
    if (layout < 0) return;
    Symbol shown(arcObjectId, submapId);
    if (!shown.symbolListEmpty() || shown.pendingCount() > 0) return;
    queueConnection(layout);
    EntryLst rows;
    placeDetails(arcRow(rows), layout, nullptr);
}

void MemberArcMap::changeMap() {
    if (submapId == 0 || graphLayout() < 0) return;
    Symbol shown(arcObjectId, submapId);
    const attributeBitmap mask = entry->getValidAttributes();
    const maGraphEntryType& m = entry->getRow().maGraphEntry;
    if ((mask & LABEL_BIT) && nonEmpty(m.maLabel)) shown.setLabel(textOf(m.maLabel));
    if ((mask & ICON_BIT) && nonEmpty(m.maIcon)) shown.setSymbolType(symbolType());
}

void MemberArcMap::removeMap() {
    if (submapId == 0 || (entry->getValidAttributes() & INDEX_BITS) != INDEX_BITS) return;
    // Queued symbols of the arc exist before they are deleted.
    Symbol::flushNow();
    if (arcObjectId == 0) return;
    if (oGetBoolField(arcObjectId, XXMAP_isDeleted_index) == 1) {
        removeObject(arcObjectId);
        return;
    }
    Symbol shown(arcObjectId, submapId);
    shown.deleteMapSymbols();
}
