// The constant tables that turn a topology trap of an agent into an update
// entry: which table and notification each specific trap number stands for,
// and, for every row field a trap variable can carry, the variable's name,
// the kinds of value it takes and where the value goes in the row.
#pragma once

#include <cstdint>

#include "zrottypes.h"

// The first specific trap number of the topology traps; the table holds the
// numbers from here on.
constexpr uint32_t TOPO_TRAP_FIRST_SPECIFIC = 0x70000000u;
constexpr int TOPO_TRAP_COUNT = 37;
constexpr int ATTR_OID_COUNT = 148;
constexpr int ATTR_OID_LENGTH = 13;
// Where a value has no place in the row.
constexpr int NO_ROW_FIELD = -1;

struct trapConvType {
    gtmNotification notification;
    tableIds tableId;
};

enum attrClassType : int32_t { ATTR_ATTRIBUTE = 1, ATTR_STATE = 2, ATTR_INDEX = 3, ATTR_REFERENCE = 4 };

// One row field a trap variable may carry. The destinations are slot
// positions of the row (rowType::slot); an endpoint protocol takes an
// INTEGER (a vertex) or an OBJECT IDENTIFIER (a graph) in the same slot.
struct AttrOidDescr {
    uint32_t oid[ATTR_OID_LENGTH];
    int intValue;
    int octetValue;
    int oidValue;
    attributeBitmap validBit;
    int kindIndex;  // the endpoint-kind slot an endpoint protocol sets, or -1
    attrClassType attrClass;
};

struct tableLimitType {
    int first;
    int last;  // included
};

extern const trapConvType tableTrapConvTable[TOPO_TRAP_COUNT];
extern const AttrOidDescr attrOidTable[ATTR_OID_COUNT];
extern const tableLimitType tableLimits[14];
