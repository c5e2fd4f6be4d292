// Readable texts of the map library's values, for listings, log lines and
// record printouts: times, object, submap and symbol ids, status values and
// the other small enumerations of maps and symbols.
//
// Every result is a text of the library's that the caller neither frees nor
// changes. Texts of known enumeration values are constants; the others (ids,
// times, unknown values) live in a small ring of per-thread buffers, so that
// one printf may take up to QZW_FORMAT_RING results of these routines at once.
#pragma once

#include <time.h>

#include "qzwrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZW_FORMAT_RING 16

// Local time as "YYYY-MM-DD hh:mm:ss".
const char* QZwFormatTime(time_t t);
// Decimal numbers.
const char* QZwFormatObjectId(QZwObjectId id);
const char* QZwFormatSubmapId(unsigned int id);
const char* QZwFormatSymbolId(unsigned int id);
// "Unknown", "Normal", "Marginal", "Critical", "Unmanaged", "Acknowledged",
// "User1", "User2", "Unreachable" for 1 to 9; "None" for 0.
const char* QZwFormatStatusType(int status);
// The type's full name ("class:type") as it is; empty for null.
const char* QZwFormatSymbolType(const char* symbolType);
// "None", "Point To Point", "Row/Column", "Bus", "Star", "Ring",
// "Multiple Connection", "Tree" for 0 to 7.
const char* QZwFormatLayoutStyle(int style);
// "Shared", "Exclusive", "Meta-Connection" for 1 to 3.
const char* QZwFormatSubmapPolicy(int policy);
// "Icon", "Connection" for 1 and 2.
const char* QZwFormatSymbolVariety(int variety);
// The plane bits: "Application" (2), "User" (4), joined by "+"; "None" for 0.
const char* QZwFormatPlaneType(unsigned int plane);
// "Object", "Compound", "Symbol" for 1 to 3.
const char* QZwFormatStatusSource(int source);
// "None", "Coordinates", "Sequence", "Star Center" for 0 to 3.
const char* QZwFormatPlacementType(int placement);
// "Explode", "Execute" for 1 and 2.
const char* QZwFormatBehavior(int behavior);

// Any value outside its routine's list reads "Unknown (<value>)"; unknown
// plane bits are added as "0x<bits>".

#ifdef __cplusplus
}
#endif
