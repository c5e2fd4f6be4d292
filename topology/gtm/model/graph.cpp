// A graph's members and what its deletion undoes.
#include <new>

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
        IndexElement* info = static_cast<ObjectLstIndex&>(view).findByDn(me);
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


handlerReturnCode Graph7603::deleteIndexMembers() {
    // A member whose row is dropped leaves the collection when the graph
    // goes, which unlinks it.
    return deleteRows(
        indexMembers, [this](ObjectLstSet& key) { handleIndexMembers(LOCAL_REMOVE, key); },
        [this](IndexElement* e) { indexMembers.drop(e); }, "Graph7603: deleteIndexMembers");
}

handlerReturnCode Graph7603::deleteIndexMemberArcs() {
    return deleteRows(
        indexMemberArcs, [this](ObjectLstSet& key) { handleIndexMemberArcs(LOCAL_REMOVE, key); },
        [this](IndexElement* e) { dropArcRow(e, false); }, "Graph7603: deleteIndexMemberArcs");
}

handlerReturnCode Graph7603::deleteIndexAttachedArcs() {
    return deleteRows(
        indexAttachedArcs, [this](ObjectLstSet& key) { handleIndexAttachedArcs(LOCAL_REMOVE, key); },
        [this](IndexElement* e) { dropArcRow(e, true); }, "Graph7603: deleteIndexAttachedArcs");
}

handlerReturnCode Graph7603::deleteAddMember() {
    return deleteRows(
        memberAddInfo, [this](ObjectLstSet& key) { handleMemberAddInfo(LOCAL_REMOVE, key); },
        [this](IndexElement* e) { memberAddInfo.drop(e); }, "Graph7603: deleteAddMember");
}

handlerReturnCode Graph7603::deleteAddGraph() {
    const char* label = "Graph7603: deleteAddGraph";
    handlerReturnCode result = HANDLER_DONE;
    while (auto* first = static_cast<AddInfoElement*>(graphAddInfo.getFirst())) {
        auto* key = new (std::nothrow) AddInfoElement;
        ObjectLstSet one;
        if (key != nullptr && one.append(key) == ObjectLstOk) {
            key->indexId = first->indexId;
            key->flags = ADDINFO_INDEX;
            handleGraphAddInfo(LOCAL_REMOVE, one);
        } else {
            delete key;
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            result = HANDLER_CANNOT;
        }
        if (graphAddInfo.getFirst() == first) {
            graphAddInfo.ObjectLst::remove(first);
            delete first;
        }
    }
    return result;
}

void Graph7603::dropArcRow(IndexElement* row, bool attached) {
    Dn* arc = (row->flags & INDEX_DN) ? row->dn : nullptr;
    (attached ? indexAttachedArcs : indexMemberArcs).drop(row);
    if (arc == nullptr) return;
    (attached ? graphAttachedArcs : memberArcs).removeElement(arc);
    Dn* me = nullptr;
    handleInternalObjectDN(GET, me);
    if (auto* a = instanceOf<Arc7603>(arc)) a->forgetHolder(me, attached);
}

Graph7603::~Graph7603() {
    deleteArcFromZEndpoint();
    RemoveFromGraphs();
    removeFromSimpleConnPartners();
    deleteIndexMembers();
    deleteIndexMemberArcs();
    deleteIndexAttachedArcs();
    deleteAddMember();
    deleteAddGraph();
    // Members that joined without a row stop naming this graph among those
    // that hold them.
    ObjectLstSet members;
    members.duplicate(collection);
    correlateGraph7603ToMember(LOCAL_REMOVE, members);
    // Arcs named without a row stop naming it too.
    Dn* me = nullptr;
    handleInternalObjectDN(GET, me);
    for (bool attached : {false, true}) {
        ObjectLstLookupSet& set = attached ? graphAttachedArcs : memberArcs;
        while (auto* arc = static_cast<Dn*>(set.getFirst())) {
            set.remove(arc);
            if (auto* a = instanceOf<Arc7603>(arc)) a->forgetHolder(me, attached);
        }
    }
    // The deletion builder takes the name: change builders that still name
    // the graph keep a valid name until the flush sends them first.
    if (GetNotifPtr(NOTIF_OD, this, GRAPH7603_ID) != nullptr) handOverName();
}
