// The topology traps' tables. Every variable name is the agent model's
// subtree 1.3.6.1.4.1.2.5.3, the table's three arcs and the column.
//
// A record's bit is the bit the entry's own walks give its slot, so that
// what a trap fills in is what the entry releases; in the member-arc table
// those walks swap the bits of the Z protocol and the A name.
#include "gtmtraptables.h"

// Turns a trap into the notification and table that TrapToMethod works with. An entry carries no
// number of its own, so its position identifies it and the order must not change. Entry 13,
// gtmUnknown with unknownId, keeps a place where the value change of ulConnectionTableId would
// stand, a notification that serves() refuses; without it the arc traps would slip from 14-17 to
// 13-16. gtmStatus appears just for vertices, simple connections and arcs, again as in serves().
// The addMembers and addGraph tables have create and value change here, but no delete.
const trapConvType tableTrapConvTable[TOPO_TRAP_COUNT] = {
    {gtmCreate, vertexTableId},       {gtmDelete, vertexTableId},       {gtmStatus, vertexTableId},
    {gtmAVC, vertexTableId},          {gtmCreate, sapTableId},          {gtmDelete, sapTableId},
    {gtmAVC, sapTableId},             {gtmCreate, simpleConnTableId},   {gtmDelete, simpleConnTableId},
    {gtmStatus, simpleConnTableId},   {gtmAVC, simpleConnTableId},      {gtmCreate, ulConnectionTableId},
    {gtmDelete, ulConnectionTableId}, {gtmUnknown, unknownId},          {gtmCreate, arcTableId},
    {gtmDelete, arcTableId},          {gtmStatus, arcTableId},          {gtmAVC, arcTableId},
    {gtmCreate, ulArcTableId},        {gtmDelete, ulArcTableId},        {gtmAVC, ulArcTableId},
    {gtmCreate, graphTableId},        {gtmDelete, graphTableId},        {gtmAVC, graphTableId},
    {gtmCreate, maGraphTableId},      {gtmDelete, maGraphTableId},      {gtmAVC, maGraphTableId},
    {gtmCreate, aaGraphTableId},      {gtmDelete, aaGraphTableId},      {gtmAVC, aaGraphTableId},
    {gtmCreate, membersTableId},      {gtmDelete, membersTableId},      {gtmAVC, membersTableId},
    {gtmCreate, addMembersTableId},   {gtmAVC, addMembersTableId},      {gtmCreate, addGraphTableId},
    {gtmAVC, addGraphTableId},
};

// {oid}, INTEGER slot, OCTET STRING slot, OBJECT IDENTIFIER slot, bit,
// endpoint-kind slot, class.
const AttrOidDescr attrOidTable[ATTR_OID_COUNT] = {
    // vertexTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 2}, 0, NO_ROW_FIELD, NO_ROW_FIELD, 0x1, -1, ATTR_INDEX},  // 0 vertexProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 1 vertexName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 1}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_ATTRIBUTE},  // 2 type
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 4}, NO_ROW_FIELD, 3, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 3 label
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 5}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 4 vertexMine
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 6}, NO_ROW_FIELD, 5, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 5 vertexLocation
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 7}, NO_ROW_FIELD, 6, 6, 0x40, -1, ATTR_ATTRIBUTE},  // 6 managementExtension
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 8}, NO_ROW_FIELD, 7, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 7 managementAddr
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 9}, NO_ROW_FIELD, NO_ROW_FIELD, 8, 0x100, -1, ATTR_ATTRIBUTE},  // 8 icon
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 10}, 9, NO_ROW_FIELD, NO_ROW_FIELD, 0x200, -1, ATTR_STATE},  // 9 operationalState
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 11}, 10, NO_ROW_FIELD, NO_ROW_FIELD, 0x400, -1, ATTR_STATE},  // 10 unknownStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 12}, 11, NO_ROW_FIELD, NO_ROW_FIELD, 0x800, -1, ATTR_STATE},  // 11 availabilityStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 1, 1, 13}, 12, NO_ROW_FIELD, NO_ROW_FIELD, 0x1000, -1, ATTR_STATE},  // 12 alarmStatus
    // sapTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 1}, 6, NO_ROW_FIELD, NO_ROW_FIELD, 0x40, -1, ATTR_ATTRIBUTE},  // 13 sapType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 2}, 0, NO_ROW_FIELD, NO_ROW_FIELD, 0x1, -1, ATTR_INDEX},  // 14 sapVertexProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 15 sapVertexName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 16 sapVertexIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 5}, 5, NO_ROW_FIELD, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 17 sapServiceType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 6}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_REFERENCE},  // 18 sapProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 1, 2, 1, 7}, NO_ROW_FIELD, 4, NO_ROW_FIELD, 0x10, -1, ATTR_REFERENCE},  // 19 sapAddress
    // simpleConnTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 3}, 0, NO_ROW_FIELD, 0, 0x1, 0, ATTR_INDEX},  // 20 localEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 4}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 21 localEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 5}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 22 simpleConnIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 23 type
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 6}, NO_ROW_FIELD, 4, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 24 label
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 8}, 6, NO_ROW_FIELD, 6, 0x40, 2, ATTR_ATTRIBUTE},  // 25 connectionPartnerProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 9}, NO_ROW_FIELD, 7, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 26 connectionPartnerName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 11}, NO_ROW_FIELD, 8, 8, 0x100, -1, ATTR_ATTRIBUTE},  // 27 managementExtension
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 12}, NO_ROW_FIELD, 9, NO_ROW_FIELD, 0x200, -1, ATTR_ATTRIBUTE},  // 28 managementAddr
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 13}, NO_ROW_FIELD, NO_ROW_FIELD, 10, 0x400, -1, ATTR_ATTRIBUTE},  // 29 icon
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 14}, 11, NO_ROW_FIELD, NO_ROW_FIELD, 0x800, -1, ATTR_STATE},  // 30 operationalState
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 15}, 12, NO_ROW_FIELD, NO_ROW_FIELD, 0x1000, -1, ATTR_STATE},  // 31 unknownStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 16}, 13, NO_ROW_FIELD, NO_ROW_FIELD, 0x2000, -1, ATTR_STATE},  // 32 availabilityStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 1, 1, 17}, 14, NO_ROW_FIELD, NO_ROW_FIELD, 0x4000, -1, ATTR_STATE},  // 33 alarmStatus
    // ulConnectionTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 2}, 0, NO_ROW_FIELD, 0, 0x1, 0, ATTR_INDEX},  // 34 ulcEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 35 ulcEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 36 ulcEndpointId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 5}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_INDEX},  // 37 ulcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 1}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 38 ulcType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 6}, 5, NO_ROW_FIELD, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 39 underlyingConnectionKind
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 7}, 7, NO_ROW_FIELD, 7, 0x80, 2, ATTR_REFERENCE},  // 40 uconnEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 8}, NO_ROW_FIELD, 8, NO_ROW_FIELD, 0x100, -1, ATTR_REFERENCE},  // 41 uconnEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 9}, 9, NO_ROW_FIELD, NO_ROW_FIELD, 0x200, -1, ATTR_REFERENCE},  // 42 uconnSimpleConnId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 10}, 10, NO_ROW_FIELD, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 43 nextSerialulcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 11}, 12, NO_ROW_FIELD, 12, 0x1000, 4, ATTR_ATTRIBUTE},  // 44 nextSerialEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 12}, NO_ROW_FIELD, 13, NO_ROW_FIELD, 0x2000, -1, ATTR_ATTRIBUTE},  // 45 nextSerialEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 13}, 14, NO_ROW_FIELD, NO_ROW_FIELD, 0x4000, -1, ATTR_ATTRIBUTE},  // 46 nextSerialSimpleConnId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 14}, NO_ROW_FIELD, 15, NO_ROW_FIELD, 0x8000, -1, ATTR_ATTRIBUTE},  // 47 ulcLabel
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 2, 2, 1, 15}, NO_ROW_FIELD, NO_ROW_FIELD, 16, 0x10000, -1, ATTR_ATTRIBUTE},  // 48 ulcIcon
    // arcTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 4}, 0, NO_ROW_FIELD, 0, 0x1, 0, ATTR_INDEX},  // 49 aEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 5}, NO_ROW_FIELD, 2, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 50 aEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 7}, 1, NO_ROW_FIELD, 1, 0x2, 1, ATTR_INDEX},  // 51 zEndpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 8}, NO_ROW_FIELD, 3, NO_ROW_FIELD, 0x8, -1, ATTR_INDEX},  // 52 zEndpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 9}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_INDEX},  // 53 arcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 1}, 5, NO_ROW_FIELD, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 54 type
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 2}, NO_ROW_FIELD, 6, NO_ROW_FIELD, 0x40, -1, ATTR_ATTRIBUTE},  // 55 label
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 10}, 7, NO_ROW_FIELD, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 56 aDetailsIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 11}, 8, NO_ROW_FIELD, NO_ROW_FIELD, 0x100, -1, ATTR_ATTRIBUTE},  // 57 zDetailsIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 12}, NO_ROW_FIELD, 9, 9, 0x200, -1, ATTR_ATTRIBUTE},  // 58 managementExtension
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 13}, NO_ROW_FIELD, 10, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 59 managementAddr
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 14}, NO_ROW_FIELD, NO_ROW_FIELD, 11, 0x800, -1, ATTR_ATTRIBUTE},  // 60 icon
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 15}, 12, NO_ROW_FIELD, NO_ROW_FIELD, 0x1000, -1, ATTR_STATE},  // 61 operationalState
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 16}, 13, NO_ROW_FIELD, NO_ROW_FIELD, 0x2000, -1, ATTR_STATE},  // 62 unknownStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 17}, 14, NO_ROW_FIELD, NO_ROW_FIELD, 0x4000, -1, ATTR_STATE},  // 63 availabilityStatus
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 1, 1, 18}, 15, NO_ROW_FIELD, NO_ROW_FIELD, 0x8000, -1, ATTR_STATE},  // 64 alarmStatus
    // ulArcTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 2}, 0, NO_ROW_FIELD, 0, 0x1, 0, ATTR_INDEX},  // 65 ulaAendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 3}, NO_ROW_FIELD, 2, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 66 ulaAendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 4}, 1, NO_ROW_FIELD, 1, 0x2, 1, ATTR_INDEX},  // 67 ulaZendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 5}, NO_ROW_FIELD, 3, NO_ROW_FIELD, 0x8, -1, ATTR_INDEX},  // 68 ulaZendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 6}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_INDEX},  // 69 ulaArcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 7}, 5, NO_ROW_FIELD, NO_ROW_FIELD, 0x20, -1, ATTR_INDEX},  // 70 ulaIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 1}, 9, NO_ROW_FIELD, NO_ROW_FIELD, 0x200, -1, ATTR_ATTRIBUTE},  // 71 ulaType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 8}, 10, NO_ROW_FIELD, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 72 underlyingArcKind
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 9}, 7, NO_ROW_FIELD, 7, 0x80, 2, ATTR_REFERENCE},  // 73 uconnAendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 10}, NO_ROW_FIELD, 11, NO_ROW_FIELD, 0x800, -1, ATTR_REFERENCE},  // 74 uconnAendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 11}, 8, NO_ROW_FIELD, 8, 0x100, 3, ATTR_REFERENCE},  // 75 uconnZendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 12}, NO_ROW_FIELD, 12, NO_ROW_FIELD, 0x1000, -1, ATTR_REFERENCE},  // 76 uconnZendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 13}, 13, NO_ROW_FIELD, NO_ROW_FIELD, 0x2000, -1, ATTR_REFERENCE},  // 77 uconnArcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 14}, 14, NO_ROW_FIELD, NO_ROW_FIELD, 0x4000, -1, ATTR_ATTRIBUTE},  // 78 nextSerialUlaIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 15}, 16, NO_ROW_FIELD, 16, 0x10000, 4, ATTR_ATTRIBUTE},  // 79 nextSerialAendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 16}, 18, NO_ROW_FIELD, 18, 0x40000, 5, ATTR_ATTRIBUTE},  // 80 nextSerialZendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 17}, NO_ROW_FIELD, 17, NO_ROW_FIELD, 0x20000, -1, ATTR_ATTRIBUTE},  // 81 nextSerialAendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 18}, NO_ROW_FIELD, 19, NO_ROW_FIELD, 0x80000, -1, ATTR_ATTRIBUTE},  // 82 nextSerialZendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 19}, 20, NO_ROW_FIELD, NO_ROW_FIELD, 0x100000, -1, ATTR_ATTRIBUTE},  // 83 nextSerialArcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 20}, NO_ROW_FIELD, 21, NO_ROW_FIELD, 0x200000, -1, ATTR_ATTRIBUTE},  // 84 ulaLabel
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 3, 2, 1, 21}, NO_ROW_FIELD, NO_ROW_FIELD, 22, 0x400000, -1, ATTR_ATTRIBUTE},  // 85 ulaIcon
    // graphTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 86 graphProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 87 graphName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 1}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_ATTRIBUTE},  // 88 type
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 4}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 89 layoutAlgorithm
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 5}, NO_ROW_FIELD, 4, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 90 userDefinedLayout
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 6}, NO_ROW_FIELD, 5, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 91 graphLocation
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 7}, NO_ROW_FIELD, 6, NO_ROW_FIELD, 0x40, -1, ATTR_ATTRIBUTE},  // 92 backgroundMap
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 8}, NO_ROW_FIELD, 7, 7, 0x80, -1, ATTR_ATTRIBUTE},  // 93 managementExtension
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 9}, NO_ROW_FIELD, 8, NO_ROW_FIELD, 0x100, -1, ATTR_ATTRIBUTE},  // 94 managementAddr
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 10}, NO_ROW_FIELD, NO_ROW_FIELD, 9, 0x200, -1, ATTR_ATTRIBUTE},  // 95 icon
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 11}, 10, NO_ROW_FIELD, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 96 isRoot
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 1, 1, 12}, NO_ROW_FIELD, 11, NO_ROW_FIELD, 0x800, -1, ATTR_ATTRIBUTE},  // 97 label
    // maGraphTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 98 maGraphProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 99 maGraphName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 100 maIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 101 maType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 5}, 5, NO_ROW_FIELD, 5, 0x20, 2, ATTR_REFERENCE},  // 102 maAendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 6}, NO_ROW_FIELD, 7, NO_ROW_FIELD, 0x40, -1, ATTR_REFERENCE},  // 103 maAendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 7}, 6, NO_ROW_FIELD, 6, 0x80, 3, ATTR_REFERENCE},  // 104 maZendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 8}, NO_ROW_FIELD, 8, NO_ROW_FIELD, 0x100, -1, ATTR_REFERENCE},  // 105 maZendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 9}, 9, NO_ROW_FIELD, NO_ROW_FIELD, 0x200, -1, ATTR_REFERENCE},  // 106 maArcIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 10}, NO_ROW_FIELD, 10, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 107 maLabel
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 2, 1, 11}, NO_ROW_FIELD, NO_ROW_FIELD, 11, 0x800, -1, ATTR_ATTRIBUTE},  // 108 maIcon
    // aaGraphTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 109 aaGraphProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 110 aaGraphName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 111 aaIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 112 aaType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 5}, 5, NO_ROW_FIELD, 5, 0x20, 2, ATTR_REFERENCE},  // 113 aaAendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 6}, NO_ROW_FIELD, 7, NO_ROW_FIELD, 0x80, -1, ATTR_REFERENCE},  // 114 aaAendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 7}, 6, NO_ROW_FIELD, 6, 0x40, 3, ATTR_REFERENCE},  // 115 aaZendpointProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 8}, NO_ROW_FIELD, 8, NO_ROW_FIELD, 0x100, -1, ATTR_REFERENCE},  // 116 aaZendpointName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 3, 1, 9}, 9, NO_ROW_FIELD, NO_ROW_FIELD, 0x200, -1, ATTR_REFERENCE},  // 117 aaArcIndexId
    // membersTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 118 memberProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 119 memberName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 120 memberIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 121 memberType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 6}, 5, NO_ROW_FIELD, 5, 0x20, 2, ATTR_REFERENCE},  // 122 memberComponentProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 7}, NO_ROW_FIELD, 6, NO_ROW_FIELD, 0x40, -1, ATTR_REFERENCE},  // 123 memberComponentName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 8}, NO_ROW_FIELD, 7, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 124 memberLabel
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 4, 1, 9}, NO_ROW_FIELD, NO_ROW_FIELD, 8, 0x100, -1, ATTR_ATTRIBUTE},  // 125 memberIcon
    // addMembersTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 126 aMemberProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 127 aMemberName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 128 aMemberIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 129 aMemberType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 5}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 130 xCoordinate
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 6}, 5, NO_ROW_FIELD, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 131 yCoordinate
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 7}, 6, NO_ROW_FIELD, NO_ROW_FIELD, 0x40, -1, ATTR_ATTRIBUTE},  // 132 xGrid
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 8}, 7, NO_ROW_FIELD, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 133 yGrid
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 9}, 9, NO_ROW_FIELD, 9, 0x200, 2, ATTR_REFERENCE},  // 134 aMemberComponentProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 5, 1, 10}, NO_ROW_FIELD, 10, NO_ROW_FIELD, 0x400, -1, ATTR_REFERENCE},  // 135 aMemberComponentName
    // addGraphTableId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 2}, NO_ROW_FIELD, NO_ROW_FIELD, 0, 0x1, -1, ATTR_INDEX},  // 136 addGraphProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 3}, NO_ROW_FIELD, 1, NO_ROW_FIELD, 0x2, -1, ATTR_INDEX},  // 137 addGraphName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 4}, 2, NO_ROW_FIELD, NO_ROW_FIELD, 0x4, -1, ATTR_INDEX},  // 138 addGraphIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 1}, 3, NO_ROW_FIELD, NO_ROW_FIELD, 0x8, -1, ATTR_ATTRIBUTE},  // 139 addGraphType
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 5}, 4, NO_ROW_FIELD, NO_ROW_FIELD, 0x10, -1, ATTR_ATTRIBUTE},  // 140 graphRootIndexId
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 6}, NO_ROW_FIELD, 5, NO_ROW_FIELD, 0x20, -1, ATTR_ATTRIBUTE},  // 141 graphDesc1
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 7}, 6, NO_ROW_FIELD, NO_ROW_FIELD, 0x40, -1, ATTR_ATTRIBUTE},  // 142 graphDescrX
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 8}, 7, NO_ROW_FIELD, NO_ROW_FIELD, 0x80, -1, ATTR_ATTRIBUTE},  // 143 graphDescrY
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 9}, NO_ROW_FIELD, NO_ROW_FIELD, 8, 0x100, 2, ATTR_ATTRIBUTE},  // 144 graphRootProtocol
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 10}, NO_ROW_FIELD, 9, NO_ROW_FIELD, 0x200, -1, ATTR_ATTRIBUTE},  // 145 graphRootName
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 11}, NO_ROW_FIELD, 10, NO_ROW_FIELD, 0x400, -1, ATTR_ATTRIBUTE},  // 146 rootGraphLabel
    {{1, 3, 6, 1, 4, 1, 2, 5, 3, 4, 6, 1, 12}, NO_ROW_FIELD, NO_ROW_FIELD, 11, 0x800, -1, ATTR_ATTRIBUTE},  // 147 rootGraphIcon
};

// First and last record of each table in attrOidTable, both inclusive, indexed by table id in the
// same order as trapMethodTable. The arc table, id 5, has {49, 64}, which is 64 - 49 + 1 = 16
// records. Ids 0 and 1 are no tables: their {0, 0} would read as record 0, vertexProtocol, so the
// id must be checked before the pair is used. The ids do not follow the record order: members, id
// 8, begins at 118 while maGraph, id 9, begins at 98. A record added or removed above shifts the
// bounds of all ranges behind it.
const tableLimitType tableLimits[14] = {
    {0, 0},    {0, 0},     {0, 12},   {20, 33},   {34, 48},   {49, 64},   {65, 85},
    {86, 97},  {118, 125}, {98, 108}, {109, 117}, {136, 147}, {126, 135}, {13, 19},
};
