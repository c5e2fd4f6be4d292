// The MIB library: names of object identifiers, the syntax of MIB variables,
// and the text form of variable bindings for the SNMP command-line tools.
//
// The names come from one compiled MIB file (default QZMIB_COMPILED_FILE,
// or the file named by QZMIB_FILE), written by `mibload` from SMI module
// texts. The library maps it on first use. Without a readable compiled file
// only numeric identifiers are understood.
//
// Identifiers as text (QZmib_read_objid):
//   numeric          1.3.6.1.2.1.1.1.0 or .1.3.6.1.2.1.1.1.0
//   descriptor       sysDescr.0, ifDescr.2, system (instance arcs numeric)
//   full from root   .iso.org.dod.internet.mgmt.mib-2.system.sysDescr.0
//                    (names and numbers may be mixed along the path)
//
// Printed form of one binding (QZmib_sprint_variable):
//   <name> : <Type> <value>
// where <name> is the deepest named node with the remaining arcs appended
// ("sysDescr.0"), and <Type> is one of INTEGER, OCTET STRING, OBJECT
// IDENTIFIER, IpAddress, Counter, Gauge, TimeTicks, Opaque, NULL. Values:
// integers in decimal (Counter, Gauge, TimeTicks unsigned); an OCTET STRING
// of printable text in double quotes with \" and \\ escaped, otherwise (and
// always with useStrictHex) as "Hex:" followed by two-digit upper-case hex
// bytes separated by blanks; OBJECT IDENTIFIER numeric with a leading dot;
// IpAddress dotted. An unknown tag prints as "Type 0xNN" and hex bytes.
#pragma once

#include <cstddef>

#include "qzsnmp_pdu.h"
#include "qzsnmp_types.h"

#define QZMIB_COMPILED_FILE "/usr/QZ/conf/qzmib.db"
#define QZMIB_LOCK_FILE "/usr/QZ/pids/mibload.pid"
#define QZMIB_MODULE_DIR "/usr/QZ/mibs"

// Nonzero: octet strings are always printed as hex bytes.
extern int useStrictHex;

// Text to sub-identifiers. *count: capacity on entry, sub-identifiers on
// return. 0 on success, -1 for text that is not an identifier (unknown
// name, empty or non-numeric component, arc above 2^32-1, too long).
int QZmib_read_objid(const char* text, ObjectID* oid, int* count);
// Numbers only ("1.3.6", ".1.3.6"); same results.
int QZmib_read_numeric_objid(const char* text, ObjectID* oid, int* count);

// The full name from the root (".iso.org.dod...."), numbers where the tree
// has no name. Valid until the next call in the same thread.
const char* QZmib_get_objid_name(const ObjectID* oid, int count);
// ".1.3.6...."; valid until the next call in the same thread.
const char* QZmibGetNumericObjidStr(const ObjectID* oid, int count);

// One "variable type value" triple into vb: the variable's sub-identifiers
// into vb->oid (the caller's buffer of QZSNMP_MAX_SUBID_LEN), the tag into
// vb->type, the value into a new malloc block at vb->val with its length
// (bytes; sub-identifiers for an OBJECT IDENTIFIER; 4 for the integer kinds).
// 0 success, 1 bad or unknown variable, 2 unknown type keyword, 3 value not
// of the type.
int QZmib_str_to_var(const char* variable, const char* type, const char* value, QZsnmpVarBind* vb);
// The type keywords QZmib_str_to_var takes, on standard error.
void QZmib_dump_types();

// The printed form above, as one line on standard output.
void QZmib_print_variable(const QZsnmpVarBind* vb, int flags);
// The same without the newline into buf (always terminated when size > 0);
// the length it needed.
int QZmib_sprint_variable(char* buf, size_t size, const QZsnmpVarBind* vb, int flags);

// Forgets the mapped file, so that the next call maps the file again (tests;
// a long-running process after a reload).
void QZmib_reset();
