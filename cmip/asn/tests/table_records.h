// Records of any module type built from its table at its limits, and the
// first difference between two records of a type, also found by the table.
#pragma once

#include <qzc_asn_table.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace codectest {

using namespace qzc::asn;

inline const unsigned char kAnyFull[] = {0x04, 0x03, 'a', 'b', 'c'};
inline const unsigned char kAnyEmpty[] = {0x05, 0x00};

class Generator {
 public:
  Generator(bool full, unsigned seed) : full_(full), seed_(seed), bigLeft_(seed == 0 ? 1 : 0) {}

  // Optional components of this type are left out (a form an oracle cannot
  // describe).
  void leaveOut(const Type* t) { leftOut_.push_back(t); }
  // Values that another codec writes back the same way: empty REAL contents
  // kept raw, never an empty raw INTEGER, no integer at -2^15 or -2^31.
  void plainValues() { plainReals_ = true; }

  void fill(const Type* t, void* rec, int depth) {
    char* r = static_cast<char*>(rec);
    switch (t->kind) {
      // pyasn1 writes -2^15 and -2^31 with a redundant leading octet, which
      // our reader refuses as X.690 does; for it the limits stop one short.
      case K_INT16: *reinterpret_cast<int16_t*>(r) = full_ ? INT16_MAX : INT16_MIN + (plainReals_ ? 1 : 0); break;
      case K_INT32: *reinterpret_cast<int32_t*>(r) = full_ ? INT32_MAX : INT32_MIN + (plainReals_ ? 1 : 0); break;
      case K_UINT32: *reinterpret_cast<uint32_t*>(r) = full_ ? 0xFFFFFFFFu : (pick(2) ? 0u : 0x80000000u); break;
      case K_BOOL: *reinterpret_cast<bool*>(r) = full_; break;
      case K_OCTS:
      case K_RAWINT: {
        octstg* o = reinterpret_cast<octstg*>(r);
        o->length = (int16_t)(full_ ? t->cap : (t->kind == K_RAWINT && plainReals_) ? 1 : 0);
        unsigned char* v = reinterpret_cast<unsigned char*>(r) + offsetof(octstg, value);
        for (int i = 0; i < o->length; i++) v[i] = (unsigned char)(i * 31 + 7);
        break;
      }
      case K_OCTV: *reinterpret_cast<octstgv*>(r) = octets(full_ ? (bigLeft_-- > 0 ? 70000 : 130) : 0); break;
      case K_REALOCTS:
        if (plainReals_) {
          *reinterpret_cast<octstgv*>(r) = octets(0);
        } else {
          *reinterpret_cast<octstgv*>(r) = octets(full_ ? 130 : 0);
        }
        break;
      case K_STRV: {
        size_t n = full_ ? 100 : 0;
        char* s = static_cast<char*>(alloc(n + 1));
        for (size_t i = 0; i < n; i++) s[i] = (char)('A' + i % 26);
        *reinterpret_cast<char**>(r) = s;
        break;
      }
      case K_OID: fillOid(reinterpret_cast<objid*>(r)); break;
      case K_REAL: {
        const double values[] = {1e308, -0.1, std::ldexp(1.0, -1074), std::numeric_limits<double>::infinity()};
        *reinterpret_cast<double*>(r) = full_ ? values[pick(4)] : 0.0;
        break;
      }
      case K_BITS: {
        bits* b = reinterpret_cast<bits*>(r);
        octstgv o = octets(full_ ? 130 : 0);
        b->residue = full_ ? 3 : 0;
        if (full_) o.value[129] &= 0xF8;  // the unused bits are zero, as DER has them
        b->v.length = o.length;
        b->v.data = o.value;
        break;
      }
      case K_UTC:
        *reinterpret_cast<atime*>(r) = full_ ? atime{59, 59, 23, 31, 11, 99, 0, -59, -12, 1}
                                             : atime{0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        break;
      case K_GEN:
        *reinterpret_cast<atime*>(r) = full_ ? atime{59, 59, 23, 31, 11, 9999, 900, 59, 13, 1}
                                             : atime{0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        break;
      case K_EXT: {
        ext_type* e = reinterpret_cast<ext_type*>(r);
        e->ctxid = full_ ? INT16_MAX : -1;
        if (full_) {
          fillOid(&e->id);
        } else {
          e->id.length = 0;
        }
        std::memset(e->objdesc, 0, sizeof e->objdesc);
        if (full_) std::memset(e->objdesc, 'd', 32);
        e->encoding = pick(2) ? 0x4001 : 0x4002;
        octstgv o = octets(full_ ? 130 : 0);
        e->v.residue = (full_ && e->encoding == 0x4002) ? 5 : 0;
        if (e->v.residue) o.value[129] &= 0xE0;
        e->v.v.length = o.length;
        e->v.v.data = o.value;
        break;
      }
      case K_ANY: {
        any_type* a = reinterpret_cast<any_type*>(r);
        a->ptr = const_cast<unsigned char*>(full_ ? kAnyFull : kAnyEmpty);
        a->len = full_ ? sizeof kAnyFull : sizeof kAnyEmpty;
        break;
      }
      case K_NULL: break;
      case K_SEQ:
      case K_SET: {
        int m = 0;
        for (int i = 0; i < t->nfields; i++) {
          const Field& f = t->fields[i];
          if (f.flags & F_OPT) {
            if (!full_ || std::find(leftOut_.begin(), leftOut_.end(), f.type) != leftOut_.end()) continue;
            m |= 1 << i;
          }
          fillField(f, r + f.off, depth + 1);
        }
        *reinterpret_cast<int*>(r) = m;
        break;
      }
      case K_CHOICE: {
        // Each alternative of the top type in turn; deeper down a random one,
        // and the first (never a recursive one) past a depth that keeps
        // filters finite.
        unsigned i = depth == 0 ? seed_ % t->nfields : depth > 5 ? 0 : pick(t->nfields);
        const Field& f = t->fields[i];
        *reinterpret_cast<int*>(r) = fieldTag(f);
        fillField(f, r + f.off, depth + 1);
        break;
      }
      case K_LIST: {
        int n = full_ ? (depth <= 2 ? t->cap : std::min(t->cap, 2)) : 0;
        *reinterpret_cast<int*>(r) = n;
        char* v = r + t->voff;
        for (int i = 0; i < n; i++) {
          if (t->elemPtr) {
            void* e = alloc(t->elem->size);
            fill(t->elem, e, depth + 1);
            reinterpret_cast<void**>(v)[i] = e;
          } else {
            fill(t->elem, v + (size_t)i * t->elem->size, depth + 1);
          }
        }
        break;
      }
    }
  }

  void* alloc(size_t n) {
    arena_.emplace_back(new unsigned char[n ? n : 1]());
    return arena_.back().get();
  }

 private:
  void fillField(const Field& f, void* slot, int depth) {
    if (f.flags & F_PTR) {
      void* p = alloc(f.type->size);
      fill(f.type, p, depth);
      *static_cast<void**>(slot) = p;
    } else {
      fill(f.type, slot, depth);
    }
  }

  octstgv octets(int n) {
    unsigned char* p = static_cast<unsigned char*>(alloc((size_t)n));
    for (int i = 0; i < n; i++) p[i] = (unsigned char)(i * 13 + seed_);
    return octstgv{n, p};
  }

  // 64 arcs under 2, up to the largest second arc and 2^32-1 after it; the
  // empty form is the shortest identifier.
  void fillOid(objid* o) {
    std::memset(o, 0, sizeof *o);
    if (!full_) {
      o->length = 2;
      return;
    }
    o->length = 64;
    o->id[0] = 2;
    o->id[1] = (int32_t)0xFFFFFFAFu;
    for (int i = 2; i < 64; i++) o->id[i] = (int32_t)(i % 2 ? 0xFFFFFFFFu : (uint32_t)i);
  }

  unsigned pick(unsigned n) {
    rng_ = rng_ * 1103515245u + 12345u + seed_;
    return (rng_ >> 16) % n;
  }

  bool full_;
  unsigned seed_;
  unsigned rng_ = 1;
  int bigLeft_;
  bool plainReals_ = false;
  std::vector<const Type*> leftOut_;
  std::vector<std::unique_ptr<unsigned char[]>> arena_;
};

inline std::string differField(const Field& f, const char* a, const char* b, const std::string& path);

// The first difference between two records of a type, "" when none.
inline std::string differ(const Type* t, const void* a, const void* b, const std::string& path) {
  const char* x = static_cast<const char*>(a);
  const char* y = static_cast<const char*>(b);
  auto same = [&](size_t n) { return std::memcmp(x, y, n) == 0 ? "" : path + " differs"; };
  switch (t->kind) {
    case K_INT16: return same(2);
    case K_INT32:
    case K_UINT32: return same(4);
    case K_BOOL: return same(1);
    case K_OCTS:
    case K_RAWINT: {
      int16_t n = reinterpret_cast<const octstg*>(x)->length;
      return same(offsetof(octstg, value) + (size_t)(n < 0 ? 0 : n));
    }
    case K_OCTV:
    case K_REALOCTS: {
      const octstgv& p = *reinterpret_cast<const octstgv*>(x);
      const octstgv& q = *reinterpret_cast<const octstgv*>(y);
      if (p.length != q.length) return path + " length " + std::to_string(p.length) + " vs " + std::to_string(q.length);
      return p.length && std::memcmp(p.value, q.value, (size_t)p.length) ? path + " octets differ" : "";
    }
    case K_STRV:
      return std::strcmp(*reinterpret_cast<char* const*>(x), *reinterpret_cast<char* const*>(y)) ? path + " text"
                                                                                                 : "";
    case K_OID: {
      const objid& p = *reinterpret_cast<const objid*>(x);
      const objid& q = *reinterpret_cast<const objid*>(y);
      if (p.length != q.length) return path + " arc count";
      return std::memcmp(p.id, q.id, p.length * sizeof(int32_t)) ? path + " arcs" : "";
    }
    case K_REAL: return same(sizeof(double));
    case K_BITS: {
      const bits& p = *reinterpret_cast<const bits*>(x);
      const bits& q = *reinterpret_cast<const bits*>(y);
      if (p.residue != q.residue || p.v.length != q.v.length) return path + " residue or length";
      return p.v.length && std::memcmp(p.v.data, q.v.data, (size_t)p.v.length) ? path + " bits" : "";
    }
    case K_UTC:
    case K_GEN: return same(sizeof(atime));
    case K_EXT: {
      const ext_type& p = *reinterpret_cast<const ext_type*>(x);
      const ext_type& q = *reinterpret_cast<const ext_type*>(y);
      if (p.ctxid != q.ctxid || p.encoding != q.encoding || std::strcmp(p.objdesc, q.objdesc)) return path + " head";
      if (p.id.length != q.id.length || std::memcmp(p.id.id, q.id.id, p.id.length * sizeof(int32_t)))
        return path + " direct reference";
      if (p.v.residue != q.v.residue || p.v.v.length != q.v.v.length ||
          (p.v.v.length && std::memcmp(p.v.v.data, q.v.v.data, (size_t)p.v.v.length)))
        return path + " encoding";
      return "";
    }
    case K_ANY: {
      const any_type& p = *reinterpret_cast<const any_type*>(x);
      const any_type& q = *reinterpret_cast<const any_type*>(y);
      if (p.len != q.len) return path + " any length";
      return std::memcmp(p.ptr, q.ptr, (size_t)p.len) ? path + " any octets" : "";
    }
    case K_NULL: return "";
    case K_SEQ:
    case K_SET: {
      int m = *reinterpret_cast<const int*>(x);
      if (m != *reinterpret_cast<const int*>(y))
        return path + " mask " + std::to_string(m) + " vs " + std::to_string(*reinterpret_cast<const int*>(y));
      for (int i = 0; i < t->nfields; i++) {
        const Field& f = t->fields[i];
        if ((f.flags & F_OPT) && !(m & (1 << i))) continue;
        std::string d = differField(f, x + f.off, y + f.off, path + "." + f.name);
        if (!d.empty()) return d;
      }
      return "";
    }
    case K_CHOICE: {
      int code = *reinterpret_cast<const int*>(x);
      if (code != *reinterpret_cast<const int*>(y)) return path + " choice";
      for (int i = 0; i < t->nfields; i++)
        if (fieldTag(t->fields[i]) == code)
          return differField(t->fields[i], x + t->fields[i].off, y + t->fields[i].off,
                             path + "." + t->fields[i].name);
      return path + " no such alternative";
    }
    case K_LIST: {
      int n = *reinterpret_cast<const int*>(x);
      if (n != *reinterpret_cast<const int*>(y)) return path + " count";
      for (int i = 0; i < n; i++) {
        const char* ea = x + t->voff + (t->elemPtr ? i * sizeof(void*) : i * (size_t)t->elem->size);
        const char* eb = y + t->voff + (t->elemPtr ? i * sizeof(void*) : i * (size_t)t->elem->size);
        if (t->elemPtr) {
          ea = *reinterpret_cast<const char* const*>(ea);
          eb = *reinterpret_cast<const char* const*>(eb);
        }
        std::string d = differ(t->elem, ea, eb, path + "[" + std::to_string(i) + "]");
        if (!d.empty()) return d;
      }
      return "";
    }
  }
  return path + " unknown kind";
}

inline std::string differField(const Field& f, const char* a, const char* b, const std::string& path) {
  if (f.flags & F_PTR) {
    a = *reinterpret_cast<const char* const*>(a);
    b = *reinterpret_cast<const char* const*>(b);
    if (!a || !b) return path + " null";
  }
  return differ(f.type, a, b, path);
}

// Types without a tag of their own travel inside one that their user writes.
inline bool needsWrapper(const Type* t) {
  return t->tag < 0 && t->wrap < 0 && t->kind != K_CHOICE && t->kind != K_ANY;
}

}  // namespace codectest
