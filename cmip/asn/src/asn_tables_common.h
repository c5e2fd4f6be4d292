// Building blocks of the module tables: the primitive value types and the
// macros that spell a component or a type in one line.
#pragma once

#include <qzc_asn_table.h>

#include <iterator>

namespace qzc::asn::tables {

extern const Type T_INT16, T_ENUM, T_INT32, T_UINT32, T_BOOL, T_OCTV, T_STRV, T_OID, T_REAL, T_REALOCTS,
    T_BITS, T_UTC, T_GEN, T_EXT, T_ANY, T_NULL, T_OCTS4, T_OCTS16, T_OCTS32, T_OCTS512, T_RAWINT8,
    T_RAWINT16;

constexpr int CTX(int n) { return 0x4000 + n; }
constexpr int APP(int n) { return 0x2000 + n; }

constexpr Type mkType(const char* name, uint8_t kind, int tag, int wrap, uint32_t size, const Field* f,
                      uint16_t n, uint8_t flags = 0) {
  return Type{name, kind, tag, wrap, size, f, n, flags, 0, 0, nullptr, false, nullptr, 0};
}

constexpr Type mkPrim(const char* name, uint8_t kind, int tag, uint32_t size, int cap = 0, int wrap = -1) {
  Type t = mkType(name, kind, tag, wrap, size, nullptr, 0);
  t.cap = cap;
  return t;
}

constexpr Type mkList(const char* name, int tag, uint32_t size, uint32_t voff, const Type* elem, bool elemPtr,
                      int cap) {
  return Type{name, K_LIST, tag, -1, size, nullptr, 0, 0, cap, voff, elem, elemPtr, nullptr, 0};
}

}  // namespace qzc::asn::tables

// Tag and mode of a component: its type's own tag, an implicit or an
// explicit tag.
#define PLAIN -1, qzc::asn::M_NONE
#define IMPL(n) n, qzc::asn::M_IMPLICIT
#define EXPL(n) n, qzc::asn::M_EXPLICIT

// A component of record R (FLD) or an alternative in R's union v (ALT).
#define FLD(R, mem, T, tagmode, flags) {#mem, (uint32_t)offsetof(R, mem), &T, tagmode, flags}
#define ALT(R, mem, T, tagmode, flags) {#mem, (uint32_t)offsetof(R, v.mem), &T, tagmode, flags}
#define NUL(tagmode, flags) {"NULL", 0, &T_NULL, tagmode, flags}

#define SEQ_TYPE(Name, R, tag, ...)                 \
  static const Field Name##_fields[] = {__VA_ARGS__}; \
  const Type Name = mkType(#Name, K_SEQ, tag, -1, sizeof(R), Name##_fields, std::size(Name##_fields))
#define SET_TYPE(Name, R, tag, ...)                 \
  static const Field Name##_fields[] = {__VA_ARGS__}; \
  const Type Name = mkType(#Name, K_SET, tag, -1, sizeof(R), Name##_fields, std::size(Name##_fields))
#define CHOICE_TYPE(Name, R, wrap, flags, ...)      \
  static const Field Name##_fields[] = {__VA_ARGS__}; \
  const Type Name = mkType(#Name, K_CHOICE, -1, wrap, sizeof(R), Name##_fields, std::size(Name##_fields), flags)

// The named reader and writer of each type, over its table.
#define QZC_DEFINE_EMBEDDED(T)                                                                       \
  int a##T(T* v) { return qzc::asn::readValue(&qzc::asn::tables::T_##T, v, false) ? 1 : 0; }        \
  Length f##T(const T* v) { return qzc::asn::writeValue(&qzc::asn::tables::T_##T, v); }
#define QZC_DEFINE_ALLOCATED(T)                                                                      \
  T* a##T() {                                                                                        \
    T* p = nullptr;                                                                                  \
    qzc::asn::readValue(&qzc::asn::tables::T_##T, &p, true);                                         \
    return p;                                                                                        \
  }                                                                                                  \
  Length f##T(const T* v) { return qzc::asn::writeValue(&qzc::asn::tables::T_##T, v); }
#define QZC_DEFINE_CODEC(T, form) QZC_DEFINE_##form(T)
