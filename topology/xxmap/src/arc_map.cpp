// Arcs on the open map: the arc's connection symbol between its ends (by
// the submap's layout, or with its end icons where the submap has none),
// its detail connections drawn along it, and its own submap holding the
// arcs it is made of. The walk into underlying arcs keeps the arcs it is
// inside and stops at a repeat, so an arc among its own underlying arcs
// cannot recurse without end.
#include <memory>
#include <set>
#include <string>

#include "ArcMap.h"
#include "SconnMap.h"
#include "Symbol.h"
#include "inside_walk.h"
#include "row_keys.h"
#include "ulArcMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotsession.h"

using rowkeys::nonEmpty;

namespace {

// Draws arcs from the manager's rows. A key finds the row, an ArcMap built on it resolves the two
// ends in the target submap, and placeArc then draws the connection, its details and the arc's own
// submap, where each underlying arc goes through the same steps again. A set of stale symbols is
// handed down this path: each arc subtracts the symbols it still has, and what is left when a
// submap has been walked is deleted. Flag bits travel along and decide what is created and how
// deep the walk goes. On a map that is not writable the arc's own symbols and submap stay as they
// are and only its status is passed on.
enum : attributeBitmap {
    LABEL_BIT = 0x40, A_DETAILS_BIT = 0x80, Z_DETAILS_BIT = 0x100, ICON_BIT = 0x800, STATUS_BITS = 0xf000,
    HAS_UNDERLYING_BIT = 0x40000000, HAS_DETAILS_BIT = 0x80000000
};
// The underlying-arc row's own bits.
enum : attributeBitmap { KIND_BIT = 0x400, UL_LABEL_BIT = 1u << 21, UL_ICON_BIT = 1u << 22 };

const char* const fn = "ArcMap";

// Queued creations count as shown, so an arc whose symbol has not been sent yet is not queued a
// second time.
bool shown(const Symbol& v) { return !v.symbolListEmpty() || v.pendingCount() > 0; }
bool writable() { return Map::mapInfo != nullptr && Map::mapInfo->permissions == 2; }

// The layout a connection is drawn by: the graph's layout algorithm, -1
// for a submap without one.
int layoutOf(QZwSubmapId submap) {
    // Submap 0 is never looked up, and 0 or a negative answer becomes -1, so callers need to test
    // for -1 alone: an answer of 5 stays 5, an answer of 0 gives -1.
    int layout = submap != 0 ? Submap::layoutAlgorithm(submap) : 0;
    return layout > 0 ? layout : -1;
}

int kindOf(Entry* row) {
    // The field is read only when its bit is set; a row that does not give a kind counts as
    // parallel, both when a submap is created and when its style is checked.
    return (row->getValidAttributes() & KIND_BIT) ? static_cast<int>(row->getRow().ulArcEntry.underlyingArcKind)
                                                   : PARALLEL_7603;
}

// The binding under which a detail connection of an end is found.
int detailBinding(int arcBinding, bool aEnd) {
    // Each end is judged separately, so an arc from a graph to a vertex uses the graph binding for
    // its a end and the vertex binding for its z end.
    const bool graph = aEnd ? rowkeys::aEndIsGraph(arcBinding) : rowkeys::zEndIsGraph(arcBinding);
    return graph ? _SIMPLE_CONN_GRAPH_NAME_BINDING : _SIMPLE_CONN_VERTEX_NAME_BINDING;
}

void detailNotFound() { Dbg(__FILE__, __LINE__, fn, "Simple Connection not found in the dadi database.", 4); }

}  // namespace

// Builds the key of an arc row. The mask is replaced, not added to: 31 sets the five low bits, as
// many as the index fields filled here, so a caller that needs further bits must set them
// afterwards, as synchUlArc does.
void ArcMap::fillArcIndex(Entry& e, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z,
                          OctetString* aName, OctetString* zName, long index) {
    e.setTableId(arcTableId);
    e.setNameBinding(static_cast<nameBinding7603Type>(binding));
    e.setValidAttributes(31);
    arcEntryType& r = e.getRow().arcEntry;
    // Outside the arc bindings the ends' kinds are unknown: no protocol.
    if (rowkeys::isArcBinding(binding)) {
        r.aEndpointProtocol = rowkeys::copyEndpoint(a, rowkeys::aEndIsGraph(binding));
        r.zEndpointProtocol = rowkeys::copyEndpoint(z, rowkeys::zEndIsGraph(binding));
    }
    r.aEndpointName = rowkeys::copyText(aName);
    r.zEndpointName = rowkeys::copyText(zName);
    r.arcIndexId = index;
}

// A result of 0 means the query went through, not that a row was found; synchArc therefore checks
// the list for a first row as well.
int queryArc(EntryLst* out, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z, OctetString* aName,
             OctetString* zName, long index) {
    Entry q;
    ArcMap::fillArcIndex(q, binding, a, z, aName, zName, index);
    return rowkeys::ask(q, out);
}

// The row can be refused while xArc is built on it, so the test comes after that, and callers
// repeat it before they use the object. With submap 0 the ends are not resolved to objects here.
ArcMap::ArcMap(Entry* e, QZwSubmapId submap) : xArc(e), Submap(refused(e) ? 0 : objectId) {
    if (refused(e) || submap == 0) return;
    resolveEndObject(protocol.getaProtocol(), aName, &aEndpointObjectId, &aNameFieldId, submap);
    resolveEndObject(protocol.getzProtocol(), zName, &zEndpointObjectId, &zNameFieldId, submap);
}

ArcMap::~ArcMap() = default;

// Gives the row's label when its bit is set and falls back on the arc's name. The text may lie in
// the octet string's shared printable form, which a later conversion overwrites, so callers copy
// it into a std::string before passing it on.
const char* ArcMap::labelText() {
    return octetStringText(entry->getRow().arcEntry.label, name, (entry->getValidAttributes() & LABEL_BIT) != 0);
}

const char* ArcMap::symbolType() {
    return octetStringSymbolType(entry->getRow().arcEntry.icon, "Connection:Generic",
                                 (entry->getValidAttributes() & ICON_BIT) != 0);
}

// The child's id is copied out before the info is freed. The result is 0 for an arc without an
// object, without info or without a child submap.
QZwSubmapId ArcMap::childSubmapOfObject() const {
    if (objectId == 0) return 0;
    QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, objectId);
    if (info == nullptr) return 0;
    QZwSubmapId child = info->child_submap_id;
    QZwFreeObjectInfo(info);
    return child;
}

void ArcMap::updateSubmapName() {
    if (submapId != 0 && (entry->getValidAttributes() & LABEL_BIT)) Submap::setName(std::string(labelText()).c_str());
}

// Label and icon are written only when the row carries their bits, so a row that changes one of
// them leaves the other alone on the map. The status bits are passed on whatever their value.
void ArcMap::updateSymbols(Symbol& set) {
    if (!shown(set)) return;
    const attributeBitmap mask = entry->getValidAttributes();
    if (mask & LABEL_BIT) set.setLabel(std::string(labelText()).c_str());
    if (mask & ICON_BIT) set.setSymbolType(std::string(symbolType()).c_str());
    updateViewStatus(set, static_cast<int>(mask & STATUS_BITS));
}

void ArcMap::statusChangeMap() { statusChange(objectId, static_cast<int>(entry->getValidAttributes() & STATUS_BITS)); }

// Places the detail connection of each end that has one. An index of -1 means no detail. With
// anyBits the mask is ignored and -1 alone decides, so such callers must first put -1 in an end
// they do not mean: indexes -1 and 3 place the z end only. Layout -1 passes the arc's object as
// parent, any other layout passes 0. A detail that is not found is logged and the other end is
// still tried.
void ArcMap::placeDetails(arcEntryType& row, bool anyBits, QZwSubmapId submap, int layout, Symbol* stale,
                          int flags) {
    const attributeBitmap mask = entry->getValidAttributes();
    const int binding = static_cast<int>(entry->getNameBinding());
    const QZwObjectId parent = layout == -1 ? objectId : 0;
    if ((anyBits || (mask & A_DETAILS_BIT)) && row.aDetailsIndexId != -1 &&
        SconnMap::synchSconn(detailBinding(binding, true), row.aEndpointProtocol, row.aEndpointName,
                             row.aDetailsIndexId, submap, layout, stale, flags, parent) != 0)
        detailNotFound();
    if ((anyBits || (mask & Z_DETAILS_BIT)) && row.zDetailsIndexId != -1 &&
        SconnMap::synchSconn(detailBinding(binding, false), row.zEndpointProtocol, row.zEndpointName,
                             row.zDetailsIndexId, submap, layout, stale, flags, parent) != 0)
        detailNotFound();
}

void ArcMap::synchDetails(int layout, QZwSubmapId submap, Symbol* stale) {
    placeDetails(entry->getRow().arcEntry, false, submap, layout, stale, 3);
}

// Rebuilds the arc's key from the fields stored on its object and synchronises from the manager's
// row. All four strings and non-negative numbers are needed; otherwise it is logged and nothing is
// drawn. The strings are freed once at the end on both paths, where a null one does no harm.
void ArcMap::synchArcObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags) {
    if (obj == 0 || flags == 0) return;
    const int layout = layoutOf(submap);
    char* pa = oGetStringField(obj, XXMAP_Protocol_index);
    char* pz = oGetStringField(obj, XXMAP_Protocol_z_index);
    char* na = oGetStringField(obj, XXMAP_Name_a_index);
    char* nz = oGetStringField(obj, XXMAP_Name_z_index);
    const int index = oGetIntField(obj, XXMAP_Index_Id_index);
    const int binding = oGetIntField(obj, XXMAP_Name_Binding_index);
    if (pa != nullptr && pz != nullptr && na != nullptr && nz != nullptr && index >= 0 && binding >= 0) {
        ArcProtocol p(static_cast<nameBinding7603Type>(binding), pa, pz);
        OctetString a(na), z(nz);
        synchArc(binding, p.getaProtocol(), p.getzProtocol(), &a, &z, index, submap, layout, stale, PARALLEL_7603,
                 flags);
    } else {
        Dbg(__FILE__, __LINE__, fn, "Cannot determine the protocol of the object.", 4);
    }
    for (char* s : {pa, pz, na, nz}) free(s);
}

// Returns 1 when the query fails or gives no row, and 0 otherwise, even if the row is then refused
// or skipped. The row list lives until the arc built on its row is gone.
int ArcMap::synchArc(int binding, endpointProtocol7603Type a, endpointProtocol7603Type z, OctetString* aName,
                     OctetString* zName, long index, QZwSubmapId submap, int layout, Symbol* stale, int kind,
                     int flags) {
    EntryLst rows;
    if (queryArc(&rows, binding, a, z, aName, zName, index) != 0) return 1;
    Entry* row = rows();
    if (row == nullptr) return 1;
    synchArcRow(row, submap, layout, stale, kind, flags);
    return 0;
}

// checkGraph gets the address of flags, so placeArc may work with other flags than the caller
// passed; a result of 0 means the arc is not placed this time.
void ArcMap::synchArcRow(Entry* row, QZwSubmapId submap, int layout, Symbol* stale, int kind, int flags) {
    std::unique_ptr<ArcMap> arc(new ArcMap(row, submap));
    if (refused(row)) return;
    if (Synch::checkGraph(&arc->synchId, Synch::arcs, arc->objectId, submap, &flags) != 0)
        arc->placeArc(submap, layout, stale, kind, flags);
}

// Bit 0x80 skips the symbol and the details, bit 1 allows a creation, and 0x40 keeps the walk out
// of the underlying arcs.
void ArcMap::placeArc(QZwSubmapId submap, int layout, Symbol* stale, int kind, int flags) {
    if (objectId == 0) {
        Dbg(__FILE__, __LINE__, fn, "Object not found.", 4);
        return;
    }
    if (!(flags & 0x80)) {
        // The details have their own copy of the flags: queuing the arc clears 0x20 in both, but
        // sets 4 only in the arc's.
        int detailFlags = flags;
        if (writable()) {
            if (stale != nullptr || (flags & 1)) {
                std::unique_ptr<Symbol> set(submap != 0 ? new Symbol(objectId, submap) : new Symbol(objectId, false));
                // What the arc already has here is taken out of the stale set first, or the
                // deletion at the end of the submap's walk would remove it.
                if (stale != nullptr) stale->subtract(*set);
                updateSubmapName();
                if (flags & 1) {
                    Synch::addSubmap(synchId, arcs, submap);
                    if (submap != 0 && !shown(*set)) {
                        // Both are copies, since the two calls may return text from the same
                        // shared buffer.
                        const std::string label = labelText(), type = symbolType();
                        Protocol& pa = protocol.getaProtocol();
                        Protocol& pz = protocol.getzProtocol();
                        const int queued =
                            layout != -1
                                ? addConnection(submap, layout, pa, pz, objectId, aEndpointObjectId, zEndpointObjectId,
                                                label.c_str(), type.c_str(), 1)
                                : addConnectionWithEnds(submap, pa, pz, objectId, aEndpointObjectId,
                                                        zEndpointObjectId, label.c_str(), type.c_str(),
                                                        entry->getRow().arcEntry.aEndpointName,
                                                        entry->getRow().arcEntry.zEndpointName, kind);
                        if (queued) {
                            // Setting 4 makes the walk below enter a newly drawn arc. If 0x21
                            // arrives from synchUlArc unchanged, an arc already shown fails the
                            // test for 6 and is not entered, while a new one gets (0x21 | 4) &
                            // ~0x20 = 5, passes the test and is filled.
                            flags = (flags | 4) & ~0x20;
                            detailFlags &= ~0x20;
                        }
                    }
                }
                updateSymbols(*set);
            }
        } else if (flags & 1) {
            Synch::addSubmap(synchId, arcs, submap);
            statusChangeMap();
        }
        placeDetails(entry->getRow().arcEntry, false, submap, layout, stale, detailFlags);
    }
    if ((flags & 6) && !(flags & 0x40)) {
        Synch::markFilled(synchId, arcs);
        fillUnderlying(flags, false);
    }
}

// Without the bit no query is made and the count is 0, which makes fillUnderlying remove a submap
// that exists. The list is rewound so that callers start at its first row.
int ArcMap::underlyingRows(EntryLst& rows) {
    if (!(entry->getValidAttributes() & HAS_UNDERLYING_BIT)) return 0;
    arcEntryType& r = entry->getRow().arcEntry;
    ulArcMap::queryUlArcs(&rows, static_cast<int>(entry->getNameBinding()), r.aEndpointProtocol, r.zEndpointProtocol,
                          r.aEndpointName, r.zEndpointName, r.arcIndexId);
    rows.reset();
    return rows.length();
}

// The first row's kind stands for all of them. The pairs, style 1 for serial and 6 for parallel,
// must stay the same as those buildUlArcSubmap creates, or each fill would remove the submap and
// build it again.
bool ArcMap::submapMatchesKind(Entry* row) const {
    if (submapInfo == nullptr) return false;
    const int kind = kindOf(row);
    return (submapInfo->layout_style == 1 && kind == SERIAL_7603) ||
           (submapInfo->layout_style == 6 && kind == PARALLEL_7603);
}

// The arc's own submap brought in step with its underlying arcs; what was
// there and is no longer wanted goes. A row that gives the underlying
// arc's own label or icon goes through synchUlArc wherever it is met, so
// that a later synchronisation does not put the arc's label back over it;
// the underlying arcs of an underlying arc all do.
void ArcMap::fillUnderlying(int flags, bool labelled) {
    InsideWalk guard(objectId);
    if (guard.repeat()) {
        Dbg(__FILE__, __LINE__, fn, "The arc is among its own underlying arcs; not filled again.", 4);
        return;
    }
    // A submap made now has nothing stale in it, so building it replaces the comparison below.
    if (submapId == 0) {
        if (writable()) buildUlArcSubmap();
        return;
    }
    EntryLst rows;
    if (underlyingRows(rows) == 0) {
        if (writable()) Submap::remove();
        return;
    }
    if (!submapMatchesKind(rows())) {
        if (writable()) {
            // The removal has to come first: buildUlArcSubmap returns at once while submapId is
            // not 0.
            Submap::remove();
            buildUlArcSubmap();
        }
        return;
    }
    // Starts with every symbol in the submap and shrinks as the rows are placed. On a map that is
    // not writable it is null and nothing is deleted.
    std::unique_ptr<Symbol> stale(writable() ? new Symbol(submapId) : nullptr);
    const QZwSubmapId child = submapId;
    while (Entry* r = rows++) {
        if (labelled || (r->getValidAttributes() & (UL_LABEL_BIT | UL_ICON_BIT))) {
            synchUlArc(r, child, stale.get());
            continue;
        }
        ulArcEntryType& u = r->getRow().ulArcEntry;
        // An arc that is not found has subtracted nothing, so a symbol it still has here is
        // deleted after the loop.
        if (synchArc(static_cast<int>(u.uconnNameBinding), u.uconnAendpointProtocol, u.uconnZendpointProtocol,
                     u.uconnAendpointName, u.uconnZendpointName, u.uconnArcIndexId, child, -1, stale.get(),
                     kindOf(r), updateMode(flags)) != 0)
            Dbg(__FILE__, __LINE__, fn, "Arc not found in the dadi database.", 4);
    }
    // Only after the last row: earlier, the set still holds symbols of arcs the loop has not
    // reached.
    if (stale != nullptr) stale->deleteMapSymbols();
}

// Makes the submap only for an arc that has underlying rows and no submap yet. If create leaves
// submapId at 0, nothing is drawn.
void ArcMap::buildUlArcSubmap() {
    if (submapId != 0) return;
    EntryLst rows;
    if (underlyingRows(rows) == 0) return;
    create(objectId, std::string(labelText()).c_str(), kindOf(rows()) == SERIAL_7603 ? 1 : 6);
    if (submapId == 0) return;
    const QZwSubmapId child = submapId;
    while (Entry* r = rows++) synchUlArc(r, child);
}

// A row with its own label or icon is drawn by placeUnderlying from a key made out of the row,
// without querying the arc first; any other row goes through synchArc and takes the arc's own
// label and icon.
void ArcMap::synchUlArc(Entry* row, QZwSubmapId submap, Symbol* stale) {
    ulArcEntryType& u = row->getRow().ulArcEntry;
    const attributeBitmap mask = row->getValidAttributes();
    const int kind = kindOf(row);
    const int binding = static_cast<int>(u.uconnNameBinding);
    if (mask & (UL_LABEL_BIT | UL_ICON_BIT)) {
        Entry key;
        fillArcIndex(key, binding, u.uconnAendpointProtocol, u.uconnZendpointProtocol, u.uconnAendpointName,
                     u.uconnZendpointName, u.uconnArcIndexId);
        // The two bits say whether to look for underlying arcs and details later. A row mask with
        // UL_LABEL_BIT and HAS_UNDERLYING_BIT gives 0x4000001f: the row's label bit is dropped,
        // and as LABEL_BIT is not set either, labelText falls back on the arc's name.
        key.setValidAttributes(31 | (mask & (HAS_UNDERLYING_BIT | HAS_DETAILS_BIT)));
        std::unique_ptr<ArcMap> arc(new ArcMap(&key, submap));
        if (!refused(&key)) arc->placeUnderlying(row, submap, kind, stale);
        return;
    }
    if (synchArc(binding, u.uconnAendpointProtocol, u.uconnZendpointProtocol, u.uconnAendpointName,
                 u.uconnZendpointName, u.uconnArcIndexId, submap, -1, stale, kind, 0x21) != 0)
        Dbg(__FILE__, __LINE__, fn, "Arc not found in the dadi database.", 4);
}

// Draws an arc with the label and icon of its underlying row. Flags play no part here: a missing
// symbol is added whenever the map is writable.
void ArcMap::placeUnderlying(Entry* row, QZwSubmapId submap, int kind, Symbol* stale) {
    if (objectId == 0) {
        Dbg(__FILE__, __LINE__, fn, "Object not found.", 4);
        return;
    }
    ulArcEntryType& u = row->getRow().ulArcEntry;
    const attributeBitmap mask = row->getValidAttributes();
    const std::string type = octetStringSymbolType(u.ulaIcon, "Connection:Generic", (mask & UL_ICON_BIT) != 0);
    // A label bit with an empty label counts as no label: a new symbol then takes the arc's own
    // text, and an existing one keeps the label it has.
    const bool labelGiven = (mask & UL_LABEL_BIT) && nonEmpty(u.ulaLabel);
    const std::string label = labelGiven ? octetStringText(u.ulaLabel, "", 1) : labelText();
    if (writable()) {
        Symbol set(objectId, submap);
        if (stale != nullptr) stale->subtract(set);
        // An existing symbol is changed only in what the row gives, so the generic type is never
        // put over it for want of an icon bit.
        if (shown(set)) {
            if (labelGiven) set.setLabel(label.c_str());
            if (mask & UL_ICON_BIT) set.setSymbolType(type.c_str());
            statusChangeMap();
        } else {
            addConnectionWithEnds(submap, protocol.getaProtocol(), protocol.getzProtocol(), objectId,
                                  aEndpointObjectId, zEndpointObjectId, label.c_str(), type.c_str(),
                                  entry->getRow().arcEntry.aEndpointName, entry->getRow().arcEntry.zEndpointName,
                                  kind);
        }
    } else {
        statusChangeMap();
    }
    // The key this arc was built on names no details: its own row does.
    if (entry->getValidAttributes() & HAS_DETAILS_BIT) {
        arcEntryType& k = entry->getRow().arcEntry;
        EntryLst rows;
        queryArc(&rows, static_cast<int>(entry->getNameBinding()), k.aEndpointProtocol, k.zEndpointProtocol,
                 k.aEndpointName, k.zEndpointName, k.arcIndexId);
        if (Entry* own = rows()) {
            arcEntryType& r = own->getRow().arcEntry;
            // A copy, so the key's row stays as it was. The key's mask has neither details bit, so
            // placeDetails is called with anyBits and each end the arc's row does not give is set
            // to -1.
            arcEntryType details = k;
            details.aDetailsIndexId = (own->getValidAttributes() & A_DETAILS_BIT) ? r.aDetailsIndexId : -1;
            details.zDetailsIndexId = (own->getValidAttributes() & Z_DETAILS_BIT) ? r.zDetailsIndexId : -1;
            placeDetails(details, true, submap, -1, stale, 3);
        }
    }
    // With labelled true every row goes through synchUlArc, so the flags value of 0 is not used.
    fillUnderlying(0, true);
}

// Draws the details again wherever the arc is shown. A submap without a layout is served only if
// its parent object is itself an arc, and then as layout -1; others are passed over. No stale set
// is given, so nothing is removed.
void ArcMap::changeDetails(Symbol& set) {
    std::set<QZwSubmapId> done;
    set.rewind();
    while (QZwSymbolInfo* s = set.next()) {
        const QZwSubmapId submap = symbolSubmap(s->submap_id);
        // Several symbols of the arc can stand in one submap; the details are placed there once.
        if (submap == 0 || !done.insert(submap).second) continue;
        int layout = layoutAlgorithm(submap);
        if (layout <= 0) {
            QZwSubmapInfo* info = QZwGetSubmapInfo(mapInfo, submap);
            const QZwObjectId parent = info != nullptr ? info->parent_object_id : 0;
            if (info != nullptr) QZwFreeSubmapInfo(info);
            if (parent == 0 || oGetBoolField(parent, isArc_index) != 1) continue;
            layout = -1;
        }
        arcEntryType& r = entry->getRow().arcEntry;
        arcEntryType given = r;
        if (!(entry->getValidAttributes() & A_DETAILS_BIT)) given.aDetailsIndexId = -1;
        if (!(entry->getValidAttributes() & Z_DETAILS_BIT)) given.zDetailsIndexId = -1;
        placeDetails(given, true, submap, layout, nullptr, 3);
    }
}

// Applies a changed row to the submap's name, the symbols and then the details. An index changed
// to -1 is only logged, but does not hold back the other end: with a = -1 and z = 4 the z end sets
// change, and placeDetails later skips the a end because of its -1.
void ArcMap::changeMap() {
    if (objectId == 0) return;
    updateSubmapName();
    Symbol set(objectId, false);
    updateSymbols(set);
    const attributeBitmap mask = entry->getValidAttributes();
    arcEntryType& r = entry->getRow().arcEntry;
    bool change = false;
    if (mask & A_DETAILS_BIT) {
        if (r.aDetailsIndexId == -1)
            Dbg(__FILE__, __LINE__, fn,
                "Changing aDetailsIndexId from a valid index to -1 is not supported.  Remove the Arc, then add.", 2);
        else
            change = true;
    }
    if (mask & Z_DETAILS_BIT) {
        if (r.zDetailsIndexId == -1)
            Dbg(__FILE__, __LINE__, fn,
                "Changing zDetailsIndexId from a valid index to -1 is not supported.  Remove the Arc, then add.", 2);
        else
            change = true;
    }
    if (change) changeDetails(set);
}

void ArcMap::removeDetailConnection(int binding, endpointProtocol7603Type p, OctetString* localName, long index,
                                    QZwSubmapId submap) {
    Entry key;
    SconnMap::fillSconnIndex(key, binding, p, localName, index);
    SconnMap detail(&key);
    if (refused(&key)) return;
    // Without a submap only a detail already marked deleted has anything
    // to lose.
    if (submap != 0 || oGetBoolField(detail.objectId, XXMAP_isDeleted_index) == 1) detail.removeInSubmap(submap);
}

// Unlike placeDetails, this goes by the row's bits in every case: an end whose bit is missing
// keeps its detail even if the index field holds a number.
void ArcMap::removeDetails(QZwSubmapId submap) {
    const attributeBitmap mask = entry->getValidAttributes();
    const int binding = static_cast<int>(entry->getNameBinding());
    arcEntryType& r = entry->getRow().arcEntry;
    if ((mask & A_DETAILS_BIT) && r.aDetailsIndexId != -1)
        removeDetailConnection(detailBinding(binding, true), r.aEndpointProtocol, r.aEndpointName, r.aDetailsIndexId,
                               submap);
    if ((mask & Z_DETAILS_BIT) && r.zDetailsIndexId != -1)
        removeDetailConnection(detailBinding(binding, false), r.zEndpointProtocol, r.zEndpointName,
                               r.zDetailsIndexId, submap);
}

// The detail connections go where the arc was shown (they were drawn
// along it there), before the arc's own symbols.
void ArcMap::removeMap() {
    if (objectId == 0) return;
    Symbol set(objectId, false);
    std::set<QZwSubmapId> done;
    set.rewind();
    while (QZwSymbolInfo* s = set.next()) {
        const QZwSubmapId submap = symbolSubmap(s->submap_id);
        if (submap != 0 && done.insert(submap).second) removeDetails(submap);
    }
    // An arc shown nowhere still has its details visited, with submap 0, which touches only those
    // already marked deleted.
    if (done.empty()) removeDetails(0);
    removeObject(objectId);
}

// Hands the arc and both resolved ends to deleteConnectionSymbol, so the arc must have been built
// with a submap; built with 0, its constructor does not resolve the ends.
void ArcMap::connectEnds(QZwSubmapId submap, int kind) {
    deleteConnectionSymbol(submap, protocol.getaProtocol(), protocol.getzProtocol(), objectId, aEndpointObjectId,
                           zEndpointObjectId, kind);
}

void ArcMap::removeInSubmap(QZwSubmapId submap) { removeObjectFromSubmap(objectId, submap); }
