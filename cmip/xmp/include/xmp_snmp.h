// The SNMP package of the management-protocol library: its package and
// attribute types, the values of its enumerations, and the class
// identifiers the module xmpsnmppkg exports. An application names the
// classes by the identifiers {1 2 826 0 1050 1 3 s}; XMP_SNMP_CLASS_OID
// spells them out for code that does not link the module.
#pragma once

#include "xmp.h"

extern "C" {

// The ten BER contents octets of {1 2 826 0 1050 1 3 s}, s from 3001 to 3011.
#define XMP_SNMP_CLASS_OID(s) \
    {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03, (OM_uint8)(0x80 | ((s) >> 7)), (OM_uint8)((s) & 0x7F)}

enum {
    MP_ADDRESS = 3001, MP_AGENT_ADDR = 3002, MP_APPLICATION_WIDE = 3003, MP_ARBITRARY = 3004,
    MP_COUNTER = 3005, MP_EMPTY = 3006, MP_ENTERPRISE = 3007, MP_ERROR_INDEX = 3008, MP_GUAGE = 3009,
    MP_GENERIC_TRAP = 3010, MP_NAME = 3011, MP_NUMBER = 3012, MP_OBJECT = 3013,
    MP_RESPONDER_IP_ADDRESS = 3014, MP_SIMPLE = 3016, MP_SPECIFIC_TRAP = 3017, MP_TICKS = 3018,
    mP_TIME_STAMP = 3019, MP_VALUE = 3020, MP_VAR_BIND_LIST = 3021, MP_VAR_ID_LIST = 3022
};

// MP_GENERIC_TRAP, in alphabetical order.
enum {
    MP_T_AUTHENTICATION_FAILURE = 1, MP_T_COLD_START = 2, MP_T_EGP_NEIGHBOR_LOSS = 3,
    MP_T_ENTERPRISE_SPECIFIC = 4, MP_T_LINK_DOWN = 5, MP_T_LINK_UP = 6, MP_T_WARM_START = 7
};
// MP_PROBLEM of an SNMP service error, in alphabetical order.
enum { MP_E_BAD_VALUE = 3001, MP_E_GEN_ERR = 3002, MP_E_NO_SUCH_NAME = 3003, MP_E_READ_ONLY = 3004, MP_E_TOO_BIG = 3005 };

enum { MP_SNMP_FIRST_CLASS = 3001, MP_SNMP_CLASS_COUNT = 11 };

}  // extern "C"
