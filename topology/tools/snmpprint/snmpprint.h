// SNMP values as readable text on a stdio stream: object identifiers as
// dotted names through a compiled-in MIB tree (the standard MIB's system,
// interfaces, at, ip, icmp, tcp, udp and egp groups), values by their ASN.1
// type, error-status texts, time ticks as uptime, and a whole decoded
// message.
#pragma once

#include "qzsnmp.h"

#include <cstdint>
#include <cstdio>

struct MibEnum {
    const char* enumLabel;  // null ends a list
    int enumValue;
};

struct MibVariable;
typedef void (*MibPrinter)(FILE* out, const MibVariable* var, const MibEnum* enums);

struct MibTreeNode {
    const char* treeLabel;
    uint32_t subid;
    const MibTreeNode* const* children;  // ended by a null pointer; null: none
    MibPrinter printer;                  // null: by the value's type
    const MibEnum* enums;                // null: none
};

enum { MIB_MAX_OID = 32, MIB_VALUE_ROOM = 512 };

// One variable as this module prints it.
struct MibVariable {
    uint32_t name[MIB_MAX_OID];
    int nameLength;
    int type;  // QZASN_*
    union {
        int32_t integer;
        uint32_t unsignedValue;
        unsigned char bytes[MIB_VALUE_ROOM];
    } value;
    int valueLength;
};

extern const MibTreeNode* const root;
extern const MibTreeNode* const rfc1066_mib;
extern const uint32_t RFC1066_MIB[6];
extern const char RFC1066_MIB_text[];

// The tree's objects, each named after its object ("system" and "ip"
// would meet the C library's names outside this namespace).
namespace mib {
extern const MibTreeNode sysDescr, sysObjectID, sysUpTime, ifTable, ifType, ifAdminStatus, ifOperStatus,
    ipForwarding, ipRouteType, ipRouteProto, tcpRtoAlgorithm, tcpConnState, egpNeighState;
extern const MibEnum ifType_enum[], ifAdminStatus_enum[], ifOperStatus_enum[], ipForwarding_enum[],
    ipRouteType_enum[], ipRouteProto_enum[], tcpRtoAlgorithm_enum[], tcpConnState_enum[], egpNeighState_enum[];
}  // namespace mib

const char* errstring(int errorStatus);
char* uptimeString(uint32_t timeticks, char* buffer);

void print_rawobjid(FILE* out, const uint32_t* objid, int count);
void print_hexstring(FILE* out, const unsigned char* bytes, int count);
void print_asciistring(FILE* out, const unsigned char* bytes, int count);
void print_octet_string(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_object_identifier(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_timeticks(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_integer(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_unsigned_short(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_gauge(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_counter(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_networkaddress(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_ipaddress(FILE* out, const MibVariable* var, const MibEnum* enums);
void print_asn_enum(FILE* out, const MibEnum* enums);

// The dotted name of an identifier (".iso.org..."), into buffer of size
// bytes (cut to fit).
void sprint_objid(char* buffer, size_t size, const uint32_t* objid, int count);
// The same name and a line feed.
void print_objid(FILE* out, const uint32_t* objid, int count);
// "Name: ..." and the value.
void print_variable(FILE* out, const MibVariable* var);

// A textual identifier into sub-identifiers: one starting with "." from the
// tree's top, any other below the standard MIB's prefix. *count is the
// room on entry and the number written on return. 1 when read, 0 when not
// (an unknown name, a negative number, or no room: "object identifier too
// long" on standard error).
int read_objid(const char* text, uint32_t* objid, int* count);
// One component of text below the node (null: outside the tree) into
// objid; the number written, or -1.
int parse_subtree(const MibTreeNode* node, const char* text, uint32_t* objid, int room);

// The printer the tree has for an identifier, else the one for its type.
MibPrinter printerFor(int type);

// The whole message: type, community, header, then every variable (at most
// maxVariables).
void print_message(FILE* out, const QZsnmpPdu* pdu, int maxVariables);
