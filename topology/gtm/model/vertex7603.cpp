// The vertex model object: its SAP index, ownership and location, each
// change recorded in the vertex's builders, and what its deletion undoes.
#include "gtmnametree.h"
#include "gtmnotif.h"
#include "indexhandler.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

// A null builder is not always a failure: the error code decides. Only a nonzero GtmGetError is
// forwarded under the caller's label, so a builder withheld without an error passes silently.
void unrecorded(const char* label) {
    if (GtmGetError() != 0) GtmForwardError(label);
}

}  // namespace

Vertex7603::Vertex7603(Dn* dn) : Top(dn) {
    // The list keeps this object as a void pointer and sChoiceHandler casts it back to Vertex7603.
    // A base pointer registered here would make that cast wrong.
    indexLocalSapNames.setOwner(this, &Vertex7603::sChoiceHandler);
    auto* oc = static_cast<Vertex7603OC*>(GetNotifPtr(NOTIF_OC, this, VERTEX7603_ID));
    if (oc != nullptr) oc->values.vertexMine = vertexMine;
}

Vertex7603::~Vertex7603() {
    // The links are undone while the vertex still holds its name. Taking out the SAPs goes through
    // handleIndexLocalSapNames, the same path as an ordinary change, so it has to come before the
    // name is handed over below.
    removeFromSimpleConnPartners();
    removeMemberFromGraphs(*this, "Vertex7603: destructor");
    removeFromSaps();
    vertexLocation.clear();
    // The deletion builder takes the name: the change builders that still
    // name the vertex keep a valid name until the flush, which sends them
    // before the deletion.
    auto* od = static_cast<Vertex7603OD*>(GetNotifPtr(NOTIF_OD, this, VERTEX7603_ID));
    if (od != nullptr) {
        od->values.vertexMine = vertexMine;
        // From here the name belongs to the builder, whose restart releases it. Without a builder
        // this call is skipped and the name is not handed over.
        handOverName();
    } else {
        unrecorded("Vertex7603: destructor");
    }
}

handlerReturnCode Vertex7603::sChoiceHandler(void* owner, operationType op, ObjectLstSet& names) {
    return static_cast<Vertex7603*>(owner)->choiceHandler(op, names);
}

// _choiceService selects which SAP set the names are meant for, and must be set before the list
// calls back. Any value but 1 or 2 is reported and neither set is touched.
handlerReturnCode Vertex7603::choiceHandler(operationType op, ObjectLstSet& names) {
    switch (_choiceService) {
        case 1: return handleLocalUsedSaps(op, names);
        case 2: return handleLocalProvidedSaps(op, names);
        default:
            GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), "Vertex7603: choiceHandler");
            return HANDLER_INVALID_VALUE;
    }
}

handlerReturnCode Vertex7603::handleIndexLocalSapNames(operationType op, ObjectLstSet& value) {
    const char* label = "Vertex7603: handleIndexLocalSapNames";
    switch (op) {
        case GET: value.viewHeader(indexLocalSapNames); return HANDLER_DONE;
        case INITIALIZE: {
            indexLocalSapNames.clear();
            indexLocalSapNames.takeHeader(value);
            // The creation builder sees the SAPs the vertex starts with.
            auto* oc = static_cast<Vertex7603OC*>(GetNotifPtr(NOTIF_OC, static_cast<Vertex*>(this), VERTEX7603_ID));
            // The builder gets a view sharing the vertex's cells, so its restart has to forget the
            // list and not free it.
            if (oc != nullptr) oc->sapIndex.viewHeader(indexLocalSapNames);
            else if (GtmGetError() != 0) GtmForwardError(label);
            return HANDLER_DONE;
        }
        // The three changes share one routine. It is given the builder's sapIndex member and the
        // mask bit, which Vertex7603AVC::buildTrap and restart later test.
        case LOCAL_ADD:
        case LOCAL_REPLACE:
        case LOCAL_REMOVE:
            return indexListChange<Vertex7603AVC>(this, VERTEX7603_ID, NOTIF_VERTEX_ROW, indexLocalSapNames,
                                                  &Vertex7603AVC::sapIndex, VERTEX_SAP_INDEX_CHANGED, op, value,
                                                  label);
        default: return refuse(label);
    }
}

handlerReturnCode Vertex7603::removeFromSaps() {
    // The head is fetched anew on each pass because the removal changes the list; the loop ends
    // when the list is empty.
    while (auto* first = static_cast<IndexElement*>(indexLocalSapNames.getFirst())) {
        auto* request = new IndexElement;
        request->indexId = first->indexId;
        request->flags = INDEX_ID;
        // An element with an index id is requested by that id alone. One without is requested by
        // name, and then the id copied above does not count, as INDEX_ID is not set in the
        // request.
        if (!(first->flags & INDEX_ID)) {
            request->dn = first->dn;
            request->flags = INDEX_DN;
        }
        ObjectLstSet list;
        list.append(request);
        handleIndexLocalSapNames(LOCAL_REMOVE, list);
        // An element the index could not find by either key would come
        // back for ever: it goes here.
        if (indexLocalSapNames.getFirst() == first) {
            // The qualified call uses the plain list's removal by pointer, not the index's own,
            // which has just failed to match this element. The delete follows because the list was
            // its holder.
            indexLocalSapNames.ObjectLst::remove(first);
            delete first;
        }
    }
    return HANDLER_DONE;
}

handlerReturnCode Vertex7603::handleVertexMine(operationType op, int& value) {
    const char* label = "Vertex7603: handleVertexMine";
    switch (op) {
        case GET: value = vertexMine; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: {
            // The check comes before any write, so a refused value leaves both the vertex and its
            // builders as they were.
            if (value != 1 && value != 2) {
                GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
                return HANDLER_INVALID_VALUE;
            }
            if (op == INITIALIZE) {
                vertexMine = value;
                auto* oc = static_cast<Vertex7603OC*>(GetNotifPtr(NOTIF_OC, this, VERTEX7603_ID));
                if (oc != nullptr) oc->values.vertexMine = vertexMine;
                else unrecorded(label);
                return HANDLER_DONE;
            }
            // An equal value returns before a change builder is asked for, so it causes no
            // notification.
            if (value == vertexMine) return HANDLER_DONE;
            auto* avc = static_cast<Vertex7603AVC*>(GetNotifPtr(NOTIF_AVC, this, VERTEX7603_ID));
            if (avc != nullptr) {
                // The old value is kept only for the first change since the builder's restart.
                // With 1 to 2 and then 2 to 1, the record ends with old 1 and new 1, still marked
                // as changed.
                if (!(avc->mask & VERTEX_MINE_CHANGED)) avc->oldValues.vertexMine = vertexMine;
                avc->newValues.vertexMine = value;
                avc->mask |= VERTEX_MINE_CHANGED;
            } else {
                unrecorded(label);
            }
            // The vertex changes even when no builder could be had; only the record of it is lost.
            vertexMine = value;
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Vertex7603::handleVertexLocation(operationType op, OctetString& value) {
    const char* label = "Vertex7603: handleVertexLocation";
    switch (op) {
        case GET: value.copy(vertexLocation); return HANDLER_DONE;
        case INITIALIZE: {
            vertexLocation.clear();
            vertexLocation.copy(value);
            value.restart();
            auto* oc = static_cast<Vertex7603OC*>(GetNotifPtr(NOTIF_OC, this, VERTEX7603_ID));
            // The builder borrows the address of the vertex's own string, so Vertex7603OC::restart
            // resets this pointer without deleting it.
            if (oc != nullptr) oc->values.vertexLocation = &vertexLocation;
            else unrecorded(label);
            return HANDLER_DONE;
        }
        case LOCAL_REPLACE: {
            // The caller's string is used up on this path too: it is cleared here, and restarted
            // after a real change.
            if (vertexLocation == value) {
                value.clear();
                return HANDLER_DONE;
            }
            auto* avc = static_cast<Vertex7603AVC*>(GetNotifPtr(NOTIF_AVC, this, VERTEX7603_ID));
            // The first change moves the current string into a heap object that
            // Vertex7603AVC::restart deletes. A later change, or one without a builder, just
            // clears it. For A to B to C the record keeps A, B is cleared, and the new value reads
            // C.
            if (avc != nullptr && !(avc->mask & VERTEX_LOCATION_CHANGED)) {
                auto* old = new OctetString;
                old->copy(vertexLocation);
                vertexLocation.restart();
                avc->oldValues.vertexLocation = old;
            } else {
                vertexLocation.clear();
            }
            vertexLocation.copy(value);
            value.restart();
            if (avc != nullptr) {
                // This is the address of the live member, so a further change before the flush
                // shows through it.
                avc->newValues.vertexLocation = &vertexLocation;
                avc->mask |= VERTEX_LOCATION_CHANGED;
            } else {
                unrecorded(label);
            }
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

// Vertex7603AVC::restart calls this for a replaced SAP. A null name, a name with no instance and
// an instance that is not a Sap2 all count as done, since there is nothing to delete.
handlerReturnCode DeleteOldSapIfEmpty(Dn* sap) {
    const char* label = "DeleteOldSapIfEmpty";
    if (sap == nullptr) return HANDLER_DONE;
    Top* t = _rootName.getInstance(sap);
    auto* s = t != nullptr ? dynamic_cast<Sap2*>(t) : nullptr;
    if (s == nullptr) return HANDLER_DONE;
    // Views of the SAP's sets: forgotten, never freed.
    ObjectLstSet users, providers;
    s->HandleUserEntityNames(GET, users);
    bool unused = users.length() == 0;
    users.restart();
    // The providers are fetched only when there are no users, as one user is enough to keep the
    // SAP.
    if (unused) {
        s->HandleProviderEntityNames(GET, providers);
        unused = providers.length() == 0;
        providers.restart();
    }
    if (!unused) return HANDLER_DONE;
    // Only the result 5 is treated as a failure; then the pending error code becomes the return
    // value.
    if (_rootName.deleteInstance(sap) == 5) {
        GtmForwardError(label);
        return static_cast<handlerReturnCode>(GtmGetError());
    }
    return HANDLER_DONE;
}
