// The set type of the topology model: an ObjectLst of untyped element
// pointers compared by identity, with set operations.
//
// The set owns its cells, never the elements. A whole cell chain passes from
// one set to another by its three-word header (first, last, count): the side
// that gives it up calls restart, which forgets the cells without releasing
// them.
#pragma once

#include <cstdio>

#include "qzobjectlst.h"
#include "zrotoctet.h"

typedef int compResultType;

class ObjectLstSet : public ObjectLst {
public:
    ObjectLstSet() = default;
    ObjectLstSet(const ObjectLstSet&) = delete;
    ObjectLstSet& operator=(const ObjectLstSet&) = delete;
    ~ObjectLstSet() = default;

    // Appends each element of other that is not a member, in other's order;
    // false when a cell could not be had, some elements then left out.
    bool merge(const ObjectLstSet& other);
    // Removes each element of other from this set.
    void difference(const ObjectLstSet& other);
    // Appends every element of other, members or not.
    void duplicate(const ObjectLstSet& other);
    // 0 when both hold the same elements, in any order; 1 otherwise.
    compResultType compare(const ObjectLstSet& other) const;
    // Forgets the cells without releasing them.
    void restart();
    // -1 when appended; 2 when already a member (nothing changes); 0 when
    // no cell could be had (nothing changes).
    int addElement(const void* element);
    // 2 when removed; -1 when not a member.
    int removeElement(const void* element);

    // The header exchange of the handlers: this set takes other's cells and
    // other forgets them. This set's own cells are not released.
    void takeHeader(ObjectLstSet& other);
    // This set shares other's cells (a view): forget it with restart.
    void viewHeader(const ObjectLstSet& other);

    ObjectListElement* firstCell() const { return head; }
};

// Where a look-up kept beside a list stands: the list's header it was last
// in step with. Any change the list's own operations do not follow leaves
// the look-up stale; one met again by chance must not pass for in step.
struct LookupStep {
    const ObjectListElement* head = nullptr;
    const ObjectListElement* tail = nullptr;
    unsigned int count = 0;
    bool stale = true;
    bool shared = false;  // two elements share a key
    bool matches(const ObjectListElement* h, const ObjectListElement* t, unsigned int n) const {
        return !stale && head == h && tail == t && count == n;
    }
    void snap(const ObjectListElement* h, const ObjectListElement* t, unsigned int n) {
        head = h;
        tail = t;
        count = n;
    }
};

// A set that keeps a look-up of its elements beside their order once it
// grows past a few, so that adding, finding and removing one takes the same
// time however many it holds: a graph's members and its arcs. Its own
// operations keep the look-up; a set changed through the plain set's
// operations has it built again at the next search.
class ObjectLstLookupSet : public ObjectLstSet {
public:
    ObjectLstLookupSet() = default;
    ~ObjectLstLookupSet();

    bool isIn(const void* element) const;
    ReturnCode append(const void* element);
    ReturnCode remove(const void* element);
    int addElement(const void* element);
    int removeElement(const void* element);
    bool merge(const ObjectLstSet& other);
    void difference(const ObjectLstSet& other);
    void duplicate(const ObjectLstSet& other);
    compResultType compare(const ObjectLstSet& other) const;
    void clearList();
    void takeHeader(ObjectLstSet& other);
    void restart();

private:
    struct Lookup;
    Lookup* lookup() const;
    bool inStep() const;
    ObjectListElement* cellOf(const void* element) const;
    mutable Lookup* lookup_ = nullptr;
};

// Reads one line of octets from a stream. Standard input gets the prompt
// "Type: <octetString>\n". At most 255 octets are kept; the rest of a longer
// line is dropped with a warning. The end of the stream ends the line.
// A line with no octets gives an empty string and clears the gtm error.
// Gives false when the stream ended before any character of the line.
bool readOctetStringLine(FILE* stream, OctetString& out);
// The length and the octets of a string, or "Octet String = NULL" for none.
void printOctetString(const OctetString* s, FILE* stream);
