// Simple connections on the open map: the connection symbol between the
// symbols of its local and partner ends (by the submap's layout, along the
// arc it details, or with its end icons), and the connection's own submap
// holding the connections that carry it. The walk into underlying
// connections keeps the connections it is inside and stops at a repeat.
#include <memory>
#include <string>

#include "GraphMap.h"
#include "SconnMap.h"
#include "Symbol.h"
#include "VertexMap.h"
#include "inside_walk.h"
#include "row_keys.h"
#include "ulSconnMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

// Bits of this table's valid-attribute mask, not shared with other tables: 0x400 marks the icon
// here but the label in a member-arc row. STATUS_BITS spans four bits, 0x800 to 0x4000, and one of
// them set is enough for a status update.
enum : attributeBitmap { LABEL_BIT = 0x10, ICON_BIT = 0x400, STATUS_BITS = 0x7800 };

const char* const fn = "SconnMap";

// Queued creations count as shown, so a connection still waiting for its flush is not queued a
// second time.
bool shown(const Symbol& v) { return !v.symbolListEmpty() || v.pendingCount() > 0; }
bool writable() { return Map::mapInfo != nullptr && Map::mapInfo->permissions == 2; }

}  // namespace

// The row gets its own copies of the endpoint and the name, so the caller keeps what it passed in.
// The binding selects the member of the protocol union to copy: the identifier for a graph end,
// otherwise the vertex number.
void SconnMap::fillSconnIndex(Entry& e, int binding, endpointProtocol7603Type local, OctetString* localName,
                              long index) {
    e.setTableId(simpleConnTableId);
    e.setNameBinding(static_cast<nameBinding7603Type>(binding));
    e.setValidAttributes(7);
    simpleConnectionEntryType& r = e.getRow().simpleConnectionEntry;
    r.localEndpointProtocol = rowkeys::copyEndpoint(local, binding == _SIMPLE_CONN_GRAPH_NAME_BINDING);
    r.localEndpointName = rowkeys::copyText(localName);
    r.simpleConnIndexId = index;
}

// Zero says only that the query succeeded; the list may still be empty, so synchSconn tests the
// first row as well.
int querySconn(EntryLst* out, int binding, endpointProtocol7603Type local, OctetString* localName, long index) {
    Entry q;
    SconnMap::fillSconnIndex(q, binding, local, localName, index);
    return rowkeys::ask(q, out);
}

// The Submap part looks up the child submap by the objectId that the Sconn part has already set. A
// refused row passes zero and so gets no submap. The ends are resolved here only when a target
// submap is given.
SconnMap::SconnMap(Entry* e, QZwSubmapId submap) : Sconn(e), Submap(refused(e) ? 0 : objectId) {
    if (refused(e) || submap == 0) return;
    resolveEndObject(partnerProtocol, partnerName, &partnerObjectId, &partnerNameFieldId, submap);
    resolveEndObject(localProtocol, localName, &localObjectId, &localNameFieldId, submap);
}

SconnMap::~SconnMap() = default;

const char* SconnMap::symbolType() {
    return octetStringSymbolType(entry->getRow().simpleConnectionEntry.icon, "Connection:Generic",
                                 (entry->getValidAttributes() & ICON_BIT) != 0);
}

void SconnMap::updateSubmapName() {
    if (submapId != 0 && (entry->getValidAttributes() & LABEL_BIT)) Submap::setName(std::string(labelText()).c_str());
}

// Applies only the attributes the row marks as valid, so a partial change leaves the others as
// they are on the map. Without a status bit the masked value is zero and updateViewStatus does
// nothing.
void SconnMap::updateSymbols(Symbol& set) {
    if (!shown(set)) return;
    const attributeBitmap mask = entry->getValidAttributes();
    if (mask & LABEL_BIT) set.setLabel(std::string(labelText()).c_str());
    if (mask & ICON_BIT) set.setSymbolType(std::string(symbolType()).c_str());
    updateViewStatus(set, static_cast<int>(mask & STATUS_BITS));
}

void SconnMap::statusChangeMap() {
    statusChange(objectId, static_cast<int>(entry->getValidAttributes() & STATUS_BITS));
}

void SconnMap::changeMap() {
    if (objectId == 0) return;
    updateSubmapName();
    Symbol set(objectId, false);
    updateSymbols(set);
}

void SconnMap::removeMap() { removeObject(objectId); }

void SconnMap::removeInSubmap(QZwSubmapId submap) { removeObjectFromSubmap(objectId, submap); }

void SconnMap::connectEnds(QZwSubmapId submap) {
    deleteConnectionSymbol(submap, localProtocol, partnerProtocol, objectId, localObjectId, partnerObjectId, 2);
}

// Rebuilds the row's key from the fields stored on the object, then goes the same way as a walk
// that starts from a row. A missing field ends the walk here, since the key would be incomplete.
void SconnMap::synchSconnObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags) {
    if (obj == 0 || flags == 0) return;
    // This is zero or more, so a connection reached through its object is drawn by the submap's
    // layout; the -1 that selects the other ways of drawing comes from the underlying walks below.
    const int layout = layoutAlgorithm(submap);
    char* protocolName = oGetStringField(obj, XXMAP_Protocol_index);
    const int index = oGetIntField(obj, XXMAP_Index_Id_index);
    const int binding = oGetIntField(obj, XXMAP_Name_Binding_index);
    if (protocolName == nullptr || index < 0 || binding < 0) {
        Dbg(__FILE__, __LINE__, fn, "Cannot determine the protocol of the object.", 4);
        free(protocolName);
        return;
    }
    char* localName = oGetStringField(obj, XXMAP_Name_a_index);
    if (localName == nullptr) {
        Dbg(__FILE__, __LINE__, fn, "Cannot determine the name of the object.", 4);
        free(protocolName);
        return;
    }
    SconnProtocol p(static_cast<nameBinding7603Type>(binding), protocolName);
    OctetString name(localName);
    free(protocolName);
    free(localName);
    synchSconn(binding, p, &name, index, submap, layout, stale, flags, 0);
}

// Returns 1 only when the manager has no row to give. A refused row, or one checkGraph turns away,
// returns 0, so the callers do not log it as missing.
int SconnMap::synchSconn(int binding, endpointProtocol7603Type local, OctetString* localName, long index,
                         QZwSubmapId submap, int layout, Symbol* stale, int flags, QZwObjectId parent) {
    // Declared before the SconnMap, which reads its entry from this list, so the list is destroyed
    // after it.
    EntryLst rows;
    if (querySconn(&rows, binding, local, localName, index) != 0) return 1;
    Entry* row = rows();
    if (row == nullptr) return 1;
    std::unique_ptr<SconnMap> sconn(new SconnMap(row, submap));
    if (refused(row)) return 0;
    // The flags go in by address: placeSconn acts on what checkGraph leaves in them, not on what
    // the caller passed.
    if (Synch::checkGraph(&sconn->synchId, Synch::sconns, sconn->objectId, submap, &flags) != 0)
        sconn->placeSconn(submap, layout, stale, flags, parent);
    return 0;
}

void SconnMap::placeSconn(QZwSubmapId submap, int layout, Symbol* stale, int flags, QZwObjectId parent) {
    if (objectId == 0) {
        Dbg(__FILE__, __LINE__, fn, "Object not found.", 4);
        return;
    }
    // Placed in this submap already in this synchronisation: what it drew
    // there is not stale for a second walk of the submap.
    if ((flags & 0x80) && stale != nullptr && submap != 0) {
        Symbol drawn(objectId, submap);
        stale->subtract(drawn);
    }
    if (!(flags & 0x80)) {
        if (writable()) {
            if (stale != nullptr || (flags & 1)) {
                // Without a submap the view covers the object's symbols wherever they are, and the
                // drawing below is skipped.
                std::unique_ptr<Symbol> set(submap != 0 ? new Symbol(objectId, submap) : new Symbol(objectId, false));
                if (stale != nullptr) stale->subtract(*set);
                updateSubmapName();
                if (flags & 1) {
                    Synch::addSubmap(synchId, sconns, submap);
                    // Bit 0x20 forces the drawing even if the connection counts as shown.
                    if (submap != 0 && (!shown(*set) || (flags & 0x20))) {
                        const std::string label = labelText(), type = symbolType();
                        int queued = 0;
                        // A layout other than -1 draws by the submap's arrangement; -1 with a
                        // parent draws along that arc; -1 without one draws the connection with
                        // its end icons.
                        if (layout != -1)
                            queued = addConnection(submap, layout, localProtocol, partnerProtocol, objectId,
                                                   localObjectId, partnerObjectId, label.c_str(), type.c_str(), 1);
                        else if (parent != 0)
                            queued = addConnectionAlong(submap, localProtocol, partnerProtocol, objectId, parent,
                                                        localObjectId, partnerObjectId, label.c_str(), type.c_str());
                        else
                            queued = addConnectionWithEnds(
                                submap, localProtocol, partnerProtocol, objectId, localObjectId, partnerObjectId,
                                label.c_str(), type.c_str(), entry->getRow().simpleConnectionEntry.localEndpointName,
                                entry->getRow().simpleConnectionEntry.connectionPartnerName, 2);
                        // Something newly queued also needs its own submap filled, and the force
                        // must not reach the end's walk. From buildUlSubmap, 0x21 becomes 0x05:
                        // 0x20 is gone, and bit 4 satisfies the test for 6 below.
                        if (queued) flags = (flags | 4) & ~0x20;
                    }
                }
                updateSymbols(*set);
            }
        } else if (flags & 1) {
            Synch::addSubmap(synchId, sconns, submap);
            statusChangeMap();
        }
        // The connection's own local end, which a connection object does
        // not stand for: it has no protocol list of its own.
        if (layout == -1 && parent == 0 && localObjectId != 0) {
            if (localProtocol.GetClass() != _GRAPH_NAME_BINDING)
                VertexMap::synchVertexObject(localObjectId, submap, stale, flags);
            else
                GraphMap::synchGraphObject(localObjectId, submap, stale, flags);
        }
    }
    // Either bit 2 or bit 4 asks for the fill, and 0x40 suppresses it. The mark is set before the
    // descent, so a nested walk that meets this connection finds it already marked.
    if ((flags & 6) && !(flags & 0x40)) {
        Synch::markFilled(synchId, sconns);
        fillUnderlying(flags);
    }
}

// Rewinds the list so that the callers' loops start at the first row, and returns the row count.
int SconnMap::underlyingRows(EntryLst& rows) {
    simpleConnectionEntryType& r = entry->getRow().simpleConnectionEntry;
    ulSconnMap::queryUlConnections(&rows, static_cast<int>(entry->getNameBinding()), r.localEndpointProtocol,
                                   r.localEndpointName, r.simpleConnIndexId);
    rows.reset();
    return rows.length();
}

// Recursion runs through synchSconn and placeSconn back to here. If A is carried by B and B by A,
// the guard of the outer A is still alive when A comes up again, and the inner call stops.
void SconnMap::fillUnderlying(int flags) {
    InsideWalk guard(objectId);
    if (guard.repeat()) {
        Dbg(__FILE__, __LINE__, fn, "The connection is among its own underlying connections; not filled again.", 4);
        return;
    }
    if (submapId == 0) {
        if (writable()) buildUlSubmap();
        return;
    }
    EntryLst rows;
    if (underlyingRows(rows) == 0) {
        if (writable()) Submap::remove();
        return;
    }
    // Starts with what is on the child submap; each connection placed below subtracts its own
    // symbols, and the rest is deleted after the loop. A connection whose row is not found
    // subtracts nothing, so its old symbols go too.
    std::unique_ptr<Symbol> stale(writable() ? new Symbol(submapId) : nullptr);
    const QZwSubmapId child = submapId;
    while (Entry* r = rows++) {
        ulConnectionEntryType& u = r->getRow().ulConnectionEntry;
        if (synchSconn(static_cast<int>(u.uconnNameBinding), u.uconnEndpointProtocol, u.uconnEndpointName,
                       u.uconnSimpleConnId, child, -1, stale.get(), updateMode(flags), 0) != 0)
            Dbg(__FILE__, __LINE__, fn, "Simple Connection not found in the dadi database.", 4);
    }
    if (stale != nullptr) stale->deleteMapSymbols();
}

void SconnMap::buildUlSubmap() {
    if (submapId != 0) return;
    // Asked before the submap is created, so a connection with nothing underneath does not get an
    // empty one.
    EntryLst rows;
    if (underlyingRows(rows) == 0) return;
    create(objectId, std::string(labelText()).c_str(), 6);
    if (submapId == 0) return;
    const QZwSubmapId child = submapId;
    while (Entry* r = rows++) {
        ulConnectionEntryType& u = r->getRow().ulConnectionEntry;
        // Draw and force, with no stale set: this path is taken when the connection had no submap,
        // so there is no earlier drawing to compare with.
        if (synchSconn(static_cast<int>(u.uconnNameBinding), u.uconnEndpointProtocol, u.uconnEndpointName,
                       u.uconnSimpleConnId, child, -1, nullptr, 0x21, 0) != 0)
            Dbg(__FILE__, __LINE__, fn, "Simple Connection not found in the dadi database.", 4);
    }
}
