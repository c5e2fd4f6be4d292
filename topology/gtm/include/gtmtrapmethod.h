// The topology manager's trap methods: an update entry ("trap") of one
// manager table changes the model as the table's method for its
// notification says. TrapToMethod is the one way in; it sends nothing.
//
// A method moves every string it hands to the model out of the trap's row
// and deletes and nulls the index strings it used, so the entry can be
// destroyed as usual afterwards, whatever the method's result.
#pragma once

#include "gtmmodel.h"
#include "gtmnametree.h"
#include "zrotentry.h"

enum : uint32_t {
    TRAP_ATTRIBUTE_NOT_FOUND = 0xA5800001u,
    TRAP_INVALID = 0xA5800002u,
    TRAP_INDEX_NOT_FOUND = 0xA5800003u,
    TRAP_ELEMENT_EXISTS = 0xA5800004u,
    TRAP_CREATE_EXISTENT = 0x95800001u,
    TRAP_CREATE_INCOMPLETE = 0x95800002u,
    TRAP_DELETE_INEXISTENT = 0x95800003u,
    TRAP_DELETE_EXTRA = 0x95800004u,
    TRAP_NEW_ELEMENT = 0x95800005u,
    TRAP_STATE_IN_AVC = 0x95800006u,
    TRAP_AVC_IN_STATE = 0x95800007u,
    // A missing attribute that is not worth a word.
    TRAP_SILENT = 0x90000000u,
};

// A trap's label or icon change is not carried into the graphs that hold
// the object when its mask has this bit.
constexpr attributeBitmap TRAP_NO_PROPAGATION = 0x02000000u;

// 0 when the table's method succeeded, else its code; a trap that fails its
// table's acceptance test is refused with TRAP_INVALID and a trace line.
int TrapToMethod(Entry& trap);

typedef int (*trapMethodType)(Entry& trap);
// The methods of one table by notification (create, delete, attribute
// change, state change); null where the table takes no such trap.
struct trapMethodRow {
    bool (*accepts)(const Entry& trap);
    trapMethodType method[4];
};
// Indexed by table id; rows 0, 1 and 14 and above have no methods.
extern const trapMethodRow trapMethodTable[14];

int NewVertex(Entry& trap);
int DeleteVertex(Entry& trap);
int VertexVariableValueChange(Entry& trap);
int VertexStateChange(Entry& trap);
int NewGraph(Entry& trap);
int DeleteGraph(Entry& trap);
int GraphVariableValueChange(Entry& trap);
int NewSimpleConnection(Entry& trap);
int DeleteSimpleConnection(Entry& trap);
int SimpleConnectionVariableValueChange(Entry& trap);
int SimpleConnectionStateChange(Entry& trap);
// The partner of a simple connection's row: 0 with the partner's name in
// partner (null removes the partner), TRAP_ATTRIBUTE_NOT_FOUND when the row
// names no whole partner, or a failure's code.
int CheckPartnerConnectionIndexes(simpleConnectionEntryType& row, attributeBitmap mask, operationType op, Dn*& partner);
// The arc of a row, its ends made first when they are new: 2 made now, 5
// failed (the current error forwarded), another value for one that existed.
int FindOrCreateArc(arcEntryType& row, nameBinding7603Type binding, Arc7603*& arc);
// Records the simple connection index of this end as the arc's details of
// that end, making the connection (with the other end as its partner) when
// it is new.
int FillXDetails(Arc7603* arc, int kind, endpointProtocol7603Type protocol, OctetString* name, int otherKind,
                 endpointProtocol7603Type otherProtocol, OctetString* otherName, long index, operationType op,
                 bool aEnd);
int NewArc(Entry& trap);
int DeleteArc(Entry& trap);
int ArcVariableValueChange(Entry& trap);
int ArcStateChange(Entry& trap);
// The father graph of a members row, found or made; the row's father
// protocol and name are deleted. 2 made now, 5 failed.
int FindOrCreateFatherGraph(membersEntryType& row, Top*& graph);
// The component of a members row, found or made; its name (and a graph's
// protocol) are deleted. A kind other than graph or vertex fails (5).
int FindOrCreateMember(membersEntryType& row, Top*& component);
// The same of an additional-graph row.
int FindOrCreateFatherGraph(addGraphEntryType& row, Top*& graph);
int FindOrCreateFatherGraph(addMembersEntryType& row, Top*& graph);
int NewAddMember(Entry& trap);
int DeleteAddMember(Entry& trap);
int AddMemberVariableValueChange(Entry& trap);
int NewAddGraph(Entry& trap);
int DeleteAddGraph(Entry& trap);
int AddGraphVariableValueChange(Entry& trap);
int NewMember(Entry& trap);
int DeleteMember(Entry& trap);
int MemberVariableValueChange(Entry& trap);
// The father graph of a member-arc (attached-arc) row, found or made; the
// row's graph protocol and name are deleted. 2 made now, 5 failed.
int FindOrCreateFatherGraph(maGraphEntryType& row, Top*& graph);
int FindOrCreateFatherGraph(aaGraphEntryType& row, Top*& graph);
// The arc of a member-arc (attached-arc) row, found or made with its ends;
// the row's end names and graph-end protocols are deleted unless the
// binding is no arc's. 2 made now, 5 failed (reported).
int FindOrCreateMemberArc(maGraphEntryType& row, Arc7603*& arc);
int FindOrCreateAttachedArc(aaGraphEntryType& row, Arc7603*& arc);
int NewMemberArc(Entry& trap);
int DeleteMemberArc(Entry& trap);
int MemberArcVariableValueChange(Entry& trap);
int NewAttachedArc(Entry& trap);
int DeleteAttachedArc(Entry& trap);
int AttachedArcVariableValueChange(Entry& trap);
int NewSap(Entry& trap);
int DeleteSap(Entry& trap);
int SapVariableValueChange(Entry& trap);
int NewUnderlyingConnection(Entry& trap);
int DeleteUnderlyingConnection(Entry& trap);
// The father arc of an underlying-arc row (the entry's binding, the ula
// ends and arc index) and its underlying arc (the uconn fields), each found
// or made with its ends: 2 made now, 5 failed (reported), else found. The
// row's end names and graph-end protocols of those fields are deleted.
int FindOrCreateFatherArc(ulArcEntryType& row, nameBinding7603Type binding, Arc7603*& arc);
int FindOrCreateUnderlyingArc(ulArcEntryType& row, Arc7603*& arc);
int NewUnderlyingArc(Entry& trap);
int DeleteUnderlyingArc(Entry& trap);
int UnderlyingArcVariableValueChange(Entry& trap);

// Shared steps of the methods.
namespace trapmethod {

// The five handler checkers differ in what they release; these two serve
// the attributes the model keeps.
void checkPlain(handlerReturnCode rc, const char* place);
// The row's string goes to the model on success; the object is deleted and
// the row's pointer cleared in every case.
void checkString(handlerReturnCode rc, OctetString*& s, const char* place);
// An index list (additional-information list) given to a handler: what the
// handler left in it is freed and the list emptied.
void checkIndexList(handlerReturnCode rc, ObjectLstSet& list, const char* place);
void checkAddInfoList(handlerReturnCode rc, ObjectLstSet& list, const char* place);
// A status set given to a handler: the set object is deleted, with what
// cells the handler left in it.
void checkStatusSet(handlerReturnCode rc, ObjectLstSet*& set, const char* place);
void dropString(OctetString*& s);
// The graph a row's two index strings name, found or made (a note when
// made); the strings are deleted. 2 made now, 5 failed, 0 found.
int findOrCreateGraph(OctetString*& protocol, OctetString*& name, Top*& graph, const char* place);
// A member's kind: a graph or a vertex.
bool memberKindOk(gtmFixed kind);
// The member a row names (kind, protocol, name), found or made (a note when
// made); its name and a graph's protocol are deleted. 2 made, 5 failed.
int findOrCreateComponent(gtmFixed kind, endpointProtocol7603Type& protocol, OctetString*& name, Top*& component,
                          const char* place);
// The graph two strings name, or null; nothing is made.
Top* graphNamed(OctetString* protocol, OctetString* name);
// A row's endpoint protocol: a graph's is a string of the row, a vertex's a
// number that stays.
void dropProtocol(endpointProtocol7603Type& p, int kind);
// Whether the parts name an arc of that binding: every end name, and a
// protocol for each graph end.
bool arcNameUsable(nameBinding7603Type binding, const endpointProtocol7603Type& aProtocol, const OctetString* aName,
                   const endpointProtocol7603Type& zProtocol, const OctetString* zName);
// The arc the parts name, or null (also for parts that name none); nothing
// is made.
Top* arcNamed(gtmFixed binding, endpointProtocol7603Type aProtocol, OctetString* aName,
              endpointProtocol7603Type zProtocol, OctetString* zName, gtmFixed index);
// The arc the parts name, its ends made first when they are new (a note
// for each made): 2 made now, 5 failed (reported), another value found.
// The strings stay the caller's.
int findOrCreateArc(nameBinding7603Type binding, endpointProtocol7603Type aProtocol, OctetString* aName,
                    endpointProtocol7603Type zProtocol, OctetString* zName, gtmFixed index, Arc7603*& arc,
                    const char* place);
// A row of an index that names a removed row as the next of its serial
// chain forgets it: the first one naming gone, or (gone unknown and the
// row removed by index) the row of that index's name. Gives the name.
Dn* forgetChainLink(ObjectLstIndex& list, Dn* gone, bool indexed, int index);
// A new element of an index, or null after the lack of memory reported.
IndexElement* newIndexElement(const char* place);
// A new element of a row: its index (-1 without indexed), its type when
// typed, its name when dn is not null, each with its flag. Null after the
// lack of memory reported.
IndexElement* rowElement(bool indexed, gtmFixed index, bool typed, gtmFixed type, Dn* dn, const char* place);
// A row that names no element there: the current error forwarded and
// returned, 0 when none is set.
int noSuchRow(const char* place);
// An element's label and icon: the row's (label, icon; each given when
// not null) are moved into it; those the row does not give are read from
// readFrom's own (kind: its endpoint kind or arc binding) when readFrom is
// not null. A read's result, when not 0, becomes result.
void rowOrOwnTexts(OctetString*& label, OctetString*& icon, IndexElement& el, int kind, Top* readFrom, int& result);
// The next row of a serial chain a row names: with indexGiven the next
// row's index goes into the element; named() finds the next object by
// the row's name of it when nameGiven, else the row of that index in list
// gives its name. Neither given: the create's note. 0, or 0xE0000003 for
// a named object without a name.
// The name the row of that index in an index (lent by fetch) holds, or
// null; none without indexed.
template <class Fetch>
Dn* dnAtIndex(Fetch fetch, bool indexed, int index, const char* place) {
    ObjectLstSet lent;
    handlerReturnCode rc = fetch(lent);
    checkPlain(rc, place);
    const IndexElement* found =
        rc == HANDLER_DONE && indexed ? static_cast<ObjectLstIndex&>(lent).findByIndex(index) : nullptr;
    Dn* dn = found != nullptr ? found->dn : nullptr;
    lent.restart();
    return dn;
}

template <class Named>
int chainNext(bool indexGiven, int nextIndex, bool nameGiven, Named named, const ObjectLstIndex& list,
              IndexElement& el, const char* place);
// 0 graph, 1 vertex, 12 for any other binding.
int simpleConnEndKind(nameBinding7603Type b);
// The kinds of an arc binding's two ends; false for another binding.
bool arcEndKinds(nameBinding7603Type b, int& a, int& z);
// A note of a trap method. Notes reach only the trace, so without tracing
// their texts are not even looked up: a create that lacks eight attributes
// would otherwise spend more on its notes than on the model.
void note(uint32_t code, const char* place);
// A note or a silence for each attribute the mask lacks.
void noteMissing(uint32_t code, const char* place);
// The current error after a failure, GTM_INTERNAL_ERROR when none is set.
int currentFailure();

// One new element handed to a list handler in a list of its own: the list
// or its builder takes it, or the checker frees it. 0, or the failure's
// code (no cell for the list: 0xE0000002, the element freed).
template <class E, class Handle>
int applyElement(E* element, Handle handle, void (*check)(handlerReturnCode, ObjectLstSet&, const char*),
                 const char* place) {
    ObjectLstSet one;
    if (one.append(element) != ObjectLstOk) {
        delete element;
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    handlerReturnCode rc = handle(one);
    check(rc, one, place);
    return rc == HANDLER_CANNOT ? currentFailure() : 0;
}

// The common attributes of a row: where each is in the mask, and the row's
// fields. A bit whose string is null counts as absent.
struct CommonAttrs {
    attributeBitmap typeBit, labelBit, extensionBit, addrBit, iconBit;
    int type;  // already converted to the model's value
    OctetString*& label;
    OctetString*& extension;
    OctetString*& addr;
    OctetString*& icon;
};
// The state attributes of a row: where each is in the mask, and its 7603
// value, converted here to the model's.
struct StateAttrs {
    attributeBitmap operationalBit, unknownBit, availabilityBit, alarmBit;
    gtmFixed operational, unknown, availability, alarm;
};
void applyStates(Function7603* object, attributeBitmap mask, StateAttrs attrs, const char* place, operationType op,
                 uint32_t missing);

// Applies what the mask gives with the operation, notes what it lacks.
void applyCommon(Common7603* object, attributeBitmap mask, CommonAttrs attrs, const char* place, operationType op,
                 uint32_t missing);

template <class Named>
int chainNext(bool indexGiven, int nextIndex, bool nameGiven, Named named, const ObjectLstIndex& list,
              IndexElement& el, const char* place) {
    if (indexGiven) {
        el.nextSerialIndexId = nextIndex;
        el.flags |= INDEX_NEXT_SERIAL;
    }
    Dn* next = nullptr;
    if (nameGiven) {
        Top* t = named();
        if (t != nullptr && (next = GetDN(t)) == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
    } else if (indexGiven) {
        const IndexElement* other = list.findByIndex(nextIndex);
        if (other != nullptr && (other->flags & INDEX_DN)) next = other->dn;
    } else {
        note(TRAP_CREATE_INCOMPLETE, place);
    }
    if (next != nullptr) {
        el.nextSerialDn = next;
        el.flags |= INDEX_NEXT_SERIAL_DN;
    }
    return 0;
}

}  // namespace trapmethod
