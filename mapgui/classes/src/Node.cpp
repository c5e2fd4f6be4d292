// Tree links of a drawn tree's node: the sibling chain and the child list
// always hold the same nodes in the same order.
#include "classes/ViewNode.h"

Node::Node(Node* parent, int width, int height, int frameThickness) {
    children_ = new ObjectLst;
    if (parent != nullptr) {
        parent->addChild(this);
    } else {
        leftSibling_ = nullptr;
        rightSibling_ = nullptr;
    }
    firstChild_ = nullptr;
    parent_ = parent;
    width_ = width;
    height_ = height;
    frameThickness_ = frameThickness;
}

Node::~Node() { delete children_; }

void Node::addChild(Node* child) {
    if (child == nullptr) return;
    Node* last = firstChild_;
    while (last != nullptr && last->rightSibling_ != nullptr) last = last->rightSibling_;
    if (last != nullptr) {
        last->rightSibling_ = child;
        child->leftSibling_ = last;
    } else {
        firstChild_ = child;
        child->leftSibling_ = nullptr;
    }
    child->rightSibling_ = nullptr;
    children_->append(child);
}

void Node::removeChild(Node* child) {
    Node* at = firstChild_;
    while (at != nullptr && at != child) at = at->rightSibling_;
    if (at != nullptr) {
        // The child's own links stay: callers walking a chain while they
        // unlink may still step on from it.
        if (child->leftSibling_ != nullptr)
            child->leftSibling_->rightSibling_ = child->rightSibling_;
        else
            firstChild_ = child->rightSibling_;
        if (child->rightSibling_ != nullptr) child->rightSibling_->leftSibling_ = child->leftSibling_;
    }
    children_->remove(child);
}

void Node::setParent(Node* parent) {
    if (parent_ != nullptr) parent_->removeChild(this);
    parent_ = parent;
    if (parent != nullptr) parent->addChild(this);
}
