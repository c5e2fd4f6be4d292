// The look-up an object's own index list keeps beside its order: its
// elements by index id and by name, and their cells, so that a graph of
// tens of thousands of rows finds, adds and removes one in constant time.
//
// The look-up follows every change the list's own operations make; a list
// changed otherwise (its header then differs from the one the look-up
// knows) has its look-up built again at the next search. A view of the
// list, an ObjectLstSet sharing its cells, is searched through the list
// that holds its first element, as long as the view shows that whole list:
// a view is read only through its header.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "gtmlists.h"

namespace {

// Shorter lists are walked: a walk of a few cells costs less than a hash.
constexpr unsigned int kLookupFrom = 16;

}  // namespace

// Two elements sharing a key: a removal builds the look-up again, so that
// the next in order takes the key.
struct ObjectLstIndex::Lookup : LookupStep {
    std::unordered_map<int, IndexElement*> byId;
    std::unordered_map<const Dn*, IndexElement*> byDn;
    std::unordered_map<const IndexElement*, ObjectListElement*> cellOf;
};

ObjectLstIndex::ObjectLstIndex() = default;

ObjectLstIndex::~ObjectLstIndex() {
    clear();
    delete lookup_;
}

void ObjectLstIndex::keepLookup(bool namesSetInPlace) {
    kept_ = true;
    namesSetInPlace_ = namesSetInPlace;
}

bool ObjectLstIndex::inStep() const {
    return lookup_ != nullptr && lookup_->matches(head, tail, countelem);
}

void ObjectLstIndex::resnap() const { lookup_->snap(head, tail, countelem); }

ObjectLstIndex::Lookup* ObjectLstIndex::lookup() const {
    if (!kept_ || countelem < kLookupFrom) return nullptr;
    if (inStep()) return lookup_;
    if (lookup_ == nullptr) lookup_ = new (std::nothrow) Lookup;
    if (lookup_ == nullptr) return nullptr;
    lookup_->stale = false;
    try {
        lookup_->byId.clear();
        lookup_->byDn.clear();
        lookup_->cellOf.clear();
        lookup_->shared = false;
        lookup_->cellOf.reserve(countelem);
        // keyIn marks the look-up stale when a key finds no memory.
        for (ObjectListElement* c = head; c != nullptr && !lookup_->stale; c = c->next) {
            auto* e = static_cast<IndexElement*>(c->elementPtr);
            e->holder = this;
            keyIn(e, c);
        }
    } catch (const std::bad_alloc&) {
        lookup_->stale = true;
    }
    if (lookup_->stale) {
        delete lookup_;
        lookup_ = nullptr;
        return nullptr;
    }
    resnap();
    return lookup_;
}

void ObjectLstIndex::keyIn(IndexElement* e, ObjectListElement* cell) const {
    try {
        // The first in order keeps a shared key.
        if ((e->flags & INDEX_ID) && !lookup_->byId.emplace(e->indexId, e).second) lookup_->shared = true;
        if ((e->flags & INDEX_DN) && e->dn != nullptr && !lookup_->byDn.emplace(e->dn, e).second)
            lookup_->shared = true;
        if (cell != nullptr) lookup_->cellOf[e] = cell;
    } catch (const std::bad_alloc&) {
        lookup_->stale = true;
    }
}

void ObjectLstIndex::keyOut(const IndexElement* e, bool dropCell) const {
    auto id = lookup_->byId.find(e->indexId);
    if (id != lookup_->byId.end() && id->second == e) lookup_->byId.erase(id);
    auto dn = lookup_->byDn.find(e->dn);
    if (dn != lookup_->byDn.end() && dn->second == e) lookup_->byDn.erase(dn);
    if (dropCell) lookup_->cellOf.erase(e);
    if (lookup_->shared) lookup_->stale = true;
}

const ObjectLstIndex* ObjectLstIndex::keeper() const {
    if (head == nullptr) return nullptr;
    auto* first = static_cast<const IndexElement*>(head->elementPtr);
    const ObjectLstIndex* list = first != nullptr ? first->holder : nullptr;
    if (list == nullptr || list->head != head || list->tail != tail || list->countelem != countelem) return nullptr;
    return list;
}

IndexElement* ObjectLstIndex::walkByIndex(int indexId) const {
    for (ObjectListElement* c = head; c != nullptr; c = c->next) {
        auto* e = static_cast<IndexElement*>(c->elementPtr);
        if ((e->flags & INDEX_ID) && e->indexId == indexId) return e;
    }
    return nullptr;
}

IndexElement* ObjectLstIndex::walkByDn(const Dn* dn) const {
    for (ObjectListElement* c = head; c != nullptr; c = c->next) {
        auto* e = static_cast<IndexElement*>(c->elementPtr);
        if ((e->flags & INDEX_DN) && e->dn == dn) return e;
    }
    return nullptr;
}

#ifndef NDEBUG
namespace {
// Debug builds check every answer of the look-up against the walk.
IndexElement* checked(IndexElement* found, IndexElement* walked, const char* what) {
    if (found != walked) {
        fprintf(stderr, "ObjectLstIndex: the look-up by %s and the walk disagree\n", what);
        abort();
    }
    return found;
}
}  // namespace
#define GTM_CHECKED(found, walk, what) checked(found, walk, what)
#else
#define GTM_CHECKED(found, walk, what) (found)
#endif

IndexElement* ObjectLstIndex::findByIndex(int indexId) const {
    return GTM_CHECKED(lookUpIndex(indexId), walkByIndex(indexId), "index id");
}

IndexElement* ObjectLstIndex::findByDn(const Dn* dn) const {
    return GTM_CHECKED(lookUpDn(dn), walkByDn(dn), "name");
}

IndexElement* ObjectLstIndex::lookUpIndex(int indexId) const {
    const ObjectLstIndex* list = keeper();
    Lookup* l = list != nullptr ? list->lookup() : nullptr;
    if (l == nullptr) return walkByIndex(indexId);
    auto it = l->byId.find(indexId);
    IndexElement* e = it != l->byId.end() ? it->second : nullptr;
    if (e != nullptr && !((e->flags & INDEX_ID) && e->indexId == indexId)) {
        l->stale = true;
        return walkByIndex(indexId);
    }
    return e;
}

IndexElement* ObjectLstIndex::lookUpDn(const Dn* dn) const {
    const ObjectLstIndex* list = keeper();
    Lookup* l = list != nullptr ? list->lookup() : nullptr;
    if (l == nullptr) return walkByDn(dn);
    auto it = l->byDn.find(dn);
    IndexElement* e = it != l->byDn.end() ? it->second : nullptr;
    if (e != nullptr && !((e->flags & INDEX_DN) && e->dn == dn)) {
        // A name changed in place: the look-up is built again.
        l->stale = true;
        return walkByDn(dn);
    }
    if (e == nullptr && list->namesSetInPlace_) return walkByDn(dn);
    return e;
}

ReturnCode ObjectLstIndex::append(const void* element) {
    bool step = kept_ && inStep();
    ReturnCode rc = ObjectLst::append(element);
    if (rc != ObjectLstOk || !kept_) return rc;
    auto* e = static_cast<IndexElement*>(const_cast<void*>(element));
    e->holder = this;
    if (step) {
        keyIn(e, tail);
        resnap();
    } else if (lookup_ != nullptr) {
        // Built again when next needed: a header met again by chance must
        // not pass for the one it knew.
        lookup_->stale = true;
    }
    return rc;
}

void ObjectLstIndex::unlink(IndexElement* element) {
    if (kept_ && inStep()) {
        auto it = lookup_->cellOf.find(element);
        if (it != lookup_->cellOf.end()) {
            ObjectListElement* c = it->second;
            keyOut(element, true);
            if (c->previous != nullptr) c->previous->next = c->next;
            else head = c->next;
            if (c->next != nullptr) c->next->previous = c->previous;
            else tail = c->previous;
            delete c;
            countelem--;
            resnap();
            if (element->holder == this) element->holder = nullptr;
            return;
        }
    }
    ObjectLst::remove(element);
    if (lookup_ != nullptr) lookup_->stale = true;
    if (element->holder == this) element->holder = nullptr;
}

ReturnCode ObjectLstIndex::remove(const void* element) {
    auto* e = static_cast<IndexElement*>(const_cast<void*>(element));
    int before = length();
    unlink(e);
    return length() != before ? ObjectLstOk : ObjectLstNotFound;
}

void ObjectLstIndex::clearList() {
    ObjectLst::clearList();
    if (lookup_ != nullptr) lookup_->stale = true;
}

void ObjectLstIndex::takeHeader(ObjectLstSet& other) {
    ObjectLstSet::takeHeader(other);
    if (lookup_ != nullptr) lookup_->stale = true;
    if (!kept_) return;
    for (ObjectListElement* c = head; c != nullptr; c = c->next) static_cast<IndexElement*>(c->elementPtr)->holder = this;
}

void ObjectLstIndex::restart() {
    ObjectLstSet::restart();
    if (lookup_ != nullptr) lookup_->stale = true;
}
