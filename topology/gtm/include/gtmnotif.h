// The notification builders of the 7603 model and the queue they wait in.
//
// A handler that changes an object records the change in the current
// builder of its class and kind; after each applied request the queue turns
// every builder that holds a change into table entries for the applications
// and empties it. A builder owns the old values it holds and only refers to
// the new ones, which stay the object's.
#pragma once

#include <cstdint>

#include "gtmdn.h"
#include "gtmnotifattr.h"
#include "zrotentry.h"

enum notifKindType : int { NOTIF_OC = 0, NOTIF_AVC = 1, NOTIF_SC = 2, NOTIF_OD = 3 };
enum notifRowType : int { NOTIF_VERTEX_ROW = 0, NOTIF_GRAPH_ROW = 1, NOTIF_SIMPLE_CONN_ROW = 2, NOTIF_ARC_ROW = 3,
                          NOTIF_SAP_ROW = 4 };
constexpr int NOTIF_SLOTS = 20;
inline int notifSlot(notifRowType row, notifKindType kind) { return row * 4 + kind; }

// Every builder holds one common block, which holds its link (the name of
// the object whose change the builder holds), and the kind block of its
// kind.
class NotifBuilder : public virtual NotifCommonAttr {
public:
    NotifBuilder() = default;
    NotifBuilder(const NotifBuilder&) = delete;
    NotifBuilder& operator=(const NotifBuilder&) = delete;
    virtual ~NotifBuilder() = default;
    // Appends the entries of the recorded change; an empty builder appends
    // nothing.
    virtual void buildTrap(EntryLst& list) = 0;
    // Releases what the builder owns, forgets what it shares, clears the
    // masks and the link.
    virtual void restart() = 0;
};

// What the common attributes contribute: the type and the four texts.
struct Common7603Values {
    int type = 0;
    OctetString* label = nullptr;
    OctetString* icon = nullptr;
    OctetString* managementExtension = nullptr;
    OctetString* managementAddr = nullptr;
};

// Frees the texts a deleted object handed over and empties the block.
void releaseCommonValues(Common7603Values& v);

enum : uint32_t {
    COMMON_TYPE_CHANGED = 0x1, COMMON_LABEL_CHANGED = 0x2, COMMON_ICON_CHANGED = 0x4,
    COMMON_EXTENSION_CHANGED = 0x8, COMMON_ADDR_CHANGED = 0x10, COMMON_PROPAGATED = 0x2000,
};

// The row bits of type, label, icon, management extension and address in
// one table's row.
struct CommonRowBits {
    uint32_t type, label, icon, extension, addr;
};

class Common7603AVC {
public:
    ~Common7603AVC() { restart(); }
    // The changed attributes' new values, their bits into the entry; the
    // type is 1 when it did not change.
    void setRowValues(int& type, OctetString*& label, OctetString*& icon, OctetString*& extension,
                      OctetString*& addr, Entry& e, const CommonRowBits& bits) const;
    void restart();
    Common7603Values oldValues;  // owned
    Common7603Values newValues;  // the object's
    uint32_t mask = 0;
};

class Common7603OC {
public:
    void setRowValues(int& type, OctetString*& label, OctetString*& icon, OctetString*& extension,
                      OctetString*& addr) const;
    void restart() { values = Common7603Values(); }
    Common7603Values values;  // views of the object's initial values
};

// The graph's own values a builder holds.
struct Graph7603Values {
    long layoutAlgorithm = 1;
    long isRoot = 2;
    OctetString* userDefinedLayout = nullptr;
    OctetString* graphLocation = nullptr;
    OctetString* backgroundMap = nullptr;
};

enum : uint32_t {
    GRAPH_LAYOUT_CHANGED = 0x1, GRAPH_USER_LAYOUT_CHANGED = 0x2, GRAPH_BACKGROUND_CHANGED = 0x4,
    GRAPH_ISROOT_CHANGED = 0x8, GRAPH_MEMBERS_CHANGED = 0x10, GRAPH_ATTACHED_ARCS_CHANGED = 0x20,
    GRAPH_MEMBER_ARCS_CHANGED = 0x40, GRAPH_MEMBER_ADDINFO_CHANGED = 0x80, GRAPH_ADDINFO_CHANGED = 0x100,
    GRAPH_LOCATION_CHANGED = 0x400,
};

// One change of a list attribute: what it displaced or the value before,
// and what it added or the value after. An element only in the new list
// belongs to the object; the builder owns the others.
struct IndexChange {
    ~IndexChange() { restart(); }
    void restart() { releaseListChange<IndexElement>(oldList, newList); }
    ObjectLstIndex oldList;
    ObjectLstIndex newList;
};
struct AddInfoChange {
    ~AddInfoChange() { restart(); }
    void restart() { releaseListChange<AddInfoElement>(oldList, newList); }
    ObjectLstAddInfo oldList;
    ObjectLstAddInfo newList;
};

class Graph7603OC : public NotifBuilder, public NotifOCAttr {
public:
    void buildTrap(EntryLst& list) override;
    void restart() override;
    Common7603OC common;
    Graph7603Values values;  // views of the graph's initial values
};

class Graph7603AVC : public NotifBuilder, public NotifAVCAttr {
public:
    ~Graph7603AVC() override { restart(); }
    void buildTrap(EntryLst& list) override;
    void restart() override;
    // The element a list entry describes, 1 member arcs, 2 attached arcs,
    // 3 members, 4 members' additional information, 5 additional graph
    // information, and its notification; none after an internal error.
    void* getDN(int selector, gtmNotification& kind) const;
    void buildMainEntry(EntryLst& list);
    void buildListEntries(EntryLst& list);
    Common7603AVC common;
    Graph7603Values oldValues;  // the replaced texts are owned
    Graph7603Values newValues;
    IndexChange memberArcs;
    IndexChange attachedArcs;
    IndexChange members;
    IndexChange memberAddInfo;
    AddInfoChange graphAddInfo;
    uint32_t mask = 0;
};

class Graph7603OD : public NotifBuilder, public NotifODAttr {
public:
    ~Graph7603OD() override { restart(); }
    void buildTrap(EntryLst& list) override;
    // Frees what the deleted graph handed over, its name included.
    void restart() override;
    Common7603Values common;  // owned
    Graph7603Values values;   // owned
};

// What the function attributes contribute: the states. The two status sets
// are the object's where a builder only refers to its values.
struct Function7603Values {
    int operationalState = 0;
    int unknownStatus = 0;
    const ObjectLst* availabilityStatus = nullptr;
    const ObjectLst* alarmStatus = nullptr;
};

enum : uint32_t {
    FUNCTION_OPERATIONAL_CHANGED = 0x1, FUNCTION_AVAILABILITY_CHANGED = 0x2, FUNCTION_ALARM_CHANGED = 0x4,
    FUNCTION_UNKNOWN_CHANGED = 0x8,
};

// The row bits of operational state, availability, alarm and unknown status.
struct FunctionRowBits {
    uint32_t operational, availability, alarm, unknown;
};

// The four states in their 7603 forms.
struct Function7603Row {
    long operationalState, availabilityStatus, alarmStatus, unknownStatus;
};

// The four states into a row of a vertex, an arc or a connection.
template <class Row>
void putStates(Row& row, const Function7603Row& states) {
    row.operationalState = states.operationalState;
    row.availabilityStatus = states.availabilityStatus;
    row.alarmStatus = states.alarmStatus;
    row.unknownStatus = states.unknownStatus;
}

class Function7603OC {
public:
    Function7603Row rowValues() const;
    void restart() { values = Function7603Values(); }
    Function7603Values values;
};

// The states a deleted object handed over; the builder owns the sets.
class Function7603OD {
public:
    void restart();
    int operationalState = 0;
    int unknownStatus = 0;
    ObjectLstSet availabilityStatus;
    ObjectLstSet alarmStatus;
};

// The whole state-change builder of a vertex, an arc or a connection. The
// old status sets are the builder's, the new ones the object's.
class Function7603SC : public NotifBuilder, public NotifSCAttr {
public:
    ~Function7603SC() override { restart(); }
    // The changed states and their bits into the entry.
    void setRowValues(Function7603Row& row, Entry& e, const FunctionRowBits& bits) const;
    void restart() override;
    Function7603Values oldValues;
    Function7603Values newValues;
    uint32_t mask = 0;
};

// The vertex's own values a builder holds.
struct Vertex7603Values {
    long vertexMine = 1;
    OctetString* vertexLocation = nullptr;
};

enum : uint32_t { VERTEX_SAP_INDEX_CHANGED = 0x1, VERTEX_MINE_CHANGED = 0x2, VERTEX_LOCATION_CHANGED = 0x4 };

class Vertex7603OC : public NotifBuilder, public NotifOCAttr {
public:
    // The view is only forgotten: its cells are the vertex's.
    ~Vertex7603OC() override { sapIndex.restart(); }
    void buildTrap(EntryLst& list) override;
    void restart() override;
    Function7603OC function;
    Common7603OC common;
    Vertex7603Values values;  // views of the vertex's initial values
    ObjectLstSet sapIndex;    // a view of the SAP index the vertex starts with
};

class Vertex7603AVC : public NotifBuilder, public NotifAVCAttr {
public:
    ~Vertex7603AVC() override { restart(); }
    void buildTrap(EntryLst& list) override;
    void restart() override;
    void buildMainEntry(EntryLst& list);
    void buildListEntry(EntryLst& list);
    Common7603AVC common;
    Vertex7603Values oldValues;  // the replaced location is owned
    Vertex7603Values newValues;
    IndexChange sapIndex;  // the list entry's element
    uint32_t mask = 0;
};

class Vertex7603SC : public Function7603SC {
public:
    void buildTrap(EntryLst& list) override;
};

class Vertex7603OD : public NotifBuilder, public NotifODAttr {
public:
    ~Vertex7603OD() override { restart(); }
    void buildTrap(EntryLst& list) override;
    // Frees what the deleted vertex handed over, its name included.
    void restart() override;
    Function7603OD function;  // owned
    Common7603Values common;  // owned
    Vertex7603Values values;  // owned
};

// The details connections an arc builder names; the change bits say which
// of them an attribute-change builder holds.
struct ArcDetailsValues {
    Dn* aDetails = nullptr;
    Dn* zDetails = nullptr;
};

enum : uint32_t { ARC_ADETAILS_CHANGED = 0x1, ARC_ZDETAILS_CHANGED = 0x2 };
enum : uint32_t { ARC_COMPONENT_INDEX_CHANGED = 0x1 };

class Arc7603OC : public NotifBuilder, public NotifOCAttr {
public:
    void buildTrap(EntryLst& list) override;
    void restart() override;
    Function7603OC function;
    Common7603OC common;
    ArcDetailsValues details;  // the arc's
};

class Arc7603AVC : public NotifBuilder, public NotifAVCAttr {
public:
    ~Arc7603AVC() override { restart(); }
    void buildTrap(EntryLst& list) override;
    void restart() override;
    void buildMainEntry(EntryLst& list);
    void buildListEntry(EntryLst& list);
    Common7603AVC common;
    ArcDetailsValues oldDetails;
    ArcDetailsValues newDetails;  // the arc's
    uint32_t detailsMask = 0;
    IndexChange components;  // the list entry's element
    uint32_t mask = 0;
};

class Arc7603SC : public Function7603SC {
public:
    void buildTrap(EntryLst& list) override;
};

class Arc7603OD : public NotifBuilder, public NotifODAttr {
public:
    ~Arc7603OD() override { restart(); }
    void buildTrap(EntryLst& list) override;
    // Frees what the deleted arc handed over, its name and its details
    // names included.
    void restart() override;
    Function7603OD function;  // owned
    Common7603Values common;   // owned
    ArcDetailsValues details;  // owned
};

enum : uint32_t { CONN_UNDERLYING_INDEX_CHANGED = 0x1, CONN_PARTNER_CHANGED = 0x2 };

class SimpleConnection7603OC : public NotifBuilder, public NotifOCAttr {
public:
    void buildTrap(EntryLst& list) override;
    void restart() override;
    Function7603OC function;
    Common7603OC common;
    Dn* partner = nullptr;  // the connection's
};

class SimpleConnection7603AVC : public NotifBuilder, public NotifAVCAttr {
public:
    ~SimpleConnection7603AVC() override { restart(); }
    void buildTrap(EntryLst& list) override;
    void restart() override;
    void buildMainEntry(EntryLst& list);
    void buildListEntry(EntryLst& list);
    Common7603AVC common;
    Dn* oldPartner = nullptr;
    Dn* newPartner = nullptr;  // the connection's; none when it lost its partner
    IndexChange underlying;  // the list entry's element
    uint32_t mask = 0;
};

class SimpleConnection7603SC : public Function7603SC {
public:
    void buildTrap(EntryLst& list) override;
};

class SimpleConn7603OD : public NotifBuilder, public NotifODAttr {
public:
    ~SimpleConn7603OD() override { restart(); }
    void buildTrap(EntryLst& list) override;
    // Frees what the deleted connection handed over, its name included.
    void restart() override;
    Function7603OD function;  // owned
    Common7603Values common;  // owned
};

// A SAP's deletion builder: SAP rows reach the applications only through
// the vertices that name them, so it builds nothing and only frees, at the
// flush, what the deleted SAP handed over.
class Sap2OD : public NotifBuilder, public NotifODAttr {
public:
    ~Sap2OD() override { restart(); }
    void buildTrap(EntryLst&) override {}
    void restart() override;
    char* sapId = nullptr;  // owned, malloc'd
};

// The performance bits of the object a name names, for its entries: a box
// graph, a graph with members, with member arcs, a connection with
// underlying connections, an arc with components, an arc with details.
enum : attributeBitmap {
    PERF_BOX_GRAPH = 0x04000000u, PERF_HAS_MEMBER_ARCS = 0x08000000u, PERF_HAS_MEMBERS = 0x10000000u,
    PERF_HAS_UNDERLYING = 0x20000000u, PERF_HAS_COMPONENTS = 0x40000000u, PERF_HAS_DETAILS = 0x80000000u,
};
attributeBitmap SetPerformanceBits(const Dn* dn);
// The same of an instance already found, named with that binding.
attributeBitmap PerformanceBitsOf(Top* instance, nameBinding7603Type binding);

// The one empty text that rows name where a value is gone.
OctetString* nullOctetString();

// A fresh builder of that slot, or null for a slot without one.
NotifBuilder* NewNotifBuilder(int slot);

// The current builder of each slot, null where the class has none of that
// kind.
extern NotifBuilder* _notifTable[NOTIF_SLOTS];
// Puts a fresh builder into every used slot, once, before the first
// handler asks for one.
void InitNotifTable();
// The class code at the head of an object's class set; 14 for an empty set,
// after a gtm internal error.
int GetClassName(ObjectLstSet& objectClass);
// The part that carries the attributes of the class with that code, of the
// builder of the object's row and that kind; null when nothing is to be
// recorded. A builder that holds another object is queued first and a
// fresh one takes the slot.
void* GetNotifPtr(int kind, Top* object, int classCode);
void* GetNotifPtr(int kind, CTop* object, int classCode);
// The same part of the slot's builder only when that builder already holds
// the object's name, else none; nothing is queued or linked. The parts of
// a deleted object give the deletion builder what they own through it: a
// builder linked now would keep a name the object then releases itself.
void* HeldNotifPtr(int kind, Top* object, int classCode);
// The row step of the two above: the slot's current builder for the object
// named dn, queuing one that holds another object.
NotifBuilder* GetNotifPtr(int slot, Dn* dn);

// The builder's part for a class code. The Top code gives the kind block;
// the bases other than Common7603 and Function7603 keep their values in
// the builder's own fields, so their codes give the builder. A code the
// builder does not know gives the builder, after a debug trace; a null
// builder gives null.
void* OCCastVertex(void* builder, int classCode);
void* AVCCastVertex(void* builder, int classCode);
void* SCCastVertex(void* builder, int classCode);
void* ODCastVertex(void* builder, int classCode);
void* OCCastGraph(void* builder, int classCode);
void* AVCCastGraph(void* builder, int classCode);
void* ODCastGraph(void* builder, int classCode);
void* OCCastSimpleConnection(void* builder, int classCode);
void* AVCCastSimpleConnection(void* builder, int classCode);
void* SCCastSimpleConnection(void* builder, int classCode);
void* ODCastSimpleConnection(void* builder, int classCode);
void* OCCastArc(void* builder, int classCode);
void* AVCCastArc(void* builder, int classCode);
void* SCCastArc(void* builder, int classCode);
void* ODCastArc(void* builder, int classCode);
void* ODCastSap(void* builder, int classCode);

// The queue, kept by the manager's session code.
// Moves the slot's current builder to its pending list and puts a fresh one
// in its place.
void pushNotifObject(int slot);
// Hands every entry of the list to the sessions, then forgets the entries
// without freeing the strings their rows point to.
void SendEntryLst(EntryLst& list);
// Builds, sends and empties every builder in flush order.
void SendNotif();
