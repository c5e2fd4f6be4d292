// Basic types and codes of the SNMP library: object identifiers, IPv4
// addresses, the BER tags of SNMPv1 values and the PDU commands.
#pragma once

#include <cstdint>

// One sub-identifier of an object identifier. OIDs are arrays of ObjectID
// with a separate count of sub-identifiers.
typedef uint32_t ObjectID;

// An IPv4 address; its four bytes lie in memory in network order.
typedef uint32_t QZipAddr_t;

// The most sub-identifiers an OID may have anywhere in the library.
constexpr int QZSNMP_MAX_SUBID_LEN = 512;

// BER tags of the elements SNMPv1 uses. The tag byte is carried whole, class
// and constructed bit included.
enum : uint8_t {
    QZASN_INTEGER = 0x02,
    QZASN_OCTET_STR = 0x04,
    QZASN_NULL = 0x05,
    QZASN_OBJECT_ID = 0x06,
    // Not a tag of its own: an integer written with tag INTEGER but whose
    // 32-bit value is taken as unsigned.
    QZASN_UINTEGER = 0x07,
    QZASN_SEQUENCE = 0x30,
    QZASN_IPADDRESS = 0x40,
    QZASN_COUNTER = 0x41,
    QZASN_GAUGE = 0x42,
    QZASN_TIMETICKS = 0x43,
    QZASN_OPAQUE = 0x44,
};

// PDU commands; each equals the PDU's tag byte.
enum : int {
    QZSNMP_GET_REQ = 0xA0,
    QZSNMP_GETNEXT_REQ = 0xA1,
    QZSNMP_GET_RSP = 0xA2,
    QZSNMP_SET_REQ = 0xA3,
    QZSNMP_TRAP = 0xA4,
};

// Error status of a response PDU.
enum : int {
    QZSNMP_NOERROR = 0,
    QZSNMP_TOOBIG = 1,
    QZSNMP_NOSUCHNAME = 2,
    QZSNMP_BADVALUE = 3,
    QZSNMP_READONLY = 4,
    QZSNMP_GENERR = 5,
};

// Generic trap numbers of a Trap PDU.
enum : int {
    QZSNMP_TRAP_COLDSTART = 0,
    QZSNMP_TRAP_WARMSTART = 1,
    QZSNMP_TRAP_LINKDOWN = 2,
    QZSNMP_TRAP_LINKUP = 3,
    QZSNMP_TRAP_AUTHFAIL = 4,
    QZSNMP_TRAP_EGPNEIGHBORLOSS = 5,
    QZSNMP_TRAP_ENTERPRISE = 6,
};
