// The SAPs a vertex uses and provides, mirrored in each SAP's user and
// provider names.
#include <cstdlib>

#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

// Keeps an entity's lists of used and provided SAPs in step with the entity names each SAP holds.
// The list handlers route LOCAL_ADD and LOCAL_REMOVE through the correlate methods, which all end
// in correlateSaps; that changes the entity's own list first and then passes the entity's name to
// the SAP. INITIALIZE only takes the list over and tells no SAP. The destructor runs the removals
// once more for whatever is still listed.
enum Side { USED, PROVIDED };

// The list walked must not be the entity's own: a removal would take cells away from under the
// loop. An unknown SAP does not stop the walk; the remaining ones are still told and the result
// becomes HANDLER_CANNOT.
handlerReturnCode correlateSaps(CommunicationsEntity& self, ObjectLstSet& own, const ObjectLstSet& saps, bool add,
                                Side side, const char* label) {
    Dn* me = ownName(static_cast<Top*>(&self), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    handlerReturnCode result = HANDLER_DONE;
    for (ObjectListElement* c = saps.firstCell(); c != nullptr; c = c->next) {
        Dn* name = static_cast<Dn*>(c->elementPtr);
        // Goes on only if the own list really changed, which addElement reports as -1 and
        // removeElement as 2. Adding a name that is already listed gives another result, so its
        // SAP is not told twice.
        if ((add ? own.addElement(name) : own.removeElement(name)) != (add ? -1 : 2)) continue;
        Top* t = _rootName.getInstance(name);
        Sap2* sap = t != nullptr ? dynamic_cast<Sap2*>(t) : nullptr;
        if (sap == nullptr) {
            result = HANDLER_CANNOT;
            notFound(label);
            continue;
        }
        operationType op = add ? LOCAL_ADD : LOCAL_REMOVE;
        if (side == USED) sap->HandleUserEntityNames(op, one);
        else sap->HandleProviderEntityNames(op, one);
    }
    return result;
}

}  // namespace

handlerReturnCode CommunicationsEntity::correlateAddCommEntToUsedSap(const ObjectLstSet& saps) {
    return correlateSaps(*this, localUsedSaps, saps, true, USED, "CommunicationsEntity: correlateAddCommEntToUsedSap");
}
handlerReturnCode CommunicationsEntity::correlateRemoveCommEntToUsedSap(const ObjectLstSet& saps) {
    return correlateSaps(*this, localUsedSaps, saps, false, USED,
                         "CommunicationsEntity: correlateRemoveCommEntToUsedSap");
}
handlerReturnCode CommunicationsEntity::correlateAddCommEntToProvidedSap(const ObjectLstSet& saps) {
    return correlateSaps(*this, localProvidedSaps, saps, true, PROVIDED,
                         "CommunicationsEntity: correlateAddCommEntToProvidedSap");
}
handlerReturnCode CommunicationsEntity::correlateRemoveCommEntToProvidedSap(const ObjectLstSet& saps) {
    return correlateSaps(*this, localProvidedSaps, saps, false, PROVIDED,
                         "CommunicationsEntity: correlateRemoveCommEntToProvidedSap");
}

// The destructor passes the stored text to free(), so it has to come from malloc or a relative,
// not from new.
handlerReturnCode CommunicationsEntity::handleCommunicationsEntityId(operationType op, char*& value) {
    return replaceOwnedText(op, communicationsEntityId, value, "CommunicationsEntity: handleCommunicationsEntityId");
}

namespace {
template <typename Add, typename Remove>
handlerReturnCode sapListHandler(operationType op, ObjectLstSet& own, ObjectLstSet& value, Add add, Remove remove,
                                 const char* label) {
    switch (op) {
        case GET: value.viewHeader(own); return HANDLER_DONE;
        case INITIALIZE:
            own.clearList();
            own.takeHeader(value);
            return HANDLER_DONE;
        // A failure here does not undo the call: names already added or removed stay so in the own
        // list, even where the SAP was not found.
        case LOCAL_ADD: return add(value) != 0 ? HANDLER_PROPAGATION_FAILED : HANDLER_DONE;
        case LOCAL_REMOVE: return remove(value) != 0 ? HANDLER_PROPAGATION_FAILED : HANDLER_DONE;
        default: return refuse(label);
    }
}
}  // namespace

handlerReturnCode CommunicationsEntity::handleLocalUsedSaps(operationType op, ObjectLstSet& value) {
    return sapListHandler(
        op, localUsedSaps, value, [this](const ObjectLstSet& s) { return correlateAddCommEntToUsedSap(s); },
        [this](const ObjectLstSet& s) { return correlateRemoveCommEntToUsedSap(s); },
        "CommunicationsEntity: handleLocalUsedSaps");
}

handlerReturnCode CommunicationsEntity::handleLocalProvidedSaps(operationType op, ObjectLstSet& value) {
    return sapListHandler(
        op, localProvidedSaps, value, [this](const ObjectLstSet& s) { return correlateAddCommEntToProvidedSap(s); },
        [this](const ObjectLstSet& s) { return correlateRemoveCommEntToProvidedSap(s); },
        "CommunicationsEntity: handleLocalProvidedSaps");
}

// The SAPs are told as the entity goes: without the vertex's SAP index to
// unlink them first, a SAP would go on naming an entity that is gone.
CommunicationsEntity::~CommunicationsEntity() {
    // Copies are walked because each removal shortens the member lists themselves.
    ObjectLstSet used, provided;
    used.duplicate(localUsedSaps);
    provided.duplicate(localProvidedSaps);
    correlateRemoveCommEntToUsedSap(used);
    correlateRemoveCommEntToProvidedSap(provided);
    free(communicationsEntityId);
    communicationsEntityId = nullptr;
    // Clears what the removals left behind, for instance everything when ownName gave no name and
    // correlateSaps returned at once.
    localUsedSaps.clearList();
    localProvidedSaps.clearList();
}
