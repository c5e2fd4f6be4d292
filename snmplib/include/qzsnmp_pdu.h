// SNMPv1 PDUs in memory (QZsnmpPdu with its chain of QZsnmpVarBind) and the
// calls that turn one into a complete message (RFC 1157) and back.
//
// Ownership: a PDU and everything its pointers reach belong to it and are
// released with QZsnmpFreePdu. Code that fills a PDU by hand allocates each
// part with malloc. A binding made by the library (decoded or added) holds
// its name and value in its own block: to change them, point oid or val at a
// new malloc block and leave the old one alone; never free or realloc them.
// QZsnmpFreePdu tells the two kinds apart.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qzsnmp_types.h"

struct QZsnmpSession;

// The value of a variable binding; which member is used follows the
// binding's type.
union SNMPVal {
    int32_t* integer;  // INTEGER, QZASN_UINTEGER, Counter, Gauge, TimeTicks
    uint8_t* string;   // OCTET STRING, IpAddress, Opaque
    ObjectID* objid;   // OBJECT IDENTIFIER
};
typedef union SNMPVal QZsnmpVal;

struct SNMPVarBind {
    SNMPVarBind* next_variable;  // null after the last
    ObjectID* oid;               // the variable's name
    uint32_t oid_length;         // its sub-identifiers
    uint8_t type;                // the value's BER tag (QZASN_*), or QZASN_UINTEGER
    QZsnmpVal val;
    // Bytes for OCTET STRING, IpAddress and Opaque; sub-identifiers for
    // OBJECT IDENTIFIER; 1 for the integer kinds in decoded bindings; 0 for
    // NULL.
    uint32_t val_len;
};
typedef struct SNMPVarBind QZsnmpVarBind;

struct SNMPPdu {
    sockaddr_in address;       // destination of a request, sender of a received message
    int32_t command;           // QZSNMP_GET_REQ ... QZSNMP_TRAP: the PDU's tag
    int32_t request_id;        // not in traps
    int32_t error_status;      // not in traps
    int32_t error_index;       // from 1; not in traps
    ObjectID* enterprise;      // trap: enterprise OID
    uint32_t enterprise_length;
    QZipAddr_t agent_addr;     // trap: agent address, network order
    int32_t generic_type;      // trap
    int32_t specific_type;     // trap
    uint32_t time;             // trap: hundredths of a second
    uint8_t* community;        // not terminated; null and length 0 for none
    uint32_t community_length;
    QZsnmpVarBind* variables;  // in message order; null for none
};
typedef struct SNMPPdu QZsnmpPdu;

// Limits of the message layer.
constexpr int QZSNMP_WORK_AREA = 4500;       // an outgoing PDU with its header
constexpr int QZSNMP_MAX_COMMUNITY_LEN = 255;  // a received community

// The library's built-in default community: the community of
// snmp_build_trap's messages.
extern const char QZsnmpDefaultCommunity[];

// Frees a PDU with every binding's OID and value, the community and the
// enterprise OID. A null PDU is ignored.
void QZsnmpFreePdu(QZsnmpPdu* pdu);

// Encodes pdu as a complete message into packet; *out_length is the buffer's
// size on entry and the message's length on return. The community is the
// PDU's own when it has one; else, for a SetRequest, the session's set
// community when it has one; else the session's community. 0, or -1 when
// anything does not fit or cannot be encoded.
int snmp_build(QZsnmpSession* session, QZsnmpPdu* pdu, uint8_t* packet, int* out_length);

// What snmp_parse returns for a message of a version other than 0 (SNMPv1)
// and 1 (SNMPv2c, whose PDUs of the SNMPv1 kinds are read alike).
#define QZSNMP_PARSE_VERSION (-2)

// Decodes one message into pdu, which must be a cleared record. 0; -1 for a
// refused element, an unknown value type, or a failed allocation;
// QZSNMP_PARSE_VERSION for another version, with nothing decoded. After a failure the PDU holds what was decoded so far and is
// freed with QZsnmpFreePdu. Nothing is ever written: the caller says what it
// wants of a refused message. session is not used.
int snmp_parse(QZsnmpSession* session, QZsnmpPdu* pdu, const uint8_t* data, int length);

// Writes the message header (SEQUENCE), the version and the community;
// messagelen is the size of the encoded PDU that will follow. Returns where
// the PDU goes, or null.
uint8_t* snmp_auth_build(uint8_t* data, int* length, const uint8_t* sid, const int* slen,
                         const int32_t* version, int messagelen);

// Decodes the message header, the version and the community. sid must hold
// the capacity *slen plus one byte: the community is terminated there. On
// return *length is what remains of the message's contents (bytes after the
// message are ignored). Returns the position of the PDU, or null.
const uint8_t* snmp_auth_parse(const uint8_t* data, int* length, uint8_t* sid, int* slen,
                               int32_t* version);

// Encodes one binding. The value is read by type: the integer kinds from the
// 32-bit word at var_val; IpAddress as 4 bytes whatever var_val_len says;
// OCTET STRING and Opaque as var_val_len bytes; OBJECT IDENTIFIER as
// var_val_len sub-identifiers; NULL has none. Other types are refused.
uint8_t* snmp_build_var_op(uint8_t* data, const ObjectID* var_name, const int* var_name_len,
                           uint8_t var_val_type, int var_val_len, const void* var_val,
                           int* listlength);

// Decodes one binding's name into var_name (*var_name_len: capacity in,
// count out) and locates its value: *var_val points at the value element,
// *var_val_type gets its tag and *var_val_len its contents' length. Returns
// the position after the value.
const uint8_t* snmp_parse_var_op(const uint8_t* data, ObjectID* var_name, int* var_name_len,
                                 uint8_t* var_val_type, int* var_val_len,
                                 const uint8_t** var_val, int* listlength);

// Moves length bytes at begin by shift_amount positions (either way); the
// bytes left behind keep their old contents.
void shift_array(uint8_t* begin, int length, int shift_amount);

// Encodes a complete Trap message with exactly one binding into out_data
// (*length: size in, message length out), with the default community.
// Returns the message length, or 0.
int snmp_build_trap(uint8_t* out_data, int* length, const ObjectID* sysOid, int sysOidLen,
                    QZipAddr_t myAddr, int trapType, int specificType, unsigned long time,
                    const ObjectID* varName, int varNameLen, uint8_t varType, int varLen,
                    const void* varVal);
