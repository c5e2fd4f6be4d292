// The tables of the graph-topology daemon and their rows.
//
// Every attribute of a row takes one pointer-sized slot, in the order of its
// table's attribute mask, so one generic walk serves every table: a fixed
// value is held as a long, a string as an OctetString pointer, an endpoint
// protocol as whichever of the two its name binding selects.
#pragma once

#include <cstdint>

#include "zrotoctet.h"
#include "zrotprotocols.h"

enum tableIds : int32_t {
    unknownId = 0, allTableId = 1, vertexTableId = 2, simpleConnTableId = 3, ulConnectionTableId = 4,
    arcTableId = 5, ulArcTableId = 6, graphTableId = 7, membersTableId = 8, maGraphTableId = 9,
    aaGraphTableId = 10, addGraphTableId = 11, addMembersTableId = 12, sapTableId = 13, trapGenerationId = 14,
};

enum gtmNotification : int32_t {
    gtmUnknown = 0, gtmCreate = 1, gtmDelete = 2, gtmAVC = 3, gtmStatus = 4, gtmSet = 5, gtmGet = 6,
    gtmGetSynchGraphs = 7, gtmFlush = 8, gtmRetrieve = 9, gtmRemoveDeleted = 10, gtmGetMemberOf = 11,
    gtmSpecialGetMemberOf = 12, gtmGetDeleteable = 13,
};

enum nameBinding7603Type : int32_t {
    _GRAPH_NAME_BINDING = 0, _VERTEX_NAME_BINDING = 1, _SIMPLE_CONN_GRAPH_NAME_BINDING = 2,
    _SIMPLE_CONN_VERTEX_NAME_BINDING = 3, _ARC_GRAPH_GRAPH_NAME_BINDING = 4, _ARC_GRAPH_VERTEX_NAME_BINDING = 5,
    _ARC_VERTEX_GRAPH_NAME_BINDING = 6, _ARC_VERTEX_VERTEX_NAME_BINDING = 7, _SAP_NAME_BINDING = 8,
    _DONT_CARE_NAME_BINDING = 9, _ARC_GRAPH_DONT_CARE_NAME_BINDING = 10, _ARC_VERTEX_DONT_CARE_NAME_BINDING = 11,
    _INVALID_NAME_BINDING = 12,
};

enum vertex7603Type : int32_t { OTHER_VERTEX_7603 = 1, INVALID_VERTEX_7603 = 2, VERTEX_7603 = 3 };
enum owner7603Type : int32_t { MINE_7603 = 1, NOT_MINE_7603 = 2 };
enum operationalState7603Type : int32_t { DISABLED_7603 = 1, ENABLED_7603 = 2 };
enum boolean7603Type : int32_t { TRUE_7603 = 1, FALSE_7603 = 2 };
enum simpleConn7603Type : int32_t { OTHER_SIMPLE_CONN_7603 = 1, INVALID_SIMPLE_7603 = 2, SIMPLE_CONN_7603 = 3 };
enum validEntry7603Type : int32_t { VALID_7603 = 1, INVALID_7603 = 2 };
enum underlyingKind7603Type : int32_t { SERIAL_7603 = 1, PARALLEL_7603 = 2 };
enum arc7603Type : int32_t { OTHER_ARC_7603 = 1, INVALID_ARC_7603 = 2, ARC_7603 = 3 };
enum graph7603Type : int32_t { OTHER_GRAPH_7603 = 1, INVALID_GRAPH_7603 = 2, GRAPH_7603 = 3, BOX_7603 = 4 };
enum serviceType7603Type : int32_t { USED_7603 = 1, PROVIDED_7603 = 2 };
enum stateTrap7603Type : int32_t { TRAP_ON_7603 = 1, TRAP_OFF_7603 = 2 };

typedef uint32_t attributeBitmap;

// One attribute slot.
typedef long gtmFixed;
typedef OctetString* gtmString;
union endpointProtocol7603Type {
    OctetString* graph;
    long vertex;
};

struct vertexEntryType {
    gtmFixed vertexProtocol; gtmString vertexName; gtmFixed type; gtmString label; gtmFixed vertexMine;
    gtmString vertexLocation; gtmString managementExtension; gtmString managementAddr; gtmString icon;
    gtmFixed operationalState; gtmFixed unknownStatus; gtmFixed availabilityStatus; gtmFixed alarmStatus;
};
struct simpleConnectionEntryType {
    endpointProtocol7603Type localEndpointProtocol; gtmString localEndpointName; gtmFixed simpleConnIndexId;
    gtmFixed type; gtmString label; gtmFixed connectionNameBinding;
    endpointProtocol7603Type connectionPartnerProtocol; gtmString connectionPartnerName;
    gtmString managementExtension; gtmString managementAddr; gtmString icon; gtmFixed operationalState;
    gtmFixed unknownStatus; gtmFixed availabilityStatus; gtmFixed alarmStatus;
};
struct ulConnectionEntryType {
    endpointProtocol7603Type ulcEndpointProtocol; gtmString ulcEndpointName; gtmFixed ulcEndpointId;
    gtmFixed ulcIndexId; gtmFixed ulcType; gtmFixed underlyingConnectionKind; gtmFixed uconnNameBinding;
    endpointProtocol7603Type uconnEndpointProtocol; gtmString uconnEndpointName; gtmFixed uconnSimpleConnId;
    gtmFixed nextSerialulcIndexId; gtmFixed nextSerialNameBinding;
    endpointProtocol7603Type nextSerialEndpointProtocol; gtmString nextSerialEndpointName;
    gtmFixed nextSerialSimpleConnId; gtmString ulcLabel; gtmString ulcIcon;
};
struct arcEntryType {
    endpointProtocol7603Type aEndpointProtocol; endpointProtocol7603Type zEndpointProtocol;
    gtmString aEndpointName; gtmString zEndpointName; gtmFixed arcIndexId; gtmFixed type; gtmString label;
    gtmFixed aDetailsIndexId; gtmFixed zDetailsIndexId; gtmString managementExtension; gtmString managementAddr;
    gtmString icon; gtmFixed operationalState; gtmFixed unknownStatus; gtmFixed availabilityStatus;
    gtmFixed alarmStatus;
};
struct ulArcEntryType {
    endpointProtocol7603Type ulaAendpointProtocol; endpointProtocol7603Type ulaZendpointProtocol;
    gtmString ulaAendpointName; gtmString ulaZendpointName; gtmFixed ulaArcIndexId; gtmFixed ulaIndexId;
    gtmFixed uconnNameBinding; endpointProtocol7603Type uconnAendpointProtocol;
    endpointProtocol7603Type uconnZendpointProtocol; gtmFixed ulaType; gtmFixed underlyingArcKind;
    gtmString uconnAendpointName; gtmString uconnZendpointName; gtmFixed uconnArcIndexId;
    gtmFixed nextSerialUlaIndexId; gtmFixed nextSerialNameBinding;
    endpointProtocol7603Type nextSerialAendpointProtocol; gtmString nextSerialAendpointName;
    endpointProtocol7603Type nextSerialZendpointProtocol; gtmString nextSerialZendpointName;
    gtmFixed nextSerialArcIndexId; gtmString ulaLabel; gtmString ulaIcon;
};
struct graphEntryType {
    gtmString graphProtocol; gtmString graphName; gtmFixed type; gtmFixed layoutAlgorithm;
    gtmString userDefinedLayout; gtmString graphLocation; gtmString backgroundMap; gtmString managementExtension;
    gtmString managementAddr; gtmString icon; gtmFixed isRoot; gtmString label;
};
struct membersEntryType {
    gtmString memberProtocol; gtmString memberName; gtmFixed memberIndexId; gtmFixed memberType;
    gtmFixed memberNameBinding; endpointProtocol7603Type memberComponentProtocol; gtmString memberComponentName;
    gtmString memberLabel; gtmString memberIcon;
};
struct maGraphEntryType {
    gtmString maGraphProtocol; gtmString maGraphName; gtmFixed maIndexId; gtmFixed maType; gtmFixed maNameBinding;
    endpointProtocol7603Type maAendpointProtocol; endpointProtocol7603Type maZendpointProtocol;
    gtmString maAendpointName; gtmString maZendpointName; gtmFixed maArcIndexId; gtmString maLabel;
    gtmString maIcon;
};
struct aaGraphEntryType {
    gtmString aaGraphProtocol; gtmString aaGraphName; gtmFixed aaIndexId; gtmFixed aaType; gtmFixed aaNameBinding;
    endpointProtocol7603Type aaAendpointProtocol; endpointProtocol7603Type aaZendpointProtocol;
    gtmString aaAendpointName; gtmString aaZendpointName; gtmFixed aaArcIndexId;
};
struct addGraphEntryType {
    gtmString addGraphProtocol; gtmString addGraphName; gtmFixed addGraphIndexId; gtmFixed addGraphType;
    gtmFixed graphRootIndexId; gtmString graphDesc1; gtmFixed graphDescrX; gtmFixed graphDescrY;
    gtmString graphRootProtocol; gtmString graphRootName; gtmString rootGraphLabel; gtmString rootGraphIcon;
};
struct addMembersEntryType {
    gtmString aMemberProtocol; gtmString aMemberName; gtmFixed aMemberIndexId; gtmFixed aMemberType;
    gtmFixed xCoordinate; gtmFixed yCoordinate; gtmFixed xGrid; gtmFixed yGrid; gtmFixed aMemberNameBinding;
    endpointProtocol7603Type aMemberComponentProtocol; gtmString aMemberComponentName;
};
struct sapEntryType {
    gtmFixed sapVertexProtocol; gtmString sapVertexName; gtmFixed sapVertexIndexId; gtmFixed sapProtocol;
    gtmString sapAddress; gtmFixed sapServiceType; gtmFixed sapType;
};
struct trapGenerationType {
    gtmFixed newVertexTraps, deletedVertexTraps, vertexStateChangeTraps, vertexVariableChangeTraps,
        newSimpleConnectionTraps, deletedSimpleConnectionTraps, simpleConnectionStateChangeTraps,
        simpleConnectionVariableChangeTraps, newArcTraps, deletedArcTraps, arcStateChangeTraps,
        arcVariableChangeTraps, newGraphTraps, deletedGraphTraps, graphVariableChangeTraps;
};

enum { ROW_SLOTS = 23 };

// One slot of a row seen generically.
union gtmSlot {
    long num;
    OctetString* str;
};

union rowType {
    vertexEntryType vertexEntry;
    simpleConnectionEntryType simpleConnectionEntry;
    ulConnectionEntryType ulConnectionEntry;
    arcEntryType arcEntry;
    ulArcEntryType ulArcEntry;
    graphEntryType graphEntry;
    membersEntryType membersEntry;
    maGraphEntryType maGraphEntry;
    aaGraphEntryType aaGraphEntry;
    addGraphEntryType addGraphEntry;
    addMembersEntryType addMembersEntry;
    sapEntryType sapEntry;
    trapGenerationType trapGenerationEntry;
    gtmSlot slot[ROW_SLOTS];
};

// The index attributes of each table: the leading attributes of its entry
// type, in the same order and with the same names.
struct vertexIndexType { gtmFixed vertexProtocol; gtmString vertexName; };
struct simpleConnectionIndexType {
    endpointProtocol7603Type localEndpointProtocol; gtmString localEndpointName; gtmFixed simpleConnIndexId;
};
struct ulConnectionIndexType {
    endpointProtocol7603Type ulcEndpointProtocol; gtmString ulcEndpointName; gtmFixed ulcEndpointId;
    gtmFixed ulcIndexId;
};
struct arcIndexType {
    endpointProtocol7603Type aEndpointProtocol; endpointProtocol7603Type zEndpointProtocol;
    gtmString aEndpointName; gtmString zEndpointName; gtmFixed arcIndexId;
};
struct ulArcIndexType {
    endpointProtocol7603Type ulaAendpointProtocol; endpointProtocol7603Type ulaZendpointProtocol;
    gtmString ulaAendpointName; gtmString ulaZendpointName; gtmFixed ulaArcIndexId; gtmFixed ulaIndexId;
};
struct graphIndexType { gtmString graphProtocol; gtmString graphName; };
struct membersIndexType { gtmString memberProtocol; gtmString memberName; gtmFixed memberIndexId; };
struct maGraphIndexType { gtmString maGraphProtocol; gtmString maGraphName; gtmFixed maIndexId; };
struct aaGraphIndexType { gtmString aaGraphProtocol; gtmString aaGraphName; gtmFixed aaIndexId; };
struct addGraphIndexType { gtmString addGraphProtocol; gtmString addGraphName; gtmFixed addGraphIndexId; };
struct addMembersIndexType { gtmString aMemberProtocol; gtmString aMemberName; gtmFixed aMemberIndexId; };
struct sapIndexType { gtmFixed sapVertexProtocol; gtmString sapVertexName; gtmFixed sapVertexIndexId; };

enum { INDEX_SLOTS = 15 };

union indexType {
    vertexIndexType vertexIndex;
    simpleConnectionIndexType simpleConnectionIndex;
    ulConnectionIndexType ulConnectionIndex;
    arcIndexType arcIndex;
    ulArcIndexType ulArcIndex;
    graphIndexType graphIndex;
    membersIndexType membersIndex;
    maGraphIndexType maGraphIndex;
    aaGraphIndexType aaGraphIndex;
    addGraphIndexType addGraphIndex;
    addMembersIndexType addMembersIndex;
    sapIndexType sapIndex;
    trapGenerationType trapGenerationEntry;
    gtmSlot slot[INDEX_SLOTS];
};

static_assert(sizeof(indexType) == INDEX_SLOTS * sizeof(gtmSlot), "the trap row is the longest index");
static_assert(sizeof(gtmSlot) == sizeof(void*), "one pointer-sized slot per attribute");
static_assert(sizeof(ulArcEntryType) == ROW_SLOTS * sizeof(gtmSlot), "the longest row fills the union");
static_assert(sizeof(endpointProtocol7603Type) == sizeof(gtmSlot), "an endpoint protocol is one slot");
