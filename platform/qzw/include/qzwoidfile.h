// The OID-file reader of the map and topology code: object identifiers
// mapped to names, read from files such as "oid_to_protocol" in the syntax
// of the base library's OID trees (qzoidtree.h). The first field after the
// identifier is the name; further fields are ignored.
//
//     # graph protocols
//     1.3.6.1.4.1.99.13.1:IP Internet
//     # the interface-type names are the children of the identifier named
//     # "SNMP ifType", by their last component
//     1.3.6.1.2.1.2.2.1.3:SNMP ifType
//     1.3.6.1.2.1.2.2.1.3.6:ethernet-csmacd
//
// Names are looked up by exact identifier only; the DEFAULT_ lines of the
// base syntax are read and ignored by these lookups.
#pragma once

#include <cstddef>
#include <cstdio>

#include "qzoidtree.h"

enum { QZW_OID_MAX_COMPONENTS = 128 };

// The tree parseOidFile loaded last (null before, and after oidFreeTree of it).
extern OidNode oidTree;

// Reads path into a new tree; null when it cannot be opened or holds no
// usable line. Lines whose identifier is not a number or which have no name
// are skipped, each remembered for dumpLocalList.
OidNode TreeParseOidFile(const char* path);
// TreeParseOidFile into *tree and into oidTree (a tree loaded before is
// freed). 0, or -1 when nothing could be read (both then null).
int parseOidFile(const char* path, OidNode* tree);

// The name stored for the exact identifier, or null.
const char* TreeLookupOid(OidNode tree, const Objid_t* oid, int len);
// The dotted identifier of the first node (in identifier order) named name,
// written to out (at most outLen bytes with the NUL). 0, or -1 when no node
// has the name or out is too small.
int findOidInTree(OidNode tree, const char* name, char* out, size_t outLen);
// findOidInTree over oidTree; the text lives until the next call. Null when
// the name is not registered.
const char* findEntOidstring(const char* name);
// Splits a dotted identifier into at most max components; the count, or -1
// when a component is not a number or there are more than max.
int buildEntOid(const char* dotted, Objid_t* out, int max);

// Frees a tree of this reader (oidTree becomes null when it was that tree).
void oidFreeTree(OidNode tree);
// Writes the tree from the given depth on, one node a line, indented.
void dumpOidTree(OidNode tree, int depth, FILE* out = stderr);
// Writes the lines the last parse skipped, with their line numbers.
void dumpLocalList(FILE* out = stderr);
