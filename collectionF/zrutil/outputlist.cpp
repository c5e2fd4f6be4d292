#include "outputlist.h"

#include <functional>
#include <utility>

#include "output.h"

namespace {

struct VOutputNode : BBlLdlElm {
    VOutput* element;
};

VOutputNode* N(BBlLdlElm* n) { return static_cast<VOutputNode*>(n); }
const VOutputNode* N(const BBlLdlElm* n) { return static_cast<const VOutputNode*>(n); }
VOutput* D(const void* data) { return *static_cast<VOutput* const*>(data); }

}  // namespace

BBlLdlElm* BBLisOps_VOutputList::NewNode(const void* data) {
    void* mem = BB_Object::operator new(sizeof(VOutputNode));
    if (!mem) return nullptr;
    VOutputNode* n = new (mem) VOutputNode;
    n->element = D(data);
    return n;
}

void BBLisOps_VOutputList::DeleteNode(BBlLdlElm* node) {
    N(node)->~VOutputNode();
    BB_Object::operator delete(node, sizeof(VOutputNode));
}

void* BBLisOps_VOutputList::GetDataPtr(BBlLdlElm* node) { return &N(node)->element; }
const void* BBLisOps_VOutputList::GetCDataPtr(const BBlLdlElm* node) const { return &N(node)->element; }
void BBLisOps_VOutputList::CopyTo(const BBlLdlElm* node, void* out) const {
    *static_cast<VOutput**>(out) = N(node)->element;
}
void BBLisOps_VOutputList::SwapData(BBlLdlElm* node, void* data) {
    std::swap(N(node)->element, *static_cast<VOutput**>(data));
}
void BBLisOps_VOutputList::SwapNodeData(BBlLdlElm* a, BBlLdlElm* b) { std::swap(N(a)->element, N(b)->element); }
BB_BOOL BBLisOps_VOutputList::IsEqualToData(const BBlLdlElm* node, const void* data) const {
    return N(node)->element == D(data);
}
BB_BOOL BBLisOps_VOutputList::IsLessThanData(const BBlLdlElm* node, const void* data) const {
    return std::less<const VOutput*>()(N(node)->element, D(data));
}
BB_BOOL BBLisOps_VOutputList::IsEqualToNode(const BBlLdlElm* a, const BBlLdlElm* b) const {
    return N(a)->element == N(b)->element;
}
BB_BOOL BBLisOps_VOutputList::IsLessThanNode(const BBlLdlElm* a, const BBlLdlElm* b) const {
    return std::less<const VOutput*>()(N(a)->element, N(b)->element);
}

BB_BOOL VOutputList::IteratorIterator(void* element, void* iterator) {
    return static_cast<VOutputListIterator*>(iterator)->Visit(D(element)) ? 1 : 0;
}
