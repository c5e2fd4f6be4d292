// Names and objects for the naming-tree and model tests.
#pragma once

#include <cstring>
#include <string>

#include "gtmnametree.h"

namespace gtmtest {

inline OctetString S(const char* t) { return OctetString(t, static_cast<unsigned int>(strlen(t))); }

// Filled names, released by the callee that takes them or by releaseDn.
inline Dn* graphDn(const char* protocol, const char* name) {
    OctetString p = S(protocol), n = S(name);
    Dn* dn = new Dn(GRAPH_NAME_BINDING);
    dn->setIndex(&p, &n);
    return dn;
}
inline Dn* vertexDn(long protocol, const char* name) {
    OctetString n = S(name);
    Dn* dn = new Dn(VERTEX_NAME_BINDING);
    dn->setIndex(protocol, &n);
    return dn;
}
inline Dn* sapDn(long protocol, const char* address) {
    OctetString a = S(address);
    Dn* dn = new Dn(SAP_NAME_BINDING);
    dn->setIndex(protocol, &a);
    return dn;
}
inline Dn* connOfGraphDn(const char* protocol, const char* name, long index) {
    OctetString p = S(protocol), n = S(name);
    Dn* dn = new Dn(SIMPLE_CONN_GRAPH_NAME_BINDING);
    dn->setIndex(&p, &n, index);
    return dn;
}
inline Dn* connOfVertexDn(long protocol, const char* name, long index) {
    OctetString n = S(name);
    Dn* dn = new Dn(SIMPLE_CONN_VERTEX_NAME_BINDING);
    dn->setIndex(protocol, &n, index);
    return dn;
}
inline Dn* arcGGDn(const char* ap, const char* an, const char* zp, const char* zn, long index) {
    OctetString a = S(ap), b = S(an), c = S(zp), d = S(zn);
    Dn* dn = new Dn(ARC_GRAPH_GRAPH_NAME_BINDING);
    dn->setIndex(&a, &b, &c, &d, index);
    return dn;
}
inline Dn* arcGVDn(const char* ap, const char* an, long zp, const char* zn, long index) {
    OctetString a = S(ap), b = S(an), d = S(zn);
    Dn* dn = new Dn(ARC_GRAPH_VERTEX_NAME_BINDING);
    dn->setIndex(&a, &b, zp, &d, index);
    return dn;
}
inline Dn* arcVGDn(long ap, const char* an, const char* zp, const char* zn, long index) {
    OctetString b = S(an), c = S(zp), d = S(zn);
    Dn* dn = new Dn(ARC_VERTEX_GRAPH_NAME_BINDING);
    dn->setIndex(ap, &b, &c, &d, index);
    return dn;
}
inline Dn* arcVVDn(long ap, const char* an, long zp, const char* zn, long index) {
    OctetString b = S(an), d = S(zn);
    Dn* dn = new Dn(ARC_VERTEX_VERTEX_NAME_BINDING);
    dn->setIndex(ap, &b, zp, &d, index);
    return dn;
}

// A row of an index list naming dn (none: no name) under index id (below
// 0: no index), for a handler to take.
inline IndexElement* indexRow(int id, Dn* dn) {
    auto* e = new IndexElement;
    e->indexId = id;
    e->dn = dn;
    e->flags = (id >= 0 ? uint32_t{INDEX_ID} : 0u) | (dn != nullptr ? uint32_t{INDEX_DN} : 0u);
    return e;
}

// Creates an instance, which must be new.
inline Top* make(NameTree& tree, Dn* dn) {
    Top* t = nullptr;
    int rc = tree.createOrGetInstance(dn, t);
    return rc == 2 ? t : nullptr;
}

// Whether a name is in the tree; the name is released.
inline bool has(NameTree& tree, Dn* dn) {
    Top* t = tree.getInstance(dn);
    releaseDn(dn);
    return t != nullptr;
}

// The nodes below a value node, the node itself not counted.
inline int nodesBelow(const AvaComponent* a) {
    int n = 0;
    for (ObjectListElement* c = a->schemeLst.firstCell(); c != nullptr; c = c->next) {
        const SchemeComponent* s = static_cast<const SchemeComponent*>(c->elementPtr);
        n++;
        for (ObjectListElement* d = s->avaLst.firstCell(); d != nullptr; d = d->next)
            n += 1 + nodesBelow(static_cast<const AvaComponent*>(d->elementPtr));
    }
    return n;
}

}  // namespace gtmtest
