// Symbol types of topology objects: the "Class:Type" text the map draws an
// object with, chosen from the record and three configuration tables read on
// first use:
//   xkq_to_qzw  "<number> <symbol type>" by the record's obj_xkqtype
//   oid_to_sym  "<oid>:<class>:<type>" by a node's system object id
//   if_to_sym   "<iftype>:<style>:<if class>:<if type>:<seg class>:<seg type>:
//                <net class>:<net type>" by an interface type ("*" the default)
// under the configuration directory and the language directory of LANG.
// Tables are process-wide, take no locks, and are kept until the process ends
// (the OID table until freeOidToSym).
#pragma once

#include <cstdint>
#include <cstdio>

#include "qzoidtree.h"
#include "topo_records.h"

// Room a path built here needs; longer paths are refused.
enum { TOPO_SYM_PATH_MAX = 1024 };

typedef struct IfToSymEntry {
    struct IfToSymEntry* next;
    int iftype;
    int segStyle;  // 0, 0x10 bus, 0x20 star, 0x30 token ring, 0x40 FDDI, 0x50 serial
    char* ifSymbol;
    char* segSymbol;
    char* netSymbol;
} IfToSymEntry;

#ifdef __cplusplus
extern "C" {
#endif

// By obj_ttype; null for any other kind. The text is not the caller's.
const char* objSymbolType(Obj record);
const char* topoSymbolType(TopoInfo topo);
const char* netSymbolType(Network net);
const char* segSymbolType(Segment seg);
const char* nodeSymbolType(NodeInfo node);
const char* ifSymbolType(IfInfo iface);

// ---- type-number table (xkq_to_qzw) ----
const char* typeNumberSymbol(uint32_t number);
int loadTypeNumberTable(const char* fileName);
FILE* openTypeNumberFile(const char* fileName);
int parseTypeNumberLine(char* line, uint32_t* number, char** text);
int addTypeNumberEntry(uint32_t number, const char* text);
// Forgets the table so that the next lookup reads the file again (tests).
void freeTypeNumberTable(void);

// ---- OID table (oid_to_sym) ----
const char* lookupOidToSym(const Objid_t* subids, int count);
void freeOidToSym(void);
OidNode loadOidToSym(void);
void* oidToSymMakeData(int nfields, char** fields, int lineno);
void oidToSymFreeData(void* text);
// Write the path into buffer (TOPO_SYM_PATH_MAX bytes); the empty text when
// the path would not fit.
void oidToSymPath(char* buffer);
void ifToSymPath(char* buffer);

// The language directory LANG names: "C" when unset, empty, or holding "/"
// or ".." (it is joined into a path).
const char* symbolLanguage(void);

// ---- interface-type table (if_to_sym) ----
IfToSymEntry* findIfToSym(int iftype);
int ifTypeSegStyle(int iftype, int* style);
int ifTypeIfSymbol(int iftype, const char** text);
int ifTypeSegSymbol(int iftype, const char** text);
int ifTypeNetSymbol(int iftype, const char** text);
void loadIfToSym(void);
void parseIfToSym(FILE* file);
IfToSymEntry* makeIfToSymEntry(int nfields, char** fields);
void insertIfToSymEntry(IfToSymEntry* entry);
char* joinSymbolType(const char* cls, const char* type);
int isDefaultField(const char* text);
void freeIfToSymEntry(IfToSymEntry* entry);
void freeIfToSymTable(void);
// Forgets the whole table, default entry and loaded mark included (tests).
void resetIfToSym(void);

#ifdef __cplusplus
}
#endif
