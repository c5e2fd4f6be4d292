// The records, enumerations, attribute bits and return codes of the graph
// API. Records keep their field order at the natural width of each field:
// numbers are 32 bits, texts and octet records are pointers.
//
// Bit n of a record's validAttributes stands for attribute n of the
// manager's row of that table, so the bits do not follow the order of the
// record's fields.
#pragma once

#include <cstdint>

#include "zrotprotocols.h"

// Unsigned, so a test for a negative result can never succeed; compare with VADO_OK, which is 0.
typedef uint32_t vadoReturnCode;
// Room for 32 attributes, of which the highest named one is ULAICON_ATTR, bit 22. A bit has
// meaning only together with its table: 0x800 is GRAPHLABEL_ATTR in a graph record but
// VERTEXAVAILABILITYSTATUS_ATTR in a vertex record.
typedef uint32_t vadoAttributeBitmapType;
// Four octets wide, unlike the C++ bool, which keeps the record layout at 32-bit numbers. Values
// other than 0 and 1 fit in it, and the code list has VADO_BAD_BOOLEAN.
typedef uint32_t vadoBooleanType;
typedef vadoBooleanType vadoUnknownStatusType;
// A pointer to text, whereas a vertex protocol is a number. This difference is the reason for
// vadoProtocolType and for the name bindings that go with it.
typedef char* vadoGraphProtocolType;
// Vertex protocols are interface-type numbers; the names are those of
// zrotprotocols.h, and a number without a name is as valid as one with.
typedef int32_t vadoVertexProtocolType;

// The union has no tag; a name binding kept elsewhere says which member is in use. Where pointers
// are 64 bits wide, writing vertexProtocol fills only four of the eight octets, so reading
// graphProtocol afterwards gives a meaningless address.
union vadoProtocolType {
    vadoVertexProtocolType vertexProtocol;
    vadoGraphProtocolType graphProtocol;
};

// Octets with an explicit length, which may contain zeros and need no terminator. Treat
// octetString as a buffer of octetLength octets and keep string functions away from it.
struct vadoOctetString {
    char* octetString;
    int32_t octetLength;
};

// The same four numbers, in the same order, appear as separate fields in vadoAddMembersAttrType.
struct vadoPositionType {
    int32_t xCoordinate;
    int32_t yCoordinate;
    int32_t xGrid;
    int32_t yGrid;
};

// These values tag a vadoGeneric. There is no value for boxes, although the generic union has a
// boxAttr: boxes share the graph's attribute type and differ in graphType. ALL_TABLE matches no
// member of the union, so it cannot describe the contents of a record.
enum vadoTableType : int32_t {
    ALL_TABLE = 1, VERTEX_TABLE = 2, SIMPLE_CONNECTION_TABLE = 3, UNDERLYING_CONNECTION_TABLE = 4, ARC_TABLE = 5,
    UNDERLYING_ARC_TABLE = 6, GRAPH_TABLE = 7, MEMBERS_TABLE = 8, MEMBER_ARC_TABLE = 9, ATTACHED_ARCS_TABLE = 10,
    ADDITIONAL_GRAPH_TABLE = 11, ADDITIONAL_MEMBERS_TABLE = 12, SAP_TABLE = 13,
};

// A plain integer type, as are most of the types below, with the values in an unnamed enum. The
// compiler therefore accepts any number, even a constant meant for another type.
typedef int32_t vadoOperationType;
// The values jump from 4 to 6, so they do not suit a table indexed without a gap.
enum : int32_t {
    CREATE_OPERATION = 1, DELETE_OPERATION = 2, AVC_OPERATION = 3, SC_OPERATION = 4, GET_OPERATION = 6,
};

// Bindings 0 to 7 have the manager's values; "don't care" is 13 here and
// 9 in the manager's rows.
typedef int32_t vadoNameBindingType;
// Values 0 to 3 describe one end, and 4 to 7 the two ends of an arc. An arc's value is 4, plus 2
// if the a end is a vertex, plus 1 if the z end is one: a vertex at a and a graph at z give 4 + 2
// + 0 = 6, ARC_VERTEX_GRAPH_NAME_BINDING. DONT_CARE_NAME_BINDING says nothing about the ends, so
// the unions cannot be read by it.
enum : int32_t {
    GRAPH_NAME_BINDING = 0, VERTEX_NAME_BINDING = 1, SIMPLE_CONN_GRAPH_NAME_BINDING = 2,
    SIMPLE_CONN_VERTEX_NAME_BINDING = 3, ARC_GRAPH_GRAPH_NAME_BINDING = 4, ARC_GRAPH_VERTEX_NAME_BINDING = 5,
    ARC_VERTEX_GRAPH_NAME_BINDING = 6, ARC_VERTEX_VERTEX_NAME_BINDING = 7, DONT_CARE_NAME_BINDING = 13,
};

typedef int32_t vadoLayoutType;
// Layouts start at 1, so a zeroed record does not hold a valid one. USER_DEFINED_LAYOUT goes with
// the text in userDefinedLayout.
enum : int32_t {
    NONE_LAYOUT = 1, USER_DEFINED_LAYOUT = 2, POINT_TO_POINT_LAYOUT = 3, BUS_LAYOUT = 4, STAR_LAYOUT = 5,
    SPOKED_RING_LAYOUT = 6, ROWCOL_LAYOUT = 7, POINT_TO_POINT_RING_LAYOUT = 8, TREE_LAYOUT = 9,
};

typedef int32_t vadoStatusType;
// The numbers are not in order of severity: STATUS_CRITICAL is 2 and STATUS_MARGINAL is 4, with
// STATUS_UNKNOWN between them. Compare for equality, not with less or greater.
enum : int32_t {
    STATUS_ERROR = 0, STATUS_NORMAL = 1, STATUS_CRITICAL = 2, STATUS_UNKNOWN = 3, STATUS_MARGINAL = 4,
    STATUS_UNMANAGED = 5,
};

typedef int32_t vadoVertexType;
enum : int32_t { OTHER_VERTEX = 1, INVALID_VERTEX = 2, VERTEX = 3 };
typedef int32_t vadoGraphType;
// BOX is the extra value here, since graphs and boxes share one attribute type and need a mark to
// tell them apart.
enum : int32_t { OTHER_GRAPH = 1, INVALID_GRAPH = 2, GRAPH = 3, BOX = 4 };
typedef int32_t vadoSimpleConnType;
enum : int32_t { OTHER_SIMPLE_CONN = 1, INVALID_SIMPLE_CONN = 2, SIMPLE_CONN = 3 };
typedef int32_t vadoArcType;
enum : int32_t { OTHER_ARC = 1, INVALID_ARC = 2, ARC = 3 };
typedef int32_t vadoValidEntryType;
// Both values are nonzero, so using the field itself as a condition would take INVALID_ENTRY for
// valid. Compare with VALID_ENTRY.
enum : int32_t { VALID_ENTRY = 1, INVALID_ENTRY = 2 };
typedef int32_t vadoOperationalStateType;
// The same care is needed as with the entry types: DISABLED is 1 and thus true as a condition.
enum : int32_t { DISABLED = 1, ENABLED = 2 };
typedef uint32_t vadoAvailabilityStatusType;
// These are bits that can be combined, not alternatives. IN_TEST with DEGRADED is 1 + 64 = 65, so
// test single conditions with & and use equality only for the empty set.
enum : uint32_t {
    EMPTY_SET_AVAI_ST = 0, IN_TEST = 1, FAILED = 2, POWER_OFF = 4, OFF_LINE = 8, OFF_DUTY = 16, DEPENDENCY = 32,
    DEGRADED = 64, NOT_INSTALLED = 128,
};
typedef uint32_t vadoAlarmStatusType;
// Also a set of bits: MAJOR with ALARM_OUTSTANDING is 4 + 16 = 20. CRITICAL here is a bit of this
// set and a different thing from STATUS_CRITICAL, though both are 2.
enum : uint32_t {
    EMPTY_SET_ALARM_ST = 0, UNDER_REPAIR = 1, CRITICAL = 2, MAJOR = 4, MINOR = 8, ALARM_OUTSTANDING = 16,
};
typedef int32_t vadoOwnerType;
enum : int32_t { MINE = 1, NOT_MINE = 2 };
typedef int32_t vadoUnderlyingKindType;
enum : int32_t { SERIAL = 1, PARALLEL = 2 };
typedef int32_t vadoServiceType;
enum : int32_t { USING = 1, PROVIDING = 2 };
// Declared for callers; no call reads it.
typedef int32_t vadoDatabaseType;
enum : int32_t { FLAT_FILE = 0, SQL_SYBASE = 1 };

// ---- attribute records ---------------------------------------------------------

struct vadoVertexAttrType {
    // No _ATTR constant names a bit for vertexType, while the graph record has GRAPHTYPE_ATTR for
    // its type.
    vadoVertexType vertexType;
    vadoVertexProtocolType vertexProtocol;
    char* vertexName;
    vadoOwnerType vertexMine;
    char* vertexLocation;
    vadoOctetString* vertexManagementExtension;
    vadoOctetString* vertexManagementAddr;
    // The state is held in four separate fields here, while vadoChangeVertexStatus and
    // vadoGetVertexStatus deal in one vadoStatusType number.
    vadoOperationalStateType vertexOperationalState;
    vadoUnknownStatusType vertexUnknownStatus;
    vadoAvailabilityStatusType vertexAvailabilityStatus;
    vadoAlarmStatusType vertexAlarmStatus;
    // A case where field order and bit order part: this is the twelfth field, yet VERTEXLABEL_ATTR
    // is 0x8, bit 3. Take the bit from its constant and do not count fields.
    char* vertexLabel;
    char* vertexIcon;
};

// Serves boxes as well as graphs, in vadoBox as boxAttr, so a change of layout here reaches both
// records and the generic union.
struct vadoGraphAttrType {
    vadoGraphType graphType;
    vadoGraphProtocolType graphProtocol;
    char* graphName;
    vadoLayoutType layoutAlgorithm;
    char* userDefinedLayout;
    char* graphLocation;
    char* backgroundMap;
    vadoOctetString* graphManagementExtension;
    vadoOctetString* graphManagementAddr;
    vadoBooleanType isRoot;
    char* graphLabel;
    char* graphIcon;
};

// Both ends are read by the nameBinding in vadoArc, which lies outside this structure; passing the
// attributes on alone loses it. In the bits the two protocols come first (0x1, 0x2) and then the
// two names (0x4, 0x8), unlike the alternating order of the fields.
struct vadoArcAttrType {
    vadoArcType arcType;
    vadoProtocolType aEndpointProtocol;
    char* aEndpointName;
    vadoProtocolType zEndpointProtocol;
    char* zEndpointName;
    int32_t arcIndexId;
    int32_t aDetailsIndexId;
    int32_t zDetailsIndexId;
    vadoOctetString* arcManagementExtension;
    vadoOctetString* arcManagementAddr;
    vadoOperationalStateType arcOperationalState;
    vadoUnknownStatusType arcUnknownStatus;
    vadoAvailabilityStatusType arcAvailabilityStatus;
    vadoAlarmStatusType arcAlarmStatus;
};

// The key parts come first, but sapServiceType, the third field, has the highest bit of this
// table, 0x20.
struct vadoSapAttrType {
    vadoVertexProtocolType sapVertexProtocol;
    char* sapVertexName;
    vadoServiceType sapServiceType;
    vadoVertexProtocolType sapProtocol;
    char* sapAddress;
};

struct vadoScAttrType {
    vadoSimpleConnType simpleConnType;
    vadoProtocolType localEndpointProtocol;
    char* localEndpointName;
    int32_t simpleConnIndexId;
    // Describes connectionPartnerProtocol, the far end. The local end is described by the
    // nameBinding of the enclosing vadoSimpleConnection, and the two may differ when a vertex is
    // connected to a graph.
    vadoNameBindingType nameBinding;
    vadoProtocolType connectionPartnerProtocol;
    char* connectionPartnerName;
    vadoOctetString* simpleConnManagementExtension;
    vadoOctetString* simpleConnManagementAddr;
    char* simpleConnName;
    char* simpleConnIcon;
    vadoOperationalStateType simpleConnOperationalState;
    vadoUnknownStatusType simpleConnUnknownStatus;
    vadoAvailabilityStatusType simpleConnAvailabilityStatus;
    vadoAlarmStatusType simpleConnAlarmStatus;
};

// Three endpoints, three bindings: the enclosing record's for ulcEndpointProtocol, nameBinding for
// uconnEndpointProtocol, and nextSerialNameBinding for nextSerialEndpointProtocol.
struct vadoUlcAttrType {
    vadoValidEntryType ulcType;
    vadoProtocolType ulcEndpointProtocol;
    char* ulcEndpointName;
    int32_t ulcEndpointId;
    vadoUnderlyingKindType underlyingConnectionKind;
    vadoNameBindingType nameBinding;
    vadoProtocolType uconnEndpointProtocol;
    char* uconnEndpointName;
    int32_t uconnSimpleConnId;
    // The nextSerial fields name what follows in a series, so they go with the kind SERIAL. Check
    // validAttributes before following the two pointers among them.
    vadoNameBindingType nextSerialNameBinding;
    vadoProtocolType nextSerialEndpointProtocol;
    char* nextSerialEndpointName;
    int32_t nextSerialSimpleConnId;
    char* ulcLabel;
    char* ulcIcon;
};

// Holds three arc keys, laid out like the arguments of vadoCreateSerialUnderlyingArc. The
// enclosing record's binding covers both ends of the first arc.
struct vadoUlaAttrType {
    vadoValidEntryType ulaType;
    vadoProtocolType ulaAendpointProtocol;
    char* ulaAendpointName;
    vadoProtocolType ulaZendpointProtocol;
    char* ulaZendpointName;
    int32_t ulaArcIndexId;
    vadoUnderlyingKindType underlyingArcKind;
    vadoNameBindingType nameBinding;
    vadoProtocolType uconnAendpointProtocol;
    char* uconnAendpointName;
    vadoProtocolType uconnZendpointProtocol;
    char* uconnZendpointName;
    int32_t uconnArcIndexId;
    // Its bit is ARCNEXTSERIALNAMEBINDING_ATTR, 0x8000. The similar NEXTSERIALNAMEBINDING_ATTR,
    // 0x800, is for underlying connections; in this record 0x800 is UCONNAENDPOINTNAME_ATTR and
    // would mark uconnAendpointName instead.
    vadoNameBindingType nextSerialNameBinding;
    vadoProtocolType nextSerialAendpointProtocol;
    char* nextSerialAendpointName;
    vadoProtocolType nextSerialZendpointProtocol;
    char* nextSerialZendpointName;
    int32_t nextSerialArcIndexId;
    char* ulaLabel;
    char* ulaIcon;
};

// Two keys in one record: memberProtocol is read by the enclosing record's nameBinding and
// memberComponentProtocol by the one inside. The label and icon belong to the pairing of the two.
struct vadoMembersAttrType {
    vadoValidEntryType memberType;
    vadoProtocolType memberProtocol;
    char* memberName;
    vadoNameBindingType nameBinding;
    vadoProtocolType memberComponentProtocol;
    char* memberComponentName;
    char* memberLabel;
    char* memberIcon;
};

// Three unions share two bindings: the outer one covers maGraphProtocol, the inner one both ends
// of the arc. Unlike in the arc record, each end's protocol and name have neighbouring bits, 0x20
// and 0x40 for a, 0x80 and 0x100 for z.
struct vadoMaAttrType {
    vadoValidEntryType maType;
    vadoProtocolType maGraphProtocol;
    char* maGraphName;
    vadoNameBindingType nameBinding;
    vadoProtocolType maAendpointProtocol;
    char* maAendpointName;
    vadoProtocolType maZendpointProtocol;
    char* maZendpointName;
    int32_t maArcIndexId;
    char* maLabel;
    char* maIcon;
};

// Same key layout and bit values as the member-arc record, but with no label or icon, so bits
// 0x400 and 0x800 have no meaning here.
struct vadoAaAttrType {
    vadoValidEntryType aaType;
    vadoProtocolType aaGraphProtocol;
    char* aaGraphName;
    vadoNameBindingType nameBinding;
    vadoProtocolType aaAendpointProtocol;
    char* aaAendpointName;
    vadoProtocolType aaZendpointProtocol;
    char* aaZendpointName;
    int32_t aaArcIndexId;
};

// The position fields stand between the two keys, in the bits too: 0x10 to 0x80 for the
// coordinates and grid, 0x100 to 0x400 for the component.
struct vadoAddMembersAttrType {
    vadoValidEntryType aMemberType;
    vadoProtocolType aMemberProtocol;
    char* aMemberName;
    int32_t xCoordinate;
    int32_t yCoordinate;
    int32_t xGrid;
    int32_t yGrid;
    vadoNameBindingType nameBinding;
    vadoProtocolType aMemberComponentProtocol;
    char* aMemberComponentName;
};

struct vadoAddGraphAttrType {
    vadoValidEntryType addGraphType;
    vadoProtocolType addGraphProtocol;
    char* addGraphName;
    // Part of the key next to the protocol and name, with bit 0x4, so one graph can have several
    // of these rows.
    int32_t addGraphIndexID;
    char* graphDesc1;
    int32_t graphDescrX;
    int32_t graphDescrY;
    char* rootGraphLabel;
    char* rootGraphIcon;
    vadoGraphProtocolType graphRootProtocol;
    char* graphRootName;
};

// ---- table records and their lists ---------------------------------------------

struct vadoVertex {
    vadoOperationType operation;
    // Says which fields carry a value, so a zero or null in a field whose bit is clear is simply
    // not set. A record with protocol, name and label filled has 0x1 + 0x2 + 0x8 = 0xB. A field
    // that is filled without its bit does not count.
    vadoAttributeBitmapType validAttributes;
    vadoVertexAttrType vertexAttr;
};
struct vadoGraph {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoGraphAttrType graphAttr;
};
// The same layout as vadoGraph under another type name, which lets the compiler keep boxes out of
// calls that expect graphs.
struct vadoBox {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoGraphAttrType boxAttr;
};
struct vadoArc {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    // Stands outside arcAttr but governs the endpoint unions within it; set both together.
    vadoNameBindingType nameBinding;
    vadoArcAttrType arcAttr;
};
struct vadoSap {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoSapAttrType sapAttr;
};
struct vadoSimpleConnection {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoScAttrType scAttr;
};
struct vadoUnderlyingConnection {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoUlcAttrType ulcAttr;
};
struct vadoUnderlyingArc {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoUlaAttrType ulaAttr;
};
struct vadoMembers {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoMembersAttrType membersAttr;
};
struct vadoMemberArcs {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoMaAttrType maAttr;
};
struct vadoAttachedArcs {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoAaAttrType aaAttr;
};
struct vadoAdditionalMembers {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoNameBindingType nameBinding;
    vadoAddMembersAttrType addMembersAttr;
};
// Has no nameBinding field, unlike the records above that carry unions, so code that treats the
// records alike must make an exception for it.
struct vadoAdditionalGraph {
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    vadoAddGraphAttrType addGraphAttr;
};

// The pointer leads to an array of count records, not to one record or a chain. Loop up to count
// and do not look for an end mark; the lists below work the same way.
struct vadoVertexList { int32_t count; vadoVertex* vertex; };
struct vadoGraphList { int32_t count; vadoGraph* graph; };
struct vadoBoxList { int32_t count; vadoBox* box; };
struct vadoArcList { int32_t count; vadoArc* arc; };
struct vadoSapList { int32_t count; vadoSap* sap; };
struct vadoSimpleConnectionList { int32_t count; vadoSimpleConnection* simpleConnection; };
struct vadoUnderlyingConnectionList { int32_t count; vadoUnderlyingConnection* underlyingConnection; };
struct vadoUnderlyingArcList { int32_t count; vadoUnderlyingArc* underlyingArc; };
struct vadoMembersList { int32_t count; vadoMembers* members; };
struct vadoMemberArcsList { int32_t count; vadoMemberArcs* memberArcs; };
struct vadoAttachedArcsList { int32_t count; vadoAttachedArcs* attachedArcs; };
struct vadoAdditionalMembersList { int32_t count; vadoAdditionalMembers* additionalMembers; };
struct vadoAdditionalGraphList { int32_t count; vadoAdditionalGraph* additionalGraph; };

// As large as its largest member, whichever table is in use. The members hold numbers and pointers
// alone, so copying the union duplicates the pointers and not the texts behind them.
union vadoGenericAttrType {
    vadoVertexAttrType vertexAttr;
    vadoGraphAttrType graphAttr;
    vadoGraphAttrType boxAttr;
    vadoArcAttrType arcAttr;
    vadoSapAttrType sapAttr;
    vadoScAttrType scAttr;
    vadoUlcAttrType ulcAttr;
    vadoUlaAttrType ulaAttr;
    vadoMembersAttrType membersAttr;
    vadoMaAttrType maAttr;
    vadoAaAttrType aaAttr;
    vadoAddMembersAttrType addMembersAttr;
    vadoAddGraphAttrType addGraphAttr;
};

struct vadoGeneric {
    // The tag for genericAttr: set it before filling the union and check it before reading.
    // GRAPH_TABLE, for example, means graphAttr.
    vadoTableType table;
    vadoOperationType operation;
    vadoAttributeBitmapType validAttributes;
    // Present for every table, even for vertices, whose own record has none. For tables with
    // unions it plays the part of the outer binding, while the inner ones stay within genericAttr.
    vadoNameBindingType nameBinding;
    vadoGenericAttrType genericAttr;
};
struct vadoGenericList { int32_t count; vadoGeneric* element; };


// ---- valid-attribute bits by name -------------------------------------------------

// The names a program gives the bits of a record's validAttributes (bit n is
// attribute n of the manager's row; the member-arc and attached-arc records
// carry their first end's name in 0x40 and second end's protocol in 0x80).
constexpr vadoAttributeBitmapType
    AAAENDPOINTNAME_ATTR = 0x40,
    AAAENDPOINTPROTOCOL_ATTR = 0x20,
    AAARCINDEXID_ATTR = 0x200,
    AAGRAPHNAME_ATTR = 0x2,
    AAGRAPHPROTOCOL_ATTR = 0x1,
    AANAMEBINDING_ATTR = 0x10,
    AAZENDPOINTNAME_ATTR = 0x100,
    AAZENDPOINTPROTOCOL_ATTR = 0x80,
    ACOMPONENTMEMBERNAME_ATTR = 0x400,
    ACOMPONENTMEMBERPROTOCOL_ATTR = 0x200,
    ACOMPONENTNAMEBINDING_ATTR = 0x100,
    ADDGRAPHINDEXID_ATTR = 0x4,
    ADDGRAPHNAME_ATTR = 0x2,
    ADDGRAPHPROTOCOL_ATTR = 0x1,
    ADETAILSINDEXID_ATTR = 0x80,
    AENDPOINTNAME_ATTR = 0x4,
    AENDPOINTPROTOCOL_ATTR = 0x1,
    AMEMBERNAME_ATTR = 0x2,
    AMEMBERPROTOCOL_ATTR = 0x1,
    ARCALARMSTATUS_ATTR = 0x8000,
    ARCAVAILABILITYSTATUS_ATTR = 0x4000,
    ARCINDEXID_ATTR = 0x10,
    ARCMANAGEMENTADDR_ATTR = 0x400,
    ARCMANAGEMENTEXTENSION_ATTR = 0x200,
    ARCNEXTSERIALNAMEBINDING_ATTR = 0x8000,
    ARCOPERATIONALSTATE_ATTR = 0x1000,
    ARCUNKNOWNSTATUS_ATTR = 0x2000,
    BACKGROUNDMAP_ATTR = 0x40,
    CONNECTIONNAMEBINDING_ATTR = 0x20,
    CONNECTIONPARTNERNAME_ATTR = 0x80,
    CONNECTIONPARTNERPROTOCOL_ATTR = 0x40,
    GRAPHDESC1_ATTR = 0x20,
    GRAPHDESCRX_ATTR = 0x40,
    GRAPHDESCRY_ATTR = 0x80,
    GRAPHICON_ATTR = 0x200,
    GRAPHLABEL_ATTR = 0x800,
    GRAPHLOCATION_ATTR = 0x20,
    GRAPHMANAGEMENTADDR_ATTR = 0x100,
    GRAPHMANAGEMENTEXTENSION_ATTR = 0x80,
    GRAPHNAME_ATTR = 0x2,
    GRAPHPROTOCOL_ATTR = 0x1,
    GRAPHROOTNAME_ATTR = 0x200,
    GRAPHROOTPROTOCOL_ATTR = 0x100,
    GRAPHTYPE_ATTR = 0x4,
    ISROOT_ATTR = 0x400,
    LAYOUTALGORITHM_ATTR = 0x8,
    LOCALENDPOINTNAME_ATTR = 0x2,
    LOCALENDPOINTPROTOCOL_ATTR = 0x1,
    MAAENDPOINTNAME_ATTR = 0x40,
    MAAENDPOINTPROTOCOL_ATTR = 0x20,
    MAARCINDEXID_ATTR = 0x200,
    MAGRAPHNAME_ATTR = 0x2,
    MAGRAPHPROTOCOL_ATTR = 0x1,
    MAICON_ATTR = 0x800,
    MALABEL_ATTR = 0x400,
    MANAMEBINDING_ATTR = 0x10,
    MAZENDPOINTNAME_ATTR = 0x100,
    MAZENDPOINTPROTOCOL_ATTR = 0x80,
    MEMBERCOMPONENTNAME_ATTR = 0x40,
    MEMBERCOMPONENTPROTOCOL_ATTR = 0x20,
    MEMBERICON_ATTR = 0x100,
    MEMBERLABEL_ATTR = 0x80,
    MEMBERNAMEBINDING_ATTR = 0x10,
    MEMBERNAME_ATTR = 0x2,
    MEMBERPROTOCOL_ATTR = 0x1,
    NEXTSERIALAENDPOINTNAME_ATTR = 0x20000,
    NEXTSERIALAENDPOINTPROTOCOL_ATTR = 0x10000,
    NEXTSERIALARCINDEXID_ATTR = 0x100000,
    NEXTSERIALENDPOINTNAME_ATTR = 0x2000,
    NEXTSERIALENDPOINTPROTOCOL_ATTR = 0x1000,
    NEXTSERIALNAMEBINDING_ATTR = 0x800,
    NEXTSERIALSIMPLECONNID_ATTR = 0x4000,
    NEXTSERIALZENDPOINTNAME_ATTR = 0x80000,
    NEXTSERIALZENDPOINTPROTOCOL_ATTR = 0x40000,
    ROOTGRAPHICON_ATTR = 0x800,
    ROOTGRAPHLABEL_ATTR = 0x400,
    SAPADDRESS_ATTR = 0x10,
    SAPPROTOCOL_ATTR = 0x8,
    SAPSERVICETYPE_ATTR = 0x20,
    SAPVERTEXNAME_ATTR = 0x2,
    SAPVERTEXPROTOCOL_ATTR = 0x1,
    SIMPLECONNALARMSTATUS_ATTR = 0x4000,
    SIMPLECONNAVAILABILITYSTATUS_ATTR = 0x2000,
    SIMPLECONNICON_ATTR = 0x400,
    SIMPLECONNINDEXID_ATTR = 0x4,
    SIMPLECONNMANAGEMENTADDR_ATTR = 0x200,
    SIMPLECONNMANAGEMENTEXTENSION_ATTR = 0x100,
    SIMPLECONNNAME_ATTR = 0x10,
    SIMPLECONNOPERATIONALSTATE_ATTR = 0x800,
    SIMPLECONNUNKNOWNSTATUS_ATTR = 0x1000,
    UCONNAENDPOINTNAME_ATTR = 0x800,
    UCONNAENDPOINTPROTOCOL_ATTR = 0x80,
    UCONNARCINDEXID_ATTR = 0x2000,
    UCONNARCNAMEBINDING_ATTR = 0x40,
    UCONNENDPOINTNAME_ATTR = 0x100,
    UCONNENDPOINTPROTOCOL_ATTR = 0x80,
    UCONNSIMPLECONNID_ATTR = 0x200,
    UCONNSIMPLECONNNAMEBINDING_ATTR = 0x40,
    UCONNZENDPOINTNAME_ATTR = 0x1000,
    UCONNZENDPOINTPROTOCOL_ATTR = 0x100,
    ULAAENDPOINTNAME_ATTR = 0x4,
    ULAAENDPOINTPROTOCOL_ATTR = 0x1,
    ULAARCINDEXID_ATTR = 0x10,
    ULAICON_ATTR = 0x400000,
    ULALABEL_ATTR = 0x200000,
    ULAZENDPOINTNAME_ATTR = 0x8,
    ULAZENDPOINTPROTOCOL_ATTR = 0x2,
    ULCENDPOINTID_ATTR = 0x4,
    ULCENDPOINTNAME_ATTR = 0x2,
    ULCENDPOINTPROTOCOL_ATTR = 0x1,
    ULCICON_ATTR = 0x10000,
    ULCLABEL_ATTR = 0x8000,
    UNDERLYINGARCKIND_ATTR = 0x400,
    UNDERLYINGCONNECTIONKIND_ATTR = 0x20,
    USERDEFINEDLAYOUT_ATTR = 0x10,
    VERTEXALARMSTATUS_ATTR = 0x1000,
    VERTEXAVAILABILITYSTATUS_ATTR = 0x800,
    VERTEXICON_ATTR = 0x100,
    VERTEXLABEL_ATTR = 0x8,
    VERTEXLOCATION_ATTR = 0x20,
    VERTEXMANAGEMENTADDR_ATTR = 0x80,
    VERTEXMANAGEMENTEXTENSION_ATTR = 0x40,
    VERTEXMINE_ATTR = 0x10,
    VERTEXNAME_ATTR = 0x2,
    VERTEXOPERATIONALSTATE_ATTR = 0x200,
    VERTEXPROTOCOL_ATTR = 0x1,
    VERTEXUNKNOWNSTATUS_ATTR = 0x400,
    XCOORDINATE_ATTR = 0x10,
    XGRID_ATTR = 0x40,
    YCOORDINATE_ATTR = 0x20,
    YGRID_ATTR = 0x80,
    ZDETAILSINDEXID_ATTR = 0x100,
    ZENDPOINTNAME_ATTR = 0x8,
    ZENDPOINTPROTOCOL_ATTR = 0x2;

// The booleans of vadoInit.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
// Guarded separately from TRUE, so a definition that another header made earlier stays in force
// and is not redefined.
#define FALSE 0
#endif

// ---- return codes ----------------------------------------------------------------

constexpr vadoReturnCode
    VADO_OK = 0, VADO_NO_MEMORY = 1, VADO_NO_GRAPH = 2, VADO_NO_BOX = 3, VADO_BAD_VERTEX_PROTOCOL = 4,
    VADO_BAD_LAYOUT = 5, VADO_BAD_GRAPH_INDEX = 6, VADO_BAD_BOX_INDEX = 7, VADO_BAD_VERTEX_INDEX = 8,
    VADO_BAD_VERTEX_TYPE = 9, VADO_BAD_ARC_TYPE = 10, VADO_NO_A_GRAPH = 11, VADO_NO_Z_GRAPH = 12,
    VADO_BAD_NAME_BINDING = 13, VADO_BAD_SAP_INDEX = 14, VADO_BAD_STATUS = 15, VADO_BAD_ARC_INDEX = 16,
    VADO_NO_ROOT_GRAPH = 17, VADO_GRAPH_EXISTS = 18, VADO_BOX_EXISTS = 19, VADO_ROOT_GRAPH_EXISTS = 20,
    VADO_OTHER_GRAPH_EXISTS = 21, VADO_CONNECTION_ERROR = 22, VADO_INVALID_RESPONSE = 23, VADO_SOCKET_ERROR = 24,
    VADO_QZW_ERROR = 25, VADO_QZW_TIMEOUT = 26, VADO_BAD_ENDPOINT_GRAPH_INDEX = 27, VADO_ALREADY_INITIALIZED = 28,
    VADO_NOT_INITIALIZED = 29, VADO_VERTEX_NOT_MEMBER = 30, VADO_GRAPH_NOT_MEMBER = 31, VADO_NOT_STAR = 32,
    VADO_PROTOCOL_NOT_REGISTERED = 33, VADO_BAD_ENDPOINT = 34, VADO_BAD_MINE = 35, VADO_BAD_OPER_STATE = 36,
    VADO_BAD_BOOLEAN = 37, VADO_BAD_VALID_ENTRY = 38, VADO_NO_SESSION = 39, VADO_CONVERSION_ERROR = 40,
    VADO_GET_NOT_SUPPORTED = 41, VADO_NULL_RECORD = 42, VADO_BAD_INDEX = 43, VADO_NO_ARC = 44,
    VADO_BAD_UNDERLYING_INDEX = 45, VADO_NO_NEXT_SERIAL_ARC = 46;
