// A graph's member arcs and attached arcs: the names its rows name, each
// arc told which graphs hold it, and the arc's side of those links.
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "indexhandler.h"
#include "modelutil.h"

using namespace gtmmodel;

// Keeps a graph's two sets of arcs, member and attached, in step with the sets of graph names that
// each arc holds. The static forms are the callbacks the graph's constructor gives its two index
// lists; they cast the owner back and end in arcSet, which passes a local add or remove to
// correlateGraph7603ToArc. That changes the graph's set first and then the arc's through
// holderSet, so a failed add has only the graph's side to undo. removeFromGraphsRelationships
// works from the other end and takes one arc out of the graphs named to it.
handlerReturnCode Graph7603::sHandleMemberArcs(void* owner, operationType op, ObjectLstSet& names) {
    return static_cast<Graph7603*>(owner)->handleMemberArcs(op, names);
}

handlerReturnCode Graph7603::sHandleGraphAttachedArcs(void* owner, operationType op, ObjectLstSet& names) {
    return static_cast<Graph7603*>(owner)->handleGraphAttachedArcs(op, names);
}

namespace {

// GET lends the set's header to value, while INITIALIZE empties the set and takes over value's
// list. Neither of these, nor REPL_DEF, touches the arcs' side; only the local add and remove do.
handlerReturnCode arcSet(Graph7603& g, ObjectLstLookupSet& set, bool attached, operationType op, ObjectLstSet& value,
                         const char* label) {
    handlerReturnCode rc = HANDLER_DONE;
    switch (op) {
        case GET: value.viewHeader(set); return HANDLER_DONE;
        case REPL_DEF: set.clearList(); return HANDLER_DONE;
        case INITIALIZE:
            set.clearList();
            set.takeHeader(value);
            return HANDLER_DONE;
        case LOCAL_ADD:
        case LOCAL_REMOVE: rc = g.correlateGraph7603ToArc(op, attached, value); break;
        default: return refuse(label);
    }
    if (rc != 0) GtmForwardError(label);
    return rc;
}

}  // namespace

handlerReturnCode Graph7603::handleMemberArcs(operationType op, ObjectLstSet& value) {
    return arcSet(*this, memberArcs, false, op, value, "Graph7603: handleMemberArcs");
}

handlerReturnCode Graph7603::handleGraphAttachedArcs(operationType op, ObjectLstSet& value) {
    return arcSet(*this, graphAttachedArcs, true, op, value, "Graph7603: handleGraphAttachedArcs");
}

// Works on the first name in names alone; further names are ignored. The same code serves both
// kinds of link, with attached choosing the graph's set and the matching handler of the arc.
handlerReturnCode Graph7603::correlateGraph7603ToArc(operationType op, bool attached, const ObjectLstSet& names) {
    const char* label = "Graph7603: correlateGraph7603ToArc";
    Dn* me = ownName(static_cast<Top*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    auto* arcName = static_cast<Dn*>(names.getFirst());
    if (arcName == nullptr) {
        GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
        return HANDLER_INVALID_VALUE;
    }
    auto* arc = instanceOf<Arc7603>(arcName);
    // A name with no arc behind it is reported but still counts as done, and the graph's set is
    // left as it was.
    if (arc == nullptr) {
        notFound(label);
        return HANDLER_DONE;
    }
    ObjectLstLookupSet& set = attached ? graphAttachedArcs : memberArcs;
    auto tell = [&](operationType o, ObjectLstSet& one) {
        return attached ? arc->handleLocalIsArcAttachedGraphOf(o, one) : arc->handleLocalIsArcMemberOf(o, one);
    };
    OneName one(me);
    if (op == LOCAL_ADD) {
        // The row joins only when both sides list each other: a graph
        // naming an arc that does not know it would outlive the arc's name.
        int r = one.whole() ? set.addElement(arcName) : 0;
        if (r == 0 || tell(LOCAL_ADD, one) != HANDLER_DONE) {
            // Only a result of -1 is taken back. Any other nonzero result means the name is left
            // in the set even though the call fails.
            if (r == -1) set.removeElement(arcName);
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            return HANDLER_CANNOT;
        }
        return HANDLER_DONE;
    }
    set.removeElement(arcName);
    // Telling the arc needs a one-name list. When that list could not be built, forgetHolder takes
    // the graph's name out directly, so a removal reaches both sides even when memory is short.
    if (one.whole()) tell(LOCAL_REMOVE, one);
    else arc->forgetHolder(me, attached);
    return HANDLER_DONE;
}

// Clears the arc from both the index rows and the set of names, using neither a change builder nor
// a list of its own.
void Graph7603::forgetArcRow(Dn* arc, bool attached) {
    ObjectLstIndex& index = attached ? indexAttachedArcs : indexMemberArcs;
    index.forget(arc);
    (attached ? graphAttachedArcs : memberArcs).removeElement(arc);
}

namespace {

handlerReturnCode holderSet(ObjectLstSet& set, operationType op, ObjectLstSet& value, const char* label) {
    switch (op) {
        case GET: value.viewHeader(set); return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE:
            set.clearList();
            set.takeHeader(value);
            return HANDLER_DONE;
        // A merge that fails is reported as a memory error, and the caller in
        // correlateGraph7603ToArc then takes the arc's name out of the graph again.
        case LOCAL_ADD:
            if (!set.merge(value)) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), label);
                return HANDLER_CANNOT;
            }
            return HANDLER_DONE;
        case LOCAL_REMOVE: set.difference(value); return HANDLER_DONE;
        default: return refuse(label);
    }
}

}  // namespace

handlerReturnCode Arc7603::handleLocalIsArcMemberOf(operationType op, ObjectLstSet& value) {
    return holderSet(localIsArcMemberOf, op, value, "Arc7603: handleLocalIsArcMemberOf");
}

handlerReturnCode Arc7603::handleLocalIsArcAttachedGraphOf(operationType op, ObjectLstSet& value) {
    return holderSet(localIsArcAttachedGraphOf, op, value, "Arc7603: handleLocalIsArcAttachedGraphOf");
}

void Arc7603::forgetHolder(Dn* graph, bool attached) {
    (attached ? localIsArcAttachedGraphOf : localIsArcMemberOf).removeElement(graph);
}

// Takes this arc out of every graph named in graphs and empties that list on the way. With which 0
// the member arcs are changed, with 1 the attached arcs. A failure does not stop the loop; the
// last one met is returned.
handlerReturnCode Arc7603::removeFromGraphsRelationships(ObjectLstSet& graphs, int which) {
    const char* label = "Arc7603: removeFromGraphsRelationships";
    Dn* me = ownName(static_cast<CTop*>(this), label);
    if (me == nullptr) return HANDLER_CANNOT;
    handlerReturnCode result = HANDLER_DONE;
    while (auto* name = static_cast<Dn*>(graphs.getFirst())) {
        // The name leaves the list before anything else is tried, so the loop ends even when a
        // graph is not found.
        graphs.remove(name);
        auto* g = instanceOf<Graph7603>(name);
        if (g == nullptr) {
            GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
            result = HANDLER_INVALID_VALUE;
            continue;
        }
        IndexElement* key = new (std::nothrow) IndexElement;
        ObjectLstSet list;
        if (key != nullptr && list.append(key) == ObjectLstOk) {
            key->dn = me;
            // The flag marks the name as the only field filled in; no index id is given for the
            // row.
            key->flags = INDEX_DN;
            if (which == 0) g->handleIndexMemberArcs(LOCAL_REMOVE, list);
            else g->handleIndexAttachedArcs(LOCAL_REMOVE, list);
        } else {
            delete key;
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            result = HANDLER_CANNOT;
        }
        // A row whose recorded removal could not be made still goes: it
        // would name the arc's freed name once the arc is gone.
        g->forgetArcRow(me, which == 1);
    }
    return result;
}
