// Mirroring the topology into the object database: the field tables of each
// kind, the bind lists that collect one update's values before they are
// written in one call, the objects of topology records (ids, selection names,
// removal) and the vendor and SNMP agent enumerations.
//
// Tables, bind lists and cached field ids are process-wide and unlocked: one
// thread per process mirrors.
#pragma once

#include "qzwdb.h"
#include "topo_handle.h"

// One object-database field of a kind: its id (0 until resolved), catalogue
// number and default name, and whether removal unsets it.
struct TopoDbField {
    QZwFieldId id;
    int number;
    const char* name;
    int unset;
};

enum { TOPO_IF_FIELDS = 16, TOPO_NET_FIELDS = 11, TOPO_NODE_FIELDS = 38, TOPO_SEG_FIELDS = 10, TOPO_TOPO_FIELDS = 7 };

// Entries by position.
enum {
    IFF_SELNAME, IFF_IPADDR, IFF_MASK, IFF_STATUS, IFF_ISINTERFACE, IFF_ISIP, IFF_ISHSRP, IFF_ISISDNBACKUP,
    IFF_IFTYPE, IFF_PHYSADDR, IFF_IFDESCR, IFF_IFSPEED, IFF_IFALIAS, IFF_NETID, IFF_SEGID, IFF_NODEID
};
enum {
    NETF_IPADDR, NETF_MASK, NETF_STATUS, NETF_NAME, NETF_ISNETWORK, NETF_ISIP, NETF_SEGCOUNT, NETF_IFCOUNT,
    NETF_DEFSEGID, NETF_ISUNREACHABLE, NETF_NETADDR
};
enum {
    SEGF_STATUS, SEGF_NAME, SEGF_ISSEGMENT, SEGF_ISBUS, SEGF_ISSTAR, SEGF_ISTOKENRING, SEGF_ISFDDI, SEGF_ISSERIAL,
    SEGF_IFCOUNT, SEGF_NETID
};
enum { TOPF_ISINTERNET, TOPF_ISIP, TOPF_NETCOUNT, TOPF_SEGCOUNT, TOPF_NODECOUNT, TOPF_IFCOUNT, TOPF_GWCOUNT };
enum { NODEF_IPADDR = 2 };

extern "C" {

extern TopoDbField ifFieldTable[TOPO_IF_FIELDS];
extern TopoDbField netFieldTable[TOPO_NET_FIELDS];
extern TopoDbField nodeFieldTable[TOPO_NODE_FIELDS];
extern TopoDbField segFieldTable[TOPO_SEG_FIELDS];
extern TopoDbField topoFieldTable[TOPO_TOPO_FIELDS];

// The process-wide bind lists of the kinds (null before the first open with
// mirroring), and the node update's list value.
extern QZwFieldBindList* ifBindList;
extern QZwFieldBindList* nodeBindList;
extern QZwFieldBindList* segBindList;
extern QZwFieldBindList* netBindList;
extern QZwFieldBindList* topoBindList;
extern QZwListFieldValue* nodeIfListValue;
extern QZwFieldId nodeIpAddressFieldId;

// ---- field tables and bind lists -------------------------------------------------

// Resolves the tables (interface, node, segment, network, summary) and makes
// their bind lists on first use. 0, or -1 with status 17 at the first field
// the database lacks.
int initTopoQZwDbFields(TopoHandle th);
int mapFieldIds(TopoHandle th, TopoDbField* table, int n);

QZwFieldBindList* newFieldBindList(int n);
void resetFieldBindList(QZwFieldBindList* list);
void freeFieldBindList(QZwFieldBindList* list);
// Append at position count; -1 (count unchanged) when the list is full.
int addIntField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value);
int addBoolField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value);
int addStringField(QZwFieldBindList* list, int capacity, QZwFieldId id, const char* value);
int addEnumField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value);
int addListField(QZwFieldBindList* list, int capacity, QZwFieldId id, int elementType, QZwListFieldValue* value);
// Writes the list to the object (nothing for an empty list): 0, or the
// database's negative result with status 16.
int setFieldBindList(TopoHandle th, QZwObjectId objectId, QZwFieldBindList* list);

QZwListFieldValue* newListFieldValue(int n, int type, int size);
// Frees the n preallocated string buffers too (type 3: give the same n as
// at allocation, and 0 when the list was made without buffers).
void freeListFieldValue(QZwListFieldValue* value, int n, int type);
void resetListFieldValue(QZwListFieldValue* value);
// Appends a string (copied into the preallocated buffer of that size; null
// keeps the buffer) or an integer value; -1 at capacity.
int addListFieldString(QZwListFieldValue* value, int capacity, int size, const char* text);
int addListFieldInt(QZwListFieldValue* value, int capacity, int number);

// ---- objects ----------------------------------------------------------------------

// A new unique selection name made from text (free it), or null.
char* getUniqueSelectionName(TopoHandle th, const char* text);
// The object whose name field (0: "Selection Name") holds name, made when
// none does; 0 on failure.
QZwObjectId allocObjectId(TopoHandle th, QZwFieldId nameField, const char* name);
// The same for n names at once: those without an object are made together in
// one transaction. ids[i] is 0 where none could be had; 0 when every name has
// its object, else -1.
int allocObjectIds(TopoHandle th, QZwFieldId nameField, const char* const* names, int n, QZwObjectId* ids);
char* ifSelectionName(TopoHandle th, IfInfo ifp);

TopoObjectId allocIfObjectId(TopoHandle th, IfInfo ifp, int adminDown);
TopoObjectId allocNodeObjectId(TopoHandle th, NodeInfo node);
TopoObjectId allocNetObjectId(TopoHandle th, Network net);
// The objects of n networks at once (allocObjectIds of their names).
int allocNetObjectIds(TopoHandle th, Network* nets, int n, TopoObjectId* ids);
TopoObjectId allocSegObjectId(TopoHandle th, Segment seg);
TopoObjectId allocTopoObjectId(TopoHandle th, TopoInfo ti);

// Retires the object of a removed record: unsets the table's removable
// fields and deletes it, or renames it when it cannot be deleted. Always 0.
int removeQZwDbObject(TopoHandle th, Obj record, TopoDbField* table, int n);
int renameRemovedObject(TopoHandle th, Obj record);

int vendorEnumValue(void* dummy, const char* name);
int snmpAgentEnumValue(void* dummy, const char* name);
const char* vendorEnumName(void* dummy, int value);
const char* snmpAgentEnumName(void* dummy, int value);

// ---- updates ----------------------------------------------------------------------

int updateNetQZwDbFields(TopoHandle th, Network net);
int updateSegQZwDbFields(TopoHandle th, Segment seg);
int updateTopoQZwDbFields(TopoHandle th, TopoInfo ti);
// ---- nodes and interfaces -------------------------------------------------------

enum { kIfListLines = 2000, kIfLineSize = 250 };

// The node's fields, its interfaces and their summary, or the node and its
// interfaces retired: 0, or -1 when a value could not be added or written.
int updateNodeQZwDbFields(TopoHandle th, NodeInfo node);
// Mirrors every interface of the node; without removing it also adds the
// interface summary to the node's bind list. A node with more than 2000
// listed interfaces lists the first 2000 and logs it once.
int updateNodeIfFields(TopoHandle th, NodeInfo node, int removing);
// One interface: its fields written (line, when given, receives its line of
// the node's list; *wrote is set when a listed value changed) or its object
// retired. 0 or -1.
int updateIfQZwDbFields(TopoHandle th, IfInfo ifp, char* line, int* wrote);
// The interface correlated with the graph topology's objects of the same
// device: 1 when a correlation was made.
int correlateByPhysAddress(IfInfo ifp);
int correlateByIpAddress(IfInfo ifp);
// Merges the boxes object and other (nothing when other is 0 or object) and
// records a merge on recordObject; 1 when it tried.
int mergeIntoProtocolObject(QZwObjectId object, QZwObjectId other, QZwObjectId recordObject);

}  // extern "C"
