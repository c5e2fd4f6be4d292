#include <new>

#include "gtmtrapshared.h"

namespace {

Common7603* commonOf(int kind, Top* instance) {
    bool known = kind == GRAPH_NAME_BINDING || kind == VERTEX_NAME_BINDING ||
                 (kind >= ARC_GRAPH_GRAPH_NAME_BINDING && kind <= ARC_VERTEX_VERTEX_NAME_BINDING);
    return known && instance != nullptr ? dynamic_cast<Common7603*>(instance) : nullptr;
}

template <class Get>
int copyOut(int kind, Top* instance, OctetString& out, const char* place, Get get) {
    Common7603* c = commonOf(kind, instance);
    if (c == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    OctetString lent;
    int rc = get(*c, lent);
    if (rc == 0 && lent.getLen() == 0) rc = gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE);
    if (rc == 0 && out.setOct(lent.getStrPtr(), lent.getLen()) != 0) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        rc = gtmCode(GTM_MEMORY_ERROR);
    }
    lent.restart();
    return rc;
}

}  // namespace

namespace Trap_Method {

int GetLabel(int kind, Top* instance, OctetString& out) {
    return copyOut(kind, instance, out, "Trap_Method: GetLabel",
                   [](Common7603& c, OctetString& v) { return c.handleLabel(GET, v); });
}

int GetIcon(int kind, Top* instance, OctetString& out) {
    return copyOut(kind, instance, out, "Trap_Method: GetIcon",
                   [](Common7603& c, OctetString& v) { return c.handleIcon(GET, v); });
}

EntryLst* GetVertexDeleteable(Entry&, Top* instance) {
    const char* place = "Trap_Method: GetVertexDeleteable";
    EntryLst* l = new (std::nothrow) EntryLst;
    Entry* e = new (std::nothrow) Entry();
    if (l == nullptr || e == nullptr || l->append(e) != ObjectLstOk) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        delete e;
        delete l;
        return nullptr;
    }
    e->setTableId(vertexTableId);
    e->setNotifId(gtmGetDeleteable);
    e->setNameBinding(VERTEX_NAME_BINDING);
    e->setValidAttributes(0);
    Vertex* v = instance != nullptr ? dynamic_cast<Vertex*>(instance) : nullptr;
    ObjectLstSet graphs;
    if (v == nullptr || v->handleLocalIsVertexOf(GET, graphs) != HANDLER_DONE) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        e->setApplVarId(static_cast<uint32_t>(-1));
    } else {
        e->setApplVarId(graphs.length() == 0 ? 1 : 0);
    }
    // The model lends its list.
    graphs.restart();
    return l;
}

}  // namespace Trap_Method
