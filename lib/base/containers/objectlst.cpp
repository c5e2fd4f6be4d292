// ObjectLst and ObjectLstIter.
#include <new>

#include "qzobjectlst.h"

// ---- ObjectLst -------------------------------------------------------------

ObjectLst::ObjectLst() : head(nullptr), tail(nullptr), countelem(0) {}

// The delegated constructor makes the list empty first, since append reads tail. Only pointers are
// copied, so both lists refer to the same elements.
ObjectLst::ObjectLst(const ObjectLst& List) : ObjectLst() {
    for (const ObjectListElement* e = List.head; e != nullptr; e = e->next)
        append(e->elementPtr);
}

ObjectLst& ObjectLst::operator=(const ObjectLst& List) {
    if (this == &List)
        return *this;
    // carbonCopy returns at once for a null source and would leave the old elements in place, so
    // an empty List is handled by clearing.
    if (List.head == nullptr)
        clearList();
    else
        carbonCopy(List.head, List.countelem, 1);
    return *this;
}

ObjectLst::~ObjectLst() {
    clearList();
}

// Gives an unlinked holder, or null when memory is short. Callers test it before they touch any
// link, so a failed insert or append leaves the list as it was.
ObjectListElement* ObjectLst::newHolder(const void* Element) {
    ObjectListElement* e = new (std::nothrow) ObjectListElement;
    if (e != nullptr) {
        e->previous = e->next = nullptr;
        e->elementPtr = const_cast<void*>(Element);
    }
    return e;
}

ReturnCode ObjectLst::insert(const void* Element) {
    ObjectListElement* e = newHolder(Element);
    if (e == nullptr)
        return ObjectLstNoMemory;
    e->next = head;
    if (head != nullptr)
        head->previous = e;
    else
        tail = e;
    head = e;
    countelem++;
    return ObjectLstOk;
}

ReturnCode ObjectLst::append(const void* Element) {
    ObjectListElement* e = newHolder(Element);
    if (e == nullptr)
        return ObjectLstNoMemory;
    e->previous = tail;
    if (tail != nullptr)
        tail->next = e;
    else
        head = e;
    tail = e;
    countelem++;
    return ObjectLstOk;
}

// Puts Element directly after the first holder of ElementList: with A, B, C, inserting X at B
// gives A, B, X, C.
ReturnCode ObjectLst::insert(const void* ElementList, const void* Element) {
    ObjectListElement* anchor = search(ElementList);
    if (anchor == nullptr)
        return ObjectLstNotFound;
    ObjectListElement* e = newHolder(Element);
    if (e == nullptr)
        return ObjectLstNoMemory;
    e->previous = anchor;
    e->next = anchor->next;
    if (anchor->next != nullptr)
        anchor->next->previous = e;
    else
        tail = e;
    anchor->next = e;
    countelem++;
    return ObjectLstOk;
}

// Unlinks and frees only the first holder with this pointer, so A, B, A without A becomes B, A;
// the element itself is not deleted.
ReturnCode ObjectLst::remove(const void* Element) {
    ObjectListElement* e = search(Element);
    if (e == nullptr)
        return ObjectLstNotFound;
    if (e->previous != nullptr)
        e->previous->next = e->next;
    else
        head = e->next;
    if (e->next != nullptr)
        e->next->previous = e->previous;
    else
        tail = e->previous;
    delete e;
    countelem--;
    return ObjectLstOk;
}

BooleanType ObjectLst::replace(const void* pReplaced, const void* pReplacer) {
    ObjectListElement* e = search(pReplaced);
    if (e == nullptr)
        return 0;
    e->elementPtr = const_cast<void*>(pReplacer);
    return 1;
}

int ObjectLst::seek(const void* pElement) const {
    int pos = 0;
    for (const ObjectListElement* e = head; e != nullptr; e = e->next, pos++)
        if (e->elementPtr == pElement)
            return pos;
    return -1;
}

ObjectListElement* ObjectLst::search(const void* Element) const {
    for (ObjectListElement* e = head; e != nullptr; e = e->next)
        if (e->elementPtr == Element)
            return e;
    return nullptr;
}

void ObjectLst::clearList() {
    ObjectListElement* e = head;
    while (e != nullptr) {
        ObjectListElement* next = e->next;
        delete e;
        e = next;
    }
    head = tail = nullptr;
    countelem = 0;
}

// Compares holder addresses, not elementPtr: two lists may hold the same element, but each makes
// its own holders.
bool ObjectLst::owns(const ObjectListElement* holder) const {
    for (const ObjectListElement* e = head; e != nullptr; e = e->next)
        if (e == holder)
            return true;
    return false;
}

// Holders already here are overwritten in turn, new ones are linked on only when those run out,
// and leftovers are freed: copying 3 elements into a list of 5 reuses 3 holders and frees 2, while
// a list of 2 gets 1 new holder. A zero direction follows previous from list, which gives the
// elements in reverse order.
void ObjectLst::carbonCopy(ObjectListElement* list, unsigned int numElements, BooleanType direction) {
    if (list == nullptr || numElements == 0)
        return;

    // Copying from this list's own chain would overwrite holders before they
    // are read (backwards) or free the source under the walk; take the
    // elements out first.
    if (owns(list)) {
        ObjectLst source;
        unsigned int n = 0;
        for (ObjectListElement* s = list; s != nullptr && n < numElements; n++) {
            if (source.append(s->elementPtr) != ObjectLstOk)
                break;
            s = direction ? s->next : s->previous;
        }
        // The holders of source are its own, so owns is false in this inner call and it takes the
        // copying path below; source frees them on return.
        if (source.head != nullptr)
            carbonCopy(source.head, source.countelem, 1);
        return;
    }

    ObjectListElement* dest = head;
    ObjectListElement* last = nullptr;
    unsigned int copied = 0;
    for (ObjectListElement* s = list; s != nullptr && copied < numElements;
         s = direction ? s->next : s->previous) {
        if (dest == nullptr) {
            dest = newHolder(s->elementPtr);
            if (dest == nullptr)
                break;  // short of memory: keep what was copied
            dest->previous = last;
            if (last != nullptr)
                last->next = dest;
            else
                head = dest;
        } else {
            dest->elementPtr = s->elementPtr;
        }
        last = dest;
        copied++;
        dest = dest->next;
    }
    // Nothing is copied only when this list was empty and the first holder could not be made; last
    // is then null and must not be followed.
    if (copied == 0)
        return;

    // Free the holders past the last one written.
    for (ObjectListElement* e = last->next; e != nullptr;) {
        ObjectListElement* next = e->next;
        delete e;
        e = next;
    }
    last->next = nullptr;
    tail = last;
    countelem = copied;
}

// ---- ObjectLstIter ---------------------------------------------------------

ObjectLstIter::ObjectLstIter(ObjectLst* List) : list(List), current(List != nullptr ? List->head : nullptr) {}

ObjectLstIter::ObjectLstIter(ObjectLst& List) : ObjectLstIter(&List) {}

void ObjectLstIter::reset() {
    current = (list != nullptr) ? list->head : nullptr;
}

// Gives the element under the iterator, then moves. Once past either end, current stays null and
// both operators return null until reset goes back to head.
void* ObjectLstIter::operator++(int) {
    if (current == nullptr)
        return nullptr;
    void* e = current->elementPtr;
    current = current->next;
    return e;
}

void* ObjectLstIter::operator--(int) {
    if (current == nullptr)
        return nullptr;
    void* e = current->elementPtr;
    current = current->previous;
    return e;
}

// Counts from head whatever the iterator's own position, and walks the chain, so index 2 takes two
// steps; an index past the end gives null.
void* ObjectLstIter::operator[](ElementID ElementKey) const {
    if (list == nullptr)
        return nullptr;
    const ObjectListElement* e = list->head;
    for (ElementID i = 0; e != nullptr && i < ElementKey; i++)
        e = e->next;
    return e != nullptr ? e->elementPtr : nullptr;
}
