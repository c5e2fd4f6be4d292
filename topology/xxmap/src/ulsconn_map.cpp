// Underlying connections on the open map: a row of the connections that
// carry a simple connection, shown in the connection's own submap when it
// has one (else the connection is synchronised and its submap built), and
// taken out of it again.
#include "SconnMap.h"
#include "Symbol.h"
#include "row_keys.h"
#include "ulSconnMap.h"
#include "vadodebug.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

enum : attributeBitmap { UNDERLYING_KEY_BITS = 0x40 | 0x80 | 0x100 | 0x200 };

nameBinding7603Type bindingOf(Entry* e) { return static_cast<nameBinding7603Type>(e->getNameBinding()); }

}  // namespace

ulSconn::ulSconn(Entry* e) : TableRow(e), protocol(bindingOf(e), e->getRow().ulConnectionEntry.ulcEndpointProtocol) {
    static const char* const fn = "ulSconn::ulSconn";
    ulConnectionEntryType& u = e->getRow().ulConnectionEntry;
    const char* n = static_cast<char*>(protocol);
    if (n == nullptr || *n == '\0') {
        refuse(fn, notConfigured);
        return;
    }
    if (e->getNotifId() == gtmAVC) {
        refuse(fn, "Underlying Connection table does not support changes.  Remove, then add.");
        return;
    }
    if (e->getNotifId() == gtmStatus) {
        refuse(fn, "Underlying Connection table does not support status.");
        return;
    }
    if (!rowkeys::nonEmpty(u.ulcEndpointName)) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    nameFieldId = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    SString local = octetStringText(u.ulcEndpointName, "", 1);
    Sconn::makeName(name, local, u.ulcEndpointId);
    resolveObjectId();
    if (objectId == 0) {
        refuse(fn, isCreate() ? "Simple Connection object not found." : nullptr);
        return;
    }
    statusFieldId = lookupId(Status_index);
}

int ulSconnMap::queryUlConnections(EntryLst* out, int binding, endpointProtocol7603Type local, OctetString* localName,
                                   long index) {
    Entry q;
    q.setTableId(ulConnectionTableId);
    q.setNameBinding(static_cast<nameBinding7603Type>(binding));
    q.setValidAttributes(7);
    ulConnectionEntryType& u = q.getRow().ulConnectionEntry;
    u.ulcEndpointProtocol = rowkeys::copyEndpoint(local, binding == _SIMPLE_CONN_GRAPH_NAME_BINDING);
    u.ulcEndpointName = rowkeys::copyText(localName);
    u.ulcEndpointId = index;
    return rowkeys::ask(q, out);
}

// A deletion for a connection without its own submap has nothing to take
// out.
ulSconnMap::ulSconnMap(Entry* e) : ulSconn(e), Submap(refused(e) ? 0 : objectId) {
    if (!refused(e) && isDelete() && submapId == 0) e->setApplVarId(static_cast<uint32_t>(-1));
}

ulSconnMap::~ulSconnMap() = default;

void ulSconnMap::addMap() {
    if (objectId == 0) return;
    ulConnectionEntryType& u = entry->getRow().ulConnectionEntry;
    // Placed, not forced: the same row met again (or a submap already
    // holding the connection) must not draw it twice.
    if (submapId != 0) {
        if (SconnMap::synchSconn(static_cast<int>(u.uconnNameBinding), u.uconnEndpointProtocol, u.uconnEndpointName,
                                 u.uconnSimpleConnId, submapId, -1, nullptr, 1, 0) != 0)
            Dbg(__FILE__, __LINE__, "ulSconnMap::addMap", "Simple Connection not found in the dadi database.", 4);
        return;
    }
    beginMapSync();
    SconnMap::synchSconnObject(objectId, 0, nullptr, 2);
    endMapSync();
}

void ulSconnMap::removeMap() {
    ulConnectionEntryType& u = entry->getRow().ulConnectionEntry;
    if ((entry->getValidAttributes() & UNDERLYING_KEY_BITS) != UNDERLYING_KEY_BITS || submapId == 0) return;
    EntryLst rows;
    querySconn(&rows, static_cast<int>(u.uconnNameBinding), u.uconnEndpointProtocol, u.uconnEndpointName,
               u.uconnSimpleConnId);
    if (Entry* row = rows()) {
        SconnMap carrier(row);
        if (!refused(row)) carrier.connectEnds(submapId);
    }
    removeIfEmpty();
}
