// Underlying arcs on the open map: a row of the arcs an arc is made of,
// shown in the arc's own submap when the arc has one (else the arc is
// synchronised and its submap built), and taken out of it again.
#include "ArcMap.h"
#include "Sconn.h"
#include "Symbol.h"
#include "row_keys.h"
#include "ulArcMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

enum : attributeBitmap { KIND_BIT = 0x400, UNDERLYING_KEY_BITS = 0x40 | 0x80 | 0x100 | 0x800 | 0x1000 | 0x2000 };

nameBinding7603Type bindingOf(Entry* e) { return static_cast<nameBinding7603Type>(e->getNameBinding()); }

}  // namespace

ulArc::ulArc(Entry* e)
    : TableRow(e),
      protocol(bindingOf(e), e->getRow().ulArcEntry.ulaAendpointProtocol, e->getRow().ulArcEntry.ulaZendpointProtocol) {
    static const char* const fn = "ulArc::ulArc";
    ulArcEntryType& u = e->getRow().ulArcEntry;
    const char* a0 = static_cast<char*>(protocol.getaProtocol());
    const char* z0 = static_cast<char*>(protocol.getzProtocol());
    if (a0 == nullptr || *a0 == '\0' || z0 == nullptr || *z0 == '\0') {
        refuse(fn, notConfigured);
        return;
    }
    if (!rowkeys::nonEmpty(u.ulaAendpointName) || !rowkeys::nonEmpty(u.ulaZendpointName)) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    nameFieldId = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    // Each end's printable form copied before the next is printed.
    SString a = octetStringText(u.ulaAendpointName, "", 1);
    SString z = octetStringText(u.ulaZendpointName, "", 1);
    xArc::makeName(name, a, z, u.ulaArcIndexId);
    resolveObjectId();
    if (objectId == 0) {
        refuse(fn, isCreate() ? "Arc object not found." : nullptr);
        return;
    }
    statusFieldId = lookupId(Status_index);
}

int ulArcMap::queryUlArcs(EntryLst* out, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z,
                          OctetString* aName, OctetString* zName, long index) {
    Entry q;
    q.setTableId(ulArcTableId);
    q.setNameBinding(static_cast<nameBinding7603Type>(binding));
    q.setValidAttributes(31);
    ulArcEntryType& u = q.getRow().ulArcEntry;
    if (rowkeys::isArcBinding(binding)) {
        u.ulaAendpointProtocol = rowkeys::copyEndpoint(a, rowkeys::aEndIsGraph(binding));
        u.ulaZendpointProtocol = rowkeys::copyEndpoint(z, rowkeys::zEndIsGraph(binding));
    }
    u.ulaAendpointName = rowkeys::copyText(aName);
    u.ulaZendpointName = rowkeys::copyText(zName);
    u.ulaArcIndexId = index;
    return rowkeys::ask(q, out);
}

// A deletion for an arc without its own submap has nothing to take out.
ulArcMap::ulArcMap(Entry* e) : ulArc(e), Submap(refused(e) ? 0 : objectId) {
    if (!refused(e) && isDelete() && submapId == 0) e->setApplVarId(static_cast<uint32_t>(-1));
}

ulArcMap::~ulArcMap() = default;

void ulArcMap::addMap() {
    if (objectId == 0) return;
    if (submapId != 0) {
        ArcMap::synchUlArc(entry, submapId);
        return;
    }
    beginMapSync();
    ArcMap::synchArcObject(objectId, 0, nullptr, 2);
    endMapSync();
}

void ulArcMap::changeMap() { addMap(); }

void ulArcMap::removeMap() {
    ulArcEntryType& u = entry->getRow().ulArcEntry;
    if ((entry->getValidAttributes() & UNDERLYING_KEY_BITS) != UNDERLYING_KEY_BITS || submapId == 0) return;
    Entry key;
    ArcMap::fillArcIndex(key, static_cast<int>(u.uconnNameBinding), u.uconnAendpointProtocol,
                         u.uconnZendpointProtocol, u.uconnAendpointName, u.uconnZendpointName, u.uconnArcIndexId);
    Symbol::flushNow();
    {
        ArcMap arc(&key);
        if (!refused(&key)) {
            // Without the row's kind the submap's layout tells it: a row of
            // serial arcs shares its inner ends, which stay for the
            // neighbours.
            int kind = (entry->getValidAttributes() & KIND_BIT) ? static_cast<int>(u.underlyingArcKind)
                                                                 : submapInfo != nullptr && submapInfo->layout_style == 1
                                                                       ? SERIAL_7603
                                                                       : PARALLEL_7603;
            arc.removeDetails(submapId);
            arc.connectEnds(submapId, kind);
        }
    }
    removeIfEmpty();
}
