// Filtered trap sessions of the SNMP extension library: a trap session on
// the trap daemon's stream that delivers only the traps a filter text
// selects.
//
// The filter text is an expression of tests joined by "&&" and "||" ("&&"
// binds tighter) and grouped by parentheses; blanks between the parts are
// allowed. The tests are
//   PRESENT=SNMP_TRAP   the PDU is a trap
//   SNMP_TRAP=n         its generic number is n
//   SNMP_SPECIFIC=n     its specific number is n
//   CLASS=oid           its enterprise begins with the object identifier
//                       (dotted decimal, a leading dot allowed)
// with n a decimal number (0x and a hexadecimal number also do).
#pragma once

#include "qzsnmp.h"
#include "qzsnmp_api.h"

// The session, or null: for a filter text that is not of the form above
// (the reason is written to standard error) or when the trap daemon cannot
// be reached. Close it with QZsnmpClose.
QZsnmpSession* zrSnmpTrapOpenFilter(QZsnmpCallback callback, void* callback_data, const char* filter);

// The filter alone: parsed, tested against PDUs and released, for callers
// that sieve traps themselves. Null with the reason in *why for a text
// that is refused.
struct zrSnmpTrapFilter;
zrSnmpTrapFilter* zrSnmpTrapFilterParse(const char* filter, const char** why);
bool zrSnmpTrapFilterAccepts(const zrSnmpTrapFilter* filter, const QZsnmpPdu* pdu);
void zrSnmpTrapFilterFree(zrSnmpTrapFilter* filter);
