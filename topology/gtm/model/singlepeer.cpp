// The layering between connections: what a connection runs over and what
// runs over it, both sides kept.
#include <new>

#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

// The identifier is kept as a bare pointer: GET gives out the stored pointer, and INITIALIZE
// overwrites it without releasing the one before.
handlerReturnCode SinglePeerConnection::handleConnectionId(operationType op, void*& value) {
    switch (op) {
        case GET: value = connectionId; return HANDLER_DONE;
        case INITIALIZE: connectionId = value; return HANDLER_DONE;
        default: return refuse("SinglePeerConnection: handleConnectionId");
    }
}

// INITIALIZE only stores the names and tells no other connection. LOCAL_ADD and LOCAL_REMOVE go
// through the correlate methods, which also update the supported list of each connection whose
// name really came or went. LOCAL_REPLACE is refused, so a caller has to express a replacement as
// a removal and an addition.
handlerReturnCode SinglePeerConnection::handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value) {
    const char* label = "SinglePeerConnection: handleUnderlyingConnectionNames";
    handlerReturnCode rc;
    switch (op) {
        case GET: value.viewHeader(underlyingConnectionNames); return HANDLER_DONE;
        case INITIALIZE:
            underlyingConnectionNames.clearList();
            underlyingConnectionNames.takeHeader(value);
            return HANDLER_DONE;
        case LOCAL_ADD:
            rc = correlateAddUnderlyingToSupported(value);
            if (rc != 0) GtmForwardError(label);
            return rc;
        case LOCAL_REMOVE:
            rc = correlateRemoveUnderlyingToSupported(value);
            if (rc != 0) GtmForwardError(label);
            return rc;
        default: return refuse(label);
    }
}

// Changes this side only and never calls the other connection. The correlating code depends on
// that: the underlying side drives the exchange, and it ends here.
handlerReturnCode SinglePeerConnection::handleSupportedConnectionNames(operationType op, ObjectLstSet& value) {
    const char* label = "SinglePeerConnection: handleSupportedConnectionNames";
    switch (op) {
        case GET:
        case LOCAL_ADD:
        case LOCAL_REMOVE:
            // The list is optional and exists only after INITIALIZE, so a connection without one
            // answers that it has no such attribute instead of showing an empty list.
            if (supportedConnectionNames == nullptr) {
                GtmMsg(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), label);
                return HANDLER_NO_SUCH_ATTRIBUTE;
            }
            if (op == GET) value.viewHeader(*supportedConnectionNames);
            else if (op == LOCAL_ADD) supportedConnectionNames->merge(value);
            else supportedConnectionNames->difference(value);
            return HANDLER_DONE;
        case INITIALIZE:
            // The old list goes before the new one is allocated. If the allocation fails, the
            // pointer is null and the attribute reads as absent.
            delete supportedConnectionNames;
            supportedConnectionNames = new (std::nothrow) ObjectLstSet;
            if (supportedConnectionNames == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), label);
                return HANDLER_CANNOT;
            }
            supportedConnectionNames->takeHeader(value);
            return HANDLER_DONE;
        default: return refuse(label);
    }
}

namespace {

// The underlying side's walk: each name really added to (or taken from) the
// own list tells that connection to list (or drop) this one as supported.
handlerReturnCode correlateUnderlying(SinglePeerConnection& self, ObjectLstSet& own, const ObjectLstSet& names,
                                      bool add, const char* label) {
    // The own name is what gets written into the other connections' lists, so without it nothing
    // is changed on either side.
    Dn* me = ownName(static_cast<CTop*>(&self), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    // Without the cell the other side would not hear of the change: a
    // removal it missed leaves it naming this connection after it is gone.
    if (!one.whole()) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return HANDLER_CANNOT;
    }
    for (ObjectListElement* c = names.firstCell(); c != nullptr; c = c->next) {
        Dn* name = static_cast<Dn*>(c->elementPtr);
        // The result -1 from addElement and 2 from removeElement are the ones taken as a real
        // change; any other skips the name. Adding B and C to a list that already holds B
        // therefore notifies C alone.
        if ((add ? own.addElement(name) : own.removeElement(name)) != (add ? -1 : 2)) continue;
        SinglePeerConnection* other = _rootName.GetSinglePeerConnectionFromDN(name);
        // The own list keeps its change even when the other connection cannot be found; the walk
        // traces it and goes on to the next name.
        if (other == nullptr) {
            GtmForwardError(label);
            continue;
        }
        other->handleSupportedConnectionNames(add ? LOCAL_ADD : LOCAL_REMOVE, one);
    }
    return HANDLER_DONE;
}

}  // namespace

handlerReturnCode SinglePeerConnection::correlateAddUnderlyingToSupported(const ObjectLstSet& names) {
    return correlateUnderlying(*this, underlyingConnectionNames, names, true,
                               "SinglePeerConnection: correlateAddUnderlyingToSupported");
}

handlerReturnCode SinglePeerConnection::correlateRemoveUnderlyingToSupported(const ObjectLstSet& names) {
    return correlateUnderlying(*this, underlyingConnectionNames, names, false,
                               "SinglePeerConnection: correlateRemoveUnderlyingToSupported");
}

// Tells each connection running over this one to forget it. The other side is first asked to drop
// the name from its index; only if it answers false is the name taken off its plain underlying
// list. That second path calls back into this object's supported list, which must therefore still
// exist.
handlerReturnCode SinglePeerConnection::removeFromSupportedConnections() {
    const char* label = "SinglePeerConnection: removeFromSupportedConnections";
    Dn* me = ownName(static_cast<CTop*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    if (supportedConnectionNames == nullptr) return HANDLER_DONE;
    // Emptied name by name while the others are told, so their calls back
    // find nothing left; restored for the deletion record.
    ObjectLstSet kept;
    kept.duplicate(*supportedConnectionNames);
    OneName one(me);
    while (Dn* name = static_cast<Dn*>(supportedConnectionNames->getFirst())) {
        // Taking the name off first also ends the loop: getFirst would otherwise return the same
        // name again, above all when the lookup fails.
        supportedConnectionNames->remove(name);
        SinglePeerConnection* other = _rootName.GetSinglePeerConnectionFromDN(name);
        if (other == nullptr) notFound(label);
        else if (!other->forgetIndexedName(me)) other->handleUnderlyingConnectionNames(LOCAL_REMOVE, one);
    }
    supportedConnectionNames->takeHeader(kept);
    return HANDLER_DONE;
}

// The mirror of removeFromSupportedConnections, but simpler: the other side only edits its
// supported list and does not call back. The own list is emptied during the walk and then put back
// from the copy, so it is whole again on return.
handlerReturnCode SinglePeerConnection::removeFromUnderlyingConnections() {
    const char* label = "SinglePeerConnection: removeFromUnderlyingConnections";
    Dn* me = ownName(static_cast<CTop*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    ObjectLstSet kept;
    kept.duplicate(underlyingConnectionNames);
    OneName one(me);
    while (Dn* name = static_cast<Dn*>(underlyingConnectionNames.getFirst())) {
        underlyingConnectionNames.remove(name);
        SinglePeerConnection* other = _rootName.GetSinglePeerConnectionFromDN(name);
        if (other == nullptr) notFound(label);
        else other->handleSupportedConnectionNames(LOCAL_REMOVE, one);
    }
    underlyingConnectionNames.takeHeader(kept);
    return HANDLER_DONE;
}

SinglePeerConnection::~SinglePeerConnection() {
    // Both unlinking steps run while the supported list is still allocated. Deleted earlier, it
    // would make the others' calls back get HANDLER_NO_SUCH_ATTRIBUTE.
    if (supportedConnectionNames != nullptr) removeFromSupportedConnections();
    removeFromUnderlyingConnections();
    // Without a deletion record to take them, the lists go here.
    delete supportedConnectionNames;
    supportedConnectionNames = nullptr;
    underlyingConnectionNames.clearList();
}
