// Basic Encoding Rules primitives of the SNMP library: one encoder and one
// decoder per kind of element (header, length, integer, octet string, object
// identifier, null), working in place on the caller's byte buffer.
//
// Every call takes `data`, the current position, and `datalength`, the int
// holding how many bytes may still be read or written from `data` on. It
// returns the position just after what it read or wrote and lowers
// *datalength by as much (asn_parse_header excepted, see there), or null when
// the element is refused; an encoder may already have written part of it.
// Nothing is printed and no error variable is set: callers turn a null into
// their own error.
//
// The decoders never read past data + *datalength, whatever the lengths
// inside the element claim.
#pragma once

#include <cstdint>

#include "qzsnmp_types.h"

// Decodes the length bytes at data: the short form, or the long form with 1
// to 4 length bytes. The indefinite form (0x80) and 5 or more length bytes
// are refused.
//
// It is given no remaining count: it reads up to 5 bytes at data, and the
// caller must know they are there. The other decoders do not use it; they
// check the length bytes against what remains.
const uint8_t* asn_parse_length(const uint8_t* data, uint32_t* length);

// Writes length in the shortest form (short form to 127, 0x81 + 1 byte to
// 255, 0x82 + 2 bytes to 65535). Above 65535, negative, or no room: null,
// nothing written.
uint8_t* asn_build_length(uint8_t* data, int* datalength, int length);

// Decodes a tag and a length. Returns the start of the contents and
// *replaces* *datalength by the contents' length. Refused: the high-tag-number
// form (low five bits all ones), a refused length, or contents that do not fit
// in what remains.
const uint8_t* asn_parse_header(const uint8_t* data, int* datalength, uint8_t* type);

// Writes a tag byte and a length.
uint8_t* asn_build_header(uint8_t* data, int* datalength, uint8_t type, int length);

// Decodes an INTEGER, Counter, Gauge, TimeTicks or IpAddress element into
// the 32-bit word *intp; intsize must be 4. INTEGER is sign-extended, the
// unsigned kinds are not; a leading zero byte of 5-byte contents is skipped.
// An IpAddress must have exactly 4 content bytes and is stored with its bytes
// in memory in the order they came.
const uint8_t* asn_parse_int(const uint8_t* data, int* datalength, uint8_t* type, int32_t* intp,
                             int intsize);

// Encodes *intp as an element of the given type in the fewest bytes: INTEGER
// signed; Counter, Gauge, TimeTicks unsigned (a zero byte first when the top
// bit is set); QZASN_UINTEGER unsigned with tag INTEGER. Any other type
// (IpAddress included) is refused, and so is an intsize other than 4.
uint8_t* asn_build_int(uint8_t* data, int* datalength, uint8_t type, const int32_t* intp,
                       int intsize);
// The same with the type last.
uint8_t* asn_build_intclass(uint8_t* data, int* datalength, const int32_t* intp, int intsize,
                            uint8_t asntype);

// Copies the contents of an element of any tag into string; *strlength is
// the capacity on entry and the contents' length on return. Contents larger
// than the capacity are refused.
const uint8_t* asn_parse_string(const uint8_t* data, int* datalength, uint8_t* type,
                                uint8_t* string, int* strlength);

// Writes an element of the given tag with strlength bytes of string.
uint8_t* asn_build_string(uint8_t* data, int* datalength, uint8_t type, const uint8_t* string,
                          int strlength);

// Decodes an OBJECT IDENTIFIER into objid; *objidlength is the capacity in
// sub-identifiers on entry and the count on return. Contents whose length
// plus 1 exceeds the capacity are refused, as is a sub-identifier cut off by
// the end of the contents. Empty contents give the one sub-identifier 0 (a
// capacity of 1 is enough for them).
const uint8_t* asn_parse_objid(const uint8_t* data, int* datalength, uint8_t* type,
                               ObjectID* objid, int* objidlength);

// Encodes an OBJECT IDENTIFIER (always tag 0x06; type is not used). A lone
// first arc is written as the one byte of the arc, as the common command-line
// tools send it. Refused: no sub-identifier, a first arc above 2, 40 * first
// + second of 128 or more, or contents longer than 512 bytes. The contents
// are written straight into data, with no scratch copy.
uint8_t* asn_build_objid(uint8_t* data, int* datalength, uint8_t type, const ObjectID* objid,
                         int objidlength);

// Decodes a NULL: tag 0x05 and length 0.
const uint8_t* asn_parse_null(const uint8_t* data, int* datalength, uint8_t* type);

// Writes the tag and the length 0.
uint8_t* asn_build_null(uint8_t* data, int* datalength, uint8_t type);
