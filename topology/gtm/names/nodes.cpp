// The nodes of the naming tree: their destruction and the pruning of the
// fathers they leave empty.
#include "avaindex.h"
#include "gtmnametree.h"

namespace {

bool ownsString(rdnAttr7603Type attr) {
    return attr == VERTEX_NAME_RDN || attr == GRAPH_PROTOCOL_RDN || attr == GRAPH_NAME_RDN ||
           attr == SAP_ADDRESS_RDN;
}

}  // namespace

AvaComponent::AvaComponent()
    : instance(nullptr), dn(nullptr), fatherScheme(nullptr), inDelete(0), hashNext(nullptr), hash(0) {
    value.indexId = 0;
}

void AvaComponent::destroySchemes() {
    // Each scheme detaches itself from this node as it goes.
    while (SchemeComponent* s = static_cast<SchemeComponent*>(schemeLst.getFirst())) delete s;
    schemeLst.clearList();
}

void AvaComponent::detachFromFather() {
    SchemeComponent* father = fatherScheme;
    if (father == nullptr) return;
    fatherScheme = nullptr;
    if (father->index != nullptr) father->index->remove(this);
    if (father->avaLst.remove(this) != ObjectLstOk) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NodeNameTree: ~AvaComponent");
        return;
    }
    if (father->avaLst.length() == 0 && !father->inDelete) delete father;
}

AvaComponent::~AvaComponent() {
    inDelete = 1;
    // The instance stays on its node while it goes: the objects it unlinks
    // itself from look it up by its name as they let it go, by the tree's
    // search, since the name (which the instance releases or hands over)
    // stops pointing here first.
    if (instance != nullptr) {
        if (dn != nullptr && dn->heldBy == this) dn->heldBy = nullptr;
        delete instance;
        instance = nullptr;
    }
    destroySchemes();
    // The father's index hashes the value: take the node out before its
    // string goes.
    bool owned = fatherScheme != nullptr && ownsString(fatherScheme->attr);
    detachFromFather();
    if (owned) delete value.name;
}

void AvaComponent::removeSubtree() {
    // The node stays: its last scheme going must not prune it.
    unsigned char was = inDelete;
    inDelete = 1;
    destroySchemes();
    inDelete = was;
    detachFromFather();
}

SchemeComponent::SchemeComponent() : attr(ROOT_RDN), fatherAva(nullptr), inDelete(0), index(nullptr) {}

void SchemeComponent::destroyValues() {
    // A value node's destructor takes it out of this list and the index.
    while (AvaComponent* a = static_cast<AvaComponent*>(avaLst.getFirst())) delete a;
    avaLst.clearList();
    delete index;
    index = nullptr;
}

void SchemeComponent::detachFromFather() {
    AvaComponent* father = fatherAva;
    if (father == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NodeNameTree: ~SchemeComponent");
        return;
    }
    fatherAva = nullptr;
    if (father->schemeLst.remove(this) != ObjectLstOk) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "NodeNameTree: ~SchemeComponent");
        return;
    }
    if (father->schemeLst.length() == 0 && father->instance == nullptr && !father->inDelete &&
        father->fatherScheme != nullptr)
        delete father;
}

SchemeComponent::~SchemeComponent() {
    inDelete = 1;
    destroyValues();
    detachFromFather();
}

void SchemeComponent::removeSubtree() {
    unsigned char was = inDelete;
    inDelete = 1;
    destroyValues();
    inDelete = was;
    detachFromFather();
}
