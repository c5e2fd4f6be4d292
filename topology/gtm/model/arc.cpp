// An arc's ends, its details connections and its components, each link held
// on both sides.
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "indexhandler.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {
CTop* rootOf(Arc* a) { return static_cast<CTop*>(a); }
}  // namespace

// Takes the end by reference, so one routine serves both the A and the Z end. An end already null
// is done at once. When the vertex cannot be found the field keeps its name and the answer is
// HANDLER_CANNOT.
handlerReturnCode Arc::removeFromEndpoint(Dn*& field) {
    const char* label = "Arc: removeFromEndpoint";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    if (field == nullptr) return HANDLER_DONE;
    Vertex* v = lookUp<Vertex>(VERTEX_ID, field);
    if (v == nullptr) {
        notFound(label);
        return HANDLER_CANNOT;
    }
    // From here on the arc's own side is settled: a failure in the vertex's handler is forwarded
    // as an error, but the result stays HANDLER_DONE.
    field = nullptr;
    OneName one(me);
    // Without the cell of a one-name set the arc is still taken out: a
    // vertex listing a deleted arc would later follow its freed name.
    if (!one.whole()) v->attachedArcs.removeElement(me);
    else if (v->handleAttachedArcs(LOCAL_REMOVE, one) != 0) GtmForwardError(label);
    return HANDLER_DONE;
}

// Moves one end from its old vertex to a new one, release first. There is no way back to the old
// end: going from V1 to a V2 that cannot be found, V1 has already dropped the arc, the field stays
// null and the answer is HANDLER_CANNOT.
handlerReturnCode Arc::correlateEndpointToAttachedArcs(Dn*& field, Dn* value) {
    const char* label = "Arc: correlateEndpointToAttachedArcs";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    if (removeFromEndpoint(field) != 0) return HANDLER_DONE;
    // A null value asks for no new vertex, so the release above was the whole job and the end
    // stays empty.
    if (value == nullptr) return HANDLER_DONE;
    Vertex* v = lookUp<Vertex>(VERTEX_ID, value);
    if (v == nullptr) {
        notFound(label);
        return HANDLER_CANNOT;
    }
    // The end is kept only once the vertex lists the arc: an end the vertex
    // does not know would outlive it, and the arc's deletion would then
    // follow a freed name.
    OneName one(me);
    if (!one.whole()) GtmError(gtmCode(GTM_MEMORY_ERROR), label);
    if (!one.whole() || v->handleAttachedArcs(LOCAL_ADD, one) != 0) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    field = value;
    return HANDLER_DONE;
}

// The details counterpart of removeFromEndpoint. The connection holds one arc name rather than a
// list, so it is told to replace that name with null instead of removing an element.
handlerReturnCode Arc::removeFromSimpleConnection(Dn*& field) {
    Dn* me = ownName(rootOf(this), "Arc: removeFromSimpleConnection");
    if (me == nullptr) return HANDLER_CANNOT;
    if (field == nullptr) return HANDLER_DONE;
    SimpleConnection* s = lookUp<SimpleConnection>(SIMPLE_CONNECTION_ID, field);
    if (s == nullptr) {
        notFound("Arc: removeSimpleConnection");
        return HANDLER_CANNOT;
    }
    field = nullptr;
    Dn* none = nullptr;
    if (s->handleEndpointForArc(LOCAL_REPLACE, none) != 0) GtmForwardError("Arc: removeFromSimpleConnection");
    return HANDLER_DONE;
}

handlerReturnCode Arc::correlateXDetailsToEndpointForArc(Dn*& field, Dn* value) {
    const char* label = "Arc: correlateXDetailsToEndpointForArc";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    if (removeFromSimpleConnection(field) != 0) return HANDLER_DONE;
    // Unlike a vertex end, the details name is stored before the connection is looked up. If the
    // lookup fails, the field keeps the new name although the answer is HANDLER_CANNOT.
    field = value;
    if (value == nullptr) return HANDLER_DONE;
    SimpleConnection* s = lookUp<SimpleConnection>(SIMPLE_CONNECTION_ID, value);
    if (s == nullptr) {
        notFound(label);
        return HANDLER_CANNOT;
    }
    s->handleEndpointForArc(LOCAL_REPLACE, me);
    return HANDLER_DONE;
}

// Common body of the four end handlers; details chooses between the connection path and the vertex
// path. The field must be the arc's own member, not a copy, because its address later tells the A
// side from the Z side.
handlerReturnCode Arc::endpointHandler(operationType op, Dn*& field, Dn*& value, const char* label, bool details) {
    switch (op) {
        case GET: value = field; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: {
            // Compares the pointers, not the text of the names. Only a replace is cut short; an
            // INITIALIZE with the same pointer still goes through the correlation.
            if (op == LOCAL_REPLACE && value == field) return HANDLER_DONE;
            // Must be read before the correlation, which overwrites the field; the change entry
            // needs the old name.
            Dn* before = field;
            handlerReturnCode rc = details ? correlateXDetailsToEndpointForArc(field, value)
                                           : correlateEndpointToAttachedArcs(field, value);
            if (rc != 0) {
                GtmForwardError(label);
                // An end the vertex could not list is not kept: say so.
                if (!details && field != value) return rc;
            }
            // Only details are recorded here, and only when the stored name really changed. A
            // details failure has been forwarded above but does not stop the record, since the
            // field may already hold the new name.
            if (details && field != before) recordDetails(op, &field == &aDetails, before, field, label);
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

// The details of an arc's creation entry, or the old and new details of
// its change entry; the names stay the connections'.
void Arc::recordDetails(operationType op, bool aEnd, Dn* before, Dn* after, const char* label) {
    // An INITIALIZE fills the creation entry, which has a single set of details. Any other
    // operation falls through to the change entry, which keeps old and new apart.
    if (op == INITIALIZE) {
        auto* oc = static_cast<Arc7603OC*>(GetNotifPtr(NOTIF_OC, static_cast<CTop*>(this), ARC_ID));
        if (oc == nullptr) {
            if (GtmGetError() != 0) GtmForwardError(label);
            return;
        }
        (aEnd ? oc->details.aDetails : oc->details.zDetails) = after;
        return;
    }
    auto* avc = static_cast<Arc7603AVC*>(GetNotifPtr(NOTIF_AVC, static_cast<CTop*>(this), ARC_ID));
    // A null entry with no error set means there is nothing to fill in, and the routine leaves
    // quietly; an error is forwarded only when one is pending.
    if (avc == nullptr) {
        if (GtmGetError() != 0) GtmForwardError(label);
        return;
    }
    uint32_t bit = aEnd ? ARC_ADETAILS_CHANGED : ARC_ZDETAILS_CHANGED;
    // The old name is saved only while this end's bit is still clear, so the bit must be set after
    // this test. If D1 to D2 and D2 to D3 land in the same entry, the old details stay D1 and the
    // new ones end as D3.
    if (!(avc->detailsMask & bit)) (aEnd ? avc->oldDetails.aDetails : avc->oldDetails.zDetails) = before;
    (aEnd ? avc->newDetails.aDetails : avc->newDetails.zDetails) = after;
    avc->detailsMask |= bit;
}

handlerReturnCode Arc::handleAEndpointName(operationType op, Dn*& value) {
    return endpointHandler(op, aEndpointName, value, "Arc: handleAEndpointName", false);
}
handlerReturnCode Arc::handleZEndpointName(operationType op, Dn*& value) {
    return endpointHandler(op, zEndpointName, value, "Arc: handleZEndpointName", false);
}
handlerReturnCode Arc::handleADetails(operationType op, Dn*& value) {
    return endpointHandler(op, aDetails, value, "Arc: handleADetails", true);
}
handlerReturnCode Arc::handleZDetails(operationType op, Dn*& value) {
    return endpointHandler(op, zDetails, value, "Arc: handleZDetails", true);
}

namespace {

// The component side's walk: each name really added to (or taken from) the
// arc's components tells that arc to list (or drop) this one as supported.
handlerReturnCode correlateComponents(Arc& self, const ObjectLstSet& names, bool add, const char* label) {
    Dn* me = ownName(static_cast<CTop*>(&self), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    // Without the cell a component would not hear of the change: a removal
    // it missed leaves it naming this arc after it is gone.
    if (!one.whole()) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return HANDLER_CANNOT;
    }
    handlerReturnCode result = HANDLER_DONE;
    ObjectLstSet& own = self.componentNames.names;
    // Walks the caller's names while editing the own list. The two must not share cells, as the
    // step to the next cell comes after the edit.
    for (ObjectListElement* c = names.firstCell(); c != nullptr; c = c->next) {
        Dn* name = static_cast<Dn*>(c->elementPtr);
        // The two list calls report success differently: -1 from addElement, 2 from removeElement.
        // Any other answer means the own list did not change for this name, so its component is
        // not told a second time.
        if ((add ? own.addElement(name) : own.removeElement(name)) != (add ? -1 : 2)) continue;
        Arc* component = lookUp<Arc>(ARC_ID, name);
        if (component == nullptr) {
            // One missing component does not stop the walk. The remaining names are still handled,
            // and the failure shows only in the final result; the own list keeps the edit already
            // made for this name.
            result = HANDLER_CANNOT;
            notFound(label);
            continue;
        }
        static_cast<SinglePeerConnection*>(component)->handleSupportedConnectionNames(add ? LOCAL_ADD : LOCAL_REMOVE,
                                                                                     one);
    }
    return result;
}

// Tells the arcs of names, one by one, to list or drop this arc as
// supported, without touching the own list.
void tellComponents(Arc& self, const ObjectLstSet& names, bool add, const char* label) {
    Dn* me = ownName(static_cast<CTop*>(&self), label);
    if (me == nullptr) return;
    OneName one(me);
    for (ObjectListElement* c = names.firstCell(); c != nullptr; c = c->next) {
        Arc* component = lookUp<Arc>(ARC_ID, static_cast<Dn*>(c->elementPtr));
        if (component == nullptr) {
            notFound(label);
            continue;
        }
        static_cast<SinglePeerConnection*>(component)->handleSupportedConnectionNames(add ? LOCAL_ADD : LOCAL_REMOVE,
                                                                                     one);
    }
}

}  // namespace

handlerReturnCode Arc::correlateAddComponentToSupported(const ObjectLstSet& names) {
    return correlateComponents(*this, names, true, "Arc: correlateAddComponentToSupported");
}

handlerReturnCode Arc::correlateRemoveComponentToSupported(const ObjectLstSet& names) {
    return correlateComponents(*this, names, false, "Arc: correlateRemoveComponentToSupported");
}

handlerReturnCode Arc::handleComponentNames(operationType op, componentNamesType& value) {
    const char* label = "Arc: handleComponentNames";
    // Runs ahead of the switch, so it binds every operation. Even a GET must come in with a kind
    // from 0 to 2, although that kind is then overwritten.
    if (value.kind < 0 || value.kind > 2) {
        GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
        return HANDLER_INVALID_VALUE;
    }
    switch (op) {
        case GET:
            value.kind = componentNames.kind;
            // Hands out a view of the arc's own cells, so the caller must let go of it without
            // freeing them, as handleDontKnowComponentNames does with restart.
            value.names.viewHeader(componentNames.names);
            return HANDLER_DONE;
        case INITIALIZE:
            // Only the own side is set here: no component is told that this arc is one it
            // supports, in contrast to an add or a replace.
            componentNames.names.clearList();
            componentNames.kind = value.kind;
            componentNames.names.takeHeader(value.names);
            return HANDLER_DONE;
        case LOCAL_ADD:
            // The first add to a list of kind 0 settles the kind. After an add of kind 1, an add
            // of kind 2 leaves it at 1, and a remove does not set it back to 0 even when the list
            // becomes empty.
            if (componentNames.kind == 0) componentNames.kind = value.kind;
            return correlateAddComponentToSupported(value.names) != 0 ? HANDLER_PROPAGATION_FAILED : HANDLER_DONE;
        case LOCAL_REMOVE:
            return correlateRemoveComponentToSupported(value.names) != 0 ? HANDLER_PROPAGATION_FAILED
                                                                         : HANDLER_DONE;
        case LOCAL_REPLACE: {
            if (value.kind == componentNames.kind && value.names.compare(componentNames.names) == 0)
                return HANDLER_DONE;
            // Allocated before anything is changed, so that running out of memory here leaves the
            // list, its kind and the components as they were.
            componentNamesType* old = new (std::nothrow) componentNamesType;
            if (old == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), label);
                return HANDLER_CANNOT;
            }
            old->kind = componentNames.kind;
            old->names.takeHeader(componentNames.names);
            // A value of kind 0 resets the kind and nothing more is taken from it: names it may
            // carry are ignored.
            if (value.kind != 0) {
                componentNames.kind = value.kind;
                componentNames.names.takeHeader(value.names);
            } else {
                componentNames.kind = 0;
            }
            // The arcs dropped stop listing this one as supported, the new
            // ones start, as an add or a remove would tell them.
            ObjectLstSet dropped, added;
            // Works out who has to hear of the replacement. With old names A and B and new names B
            // and C, dropped becomes A and added becomes C; B is in both and is not told.
            dropped.duplicate(old->names);
            dropped.difference(componentNames.names);
            added.duplicate(componentNames.names);
            added.difference(old->names);
            // correlateAddComponentToSupported would not do here: the own list already holds the
            // new names, so its add would find them present and skip them.
            tellComponents(*this, dropped, false, "Arc: correlateRemoveComponentToSupported");
            tellComponents(*this, added, true, "Arc: correlateAddComponentToSupported");
            // No attribute-value-change record takes the old value yet.
            delete old;
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

// Read only. The answer is a view of the component list itself, without its kind; changes have to
// go through handleComponentNames.
handlerReturnCode Arc::handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value) {
    if (op != GET) return refuse("Arc: handleUnderlyingConnectionNames");
    value.viewHeader(componentNames.names);
    return HANDLER_DONE;
}

// Makes the arcs that use this one as a component forget it. Its own list ends with the names it
// began with; only the other arcs change.
handlerReturnCode Arc::removeFromSupportedConnections() {
    const char* label = "Arc: removeFromSupportedConnections";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    if (supportedConnectionNames == nullptr) return HANDLER_DONE;
    ObjectLstSet kept;
    kept.duplicate(*supportedConnectionNames);
    handlerReturnCode result = HANDLER_DONE;
    // Takes the first name off each time instead of walking the cells. Telling the other arc can
    // come back here through correlateComponents, which asks this arc to drop that same name, and
    // a walk would then stand on a changed list.
    while (Dn* name = static_cast<Dn*>(supportedConnectionNames->getFirst())) {
        supportedConnectionNames->remove(name);
        Arc* other = lookUp<Arc>(ARC_ID, name);
        if (other == nullptr) {
            notFound(label);
            result = HANDLER_CANNOT;
            continue;
        }
        // A true answer settles this arc. Arc7603 gives it from its index rows, so that a row is
        // not left behind while only the plain component list is changed.
        if (other->forgetIndexedName(me)) continue;
        componentNamesType me1;
        // The kind only has to pass the range check in handleComponentNames; its LOCAL_REMOVE
        // branch does not store it.
        me1.kind = 1;
        me1.names.append(me);
        if (other->handleComponentNames(LOCAL_REMOVE, me1) != 0) GtmForwardError(label);
    }
    supportedConnectionNames->takeHeader(kept);
    return result;
}

// The other direction: each component drops this arc from its supported list. A component that
// cannot be found makes the result HANDLER_CANNOT, but the rest are still told.
handlerReturnCode Arc::removeFromComponentNames() {
    const char* label = "Arc: removeFromComponentNames";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    ObjectLstSet kept;
    kept.duplicate(componentNames.names);
    OneName one(me);
    handlerReturnCode result = HANDLER_DONE;
    while (Dn* name = static_cast<Dn*>(componentNames.names.getFirst())) {
        componentNames.names.remove(name);
        Arc* other = lookUp<Arc>(ARC_ID, name);
        if (other == nullptr) {
            notFound(label);
            result = HANDLER_CANNOT;
            continue;
        }
        static_cast<SinglePeerConnection*>(other)->handleSupportedConnectionNames(LOCAL_REMOVE, one);
    }
    componentNames.names.takeHeader(kept);
    return result;
}

// The other objects are told here, in the destructor body, because the helpers still need this
// arc's lists and fields, which are destroyed once the body ends.
Arc::~Arc() {
    if (supportedConnectionNames != nullptr) removeFromSupportedConnections();
    removeFromComponentNames();
    removeFromSimpleConnection(aDetails);
    removeFromSimpleConnection(zDetails);
    removeFromEndpoint(aEndpointName);
    removeFromEndpoint(zEndpointName);
    // Still needed after removeFromComponentNames, which puts the names back into the list when it
    // has told the components.
    componentNames.names.clearList();
}

handlerReturnCode Arc7603::deleteUlas() {
    // A row left for lack of memory goes with its component told.
    return deleteRows(
        indexComponentNames, [this](ObjectLstSet& key) { handleIndexComponentNames(LOCAL_REMOVE, key); },
        [this](IndexElement* e) {
            // Read before the row is dropped, since the element must not be used afterwards. A row
            // without the INDEX_DN flag carries no name, so it goes without telling anyone.
            Dn* component = (e->flags & INDEX_DN) ? e->dn : nullptr;
            indexComponentNames.drop(e);
            if (component == nullptr) return;
            componentNamesType one;
            one.kind = 1;
            if (one.names.append(component) == ObjectLstOk) handleComponentNames(LOCAL_REMOVE, one);
        },
        "Arc7603: deleteUlas");
}

Arc7603::~Arc7603() {
    // The index rows belong to this class and are gone by the time ~Arc runs, so they must be
    // deleted here. ~Arc then deals with the names still left in the component list.
    deleteUlas();
    removeFromGraphsRelationships(localIsArcMemberOf, 0);
    removeFromGraphsRelationships(localIsArcAttachedGraphOf, 1);
    // The deletion builder takes the name (the CTop part's) before the
    // states go to it.
    if (GetNotifPtr(NOTIF_OD, static_cast<CTop*>(this), ARC7603_ID) != nullptr) CTop::handOverName();
}

Arc7603::Arc7603(Dn* dn) : Top(dn, false), Arc(dn) {
    // An arc can be a component from the start: it keeps the arcs it
    // supports.
    ObjectLstSet none;
    handleSupportedConnectionNames(INITIALIZE, none);
    // The index calls back through a plain function pointer, which cannot carry an object, so the
    // arc's address is registered along with it. The arc must therefore stay at that address as
    // long as the index may call.
    indexComponentNames.setOwner(this, &Arc7603::sHandleDontKnowComponentNames);
}

handlerReturnCode Arc7603::sHandleDontKnowComponentNames(void* owner, operationType op, ObjectLstSet& names) {
    // The cast is right only because setOwner was given an Arc7603 pointer. A pointer to one of
    // the bases, passed through void, could come back with the wrong address.
    return static_cast<Arc7603*>(owner)->handleDontKnowComponentNames(op, names);
}

handlerReturnCode Arc7603::handleDontKnowComponentNames(operationType op, ObjectLstSet& names) {
    // The index's names as components of kind 1; they stay the caller's.
    componentNamesType value;
    // On an add this kind counts only if the arc's component list still has kind 0; a kind set
    // earlier is kept.
    value.kind = 1;
    value.names.viewHeader(names);
    handlerReturnCode rc = handleComponentNames(op, value);
    // Lets go of the viewed cells before value is destroyed, so that its destructor has no hold on
    // names that belong to the caller.
    value.names.restart();
    return rc;
}

handlerReturnCode Arc7603::handleIndexComponentNames(operationType op, ObjectLstSet& value) {
    const char* label = "Arc7603: handleIndexComponentNames";
    switch (op) {
        case GET: value.viewHeader(indexComponentNames); return HANDLER_DONE;
        case INITIALIZE:
            // Replaces the rows outright, without indexListChange, so this branch does not itself
            // fill in the components of an Arc7603AVC as the three changes below can.
            indexComponentNames.clear();
            indexComponentNames.takeHeader(value);
            return HANDLER_DONE;
        // The three changes share one helper and differ only in the operation passed on. The
        // member pointer and the bit tell it which part of the Arc7603AVC belongs to this index.
        case LOCAL_ADD:
        case LOCAL_REPLACE:
        case LOCAL_REMOVE:
            return indexListChange<Arc7603AVC>(static_cast<CTop*>(this), ARC7603_ID, NOTIF_ARC_ROW,
                                               indexComponentNames, &Arc7603AVC::components,
                                               ARC_COMPONENT_INDEX_CHANGED, op, value, label);
        default: return refuse(label);
    }
}

bool Arc7603::forgetIndexedName(Dn* name) {
    // The removal goes through handleIndexComponentNames rather than straight to the index, so a
    // forgotten name is handled like any other LOCAL_REMOVE.
    return forgetRow(indexComponentNames, name,
                     [this](ObjectLstSet& list) { handleIndexComponentNames(LOCAL_REMOVE, list); });
}
