// Trees keyed by SNMP object identifiers, loaded from OID files such as
// "oid_to_protocol".
//
// File syntax: lines as getLine returns them (comments, continuations, blank
// lines skipped). A line is split at colons into at most 10 fields; empty
// fields are skipped and not counted, and whatever follows the tenth field is
// ignored. The first field is a dotted object identifier (empty components
// skipped; each component an unsigned 32-bit number, "0x" prefix hexadecimal,
// leading 0 octal) or one of the words DEFAULT_IP and DEFAULT_SNMP. The other
// fields are the caller's.
//
// Lookups follow only exact paths; a path that leaves the tree gives the
// tree's DEFAULT_SNMP data, and an empty identifier its DEFAULT_IP data. Each
// tree has its own two fall-back entries: loading or inserting a DEFAULT_ line
// into one tree does not change any other tree.
#pragma once

#include <cstdint>

typedef uint32_t Objid_t;

struct oidnode {
    struct oidnode* child;  // first node of the next level
    struct oidnode* sib;    // next node of this level (values ascending, no duplicates)
    Objid_t val;            // component value
    void* data;             // the caller's data, null when the node carries none
};
typedef struct oidnode* OidNode;

enum { OID_MAX_FIELDS = 10 };

// Builds the data for one line from its nfields fields (fields has
// OID_MAX_FIELDS entries, the unused ones null; fields[0] is the identifier).
// lineno is the number of the line's last physical line. Returns null to skip
// the line.
typedef void* (*buildDataT)(int nfields, char** fields, int lineno);
typedef void (*freeDataT)(void* data);
typedef void (*searchDataT)(OidNode node);

// Makes an empty tree: a root node of value 0 without data, which is also the
// first node of the top level. Null when memory is short.
OidNode newOidTree();

// Reads filename into rootnode (or into a new tree when rootnode is null) and
// returns the tree; null when the file cannot be opened for reading (an
// existing tree is then left as it was) or a new root cannot be allocated.
// Data built for a line whose identifier is rejected is passed to freeData.
OidNode loadOidFile(OidNode rootnode, const char* filename, buildDataT buildData,
                    freeDataT freeData);

// Stores datum at the node of the identifier text line (which is cut up),
// creating the missing nodes; data already there is passed to freeFunc (when
// not null) first. Returns the node, or null when the identifier has no
// component, a component is not a number, or memory is short; nodes created
// before the bad component stay, without data.
OidNode insertOidData(OidNode root, char* line, void* datum, freeDataT freeFunc);

// The data of the exact path oidstring[0..len-1]: with len 0 the DEFAULT_IP
// data; when the path leaves the tree the DEFAULT_SNMP data; when the path
// ends at a node without data, null. A negative len gives null.
void* findOidData(OidNode root, const Objid_t* oidstring, int len);

// Calls searchFunc for every node from node on (its level and the levels
// below) that carries data, each node before the nodes below it. The fall-back
// entries are not visited.
void walkOidTree(OidNode node, searchDataT searchFunc);

// Frees node, its level and everything below, passing each node's data to
// freeFunc (when not null). When node is a tree's root, the tree's fall-back
// entries are released too.
void freeOidTree(OidNode node, freeDataT freeFunc);
