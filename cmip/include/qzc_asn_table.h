// The descriptor tables of the PSERVER and PEI modules. One table per type
// gives its tags (explicit or implicit), its components in wire order with
// their record offsets, presence and holding, and its capacities; one reader
// and one writer walk every table, so reader and writer cannot disagree.
#ifndef QZC_ASN_TABLE_H
#define QZC_ASN_TABLE_H

#include <qzc_ber.h>
#include <qzc_pei.h>
#include <qzc_pserver.h>

#include <cstddef>
#include <cstdint>

namespace qzc::asn {

enum Kind : uint8_t {
  // Primitive values, kept in the record as the runtime's value types.
  K_INT16,    // INTEGER or ENUMERATED into int16_t
  K_INT32,    // INTEGER into int32_t
  K_UINT32,   // Counter, Gauge, TimeTicks: unsigned, up to five octets
  K_BOOL,     // BOOLEAN into one octet
  K_OCTS,     // bounded OCTET STRING (octstgN<cap>)
  K_OCTV,     // OCTET STRING of any size (octstgv)
  K_STRV,     // character string into pool text (char*)
  K_OID,      // OBJECT IDENTIFIER (objid)
  K_REAL,     // REAL into double
  K_REALOCTS, // REAL whose contents are kept as they stand (octstgv)
  K_BITS,     // BIT STRING (bits)
  K_UTC,      // UTCTime (atime)
  K_GEN,      // GeneralizedTime (atime)
  K_EXT,      // EXTERNAL (ext_type)
  K_ANY,      // one complete element, captured raw (any_type)
  K_NULL,     // NULL: no storage
  K_RAWINT,   // INTEGER whose contents are kept raw (octstgN<cap>)
  // Constructed values.
  K_SEQ,      // SEQUENCE: components in order
  K_SET,      // SET: components in any order, each at most once
  K_CHOICE,   // CHOICE: t, then the alternative at its offset
  K_LIST,     // SEQUENCE OF / SET OF: n, then v[cap]
};

enum Mode : uint8_t { M_NONE, M_IMPLICIT, M_EXPLICIT };

enum FieldFlag : uint8_t {
  F_OPT = 1,     // optional component (its bit in m)
  F_PTR = 2,     // held by pointer to a record from the decoder pool
  F_INLINE = 4,  // explicit alternative read inline: a wrong inner value is 3, not 4
  F_ZERO = 8,    // DEFAULT 0: cleared before it is tried
};

enum TypeFlag : uint8_t {
  T_STRICT = 1,  // CHOICE inside a wrapper: no alternative is codec error 7
};

struct Type;

struct Field {
  const char* name;
  uint32_t off;       // offset in the record (a CHOICE's union member)
  const Type* type;
  int tag;            // the choice code of the tag applied (-1: the type's own)
  uint8_t mode;
  uint8_t flags;
};

struct Type {
  const char* name;
  uint8_t kind;
  int tag;            // own tag as a choice code: -1 for none (CHOICE, ANY, or written by the user)
  int wrap;           // an explicit tag that belongs to the type itself, -1 for none
  uint32_t size;      // record size, for pointer-held values and list elements
  const Field* fields;
  uint16_t nfields;
  uint8_t flags;
  int cap;            // K_OCTS and K_RAWINT capacity; K_LIST most elements
  uint32_t voff;      // K_LIST: offset of v (n at 0)
  const Type* elem;   // K_LIST: element type
  bool elemPtr;       // K_LIST: elements held by pointer
  const Type* fallback;  // CHOICE: a bare value of this type stands for...
  int fallbackCode;      // ...the alternative of this code
};

// The generic reader: fills the record (or, for a pointer-held value, the
// pointer) when the value is at the read position; false when absent.
bool readValue(const Type* t, void* storage, bool byPointer);
// The generic writer: the octets prepended to the encoder buffer.
int writeValue(const Type* t, const void* rec);

// The choice code under which a field's value travels (-1: untagged).
int fieldTag(const Field& f);

}  // namespace qzc::asn

// The tables, one per type, named T_ and the type's name.
#define QZC_TABLE_DECLARE(T, form) extern const qzc::asn::Type T_##T;
namespace qzc::asn::tables {
QZC_PSERVER_TYPES(QZC_TABLE_DECLARE)
QZC_PEI_TYPES(QZC_TABLE_DECLARE)
}  // namespace qzc::asn::tables

#endif
