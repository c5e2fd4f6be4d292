// The BER encoder runtime: writes from the end of the caller's buffer toward
// its start, so every length is known when its identifier goes in front.
#include <qzc_ber.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

int freeall;

namespace {

struct Encoder {
  unsigned char* afbuf = nullptr;
  unsigned char* afpdu = nullptr;
  int cons = 0;
};

Encoder e;

void room(long k) {
  if (k < 0 || e.afpdu - e.afbuf < k) aaerror(26);
}

void put(unsigned char o) { *--e.afpdu = o; }

void putBytes(const unsigned char* p, long n) {
  e.afpdu -= n;
  if (n > 0) std::memcpy(e.afpdu, p, (size_t)n);
}

// Minimal two's complement of v, written backwards; returns the octet count.
int putSigned(long v) {
  int n = 0;
  for (;;) {
    put((unsigned char)(v & 0xFF));
    n++;
    if (v >= -128 && v <= 127) break;
    v >>= 8;
  }
  return n;
}

constexpr long kSegment = 65535;

// Writes the data as universal segments of kSegment octets, the remainder
// last; data below kSegment stays primitive. segTag 3 adds the unused-bits
// octet to each segment (residue on the last).
int putSegmented(const unsigned char* p, long n, int segTag, int residue) {
  if (n < kSegment) {
    room(n + (segTag == 3 ? 1 : 0));
    putBytes(p, n);
    int total = (int)n;
    if (segTag == 3) {
      put((unsigned char)(n == 0 ? 0 : residue));
      total++;
    }
    e.cons = 0;
    return total;
  }
  long whole = n / kSegment;
  long rest = n % kSegment;
  int total = 0;
  for (long i = rest ? whole : whole - 1; i >= 0; i--) {
    long off = i * kSegment;
    long len = (off + kSegment <= n) ? kSegment : n - off;
    bool last = off + len == n;
    room(len + 1);
    putBytes(p + off, len);
    int segLen = (int)len;
    if (segTag == 3) {
      put((unsigned char)(last ? residue : 0));
      segLen++;
    }
    e.cons = 0;
    total += addid(0x00, segTag, segLen);
  }
  e.cons = 0x20;
  return total;
}

}  // namespace

void setf(unsigned char* a, int i) {
  e.afbuf = a;
  e.afpdu = a + (i > 0 ? i : 0);
  e.cons = 0;
}

unsigned char* getf() { return e.afpdu; }

int aalenid(int len) {
  if (len <= 0) return 0;
  if (len < 128) return 2;
  if (len < 256) return 3;
  if (len < 65536) return 4;
  if (len < (1 << 24)) return 5;
  return 6;
}

// The len octets at the write position, segmented in place from 65536 on;
// the data move toward the buffer's start to make room for the headers.
int afadjoct(int len) {
  if (len < 65536) return len;
  std::vector<unsigned char> data(e.afpdu, e.afpdu + len);
  e.afpdu += len;
  return putSegmented(data.data(), len, 4, 0);
}

int afadjbit(int len) {
  if (len < 65536) {
    room(1);
    put(0x00);
    e.cons = 0;
    return len + 1;
  }
  std::vector<unsigned char> data(e.afpdu, e.afpdu + len);
  e.afpdu += len;
  return putSegmented(data.data(), len, 3, 0);
}

namespace {
__attribute__((noinline)) int addidLong(int c, int t, int l);
}  // namespace

int addid(int c, int t, int l) {
  // Most elements: a tag number under 31 and a short definite length. This
  // part alone is small enough for the table walker to take inline.
  if (t >= 0 && t < 31 && l >= 0 && l < 128) {
    room(2);
    if (l == 0) e.cons = 0;
    unsigned char* p = e.afpdu;
    p[-1] = (unsigned char)l;
    p[-2] = (unsigned char)((c & 0xC0) | (c & 0x20) | e.cons | t);
    e.afpdu = p - 2;
    e.cons = 0x20;
    return l + 2;
  }
  return addidLong(c, t, l);
}

namespace {
int addidLong(int c, int t, int l) {
  // The exact room of the identifier and length, checked before writing.
  int need = 2;
  for (unsigned long v = l > 0 ? (unsigned long)l : 0; l >= 128 && v; v >>= 8) need++;
  for (unsigned long v = (unsigned long)t; t >= 31 && v; v >>= 7) need++;
  room(need);
  int added = 0;
  if (l < 0) {
    put(0x80);
    added = 1;
  } else if (l < 128) {
    put((unsigned char)l);
    added = 1;
  } else {
    int n = 0;
    for (unsigned long v = (unsigned long)l; v; v >>= 8) {
      put((unsigned char)(v & 0xFF));
      n++;
    }
    put((unsigned char)(0x80 | n));
    added = n + 1;
  }
  if (l == 0) e.cons = 0;
  int form = (c & 0x20) | e.cons;
  int cls = c & 0xC0;
  if (t < 31) {
    put((unsigned char)(cls | form | t));
    added++;
  } else {
    unsigned long v = (unsigned long)t;
    put((unsigned char)(v & 0x7F));
    added++;
    for (v >>= 7; v; v >>= 7) {
      put((unsigned char)(0x80 | (v & 0x7F)));
      added++;
    }
    put((unsigned char)(cls | form | 31));
    added++;
  }
  e.cons = 0x20;
  return (l < 0 ? 0 : l) + added;
}
}  // namespace

int addeoc() {
  room(2);
  put(0);
  put(0);
  e.cons = 0;
  return 0;
}

int addbit(int v) {
  room(1);
  put((v & 0xFF) ? 0xFF : 0x00);
  e.cons = 0;
  return 1;
}

int addint(int v) {
  room(2);
  e.cons = 0;
  return putSigned((int16_t)v);
}

int addlong(int32_t v) {
  room(4);
  e.cons = 0;
  return putSigned(v);
}

// Counters, gauges and time ticks are unsigned: a value with bit 31 set gets
// a leading 00 so that it does not read back negative.
int addulong(uint32_t v) {
  if (!(v & 0x80000000u)) return addlong((int32_t)v);
  room(5);
  e.cons = 0;
  for (int i = 0; i < 4; i++) put((unsigned char)(v >> (8 * i)));
  put(0x00);
  return 5;
}

// The runtime's own REAL, the form its readers take: 0.0 is 01 00; any other
// finite value a mantissa of 8 octets between 2^55 and 2^56 in magnitude,
// base 2, its exponent in 1 or 2 octets. The values that form cannot hold
// are one octet each.
int adddouble(double m) {
  room(11);
  e.cons = 0;
  if (m == 0.0 && std::signbit(m)) {
    put(0x43);
    return 1;
  }
  if (std::isnan(m)) {
    put(0x42);
    return 1;
  }
  if (std::isinf(m)) {
    put(m > 0 ? 0x40 : 0x41);
    return 1;
  }
  if (m == 0.0) {
    put(0x00);
    put(0x01);
    return 2;
  }
  int ex;
  double f = std::frexp(std::fabs(m), &ex);  // f in [0.5, 1)
  int64_t mant = (int64_t)std::ldexp(f, 56);
  if (m < 0) mant = -mant;
  for (int k = 0; k < 8; k++) put((unsigned char)((uint64_t)mant >> (8 * k)));
  int elen = putSigned(ex - 56);
  put((unsigned char)elen);
  return 8 + elen + 1;
}

int addrawocts(const unsigned char* p, int len) {
  room(len);
  putBytes(p, len);
  e.cons = 0;
  return len;
}

int addocts(const octstg* v) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(v) + offsetof(octstg, value);
  if (v->length < 0) aaerror(1);
  return addrawocts(p, v->length);
}

int addoctv(const octstgv* v) {
  if (v->length < 0) aaerror(1);
  int n = putSegmented(v->value, v->length, 4, 0);
  if (freeall) std::free(v->value);
  return n;
}

int addstg(const char* v) {
  if (!v) v = "";
  return putSegmented(reinterpret_cast<const unsigned char*>(v), (long)std::strlen(v), 4, 0);
}

int addstgv(char* v) {
  int n = addstg(v);
  if (freeall) std::free(v);
  return n;
}

int addbitv(const bits* v) {
  if (v->v.length < 0) aaerror(1);
  int n = putSegmented(v->v.data, v->v.length, 3, v->residue & 7);
  if (freeall) std::free(v->v.data);
  return n;
}

int addbits(int n, const bool* v) {
  if (n < 0) n = 0;
  int octets = (n + 7) / 8;
  room(octets + 1);
  for (int i = octets - 1; i >= 0; i--) {
    unsigned char o = 0;
    for (int b = 0; b < 8 && i * 8 + b < n; b++)
      if (reinterpret_cast<const unsigned char*>(v)[i * 8 + b]) o |= (unsigned char)(0x80 >> b);
    put(o);
  }
  put((unsigned char)(8 * octets - n));
  e.cons = 0;
  return octets + 1;
}

int addbitw(int n, int v) {
  if (n < 0) n = 0;
  if (n > 16) n = 16;
  int octets = (n + 7) / 8;
  room(octets + 1);
  if (octets == 2) put((unsigned char)((v >> 8) & 0xFF));
  if (octets >= 1) put((unsigned char)(v & 0xFF));
  put((unsigned char)(8 * octets - n));
  e.cons = 0;
  return octets + 1;
}

namespace {
int putSubid(uint64_t v) {
  room(10);
  int n = 1;
  put((unsigned char)(v & 0x7F));
  for (v >>= 7; v; v >>= 7) {
    put((unsigned char)(0x80 | (v & 0x7F)));
    n++;
  }
  return n;
}

// The arcs are unsigned 32-bit subidentifiers; under arc 2 the second arc
// takes any value for which 80 + arc is still one.
int putArcs(const int32_t* id, long count) {
  if (count < 2) aaerror(12);
  uint32_t a1 = (uint32_t)id[0], a2 = (uint32_t)id[1];
  if (a1 > 2 || (a1 < 2 && a2 >= 40)) aaerror(12);
  uint64_t first = (uint64_t)a1 * 40 + a2;
  if (first > 0xFFFFFFFFull) aaerror(12);
  // Each subidentifier asks for ten octets of room and takes at most five:
  // with room for all of them at once, none can fail, and they are written
  // through a local cursor.
  if (e.afpdu - e.afbuf >= (count - 1) * 5 + 10) {
    unsigned char* p = e.afpdu;
    auto sub = [&p](uint64_t v) {
      *--p = (unsigned char)(v & 0x7F);
      for (v >>= 7; v; v >>= 7) *--p = (unsigned char)(0x80 | (v & 0x7F));
    };
    // Most arcs are under 128 and take one octet as they stand: eight at a
    // time while all eight are.
    long i = count - 1;
    while (i - 7 >= 2) {
      const int32_t* a = id + i - 7;
      uint32_t any = 0;
      for (int k = 0; k < 8; k++) any |= (uint32_t)a[k];
      if (any >= 0x80) break;
      p -= 8;
      for (int k = 0; k < 8; k++) p[k] = (unsigned char)a[k];
      i -= 8;
    }
    for (; i >= 2; i--) {
      uint32_t v = (uint32_t)id[i];
      if (v < 0x80) {
        *--p = (unsigned char)v;
      } else {
        sub(v);
      }
    }
    sub(first);
    int n = (int)(e.afpdu - p);
    e.afpdu = p;
    e.cons = 0;
    return n;
  }
  int n = 0;
  for (long i = count - 1; i >= 2; i--) n += putSubid((uint32_t)id[i]);
  n += putSubid(first);
  e.cons = 0;
  return n;
}
}  // namespace

int addobj(const objid* v) {
  if (v->length > QZC_OID_MAX) aaerror(10);
  return putArcs(v->id, v->length);
}

int addobjv(const objidv* v) {
  int n = putArcs(v->id, v->length);
  if (freeall) std::free(v->id);
  return n;
}

namespace {
void addtim(int t) {
  put((unsigned char)('0' + (t % 10 + 10) % 10));
  put((unsigned char)('0' + ((t / 10) % 10 + 10) % 10));
}
void addyear(int t) {
  addtim(t % 100);
  addtim(t / 100);
}
// The zone written backwards; returns its octet count.
int addzone(const atime* t) {
  if (t->ofs_hour == 0 && t->ofs_min == 0) {
    put('Z');
    return 1;
  }
  bool neg = t->ofs_hour < 0 || t->ofs_min < 0;
  if (neg && (t->ofs_hour > 0 || t->ofs_min > 0)) aaerror(14);
  addtim(std::abs(t->ofs_min));
  addtim(std::abs(t->ofs_hour));
  put(neg ? '-' : '+');
  return 5;
}
}  // namespace

int addutc(const atime* t) {
  room(17);
  int n = addzone(t) + 12;
  addtim(t->tm_sec);
  addtim(t->tm_min);
  addtim(t->tm_hour);
  addtim(t->tm_mday);
  addtim(t->tm_mon + 1);
  addtim(t->tm_year % 100);
  e.cons = 0;
  return n;
}

int addtime(const atime* t) {
  room(21);
  int n = 16;
  if (t->utc) n += addzone(t);
  put((unsigned char)('0' + ((t->tm_msec / 100) % 10 + 10) % 10));
  put('.');
  addtim(t->tm_sec);
  addtim(t->tm_min);
  addtim(t->tm_hour);
  addtim(t->tm_mday);
  addtim(t->tm_mon + 1);
  addyear(t->tm_year);
  e.cons = 0;
  return n;
}

int addany(const any_type* v) {
  if (v->len < 0) aaerror(1);
  room(v->len);
  putBytes(v->ptr, v->len);
  e.cons = 0x20;
  return v->len;
}

namespace {
int addEncoding(int16_t enc, const bits* v) {
  room((long)v->v.length + 20);
  if (enc == 0x4000) {
    if (v->v.length < 0) aaerror(1);
    putBytes(v->v.data, v->v.length);
    if (freeall) std::free(v->v.data);
    e.cons = 0;
    return addid(0xA0, 0, v->v.length);
  }
  if (enc == 0x4001) {
    octstgv o{v->v.length, v->v.data};
    int n = addoctv(&o);
    return addid(0x80, 1, n);
  }
  if (enc == 0x4002) return addid(0x80, 2, addbitv(v));
  aaerror(15);
}
}  // namespace

int addext(const ext_type* v) {
  if (v->encoding != 0x4000 && v->encoding != 0x4001 && v->encoding != 0x4002) aaerror(15);
  int n = addEncoding(v->encoding, &v->v);
  if (v->objdesc[0]) n += addid(0x00, 7, addstg(v->objdesc));
  if (v->ctxid >= 0) n += addid(0x00, 2, addint(v->ctxid));
  if (v->id.length != 0) n += addid(0x00, 6, addobj(&v->id));
  e.cons = 0x20;
  return n;
}

int addextv(const extv_type* v) {
  if (v->encoding != 0x4000 && v->encoding != 0x4001 && v->encoding != 0x4002) aaerror(15);
  int n = addEncoding(v->encoding, &v->v);
  if (v->objdesc) n += addid(0x00, 7, addstgv(v->objdesc));
  if (v->ctxid >= 0) n += addid(0x00, 2, addint(v->ctxid));
  if ((int16_t)v->id.length >= 0) n += addid(0x00, 6, addobjv(&v->id));
  e.cons = 0x20;
  return n;
}
