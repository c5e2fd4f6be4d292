// Set operations of the model's lists.
#include "gtmobjset.h"

// Adds what is not yet here, in other's order: {a, b} merged with {b, c} gives {a, b, c}. A failed
// append makes the result false, but the remaining elements are still tried.
bool ObjectLstSet::merge(const ObjectLstSet& other) {
    if (&other == this) return true;
    bool whole = true;
    for (ObjectListElement* c = other.head; c != nullptr; c = c->next)
        if (seek(c->elementPtr) < 0 && append(c->elementPtr) != ObjectLstOk) whole = false;
    return whole;
}

void ObjectLstSet::difference(const ObjectLstSet& other) {
    if (head == nullptr || other.head == nullptr) return;
    // Removing a list's elements while walking that same list would step on from an element
    // already removed.
    if (&other == this) {
        clearList();
        return;
    }
    for (ObjectListElement* c = other.head; c != nullptr; c = c->next) remove(c->elementPtr);
}

void ObjectLstSet::duplicate(const ObjectLstSet& other) {
    // Walk a fixed count: appending to a set from itself would chase its own
    // new tail for ever.
    unsigned int n = other.countelem;
    ObjectListElement* c = other.head;
    for (unsigned int i = 0; i < n && c != nullptr; ++i, c = c->next) append(c->elementPtr);
}

// Returns 0 for equal and 1 for different, ignoring order. Equal counts plus one-way membership
// suffice as long as no element is repeated.
compResultType ObjectLstSet::compare(const ObjectLstSet& other) const {
    if (countelem != other.countelem) return 1;
    if (head != nullptr && other.head != nullptr)
        for (ObjectListElement* c = other.head; c != nullptr; c = c->next)
            if (seek(c->elementPtr) < 0) return 1;
    return 0;
}

// Forgets the elements without freeing them; another header must hold them.
void ObjectLstSet::restart() {
    head = tail = nullptr;
    countelem = 0;
}

// Returns 2 if already present, -1 if appended, 0 if the append failed.
int ObjectLstSet::addElement(const void* element) {
    if (seek(element) >= 0) return 2;
    return append(element) == ObjectLstOk ? -1 : 0;
}

int ObjectLstSet::removeElement(const void* element) {
    if (seek(element) < 0) return -1;
    remove(element);
    return 2;
}

// Moves the elements without copying. Elements held here before are not released, so the list
// should be empty.
void ObjectLstSet::takeHeader(ObjectLstSet& other) {
    if (&other == this) return;
    head = other.head;
    tail = other.tail;
    countelem = other.countelem;
    other.restart();
}

// Both headers then share the same elements, and neither follows later changes to the other.
void ObjectLstSet::viewHeader(const ObjectLstSet& other) {
    head = other.head;
    tail = other.tail;
    countelem = other.countelem;
}
