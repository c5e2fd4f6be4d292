// The list-valued attributes of the model objects: a keyed set that owns
// its leading record, a graph's additional-graph information and the
// indexed references of an object to other model objects.
//
// An element that an operation appends belongs to the list from then on;
// the caller forgets it in its own list. An element handed over in a
// changed or removed list belongs to the notification builder that holds
// those lists.
#pragma once

#include <cstdint>

#include "gtmtop.h"

// Codes of the list operations.
enum : int {
    LIST_DONE = 0, LIST_ELEMENT_CHANGED = 27, LIST_ELEMENT_ABSENT = 29, LIST_ELEMENT_UNCHANGED = 35,
};

enum : uint32_t {
    GTM_MSG_CREATE_EXISTENT = 0x95800001u,
    GTM_MSG_DELETE_INEXISTENT = 0x95800003u,
    GTM_MSG_CREATED_BY_GTM = 0x95800005u,
    GTM_MSG_DN_AMBIGUOUS = 0x94000002u,
};

struct KeyedRecord {
    int kind;
    void* value;
};

// A set of KeyedRecord pointers that owns its first record when that
// record's kind is 0.
class ObjectLstKeyed : public ObjectLstSet {
public:
    ObjectLstKeyed() = default;
    // A null pointer starts the set with the owned record {0, null}.
    explicit ObjectLstKeyed(void* value);
    ~ObjectLstKeyed();
};

enum : uint32_t {
    ADDINFO_INDEX = 0x1, ADDINFO_TYPE = 0x2, ADDINFO_ROOT_INDEX = 0x4, ADDINFO_DESCRIPTION = 0x8,
    ADDINFO_DESCR_X = 0x40, ADDINFO_DESCR_Y = 0x80, ADDINFO_ROOT_DN = 0x100, ADDINFO_ROOT_LABEL = 0x200,
    ADDINFO_ROOT_ICON = 0x400,
};

// One additional-graph row of a graph; the flags say which fields are given.
struct AddInfoElement {
    int indexId = 0;
    uint32_t flags = 0;
    int type = 0;          // 1 valid, 2 invalid
    int rootIndexId = 0;   // -1 for none
    Dn* rootDn = nullptr;  // not owned
    OctetString description;
    int descrX = 0;
    int descrY = 0;
    OctetString rootLabel;
    OctetString rootIcon;
    // How many builders report the element as added while the list holds
    // it; the list sends them before it frees the element.
    int recorded = 0;
};

// A graph's additional-graph information, keyed by index id; owns its
// elements. The operations that take a list work on its first element.
class ObjectLstAddInfo : public ObjectLstSet {
public:
    ObjectLstAddInfo() = default;
    ~ObjectLstAddInfo() { clear(); }

    AddInfoElement* find(const AddInfoElement* element) const;
    void clear();
    // 0 appended; 27 a stored field changed; 35 nothing changed.
    int add(ObjectLstSet& list);
    // 0 removed; 29 absent.
    int remove(ObjectLstSet& list);
    // 0 a stored field changed; 35 nothing changed; 29 appended as new.
    int replace(ObjectLstSet& list);
    // Afterwards new's flags name exactly the fields that changed.
    int replaceElement(AddInfoElement* stored, AddInfoElement* element);
    // Defaults for the fields a new element leaves out.
    void checkAttrs(AddInfoElement* element);
};

enum : uint32_t {
    INDEX_ID = 0x1, INDEX_TYPE = 0x2, INDEX_DN = 0x4, INDEX_KIND = 0x8, INDEX_NEXT_SERIAL = 0x10,
    INDEX_SERVICE_TYPE = 0x20, INDEX_X = 0x40, INDEX_Y = 0x80, INDEX_NEXT_SERIAL_DN = 0x100, INDEX_LABEL = 0x200,
    INDEX_ICON = 0x400, INDEX_X_GRID = 0x800, INDEX_Y_GRID = 0x1000,
};

class ObjectLstIndex;

// One indexed reference to another model object. Copying copies every
// field, label and icon as new strings.
struct IndexElement {
    IndexElement() = default;
    IndexElement(const IndexElement& other) { *this = other; }
    IndexElement& operator=(const IndexElement& other);

    int indexId = 0;
    uint32_t flags = 0;
    int type = 0;  // 1 valid, 2 invalid
    Dn* dn = nullptr;  // not owned
    int kind = 0;      // 1 serial, 2 parallel
    int nextSerialIndexId = 0;
    Dn* nextSerialDn = nullptr;
    OctetString label;
    OctetString icon;
    int serviceType = 0;  // 1 used, 2 provided
    int xCoordinate = 0;
    int yCoordinate = 0;
    int xGrid = 0;
    int yGrid = 0;
    // The object's list that holds the element and keeps its look-up, so
    // that a view of that list finds it too; set and cleared by that list
    // alone, never copied.
    const ObjectLstIndex* holder = nullptr;
    // How many builders report the element as added while the list holds
    // it; the list sends them before it frees the element. Never copied.
    int recorded = 0;
};

// A builder forgets an added element it reported.
inline void forgetRecord(IndexElement* e) {
    if (e->recorded > 0) --e->recorded;
}
inline void forgetRecord(AddInfoElement* e) {
    if (e->recorded > 0) --e->recorded;
}
// Before an element a builder still reports as added is freed, the waiting
// records go out, so that none names a freed row.
void sendRecordsOf(const IndexElement* e);
void sendRecordsOf(const AddInfoElement* e);

// Tells the object that holds an index list that names join or leave it.
typedef handlerReturnCode (*IndexOwnerCallback)(void* owner, operationType op, ObjectLstSet& names);

// The service type of the name the owner callback is told of, set just
// before each call.
extern int _choiceService;

// An object's indexed references, keyed by index id and by name; owns its
// elements and tells its owner of every name that joins or leaves.
//
// An object's own list keeps a look-up by index id and by name beside its
// order once it grows past a few elements, so that finding, adding and
// removing a row takes the same time however many rows the object has.
// The look-up also serves a view of the list (its GET), as long as the view
// still shows the whole list.
class ObjectLstIndex : public ObjectLstSet {
public:
    ObjectLstIndex();
    ~ObjectLstIndex();

    // The owner's callback; the list becomes an object's own list, which
    // keeps its look-up.
    void setOwner(void* owner, IndexOwnerCallback callback);
    // An object's own list without an owner. namesSetInPlace: callers may
    // give an element the list holds its name in place, so a name the
    // look-up does not know is still looked for along the list.
    void keepLookup(bool namesSetInPlace);
    // The first element with that index id, or that name. On an object's
    // own list, or a view of the whole of it, in constant time.
    IndexElement* findByIndex(int indexId) const;
    IndexElement* findByDn(const Dn* dn) const;

    // The list operations, keeping the look-up.
    ReturnCode append(const void* element);
    ReturnCode remove(const void* element);
    void clearList();
    void takeHeader(ObjectLstSet& other);
    void restart();
    // The element's type; 2 when absent.
    int typeOf(int indexId) const;

    // Records the first element of list. removed and changed are a
    // builder's old and new lists (either may be null), bit goes into
    // *mask when one of them takes something, link is the builder's link,
    // kept across the flush a displaced element causes. report is 1 for an
    // add, 0 for a replace. Gives the owner's code (0 accepted or not
    // asked); on a refusal the new element is destroyed.
    handlerReturnCode add(ObjectLstSet& list, ObjectLstIndex* removed, ObjectLstIndex* changed, uint32_t* mask,
                          uint32_t bit, Dn** link, int report);
    handlerReturnCode replace(ObjectLstSet& list, ObjectLstIndex* removed, ObjectLstIndex* changed,
                              uint32_t* mask, uint32_t bit, Dn** link);
    // Removes the element the request (list's first element) names by Dn,
    // or else by index id, completing the request from it; gives its Dn.
    Dn* remove(ObjectLstSet& list);
    // Destroys the element that names dn, without telling the owner or
    // allocating; false when there is none.
    bool forget(const Dn* dn);
    // Destroys one element of the list, without telling the owner.
    void drop(IndexElement* element);
    // True when a field of stored changed.
    bool replaceIndex(IndexElement* stored, IndexElement* element);
    void checkAttributes(IndexElement* element);
    void propagateChangeOfServiceType(IndexElement* element, IndexElement* stored);

    void clear();
    // Frees the elements' storage, leaving their label and icon bytes to
    // the holder that shares them, and empties the list.
    void releaseElements();
    // Empties a builder's removed and changed lists after their flush:
    // what this index holds is only forgotten, anything else destroyed
    // once, however the two lists share it.
    void releaseChange(ObjectLstIndex& removed, ObjectLstIndex& changed) const;

    void* owner() const { return owner_; }

private:
    struct Lookup;
    // The look-up in step with the list, built afresh when it is not;
    // none for a short list, a list that keeps none, or without memory.
    Lookup* lookup() const;
    // The object's list a view of the whole of it shows, or none.
    const ObjectLstIndex* keeper() const;
    bool inStep() const;
    void resnap() const;
    // The element's keys into the look-up, with its cell unless cell is
    // null (the cell is known already); out of it, with its cell when
    // dropCell. Without memory the look-up is given up.
    void keyIn(IndexElement* e, ObjectListElement* cell) const;
    void keyOut(const IndexElement* e, bool dropCell) const;
    // Takes the element's cell out of the list, found by the look-up when
    // it is in step.
    void unlink(IndexElement* element);
    IndexElement* lookUpIndex(int indexId) const;
    IndexElement* lookUpDn(const Dn* dn) const;
    IndexElement* walkByIndex(int indexId) const;
    IndexElement* walkByDn(const Dn* dn) const;

    handlerReturnCode tell(operationType op, const IndexElement* element) const;
    void displaced(IndexElement* element, ObjectLstIndex* removed, uint32_t* mask, uint32_t bit, Dn** link);
    // An element already held (held) is not appended again.
    void appendNew(ObjectLstSet& list, IndexElement* element, ObjectLstIndex* changed, uint32_t* mask,
                   uint32_t bit, int report, bool held = false);
    void merge(ObjectLstSet& list, IndexElement* stored, IndexElement* element, ObjectLstIndex* removed,
               ObjectLstIndex* changed, uint32_t* mask, uint32_t bit, bool alwaysCallersList);

    void* owner_ = nullptr;
    IndexOwnerCallback callback_ = nullptr;
    mutable Lookup* lookup_ = nullptr;
    bool kept_ = false;
    bool namesSetInPlace_ = false;
};

// Empties a builder's old and new lists of one change after its flush. An
// element only in the new list was added and belongs to the object's list:
// it is forgotten. Otherwise every element is destroyed once, however the
// two lists share it.
template <class E>
void releaseListChange(ObjectLstSet& oldList, ObjectLstSet& newList) {
    if (oldList.length() == 0) {
        for (ObjectListElement* c = newList.firstCell(); c != nullptr; c = c->next)
            forgetRecord(static_cast<E*>(c->elementPtr));
        newList.clearList();
        return;
    }
    for (ObjectListElement* c = newList.firstCell(); c != nullptr; c = c->next) delete static_cast<E*>(c->elementPtr);
    // Pointers are only compared after a delete, never followed.
    for (ObjectListElement* c = oldList.firstCell(); c != nullptr; c = c->next)
        if (newList.seek(c->elementPtr) < 0) delete static_cast<E*>(c->elementPtr);
    newList.clearList();
    oldList.clearList();
}
