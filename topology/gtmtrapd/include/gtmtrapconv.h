// Turning a decoded topology trap into the update entry it stands for: the
// trap's specific number gives the table and the notification, each
// variable's name gives the row field its value goes to.
//
// The row being filled, the way each endpoint protocol arrived and the
// strings made and not yet handed to an entry are process-wide: one
// conversion runs at a time.
#pragma once

#include <cstdint>

#include "gtmdn.h"
#include "gtmtraptables.h"
#include "qzobjectlst.h"
#include "qzwevent.h"
#include "zrotentry.h"

// How an endpoint protocol arrived, per endpoint-kind slot.
enum : int32_t { KIND_NOT_GIVEN = 0, KIND_GRAPH = 1, KIND_VERTEX = 2 };
constexpr int ENDPOINT_KIND_SLOTS = 6;
// The variables of one trap that the conversion reads; further ones are
// dropped.
constexpr int TOPO_TRAP_MAX_VARS = 40;

struct PendingString {
    int kind;  // 0 from an OBJECT IDENTIFIER, 1 from an OCTET STRING
    OctetString* oidText;
    OctetString* octets;
};

extern rowType trapRow;
extern int32_t endpointKinds[ENDPOINT_KIND_SLOTS];
extern ObjectLst pendingStrings;

// trap.agent: the address the caller vouches for as the trap's sender
// (network order, 0 for none); a vertex made without a management address
// takes it.
// True when the trap was consumed, with an entry (the caller's, strings
// and all) or without one; false when it was refused with the current
// error set. On false the strings made stay pending: deletePendingStrings.
bool var2Entry(snmp_trap_infoEMS trap, const SnmpVarBindEMS* vars, Entry*& entry);
bool var2Row(const snmp_trap_infoEMS& trap, const SnmpVarBindEMS* vars, rowType& row, attributeBitmap& mask,
             tableIds tableId, gtmNotification notification);
bool findAttrByOid(const ObjectID* oid, int length, const AttrOidDescr*& record, tableIds tableId);
bool attrOidEqual(const ObjectID* oid, int length, const AttrOidDescr& record);
bool varValue2AttrValue(const SnmpVarBindEMS& var, const AttrOidDescr& record);
// The dotted text of the sub-identifiers, each read unsigned, in a new
// buffer the caller frees with delete[]; its length is returned.
int oid2Text(char*& text, const ObjectID* subids, int count);
nameBinding7603Type mountNamingBinding(tableIds tableId, const int32_t* kinds);
gtmReturnCode completeRowNameBinding(tableIds tableId, attributeBitmap& mask, rowType& row);
bool completeRowArcNameBinding(gtmFixed& field, int32_t first, int32_t second);
bool completeRowSconnNameBinding(gtmFixed& field, int32_t kind);
bool completeRowEndpointNameBinding(gtmFixed& field);

void deletePendingStrings();
void forgetPendingStrings();
// Starts the endpoint-kind slots again from "not given".
void resetEndpointKinds();
