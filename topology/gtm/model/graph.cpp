// A graph's members and what its deletion undoes.
#include "gtmmodel.h"
#include "gtmnotif.h"
#include "indexhandler.h"
#include "modelutil.h"

using namespace gtmmodel;

handlerReturnCode Graph7603::correlateGraph7603ToMember(operationType op, const ObjectLstSet& names) {
    const char* label = "Graph7603: correlateGraph7603ToMember";
    Dn* me = ownName(static_cast<Top*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    // A member joins only when both sides can list each other: a graph
    // listing a member that does not know it would outlive the member's
    // name.
    auto noMemory = [&] {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return HANDLER_CANNOT;
    };
    if (op == LOCAL_ADD && !one.whole()) return noMemory();
    for (ObjectListElement* c = names.firstCell(); c != nullptr; c = c->next) {
        Dn* member = static_cast<Dn*>(c->elementPtr);
        // The count is the index lists' business, not this walk's.
        int r = op == LOCAL_ADD ? collection.addElement(member) : collection.removeElement(member);
        if (op == LOCAL_ADD && r == 0) return noMemory();
        if (r != (op == LOCAL_ADD ? -1 : 2)) continue;
        Vertex* v = lookUp<Vertex>(VERTEX_ID, member);
        if (v == nullptr) {
            notFound(label);
            continue;
        }
        if (op == LOCAL_REMOVE && !one.whole()) {
            v->localIsVertexOf.removeElement(me);
            continue;
        }
        if (v->handleLocalIsVertexOf(op, one) != HANDLER_DONE) {
            collection.removeElement(member);
            return HANDLER_CANNOT;
        }
    }
    return HANDLER_DONE;
}

handlerReturnCode Graph7603::handleMember(operationType op, ObjectLstSet& value) {
    const char* label = "Graph7603: handleMember";
    handlerReturnCode rc;
    switch (op) {
        case GET:
        case INITIALIZE:
        case LOCAL_REPL_DEF: rc = handleCollection(op, value); break;
        case LOCAL_ADD:
        case LOCAL_REMOVE: rc = correlateGraph7603ToMember(op, value); break;
        default: return refuse(label);
    }
    if (rc != 0) GtmForwardError(label);
    return rc;
}

handlerReturnCode removeMemberFromGraphs(Vertex& member, const char* label) {
    Dn* me = ownName(static_cast<Top*>(&member), label);
    if (me == nullptr) return HANDLER_CANNOT;
    OneName one(me);
    while (Dn* holder = static_cast<Dn*>(member.localIsVertexOf.getFirst())) {
        member.localIsVertexOf.remove(holder);
        Top* t = _rootName.getInstance(holder);
        Graph7603* g = t != nullptr ? dynamic_cast<Graph7603*>(t) : nullptr;
        if (g == nullptr) {
            notFound(label);
            continue;
        }
        // The member's additional information stops naming it: a row with
        // an index keeps its place without a name, one without goes.
        ObjectLstSet view;
        g->handleMemberAddInfo(GET, view);
        IndexElement* info = nullptr;
        for (ObjectListElement* c = view.firstCell(); c != nullptr && info == nullptr; c = c->next) {
            auto* e = static_cast<IndexElement*>(c->elementPtr);
            if ((e->flags & INDEX_DN) && e->dn == me) info = e;
        }
        view.restart();
        if (info != nullptr && (info->flags & INDEX_ID)) {
            info->dn = nullptr;
            info->flags &= ~INDEX_DN;
        } else if (info != nullptr) {
            ObjectLstSet key;
            key.append(nameKey(me));
            g->handleMemberAddInfo(LOCAL_REMOVE, key);
        }
        // Its row among the members goes, which tells the collection; a
        // member that joined without a row leaves the collection itself.
        ObjectLstSet key;
        key.append(nameKey(me));
        g->handleIndexMembers(LOCAL_REMOVE, key);
        if (g->collection.isIn(me)) g->handleMember(LOCAL_REMOVE, one);
    }
    return HANDLER_DONE;
}

handlerReturnCode Graph7603::RemoveFromGraphs() { return removeMemberFromGraphs(*this, "Graph7603: RemoveFromGraphs"); }

handlerReturnCode Graph7603::deleteArcFromZEndpoint() {
    const char* label = "Graph7603: deleteArcFromZEndpoint";
    Dn* me = ownName(static_cast<Top*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    ObjectLstSet arcs;
    arcs.duplicate(attachedArcs);
    for (ObjectListElement* c = arcs.firstCell(); c != nullptr; c = c->next) {
        Dn* arcName = static_cast<Dn*>(c->elementPtr);
        Arc* arc = lookUp<Arc>(ARC_ID, arcName);
        if (arc == nullptr) {
            notFound(label);
            continue;
        }
        Dn* z = nullptr;
        arc->handleZEndpointName(GET, z);
        if (z != me) continue;
        int rc = _rootName.deleteInstance(arcName);
        if (rc == 5) GtmForwardError(label);
        else if (rc == 4) GtmMsg(static_cast<int>(0x95800003u), label);
    }
    return HANDLER_DONE;
}

Graph7603::~Graph7603() {
    deleteArcFromZEndpoint();
    RemoveFromGraphs();
    removeFromSimpleConnPartners();
    // The members stop naming this graph among those that hold them.
    ObjectLstSet members;
    members.duplicate(collection);
    correlateGraph7603ToMember(LOCAL_REMOVE, members);
    // The deletion builder takes the name: change builders that still name
    // the graph keep a valid name until the flush sends them first.
    if (GetNotifPtr(NOTIF_OD, this, GRAPH7603_ID) != nullptr) handOverName();
}
