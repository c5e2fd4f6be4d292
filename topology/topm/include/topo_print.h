// Printing of topology records on standard output: a one-line listing under
// a column header, a detailed listing with one caption per field, and a
// layer-2 report that tells for each node whether its SNMP system object id
// names a layer-2 device by "/usr/QZ/KSL2/conf/files/l2_oids.cfg".
//
// The print state (first-line switch, current network and segment, layer-2
// header and table) and the flag-word buffer are process-wide: printing runs
// on one thread at a time.
#pragma once

#include "topo_records.h"

// Print options (the flags argument).
enum {
    TOPO_PRINT_ONELINE = 0x1,
    TOPO_PRINT_OID = 0x4,        // one-line: nodes show their object id
    TOPO_PRINT_LLA = 0x8,        // one-line: interfaces show their link address
    TOPO_PRINT_MEMBERS = 0x10,   // descend into members
    TOPO_PRINT_SECOND = 0x20,    // pair lists: print the second object
    TOPO_PRINT_REMOVED = 0x40,   // removed objects too
    TOPO_PRINT_LAYER2 = 0x100,   // layer-2 report
};

#define TOPO_L2_OIDS_FILE "/usr/QZ/KSL2/conf/files/l2_oids.cfg"

typedef struct L2OidEntry {
    struct L2OidEntry* next;
    char oid[512];      // ".1.3.6..." or "*"
    int isLayer2;       // 0 when the fifth field is "N"
    char pattern[32];   // address pattern
} L2OidEntry;

#ifdef __cplusplus
extern "C" {
#endif

void printObject(Obj record, int flags);
void printObjectList(Wrapper list, int flags);
void printNodeListOnce(Wrapper list, int flags);
void printListHeader(int flags);

const char* commonFlagWords(Obj record);
const char* ifFlagWords(IfInfo iface);
const char* nodeFlagWords(NodeInfo node);
const char* segFlagWords(Segment seg);
const char* netFlagWords(Network net);
const char* topoFlagWords(TopoInfo topo);
const char* segKindWord(flag_t kindBits);
const char* topoClassWord(int kind);

void loadL2OidTable(void);
L2OidEntry* findL2OidEntry(const char* oid, const char* address);
int matchAddressPattern(const char* address, const char* pattern);

#ifdef __cplusplus
}
#endif
