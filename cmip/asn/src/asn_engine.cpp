// The one reader and the one writer of the module tables. Reading follows the
// rules of the generated modules: an absent optional component leaves its
// bit clear and the next one is tried on the same element; a missing
// mandatory one is 3, content left over is 4, an unlisted alternative of a
// CHOICE inside a wrapper 7, a list past its array 8. Writing goes from the
// last component to the first, as the encoder fills its buffer backwards.
#include <qzc_asn_table.h>

#include <cstring>

namespace qzc::asn {

namespace {

int classBits(int code) { return ((code >> 13) & 3) << 6; }
int tagNumber(int code) { return code & 0x1FFF; }

char* at(void* rec, uint32_t off) { return static_cast<char*>(rec) + off; }
const char* at(const void* rec, uint32_t off) { return static_cast<const char*>(rec) + off; }

void* allocRecord(const Type* t) {
  void* p = aamalloc((int)t->size);
  if (!p) aaerror(18);
  // A SEQUENCE or SET is cleared by its reader before anything else reads
  // or keeps it; clearing it here too would write each record twice.
  if (t->kind != K_SEQ && t->kind != K_SET) std::memset(p, 0, t->size);
  return p;
}

const Field* alternative(const Type* t, int code) {
  if (code < 0) return nullptr;
  for (uint16_t i = 0; i < t->nfields; i++)
    if (fieldTag(t->fields[i]) == code) return &t->fields[i];
  return nullptr;
}

// The writer's alternatives found, by table and choice code: the writer
// looks up a CHOICE for every element that is one, and a search of its list
// compares a code per alternative (with a load of the alternative's type for
// each untagged one). The tables are static and never change, so an entry
// stays true; a collision only sends the next look-up to the search again.
// Unguarded, as the encoder's cursor is. (The reader keeps the search: there
// the code is the one just read, and the search, whose branches are
// predicted, runs ahead of it where a look-up would have to wait for it.)
struct AltHit {
  const Type* t;
  int code;
  const Field* f;
};
AltHit altHits[256];

const Field* writtenAlternative(const Type* t, int code) {
  // The top octet of the product depends on every bit of the code.
  uint32_t slot = (((uint32_t)code * 0x9E3779B1u) >> 24) ^ (uint32_t)(reinterpret_cast<uintptr_t>(t) >> 4);
  AltHit& h = altHits[slot & 255];
  if (h.t == t && h.code == code) return h.f;
  const Field* f = alternative(t, code);
  if (f) h = AltHit{t, code, f};
  return f;
}

// An explicit tag with nothing inside: a CHOICE that must follow says 7.
int emptyCode(const Type* t) { return t->kind == K_CHOICE && (t->flags & T_STRICT) ? 7 : 3; }

bool readTagged(const Type* t, int tag, void* storage, bool byPointer);
bool readField(const Field& f, void* slot, bool inChoice);

void readSeq(const Type* t, void* rec) {
  std::memset(rec, 0, t->size);
  int m = 0;
  for (uint16_t i = 0; i < t->nfields; i++) {
    const Field& f = t->fields[i];
    void* slot = at(rec, f.off);
    bool present = readField(f, slot, false);
    if (!present) {
      if (!(f.flags & F_OPT)) aaerror(3);
    } else if (f.flags & F_OPT) {
      m |= 1 << i;
    }
  }
  *static_cast<int*>(rec) = m;
  if (chkend() == 0) aaerror(4);
}

void readSet(const Type* t, void* rec) {
  std::memset(rec, 0, t->size);
  int m = 0;
  unsigned seen = 0;
  int code;
  while ((code = aapeek()) != -1) {
    uint16_t i = 0;
    while (i < t->nfields && fieldTag(t->fields[i]) != code) i++;
    if (i == t->nfields) aaerror(6);
    if (seen & (1u << i)) aaerror(2);
    const Field& f = t->fields[i];
    if (!readField(f, at(rec, f.off), false)) aaerror(3);
    seen |= 1u << i;
    if (f.flags & F_OPT) m |= 1 << i;
  }
  for (uint16_t i = 0; i < t->nfields; i++)
    if (!(t->fields[i].flags & F_OPT) && !(seen & (1u << i))) aaerror(3);
  *static_cast<int*>(rec) = m;
  chkend();
}

void readList(const Type* t, void* rec) {
  int* n = static_cast<int*>(rec);
  *n = 0;
  char* v = at(rec, t->voff);
  while (aapeek() != -1) {
    if (*n >= t->cap) aaerror(8);
    void* slot = t->elemPtr ? v + (size_t)*n * sizeof(void*) : v + (size_t)*n * t->elem->size;
    if (!readTagged(t->elem, t->elem->tag, slot, t->elemPtr)) aaerror(3);
    (*n)++;
  }
  chkend();
}

// The contents of a value of a primitive kind whose identifier and length
// have been read: no walk below it.
void readLeaf(const Type* t, void* rec) {
  switch (t->kind) {
    case K_INT16: getint(static_cast<int16_t*>(rec)); break;
    case K_INT32: getlong(static_cast<int32_t*>(rec)); break;
    case K_UINT32: getulong(static_cast<uint32_t*>(rec)); break;
    case K_BOOL: getbit(static_cast<bool*>(rec)); break;
    case K_RAWINT:
      if (aacons()) aaerror(20);
      getocts(t->cap, static_cast<octstg*>(rec));
      break;
    case K_OCTS: getocts(t->cap, static_cast<octstg*>(rec)); break;
    case K_OCTV: getoctv(static_cast<octstgv*>(rec)); break;
    case K_STRV: *static_cast<char**>(rec) = getstgv(); break;
    case K_OID: getobj(QZC_OID_MAX, static_cast<objid*>(rec)); break;
    case K_REAL: getdouble(static_cast<double*>(rec)); break;
    case K_REALOCTS:
      if (aacons()) aaerror(20);
      getoctv(static_cast<octstgv*>(rec));
      break;
    case K_BITS: getbitv(static_cast<bits*>(rec)); break;
    case K_UTC: getutc(static_cast<atime*>(rec)); break;
    case K_GEN: gettime(static_cast<atime*>(rec)); break;
    case K_EXT: getext(static_cast<ext_type*>(rec)); break;
    case K_NULL:
      if (!aacons()) {
        if (getlen() != 0) aaerror(4);
        aaskip();
      } else if (chkend() == 0) {
        aaerror(4);
      }
      break;
    default: aaerror(3);
  }
}

// The contents of a value whose identifier and length have been read.
void readContents(const Type* t, void* rec) {
  if (t->kind < K_SEQ) return readLeaf(t, rec);
  switch (t->kind) {
    case K_SEQ: readSeq(t, rec); break;
    case K_SET: readSet(t, rec); break;
    case K_LIST: readList(t, rec); break;
    default: aaerror(3);
  }
}

void store(void* storage, void* rec, bool byPointer) {
  if (byPointer) *static_cast<void**>(storage) = rec;
}

bool readChoice(const Type* t, void* storage, bool byPointer) {
  int code = aapeek();
  const Field* alt = alternative(t, code);
  if (!alt && t->fallback && alternative(t->fallback, code)) {
    const Field* holder = alternative(t, t->fallbackCode);
    void* rec = byPointer ? allocRecord(t) : storage;
    *static_cast<int*>(rec) = t->fallbackCode;
    if (!readTagged(t->fallback, t->fallback->tag, at(rec, holder->off), true)) aaerror(3);
    store(storage, rec, byPointer);
    return true;
  }
  if (!alt) {
    if (t->flags & T_STRICT) aaerror(7);
    return false;
  }
  void* rec = byPointer ? allocRecord(t) : storage;
  *static_cast<int*>(rec) = code;
  if (!readField(*alt, at(rec, alt->off), true)) aaerror(3);
  store(storage, rec, byPointer);
  return true;
}

bool readInner(const Type* t, int tag, void* storage, bool byPointer) {
  if (t->kind == K_CHOICE) return readChoice(t, storage, byPointer);
  if (t->kind == K_ANY) {
    if (aapeek() == -1) return false;
    void* rec = byPointer ? allocRecord(t) : storage;
    getany(static_cast<any_type*>(rec));
    store(storage, rec, byPointer);
    return true;
  }
  if (tag < 0) {
    // No tag of its own: the user has read it; the contents run to its end.
    void* rec = byPointer ? allocRecord(t) : storage;
    readContents(t, rec);
    store(storage, rec, byPointer);
    return true;
  }
  if (!aamatch(tag)) return false;
  void* rec = byPointer ? allocRecord(t) : storage;
  igetlen();
  readContents(t, rec);
  store(storage, rec, byPointer);
  return true;
}

bool readTagged(const Type* t, int tag, void* storage, bool byPointer) {
  if (t->wrap < 0) return readInner(t, tag, storage, byPointer);
  if (!aamatch(t->wrap)) return false;
  igetlen();
  if (aapeek() == -1) aaerror(emptyCode(t));
  void* rec = byPointer ? allocRecord(t) : storage;
  if (!readInner(t, tag, rec, false)) aaerror(3);
  if (chkend() == 0) aaerror(4);
  store(storage, rec, byPointer);
  return true;
}

// A component once its clearing is done, and any untagged CHOICE in front of
// it read.
bool readFieldValue(const Field& f, void* slot, bool inChoice) {
  bool byPointer = (f.flags & F_PTR) != 0;
  const Type* t = f.type;
  if (f.mode != M_EXPLICIT) {
    int tag = f.mode == M_IMPLICIT ? f.tag : t->tag;
    // A primitive value in place straight from here, not through the levels
    // of the walk.
    if (!byPointer && t->wrap < 0 && tag >= 0 && t->kind < K_SEQ && t->kind != K_ANY) {
      if (!aamatch(tag)) return false;
      igetlen();
      readLeaf(t, slot);
      return true;
    }
    return readTagged(t, tag, slot, byPointer);
  }
  if (!aamatch(f.tag)) return false;
  igetlen();
  if (aapeek() == -1) aaerror(emptyCode(f.type));
  if (!readTagged(f.type, f.type->tag, slot, byPointer)) aaerror(!inChoice || (f.flags & F_INLINE) ? 3 : 4);
  if (chkend() == 0) aaerror(4);
  return true;
}

bool readField(const Field& first, void* slot, bool inChoice) {
  const Field* f = &first;
  // An untagged CHOICE held in place has no octets of its own: its code is
  // set and its alternative read in its place, without a level of the walk
  // for the CHOICE. Within one, an absent alternative is 3, as a CHOICE
  // read through the walk has it.
  bool within = false;
  for (;;) {
    if (f->flags & F_ZERO) std::memset(slot, 0, f->type->size);
    const Type* t = f->type;
    if (f->mode != M_NONE || (f->flags & F_PTR) || t->kind != K_CHOICE || t->wrap >= 0 || t->fallback) break;
    int code = aapeek();
    const Field* alt = alternative(t, code);
    if (!alt) {
      if (t->flags & T_STRICT) aaerror(7);
      if (within) aaerror(3);
      return false;
    }
    *static_cast<int*>(slot) = code;
    slot = at(slot, alt->off);
    f = alt;
    inChoice = true;
    within = true;
  }
  bool present = readFieldValue(*f, slot, inChoice);
  if (!present && within) aaerror(3);
  return present;
}

// ---- writing ------------------------------------------------------------------

int writeTagged(const Type* t, int tag, const void* rec);
int writeLeaf(const Type* t, int tag, const void* rec);
bool isLeaf(uint8_t kind);

int writeField(const Field& first, const void* slot) {
  const Field* alt = &first;
  const void* v = slot;
  for (;;) {
    if (alt->flags & F_PTR) {
      v = *static_cast<const void* const*>(v);
      if (!v) aaerror(3);
    }
    // An untagged CHOICE adds no octets of its own: its alternative is
    // written in its place, without a level of the walk for the CHOICE.
    const Type* t = alt->type;
    if (alt->mode != M_NONE || t->kind != K_CHOICE || t->wrap >= 0) break;
    const void* rec = v;
    alt = writtenAlternative(t, *static_cast<const int*>(rec));
    if (!alt) aaerror(31);
    v = at(rec, alt->off);
  }
  const Field& f = *alt;
  const Type* t = f.type;
  // A primitive value straight from here, not through the walk's levels.
  if (f.mode != M_EXPLICIT && t->wrap < 0 && isLeaf(t->kind))
    return writeLeaf(t, f.mode == M_IMPLICIT ? f.tag : t->tag, v);
  if (f.mode == M_EXPLICIT) {
    int n = writeTagged(f.type, f.type->tag, v);
    return addid(classBits(f.tag) | 0x20, tagNumber(f.tag), n);
  }
  return writeTagged(f.type, f.mode == M_IMPLICIT ? f.tag : f.type->tag, v);
}

int writeSeq(const Type* t, const void* rec) {
  int m = *static_cast<const int*>(rec);
  int n = 0;
  for (int i = t->nfields - 1; i >= 0; i--) {
    const Field& f = t->fields[i];
    if ((f.flags & F_OPT) && !(m & (1 << i))) continue;
    n += writeField(f, at(rec, f.off));
  }
  return n;
}

int writeList(const Type* t, const void* rec) {
  int count = *static_cast<const int*>(rec);
  if (count < 0 || count > t->cap) aaerror(8);
  const char* v = at(rec, t->voff);
  int n = 0;
  for (int i = count - 1; i >= 0; i--) {
    const void* e;
    if (t->elemPtr) {
      e = *reinterpret_cast<const void* const*>(v + (size_t)i * sizeof(void*));
      if (!e) aaerror(3);
    } else {
      e = v + (size_t)i * t->elem->size;
    }
    n += writeValue(t->elem, e);
  }
  return n;
}

int writeChoice(const Type* t, const void* rec) {
  const Field* alt = writtenAlternative(t, *static_cast<const int*>(rec));
  if (!alt) aaerror(31);
  return writeField(*alt, at(rec, alt->off));
}

// A value of a primitive kind (or ANY) with its tag: no walk below it.
int writeLeaf(const Type* t, int tag, const void* rec) {
  int n;
  switch (t->kind) {
    case K_INT16: n = addint(*static_cast<const int16_t*>(rec)); break;
    case K_INT32: n = addlong(*static_cast<const int32_t*>(rec)); break;
    case K_UINT32: n = addulong(*static_cast<const uint32_t*>(rec)); break;
    case K_BOOL: n = addbit(*static_cast<const unsigned char*>(rec)); break;
    case K_RAWINT:
    case K_OCTS: {
      const octstg* o = static_cast<const octstg*>(rec);
      if (o->length > t->cap) aaerror(1);
      n = addocts(o);
      break;
    }
    case K_OCTV:
    case K_REALOCTS: n = addoctv(static_cast<const octstgv*>(rec)); break;
    case K_STRV: n = addstg(*static_cast<char* const*>(rec)); break;
    case K_OID: n = addobj(static_cast<const objid*>(rec)); break;
    case K_REAL: n = adddouble(*static_cast<const double*>(rec)); break;
    case K_BITS: n = addbitv(static_cast<const bits*>(rec)); break;
    case K_UTC: n = addutc(static_cast<const atime*>(rec)); break;
    case K_GEN: n = addtime(static_cast<const atime*>(rec)); break;
    case K_EXT: n = addext(static_cast<const ext_type*>(rec)); break;
    case K_ANY: return addany(static_cast<const any_type*>(rec));
    case K_NULL: n = 0; break;
    default: aaerror(31);
  }
  if (tag < 0) return n;
  return addid(classBits(tag), tagNumber(tag), n);
}

bool isLeaf(uint8_t kind) { return kind < K_SEQ; }

int writeInner(const Type* t, int tag, const void* rec) {
  if (isLeaf(t->kind)) return writeLeaf(t, tag, rec);
  int n;
  switch (t->kind) {
    case K_CHOICE: return writeChoice(t, rec);
    case K_SEQ:
    case K_SET: n = writeSeq(t, rec); break;
    case K_LIST: n = writeList(t, rec); break;
    default: aaerror(31);
  }
  if (tag < 0) return n;
  return addid(classBits(tag) | 0x20, tagNumber(tag), n);
}

int writeTagged(const Type* t, int tag, const void* rec) {
  int n = writeInner(t, tag, rec);
  if (t->wrap < 0) return n;
  return addid(classBits(t->wrap) | 0x20, tagNumber(t->wrap), n);
}

}  // namespace

int fieldTag(const Field& f) {
  if (f.mode != M_NONE) return f.tag;
  return f.type->wrap >= 0 ? f.type->wrap : f.type->tag;
}

bool readValue(const Type* t, void* storage, bool byPointer) { return readTagged(t, t->tag, storage, byPointer); }

int writeValue(const Type* t, const void* rec) { return writeTagged(t, t->tag, rec); }

}  // namespace qzc::asn
