// The look-up a large set keeps beside its order: each element's first
// cell, so that the set's own operations find a member without a walk.
#include <new>
#include <unordered_map>

#include "gtmobjset.h"

namespace {

// Shorter sets are walked: a walk of a few cells costs less than a hash.
constexpr unsigned int kLookupFrom = 16;

}  // namespace

struct ObjectLstLookupSet::Lookup : LookupStep {
    std::unordered_map<const void*, ObjectListElement*> cellOf;
};

ObjectLstLookupSet::~ObjectLstLookupSet() { delete lookup_; }

bool ObjectLstLookupSet::inStep() const {
    return lookup_ != nullptr && lookup_->matches(head, tail, countelem);
}

ObjectLstLookupSet::Lookup* ObjectLstLookupSet::lookup() const {
    if (countelem < kLookupFrom) return nullptr;
    if (inStep()) return lookup_;
    if (lookup_ == nullptr) lookup_ = new (std::nothrow) Lookup;
    if (lookup_ == nullptr) return nullptr;
    try {
        lookup_->cellOf.clear();
        lookup_->shared = false;
        lookup_->cellOf.reserve(countelem);
        // The first cell of an element is the one a walk would find.
        for (ObjectListElement* c = head; c != nullptr; c = c->next)
            if (!lookup_->cellOf.emplace(c->elementPtr, c).second) lookup_->shared = true;
    } catch (const std::bad_alloc&) {
        delete lookup_;
        lookup_ = nullptr;
        return nullptr;
    }
    lookup_->stale = false;
    lookup_->snap(head, tail, countelem);
    return lookup_;
}

ObjectListElement* ObjectLstLookupSet::cellOf(const void* element) const {
    if (Lookup* l = lookup()) {
        auto it = l->cellOf.find(element);
        return it != l->cellOf.end() ? it->second : nullptr;
    }
    return search(element);
}

bool ObjectLstLookupSet::isIn(const void* element) const { return cellOf(element) != nullptr; }

ReturnCode ObjectLstLookupSet::append(const void* element) {
    bool step = inStep();
    ReturnCode rc = ObjectLst::append(element);
    if (rc != ObjectLstOk) return rc;
    if (!step) {
        // Built again when next needed: a header met again by chance must
        // not pass for the one it knew.
        if (lookup_ != nullptr) lookup_->stale = true;
        return rc;
    }
    try {
        if (!lookup_->cellOf.emplace(element, tail).second) lookup_->shared = true;
    } catch (const std::bad_alloc&) {
        lookup_->stale = true;
        return rc;
    }
    lookup_->snap(head, tail, countelem);
    return rc;
}

ReturnCode ObjectLstLookupSet::remove(const void* element) {
    bool step = lookup() != nullptr;
    ObjectListElement* c = step ? cellOf(element) : search(element);
    if (c == nullptr) return ObjectLstNotFound;
    if (c->previous != nullptr) c->previous->next = c->next;
    else head = c->next;
    if (c->next != nullptr) c->next->previous = c->previous;
    else tail = c->previous;
    delete c;
    countelem--;
    if (!step) {
        if (lookup_ != nullptr) lookup_->stale = true;
        return ObjectLstOk;
    }
    lookup_->cellOf.erase(element);
    // An element held twice: its later cell takes its place when the
    // look-up is built again.
    if (lookup_->shared) lookup_->stale = true;
    lookup_->snap(head, tail, countelem);
    return ObjectLstOk;
}

int ObjectLstLookupSet::addElement(const void* element) {
    if (isIn(element)) return 2;
    return append(element) == ObjectLstOk ? -1 : 0;
}

int ObjectLstLookupSet::removeElement(const void* element) { return remove(element) == ObjectLstOk ? 2 : -1; }

bool ObjectLstLookupSet::merge(const ObjectLstSet& other) {
    if (&other == this) return true;
    bool whole = true;
    for (ObjectListElement* c = other.firstCell(); c != nullptr; c = c->next)
        if (!isIn(c->elementPtr) && append(c->elementPtr) != ObjectLstOk) whole = false;
    return whole;
}

void ObjectLstLookupSet::difference(const ObjectLstSet& other) {
    if (&other == this) {
        clearList();
        return;
    }
    for (ObjectListElement* c = other.firstCell(); c != nullptr; c = c->next) remove(c->elementPtr);
}

void ObjectLstLookupSet::duplicate(const ObjectLstSet& other) {
    unsigned int n = static_cast<unsigned int>(other.length());
    ObjectListElement* c = other.firstCell();
    for (unsigned int i = 0; i < n && c != nullptr; ++i, c = c->next) append(c->elementPtr);
}

compResultType ObjectLstLookupSet::compare(const ObjectLstSet& other) const {
    if (length() != other.length()) return 1;
    for (ObjectListElement* c = other.firstCell(); c != nullptr; c = c->next)
        if (!isIn(c->elementPtr)) return 1;
    return 0;
}

void ObjectLstLookupSet::clearList() {
    ObjectLst::clearList();
    if (lookup_ != nullptr) lookup_->stale = true;
}

void ObjectLstLookupSet::takeHeader(ObjectLstSet& other) {
    ObjectLstSet::takeHeader(other);
    if (lookup_ != nullptr) lookup_->stale = true;
}

void ObjectLstLookupSet::restart() {
    ObjectLstSet::restart();
    if (lookup_ != nullptr) lookup_->stale = true;
}
