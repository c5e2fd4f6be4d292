// Object identifiers as text: arcs in decimal with a dot between two arcs
// (1.3.6.1.4.1). QZcStr2Oid is the strict reader of configuration texts,
// StringToQZcObjId the lenient reader of the object database's names, and
// QZcObjIdToString the writer both readers take back.
#pragma once

#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// The last failure code of the identifier and distinguished-name
// conversions (qzcdnstr.h); never reset to 0 by them.
extern int convErr;

// Codes of the strict reader.
enum { QZC_OID_EMPTY = -512 };    // null or empty text, an empty component
enum { QZC_OID_BAD_CHAR = -513 }; // not a digit or a dot, an arc above 4294967295,
                                       // more arcs than a QZcObjectId counts

// The arcs of s into oid->id, which has room for every arc and one element
// more (a 0 written after the last arc); oid->length set on success only.
// 0 or a code above. One trailing dot is taken.
int QZcStr2Oid(const char* s, QZcObjectId* oid);
// The worker: the number of arcs written at id, then the 0 element; or a code.
int QZc_str2elem(const char* s, QZcOIdType* id);

// The lenient reader: blanks and dots separate arcs (runs count once, at
// either end they are skipped); an arc is the signed decimal number its
// leading characters make, modulo 2^32 (no digits: 0). objid gets the count
// and a new arc array (malloc; the caller frees it). 0, or -1 with convErr
// -4 (no memory) or -5 (a text longer than the 2047 characters the reader
// works in).
int StringToQZcObjId(const char* id_str, QZcObjectId* objid);

// Room QZcObjIdToString may use for an identifier of n arcs, NUL included.
#define QZcOidTextRoom(n) (12UL * (unsigned long)(n) + 1)
// The text of oid into oid_str (QZcOidTextRoom(length) characters): each arc
// as a signed 32-bit decimal number, so that StringToQZcObjId gives the same
// arcs back. Length 0 writes the empty text.
void QZcObjIdToString(const QZcObjectId* oid, char* oid_str);

#ifdef __cplusplus
}
#endif
