// The second list family: ObjectLst, a plain doubly linked list of untyped
// pointers with head, tail and count (no sentinel, no virtual operations), and
// its cursor ObjectLstIter.
//
// The topology classes derive from ObjectLst and read and write head, tail and
// countelem directly. The list never owns the elements; it allocates and frees
// only its ObjectListElement holders, with the system's operator new.
#pragma once

typedef int BooleanType;
typedef unsigned int ReturnCode;
typedef unsigned int ElementID;

// Result codes of the lookups and inserts.
enum : ReturnCode {
    ObjectLstOk = 0,
    ObjectLstNotFound = 5,   // the element (or the anchor) is not in the list
    ObjectLstNoMemory = 12,  // no holder could be allocated; the list is unchanged
};

struct ObjectListElement {
    ObjectListElement* previous;  // null for the first
    ObjectListElement* next;      // null for the last
    void* elementPtr;             // the element, not owned
};

class ObjectLstIter;

class ObjectLst {
public:
    ObjectLst();
    ObjectLst(const ObjectLst& List);
    ObjectLst& operator=(const ObjectLst& List);
    ~ObjectLst();

    // At the head.
    ReturnCode insert(const void* Element);
    // At the tail.
    ReturnCode append(const void* Element);
    // Directly after the first holder of `ElementList`; ObjectLstNotFound,
    // with the list unchanged, when that is not in the list.
    ReturnCode insert(const void* ElementList, const void* Element);
    // Takes out the first holder of the element (the element is untouched).
    ReturnCode remove(const void* Element);
    // The first holder of `pReplaced` gets `pReplacer`; 0 when it is absent.
    BooleanType replace(const void* pReplaced, const void* pReplacer);
    // Position from 0 of the first holder of the element, or -1.
    int seek(const void* pElement) const;
    BooleanType isIn(const void* Element) const { return seek(Element) >= 0 ? 1 : 0; }
    void* getFirst() const { return head != nullptr ? head->elementPtr : nullptr; }
    void* getLast() const { return tail != nullptr ? tail->elementPtr : nullptr; }
    int length() const { return static_cast<int>(countelem); }
    // Frees every holder, never the elements.
    void clearList();
    // Makes this list a copy of up to `numElements` elements read from the
    // holder `list` on, stepping by next when `direction` is non-zero and by
    // previous when it is 0. This list's holders are reused, extra ones freed.
    // Nothing happens when nothing is copied.
    void carbonCopy(ObjectListElement* list, unsigned int numElements, BooleanType direction);

protected:
    // The first holder of the element, or null.
    ObjectListElement* search(const void* Element) const;

    ObjectListElement* head;
    ObjectListElement* tail;
    unsigned int countelem;

private:
    ObjectListElement* newHolder(const void* Element);
    bool owns(const ObjectListElement* holder) const;

    friend class ObjectLstIter;
};

class ObjectLstIter {
public:
    ObjectLstIter(ObjectLst* List);
    ObjectLstIter(ObjectLst& List);
    ~ObjectLstIter() {}

    // Back to the head.
    void reset();
    // Returns the element under the cursor and moves towards the tail (or,
    // for --, towards the head); null past either end.
    void* operator++(int);
    void* operator++() { return (*this)++; }
    void* operator--(int);
    void* operator--() { return (*this)--; }
    // The element under the cursor; null past either end.
    void* operator()() const { return current != nullptr ? current->elementPtr : nullptr; }
    // The element at that position from the head (the cursor does not move).
    void* operator[](ElementID ElementKey) const;
    BooleanType atEnd() const { return current == nullptr ? 1 : 0; }

private:
    ObjectLst* list;
    ObjectListElement* current;
};
