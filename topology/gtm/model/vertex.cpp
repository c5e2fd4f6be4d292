// The arcs attached to a vertex or graph and the graphs it is a member of.
#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

handlerReturnCode Vertex::handleAttachedArcs(operationType op, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(attachedArcs); return HANDLER_DONE;
        case INITIALIZE:
            attachedArcs.clearList();
            attachedArcs.takeHeader(value);
            return HANDLER_DONE;
        case ADD:
        case LOCAL_ADD:
            // An arc left out must not keep this vertex as its end: the
            // vertex would go without telling it.
            if (!attachedArcs.merge(value)) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), "Vertex: handleAttachedArcs");
                return HANDLER_CANNOT;
            }
            return HANDLER_DONE;
        case REMOVE:
        case LOCAL_REMOVE: attachedArcs.difference(value); return HANDLER_DONE;
        case REPLACE:
        case REPL_DEF:
            if (attachedArcs.compare(value) == 0) {
                value.clearList();
                return HANDLER_DONE;
            }
            // Without an attribute-value-change record the old cells go.
            attachedArcs.clearList();
            if (op == REPLACE) attachedArcs.takeHeader(value);
            else value.clearList();
            return HANDLER_DONE;
        default: return refuse("Vertex: handleAttachedArcs");
    }
}

handlerReturnCode Vertex::handleLocalIsVertexOf(operationType op, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(localIsVertexOf); return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE:
            localIsVertexOf.clearList();
            localIsVertexOf.takeHeader(value);
            return HANDLER_DONE;
        case LOCAL_ADD:
            if (!localIsVertexOf.merge(value)) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), "Vertex: handleLocalIsVertexOf");
                return HANDLER_CANNOT;
            }
            return HANDLER_DONE;
        case LOCAL_REMOVE: localIsVertexOf.difference(value); return HANDLER_DONE;
        case LOCAL_REPL_DEF: localIsVertexOf.clearList(); return HANDLER_DONE;
        default: return refuse("Vertex: handleLocalIsVertexOf");
    }
}

handlerReturnCode Vertex::removeFromAttachedArcs() {
    Dn* own = ownName(static_cast<Top*>(this), "Vertex: removeFromAttachedArcs");
    if (own == nullptr) return HANDLER_CANNOT;
    // Each arc is taken out before it is told, so its call back finds
    // nothing to remove; the set is restored for the deletion record.
    ObjectLstSet kept;
    kept.duplicate(attachedArcs);
    while (Dn* arcName = static_cast<Dn*>(attachedArcs.getFirst())) {
        attachedArcs.remove(arcName);
        Arc* arc = lookUp<Arc>(ARC_ID, arcName);
        if (arc == nullptr) {
            notFound("Vertex: removeFromAttachedArcs");
            continue;
        }
        Dn* end = nullptr;
        Dn* none = nullptr;
        arc->handleAEndpointName(GET, end);
        if (end == own) arc->handleAEndpointName(LOCAL_REPLACE, none);
        arc->handleZEndpointName(GET, end);
        if (end == own) arc->handleZEndpointName(LOCAL_REPLACE, none);
    }
    attachedArcs.clearList();
    attachedArcs.takeHeader(kept);
    return HANDLER_DONE;
}

Vertex::~Vertex() {
    removeFromAttachedArcs();
    attachedArcs.clearList();
    localIsVertexOf.clearList();
}
