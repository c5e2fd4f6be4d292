// The simple-connection model object's partner end: the vertex or graph at
// the other end, which lists the connection among its partner connections.
#include "gtmmodel.h"
#include "gtmnotif.h"
#include "indexhandler.h"
#include "modelutil.h"

using namespace gtmmodel;

// Changes the list only and never calls the connections named in it. That lets linkPartner use it
// from the connection's side without starting a loop. LOCAL_REPLACE does the same work as
// INITIALIZE, but only for an owner that accepts it: Graph7603 does, Vertex7603 refuses it.
handlerReturnCode partnerConnectionsHandler(operationType op, ObjectLstSet& set, ObjectLstSet& value,
                                            bool acceptsReplace, const char* label) {
    switch (op) {
        case GET: value.viewHeader(set); return HANDLER_DONE;
        case LOCAL_REPLACE:
            if (!acceptsReplace) return refuse(label);
            [[fallthrough]];
        case INITIALIZE:
            set.clearList();
            set.takeHeader(value);
            return HANDLER_DONE;
        case LOCAL_ADD: set.merge(value); return HANDLER_DONE;
        case LOCAL_REMOVE: set.difference(value); return HANDLER_DONE;
        default: return refuse(label);
    }
}

// Empties the list one name at a time and sets the partner endpoint of each connection found to
// null. A name that leads to no SimpleConnection7603 is traced and skipped, and the rest are still
// handled.
handlerReturnCode dropPartnerConnections(Top* object, ObjectLstSet& set, const char* label) {
    if (ownName(object, label) == nullptr) return HANDLER_CANNOT;
    while (Dn* name = static_cast<Dn*>(set.getFirst())) {
        // Removed before the connection is told, for two reasons: the loop moves on even when the
        // lookup fails, and the connection's own LOCAL_REMOVE back to this object then finds the
        // name already gone.
        set.remove(name);
        Top* t = _rootName.getInstance(name);
        SimpleConnection7603* c = t != nullptr ? dynamic_cast<SimpleConnection7603*>(t) : nullptr;
        if (c == nullptr) {
            notFound(label);
            continue;
        }
        Dn* none = nullptr;
        c->handlePartnerEndpoint(LOCAL_REPLACE, none);
    }
    return HANDLER_DONE;
}

handlerReturnCode Vertex7603::handleLocalSimpleConnPartners(operationType op, ObjectLstSet& value) {
    return partnerConnectionsHandler(op, localSimpleConnPartners, value, false,
                                     "Vertex7603: handleLocalSimpleConnPartners");
}
handlerReturnCode Vertex7603::removeFromSimpleConnPartners() {
    return dropPartnerConnections(static_cast<Vertex*>(this), localSimpleConnPartners,
                                  "Vertex7603: removeFromSimpleConnPartners");
}
handlerReturnCode Graph7603::handleLocalSimpleConnPartners(operationType op, ObjectLstSet& value) {
    return partnerConnectionsHandler(op, localSimpleConnPartners, value, true, "Graph: handleLocalSimpleConnPartners");
}
handlerReturnCode Graph7603::removeFromSimpleConnPartners() {
    return dropPartnerConnections(static_cast<Vertex*>(this), localSimpleConnPartners,
                                  "Graph7603: removeFromSimpleConnPartners");
}

// Top is told not to own the name because the CTop part owns it; if both parts owned it, the same
// Dn would be released twice.
SimpleConnection7603::SimpleConnection7603(Dn* dn) : Top(dn, false), SimpleConnection(dn) {
    ObjectLstSet none;
    // Creates the supported list, though empty. Until it exists, GET, LOCAL_ADD and LOCAL_REMOVE
    // on it answer HANDLER_NO_SUCH_ATTRIBUTE.
    handleSupportedConnectionNames(INITIALIZE, none);
    indexUnderlyingConnection.setOwner(this, &SimpleConnection7603::sHandleUnderlyingConnectionNamesCaller);
}

// The owner must be registered as a SimpleConnection7603 pointer, as the constructor does. With
// several base classes, a base pointer passed through void* could have a different address, and
// the cast back would be wrong.
handlerReturnCode SimpleConnection7603::sHandleUnderlyingConnectionNamesCaller(void* owner, operationType op,
                                                                               ObjectLstSet& names) {
    return static_cast<SimpleConnection7603*>(owner)->handleUnderlyingConnectionNames(op, names);
}

// INITIALIZE is refused here. The three changes go through indexListChange, which is given the
// change builder's underlying list and the mask bit that SimpleConnection7603AVC::buildTrap tests
// before it writes a list entry.
handlerReturnCode SimpleConnection7603::handleIndexUnderlyingConnection(operationType op, ObjectLstSet& value) {
    const char* label = "SimpleConnection7603: handleIndexUnderlyingConnection";
    switch (op) {
        case GET: value.viewHeader(indexUnderlyingConnection); return HANDLER_DONE;
        case LOCAL_ADD:
        case LOCAL_REPLACE:
        case LOCAL_REMOVE:
            return indexListChange<SimpleConnection7603AVC>(static_cast<CTop*>(this), SIMPLE_CONNECTION7603_ID,
                                                            NOTIF_SIMPLE_CONN_ROW, indexUnderlyingConnection,
                                                            &SimpleConnection7603AVC::underlying,
                                                            CONN_UNDERLYING_INDEX_CHANGED, op, value, label);
        default: return refuse(label);
    }
}

namespace {
// Null is accepted because it means no partner. Letting only graph and vertex bindings through
// matters to linkPartner, which takes every binding other than the vertex one for a graph.
bool partnerBinding(const Dn* dn) {
    return dn == nullptr || dn->nameBinding == GRAPH_NAME_BINDING || dn->nameBinding == VERTEX_NAME_BINDING;
}
}  // namespace

// Tells the vertex or graph a partner name names to add or drop this
// connection.
handlerReturnCode SimpleConnection7603::linkPartner(Dn* partner, operationType op, const char* label) {
    // No partner is not an error, so callers can pass the old or new endpoint without testing it.
    // A partner that is named but not found is traced, and the result stays HANDLER_DONE.
    if (partner == nullptr) return HANDLER_DONE;
    Dn* me = ownName(static_cast<Common7603*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    Top* t = _rootName.getInstance(partner);
    handlerReturnCode rc = HANDLER_DONE;
    if (partner->nameBinding == VERTEX_NAME_BINDING) {
        Vertex7603* v = t != nullptr ? dynamic_cast<Vertex7603*>(t) : nullptr;
        if (v == nullptr) notFound(label);
        else rc = v->handleLocalSimpleConnPartners(op, one);
    } else {
        Graph7603* g = t != nullptr ? dynamic_cast<Graph7603*>(t) : nullptr;
        if (g == nullptr) notFound(label);
        else rc = g->handleLocalSimpleConnPartners(op, one);
    }
    if (rc != 0) GtmForwardError(label);
    return rc;
}

// Stores the partner, records it in the creation or change builder and keeps the partner's list in
// step. A LOCAL_REPLACE that really changes the partner also clears the arc, so a caller that sets
// both must set the partner first. Giving the same partner again returns early and leaves the arc
// as it is.
handlerReturnCode SimpleConnection7603::handlePartnerEndpoint(operationType op, Dn*& value) {
    const char* label = "SimpleConnection7603: handlePartnerEndpoint";
    if (ownName(static_cast<Common7603*>(this), label) == nullptr) return HANDLER_CANNOT;
    switch (op) {
        case GET: value = partnerEndpoint; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: {
            if (op == LOCAL_REPLACE && value == partnerEndpoint) return HANDLER_DONE;
            // The binding is looked at before anything changes: a refused
            // partner leaves the old one linked and stored.
            if (!partnerBinding(value)) {
                GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
                return HANDLER_CANNOT;
            }
            // A first value goes to the creation builder, and only the new partner is told. There
            // is no old link to remove and the arc is not touched.
            if (op == INITIALIZE) {
                partnerEndpoint = value;
                auto* oc = static_cast<SimpleConnection7603OC*>(
                    GetNotifPtr(NOTIF_OC, static_cast<Common7603*>(this), SIMPLE_CONNECTION7603_ID));
                if (oc != nullptr) oc->partner = partnerEndpoint;
                else if (GtmGetError() != 0) GtmForwardError(label);
                return linkPartner(value, LOCAL_ADD, label);
            }
            auto* avc = static_cast<SimpleConnection7603AVC*>(
                GetNotifPtr(NOTIF_AVC, static_cast<Common7603*>(this), SIMPLE_CONNECTION7603_ID));
            if (avc != nullptr) {
                // The first old partner of a request is the one reported.
                if (!(avc->mask & CONN_PARTNER_CHANGED)) avc->oldPartner = partnerEndpoint;
                // If one request moves the partner from P1 to P2 and then to P3, the builder ends
                // with P1 as old and P3 as new.
                avc->newPartner = value;
                avc->mask |= CONN_PARTNER_CHANGED;
            } else if (GtmGetError() != 0) {
                GtmForwardError(label);
            }
            // The results of both linkPartner calls are left to its own trace; what this branch
            // returns is the outcome of clearing the arc.
            linkPartner(partnerEndpoint, LOCAL_REMOVE, label);
            partnerEndpoint = value;
            linkPartner(value, LOCAL_ADD, label);
            // A connection whose partner changes is no arc's details any more.
            Dn* none = nullptr;
            handlerReturnCode rc = handleEndpointForArc(LOCAL_REPLACE, none);
            if (rc != 0) GtmForwardError(label);
            return rc;
        }
        default: return refuse(label);
    }
}

SimpleConnection7603::~SimpleConnection7603() {
    // Calls linkPartner directly instead of handlePartnerEndpoint, so no attribute change is
    // recorded for a connection that is going away. It needs the connection's own name and so
    // comes before the name is handed over. The arc is left to the SimpleConnection destructor.
    linkPartner(partnerEndpoint, LOCAL_REMOVE, "SimpleConnection7603: destructor");
    partnerEndpoint = nullptr;
    // The deletion builder takes the name (the CTop part's) before the
    // states go to it.
    if (GetNotifPtr(NOTIF_OD, static_cast<CTop*>(this), SIMPLE_CONNECTION7603_ID) != nullptr)
        CTop::handOverName();
}

// A true result tells removeFromSupportedConnections that the name was dealt with here, so it
// skips the plain underlying list. The removal goes through handleIndexUnderlyingConnection, the
// same path as a requested one.
bool SimpleConnection7603::forgetIndexedName(Dn* name) {
    return forgetRow(indexUnderlyingConnection, name,
                     [this](ObjectLstSet& list) { handleIndexUnderlyingConnection(LOCAL_REMOVE, list); });
}
