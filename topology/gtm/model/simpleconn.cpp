// A simple connection's arc (the arc it is a details connection of) and its
// partner connection, both kept on the other side too.
#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {
CTop* rootOf(SimpleConnection* s) { return static_cast<CTop*>(s); }
// Null stands both for a name no object has and for an object that is not an Arc, so callers
// handle the two cases alike.
Arc* arcNamed(const Dn* dn) {
    Top* t = _rootName.getInstance(dn);
    return t != nullptr ? dynamic_cast<Arc*>(t) : nullptr;
}
SimpleConnection* connectionNamed(const Dn* dn) {
    Top* t = _rootName.getInstance(dn);
    return t != nullptr ? dynamic_cast<SimpleConnection*>(t) : nullptr;
}
}  // namespace

// Undoes the link from the arc's side: it looks up the arc by name, reads its A and Z details and
// clears whichever holds this connection's own name. Names are compared as pointers, so this
// relies on the arc holding the very Dn that ownName returns. With no arc stored there is nothing
// to undo and the result is HANDLER_DONE.
handlerReturnCode SimpleConnection::removeFromAOrZDetails() {
    const char* label = "SimpleConnection: removeFromAOrZDetails";
    if (endpointForArc == nullptr) return HANDLER_DONE;
    Dn* me = ownName(rootOf(this), "SimpleConnection: removeFromAOrZDetail");
    if (me == nullptr) return HANDLER_CANNOT;
    Arc* arc = arcNamed(endpointForArc);
    if (arc == nullptr) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    // Cleared only once the arc is found and before it is changed, so a later failure in this
    // method still leaves the field null.
    endpointForArc = nullptr;
    Dn* details = nullptr;
    Dn* none = nullptr;
    if (arc->handleADetails(GET, details) != 0) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    // An end that names another connection is left alone; only an end holding this one is replaced
    // by null.
    if (details == me && arc->handleADetails(LOCAL_REPLACE, none) != 0) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    // Both ends are looked at: a connection that details both must not be
    // left named at one of them once it is gone.
    if (arc->handleZDetails(GET, details) != 0) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    if (details == me && arc->handleZDetails(LOCAL_REPLACE, none) != 0) {
        GtmForwardError(label);
        return HANDLER_CANNOT;
    }
    return HANDLER_DONE;
}

// Checks that the arc already names this connection as its A or Z details. A null name counts as a
// match, which lets a caller clear the field; a failed lookup or GET counts as no match.
bool SimpleConnection::arcIsPointingToMe(Dn* arcName) {
    const char* label = "SimpleConnection: arcIsPointingToMe";
    if (arcName == nullptr) return true;
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return false;
    Arc* arc = arcNamed(arcName);
    if (arc == nullptr) {
        GtmForwardError(label);
        return false;
    }
    Dn* details = nullptr;
    if (arc->handleADetails(GET, details) != 0) {
        GtmForwardError(label);
        return false;
    }
    if (details == me) return true;
    if (arc->handleZDetails(GET, details) != 0) {
        GtmForwardError(label);
        return false;
    }
    return details == me;
}

// The arc's side has to be set first. On LOCAL_REPLACE, a name whose arc does not yet list this
// connection in its A or Z details is stored as null, and the call still returns HANDLER_DONE. The
// old arc is released before the new one is checked.
handlerReturnCode SimpleConnection::handleEndpointForArc(operationType op, Dn*& value) {
    const char* label = "SimpleConnection: handleEndpointForArc";
    switch (op) {
        case GET: value = endpointForArc; return HANDLER_DONE;
        case INITIALIZE:
            if (removeFromAOrZDetails() != 0) GtmForwardError(label);
            if (arcIsPointingToMe(value)) endpointForArc = value;
            return HANDLER_DONE;
        case LOCAL_REPLACE:
            if (value == endpointForArc) return HANDLER_DONE;
            if (removeFromAOrZDetails() != 0) GtmForwardError(label);
            endpointForArc = arcIsPointingToMe(value) ? value : nullptr;
            return HANDLER_DONE;
        default: return refuse("handleEndpointForArc");
    }
}

// Failures are traced but not returned, so a partner that cannot be found does not stop the caller
// from changing its own side.
handlerReturnCode SimpleConnection::updatePartnerConnectionAttrOfPartner(Dn* partner, Dn* value) {
    const char* label = "SimpleConnection: updatePartnerConnectionAttrOfPartner";
    if (partner == nullptr) return HANDLER_DONE;
    SimpleConnection* other = connectionNamed(partner);
    if (other == nullptr) {
        GtmForwardError(label);
        return HANDLER_DONE;
    }
    if (other->handlePartnerConnection(LOCAL_REPLACE, value) != 0) GtmForwardError(label);
    return HANDLER_DONE;
}

// Take A with no partner being given B: A stores B and calls B with A's name; B stores A and calls
// A with B's name, which A already holds, so the exchange ends. If B was paired with C, B first
// clears its field and tells C null, so no third connection keeps a stale partner.
handlerReturnCode SimpleConnection::handlePartnerConnection(operationType op, Dn*& value) {
    const char* label = "SimpleConnection: handlePartnerConnection";
    Dn* me = ownName(rootOf(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    switch (op) {
        case GET: value = partnerConnection; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: {
            if (op == LOCAL_REPLACE && value == partnerConnection) return HANDLER_DONE;
            // Each side sets its own field before it tells the other, whose
            // call back then finds the value equal and stops.
            Dn* previous = partnerConnection;
            partnerConnection = nullptr;
            if (updatePartnerConnectionAttrOfPartner(previous, nullptr) != 0) GtmForwardError(label);
            partnerConnection = value;
            if (updatePartnerConnectionAttrOfPartner(value, me) != 0) GtmForwardError(label);
            return HANDLER_DONE;
        }
        default: return refuse("SimpleConnection:: handlePartnerConnection");
    }
}

SimpleConnection::~SimpleConnection() {
    if (removeFromAOrZDetails() != 0) GtmForwardError("SimpleConnection: destructor");
    // The field is emptied before the partner is told, so a call back with null finds the values
    // equal and goes no further.
    Dn* previous = partnerConnection;
    partnerConnection = nullptr;
    updatePartnerConnectionAttrOfPartner(previous, nullptr);
}
