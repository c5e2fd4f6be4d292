// The BER decoder runtime: the cursor, the stack of nesting levels and the
// readers of the primitive types. Every length is checked against the level
// that encloses it and the input, so no reader ever looks past the octets
// that setp was given.
#include <qzc_ber.h>


#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ber_notes.h"

int iparms[5];
int QZc_ostrel_error;
int aaextensibility;

namespace {

// The deepest level the marker stack holds; an encoding nested deeper is
// refused (code 17) rather than overrunning it.
constexpr int kMaxLev = QZC_MAXLEV - 1;

struct Decoder {
  unsigned char* pdu = nullptr;
  unsigned char* eop[QZC_MAXLEV] = {};
  // The nearest definite end that encloses each level (the input's end at
  // level 0): an indefinite level may not grow past it.
  unsigned char* lim[QZC_MAXLEV] = {};
  int lev = 0;
  int cons = 0;
  // The mark.
  int aac = 0, aal = 0;
  unsigned char* aap = nullptr;
  unsigned char* aae = nullptr;
  unsigned char* aalim = nullptr;
  int indlev = 0;
  // The notes of deep levels are of the input's elements: one that is read
  // again (measured first, or tried as another alternative) is noted once.
  unsigned char* notedPast = nullptr;
};

Decoder d;

bool indefinite(int level) { return d.eop[level] < d.pdu; }

// Octets left before the hard end of the current level.
long room() { return d.lim[d.lev] - d.pdu; }

void need(long k) {
  if (k < 0 || room() < k) aaerror(16);
}

// Reads the identifier at the cursor. Returns the choice code; stores the
// constructed bit. maxoct limits the octets of a high tag number.
int readIdent(int maxoct, int* consOut) {
  need(1);
  unsigned char first = *d.pdu++;
  *consOut = first & 0x20;
  int cls = (first >> 6) & 3;
  unsigned long num = first & 0x1F;
  if (num == 31) {
    num = 0;
    int k = 0;
    for (;;) {
      need(1);
      unsigned char o = *d.pdu++;
      if (++k > maxoct) aaerror(24);
      num = (num << 7) | (o & 0x7F);
      if (!(o & 0x80)) break;
    }
  }
  if (num > 0x1FFF) num = 0x1FFF;  // no module uses such numbers; keep the code in its class
  // Universal 0 belongs to end-of-contents alone; as an element its code
  // would read as the end of the level.
  if (cls == 0 && num == 0) aaerror(11);
  return cls * 0x2000 + (int)num;
}

// At an end-of-contents position? Raises 11 for 0x00 followed by non-zero.
bool atEoc() {
  if (room() < 1 || *d.pdu != 0x00) return false;
  if (room() < 2) aaerror(16);
  if (d.pdu[1] != 0x00) aaerror(11);
  if (!indefinite(d.lev)) aaerror(11);
  return true;
}

void closeLevel() {
  if (d.lev > 0) d.lev--;
}

void endPrimitive() {
  d.pdu = d.eop[d.lev];
  closeLevel();
}

void requirePrimitive() {
  if (d.cons) aaerror(20);
  if (indefinite(d.lev)) aaerror(16);
}

long contentLeft() { return d.eop[d.lev] - d.pdu; }

// Sum of the primitive contents nested in the element whose level is open.
long walkLen() {
  if (!d.cons) {
    if (indefinite(d.lev)) aaerror(16);
    return contentLeft();
  }
  long sum = 0;
  while (gettype() != 0) {
    bool constructed = d.cons != 0;
    sum += walkLen();
    if (!constructed) endPrimitive();
  }
  return sum;
}

struct Saved {
  unsigned char* pdu;
  int lev, cons;
};
Saved save() { return {d.pdu, d.lev, d.cons}; }
void restore(const Saved& s) {
  d.pdu = s.pdu;
  d.lev = s.lev;
  d.cons = s.cons;
}

void* poolOrFail(long size) {
  if (size < 0 || size > INT_MAX) aaerror(1);
  void* p = aamalloc((int)size);
  if (!p) aaerror(18);
  return p;
}

}  // namespace

int setp(unsigned char* a, int i) {
  d.pdu = a;
  d.lev = 0;
  d.eop[0] = a + (i > 0 ? i : 0);
  d.lim[0] = d.eop[0];
  d.cons = 0;
  d.notedPast = a;
  aabudget(i);
  return 0;
}

int aalevel() { return d.lev; }
int aacons() { return d.cons; }

void aamark() {
  d.aac = d.cons;
  d.aal = d.lev;
  d.aap = d.pdu;
  d.aae = d.eop[d.lev];
  d.aalim = d.lim[d.lev];
}

void aarestore() {
  d.cons = d.aac;
  d.lev = d.aal;
  d.pdu = d.aap;
  d.eop[d.lev] = d.aae;
  d.lim[d.lev] = d.aalim;
}

namespace {
__attribute__((noinline)) int igetlenLong();
}  // namespace

int igetlen() {
  // Most lengths: one octet, definite, inside the room left, at a level
  // below the noted ones. This part alone is small enough for the table
  // walker to take inline.
  if (d.pdu < d.lim[d.lev] && *d.pdu < 0x80 && d.lev + 1 < QZC_NOTED_LEVEL && d.lev < kMaxLev) {
    long len = *d.pdu;
    if (d.lim[d.lev] - (d.pdu + 1) >= len) {
      d.pdu++;
      d.lev++;
      d.eop[d.lev] = d.pdu + len;
      d.lim[d.lev] = d.pdu + len;
      return (int)len;
    }
  }
  return igetlenLong();
}

namespace {
int igetlenLong() {
  need(1);
  unsigned char* lenAt = d.pdu;
  unsigned char o = *d.pdu++;
  long len;
  bool indef = false;
  if (o < 0x80) {
    len = o;
  } else if (o == 0x80) {
    indef = true;
    len = 0;
  } else if (o <= 0x84) {
    int k = o & 0x7F;
    need(k);
    unsigned long v = 0;
    for (int j = 0; j < k; j++) v = (v << 8) | *d.pdu++;
    if (v > (unsigned long)INT_MAX) aaerror(16);
    len = (long)v;
  } else {
    aaerror(25);
  }
  if (!indef) need(len);
  if (d.lev >= kMaxLev) aaerror(17);
  unsigned char* outer = d.lim[d.lev];
  d.lev++;
  if (d.lev >= QZC_NOTED_LEVEL && lenAt >= d.notedPast) {
    d.notedPast = lenAt + 1;
    aanotedeeplevel(d.lev);
  }
  if (indef) {
    d.eop[d.lev] = lenAt;
    d.lim[d.lev] = outer;
    return QZC_INDEFINITE;
  }
  d.eop[d.lev] = d.pdu + len;
  d.lim[d.lev] = d.pdu + len;
  return (int)len;
}
}  // namespace

namespace {
// The code of a one-octet identifier at the cursor of a definite level, or -1
// where the full reader must decide: the level's end, a high tag number, or
// an octet of universal class 0 (end-of-contents, or an error there).
inline int shortIdentAhead() {
  if (indefinite(d.lev) || d.pdu >= d.eop[d.lev] || d.pdu >= d.lim[d.lev]) return -1;
  unsigned char first = *d.pdu;
  if ((first & 0x1F) == 31 || (first & 0xDF) == 0) return -1;
  return ((first >> 6) & 3) * 0x2000 + (first & 0x1F);
}

__attribute__((noinline)) int aapeekLong();
__attribute__((noinline)) int aamatchLong(int code);
}  // namespace

int aapeek() {
  // Most elements: a one-octet identifier inside a definite level.
  int quick = shortIdentAhead();
  if (quick >= 0) return quick;
  return aapeekLong();
}

int aamatch(int code) {
  int quick = shortIdentAhead();
  if (quick >= 0) {
    if (quick != code) return 0;
    d.cons = *d.pdu++ & 0x20;
    return 1;
  }
  return aamatchLong(code);
}

namespace {
int aapeekLong() {
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) return -1;
  if (atEoc()) return -1;
  unsigned char* at = d.pdu;
  int c;
  int code = readIdent(5, &c);
  d.pdu = at;
  return code;
}

int aamatchLong(int code) {
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) return 0;
  if (atEoc()) return 0;
  unsigned char* at = d.pdu;
  int cn;
  if (readIdent(5, &cn) != code) {
    d.pdu = at;
    return 0;
  }
  d.cons = cn;
  return 1;
}
}  // namespace

int getid(int c, int t) {
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) return -1;
  if (room() < 1) aaerror(16);
  // The end of an indefinite level is no element: absent, and the
  // end-of-contents octets stay for chkend or gettype to close the level.
  if (atEoc()) return -1;
  unsigned char* at = d.pdu;
  int cn;
  int code = readIdent(5, &cn);
  d.cons = cn;
  if (code != ((c >> 6) & 3) * 0x2000 + t) {
    d.pdu = at;
    return -1;
  }
  return igetlen();
}

int gettype() {
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) {
    closeLevel();
    return 0;
  }
  if (atEoc()) {
    d.pdu += 2;
    closeLevel();
    return 0;
  }
  int cn;
  int code = readIdent(3, &cn);
  d.cons = cn;
  igetlen();
  return code;
}

int chkend() {
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) {
    closeLevel();
    return 1;
  }
  if (atEoc()) {
    d.pdu += 2;
    closeLevel();
    return 2;
  }
  return 0;
}

void aaskip() {
  if (!indefinite(d.lev)) {
    endPrimitive();
    return;
  }
  while (gettype() != 0) aaskip();
}

void aaextens(int e) {
  if (!aaextensibility) aaerror(e);
  aaskip();
}

int getlen() {
  Saved s = save();
  long n = walkLen();
  restore(s);
  return (int)n;
}

int aadatalen() {
  long n = walkLen();
  if (!d.cons) endPrimitive();
  return (int)n;
}

int getextlen() {
  Saved s = save();
  aaskip();
  long n = d.pdu - s.pdu;
  restore(s);
  return (int)n;
}

// ---- primitive values -------------------------------------------------------

void getbit(bool* v) {
  requirePrimitive();
  if (contentLeft() != 1) aaerror(13);
  *reinterpret_cast<unsigned char*>(v) = *d.pdu ? 1 : 0;
  endPrimitive();
}

namespace {
long readSigned(int maxOctets) {
  requirePrimitive();
  long n = contentLeft();
  if (n == 0 || n > maxOctets) aaerror(1);
  // Two's complement, sign-extended from the first octet.
  uint64_t u = (d.pdu[0] & 0x80) ? ~0ull : 0;
  for (long i = 0; i < n; i++) u = (u << 8) | d.pdu[i];
  endPrimitive();
  return (long)(int64_t)u;
}
}  // namespace

void getint(int16_t* v) { *v = (int16_t)readSigned(2); }
void getlong(int32_t* v) { *v = (int32_t)readSigned(4); }

void getulong(uint32_t* v) {
  requirePrimitive();
  long n = contentLeft();
  if (n == 0) aaerror(1);
  const unsigned char* p = d.pdu;
  if (n == 5 && p[0] == 0x00) {
    p++;
    n--;
  }
  if (n > 4) aaerror(1);
  uint32_t r = (p[0] & 0x80) ? 0xFFFFFFFFu : 0;
  for (long i = 0; i < n; i++) r = (r << 8) | p[i];
  *v = r;
  endPrimitive();
}

namespace {
// The runtime's own REAL: an information octet (bits 8-7 a scale, bits 6-5
// the base 2, 8, 10 or 16, bits 4-1 the count of exponent octets), the
// exponent, then a two's complement mantissa of any length. The peers write
// it this way, not as X.690 does. A lone octet 0x40-0x43 stands for the
// values that form has no place for (infinities, NaN, minus zero).
double decodeReal(const unsigned char* p, long n) {
  if (n == 0) return 0.0;
  unsigned char info = p[0];
  if (n == 1) {
    switch (info) {
      case 0x40: return HUGE_VAL;
      case 0x41: return -HUGE_VAL;
      case 0x42: return std::nan("");
      case 0x43: return -0.0;
    }
  }
  long elen = info & 0x0F;
  if (elen > 4 || 1 + elen > n) aaerror(1);
  int32_t e = 0;
  if (elen > 0) {
    uint32_t ue = (p[1] & 0x80) ? 0xFFFFFFFFu : 0;
    for (long j = 0; j < elen; j++) ue = (ue << 8) | p[1 + j];
    e = (int32_t)ue;
  }
  long i = 1 + elen;
  if (i == n) return 0.0;
  bool negative = p[i] & 0x80;
  double m = 0;
  for (; i < n; i++) m = m * 256 + (negative ? (unsigned char)~p[i] : p[i]);
  if (negative) m = -1 - m;
  int scale = info >> 6;
  int base = (info >> 4) & 3;
  if (base == 2) return std::ldexp(m, -scale) * std::pow(10.0, (double)e);
  // Past these the result is zero or infinite whatever the mantissa's length.
  long shift = (long)e * (base == 0 ? 1 : base == 1 ? 3 : 4) - scale;
  if (shift > 1000000) shift = 1000000;
  if (shift < -1000000) shift = -1000000;
  return std::ldexp(m, (int)shift);
}
}  // namespace

void getdouble(double* v) {
  requirePrimitive();
  *v = decodeReal(d.pdu, contentLeft());
  endPrimitive();
}

int getany(any_type* v) {
  v->ptr = d.pdu;
  if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) {
    closeLevel();
    v->len = 0;
    return 0;
  }
  // The end of an indefinite level holds no value, as the end of a definite
  // one: its two octets are the level's, never a value to pass on (written
  // again as a value inside a definite length, they would not read back).
  if (atEoc()) {
    d.pdu += 2;
    closeLevel();
    v->len = 0;
    return 0;
  }
  int cn;
  readIdent(5, &cn);
  d.cons = cn;
  igetlen();
  aaskip();
  v->len = (int32_t)(d.pdu - v->ptr);
  return v->len;
}

// ---- bit strings --------------------------------------------------------------

unsigned char* getbitn(unsigned char* dst, int16_t* r, unsigned char* end) {
  bool prevUnused = false;
  int code;
  while ((code = gettype()) != 0) {
    if (code != 3) aaerror(21);
    if (prevUnused) aaerror(23);
    if (d.cons) {
      dst = getbitn(dst, r, end);
    } else {
      if (indefinite(d.lev)) aaerror(16);
      long n = contentLeft();
      if (n < 1) aaerror(1);
      if (d.pdu[0] > 7) aaerror(1);
      *r = d.pdu[0];
      if (dst + (n - 1) > end) aaerror(1);
      std::memcpy(dst, d.pdu + 1, (size_t)(n - 1));
      dst += n - 1;
      endPrimitive();
    }
    prevUnused = *r != 0;
  }
  return dst;
}

void getbitv(bits* v) {
  long total = getlen();
  if (total < 1) aaerror(1);
  unsigned char* buf = static_cast<unsigned char*>(poolOrFail(total - 1));
  if (!d.cons) {
    if (indefinite(d.lev)) aaerror(16);
    if (d.pdu[0] > 7 || (total == 1 && d.pdu[0] != 0)) aaerror(1);
    v->residue = d.pdu[0];
    std::memcpy(buf, d.pdu + 1, (size_t)(total - 1));
    v->v.length = (int32_t)(total - 1);
    v->v.data = buf;
    endPrimitive();
    return;
  }
  int16_t r = 0;
  unsigned char* e = getbitn(buf, &r, buf + total - 1);
  v->residue = r;
  v->v.length = (int32_t)(e - buf);
  v->v.data = buf;
}

void getbits(int n, bool* v) {
  requirePrimitive();
  long len = contentLeft();
  if (len < 1) aaerror(1);
  long nbits = 8 * (len - 1) - d.pdu[0];
  if (nbits < 0 || d.pdu[0] > 7) aaerror(1);
  if (nbits > n) {
    if (!aaextensibility) aaerror(1);
    nbits = n;
  }
  for (long i = 0; i < nbits; i++)
    reinterpret_cast<unsigned char*>(v)[i] = (d.pdu[1 + i / 8] & (0x80 >> (i % 8))) ? 0xFF : 0x00;
  endPrimitive();
}

void getbitw(uint16_t* v) {
  requirePrimitive();
  long len = contentLeft();
  if (len < 1) aaerror(1);
  long data = len - 1;
  if (d.pdu[0] > 8 * data || d.pdu[0] > 7) aaerror(1);
  if (data > 2) {
    if (!aaextensibility) aaerror(1);
    data = 2;
  }
  uint16_t w = 0;
  if (data >= 1) w |= d.pdu[1];
  if (data >= 2) w |= (uint16_t)(d.pdu[2] << 8);
  *v = w;
  endPrimitive();
}

// ---- octet and character strings ---------------------------------------------

unsigned char* getoctn(unsigned char* dst, unsigned char* end) {
  int code;
  while ((code = gettype()) != 0) {
    if (code != 4) aaerror(22);
    if (d.cons) {
      dst = getoctn(dst, end);
    } else {
      if (indefinite(d.lev)) aaerror(16);
      long n = contentLeft();
      if (dst + n > end) aaerror(1);
      std::memcpy(dst, d.pdu, (size_t)n);
      dst += n;
      endPrimitive();
    }
  }
  return dst;
}

namespace {
// The data of a primitive or constructed string gathered into buf (room n).
long gather(unsigned char* buf, long n) {
  if (!d.cons) {
    if (indefinite(d.lev)) aaerror(16);
    long len = contentLeft();
    if (len > n) aaerror(1);
    std::memcpy(buf, d.pdu, (size_t)len);
    endPrimitive();
    return len;
  }
  return getoctn(buf, buf + n) - buf;
}
}  // namespace

void getoctv(octstgv* v) {
  long total = getlen();
  unsigned char* buf = static_cast<unsigned char*>(poolOrFail(total));
  v->length = (int32_t)gather(buf, total);
  v->value = buf;
}

void getocts(int n, octstg* v) {
  unsigned char* dst = reinterpret_cast<unsigned char*>(v) + offsetof(octstg, value);
  long total = getlen();
  if (total > n && !aaextensibility) aaerror(1);
  if (total <= n) {
    v->length = (int16_t)gather(dst, n);
    return;
  }
  std::vector<unsigned char> tmp((size_t)total);
  gather(tmp.data(), total);
  std::memcpy(dst, tmp.data(), (size_t)n);
  v->length = (int16_t)n;
}

namespace {
// Puts a gathered run so that it ends at the element's end and opens a level
// over it, with the cursor at its start (the bytes before it are free: the
// segment headers took at least as much room).
void placeRun(unsigned char* end, const unsigned char* run, long n) {
  std::memmove(end - n, run, (size_t)n);
  if (d.lev >= kMaxLev) aaerror(17);
  unsigned char* outer = d.lim[d.lev];
  d.lev++;
  d.eop[d.lev] = end;
  d.lim[d.lev] = end < outer ? end : outer;
  d.pdu = end - n;
  d.cons = 0;
}
}  // namespace

void aaadjoct() {
  if (!d.cons) return;
  unsigned char* end = d.pdu + getextlen();
  std::vector<unsigned char> run((size_t)getlen() + 1);
  long n = getoctn(run.data(), run.data() + run.size() - 1) - run.data();
  placeRun(end, run.data(), n);
}

void aaadjbit() {
  if (!d.cons) {
    if (indefinite(d.lev)) aaerror(16);
    if (contentLeft() < 1 || *d.pdu != 0) aaerror(23);
    d.pdu++;
    return;
  }
  unsigned char* end = d.pdu + getextlen();
  std::vector<unsigned char> run((size_t)getlen() + 1);
  int16_t r = 0;
  long n = getbitn(run.data(), &r, run.data() + run.size() - 1) - run.data();
  placeRun(end, run.data(), n);
  d.pdu[-1] = (unsigned char)r;
}

char* aa_scopy(const char* s, char* dst, int l) {
  for (int i = 0; i < l; i++)
    if (s[i] != '\0') *dst++ = s[i];
  *dst = '\0';
  return dst;
}

void aa_copy(const unsigned char* s, unsigned char* dst, int l) {
  if (l > 0 && s != dst) std::memmove(dst, s, (size_t)l);
}

char* getstgn(char* dst) {
  // Segments are gathered by getoctn; NUL octets are then dropped.
  long total = getlen();
  std::vector<unsigned char> tmp((size_t)total + 1);
  long n = getoctn(tmp.data(), tmp.data() + total) - tmp.data();
  return aa_scopy(reinterpret_cast<const char*>(tmp.data()), dst, (int)n);
}

char* getstgv() {
  long total = getlen();
  char* buf = static_cast<char*>(poolOrFail(total + 1));
  if (!d.cons) {
    if (indefinite(d.lev)) aaerror(16);
    aa_scopy(reinterpret_cast<const char*>(d.pdu), buf, (int)contentLeft());
    endPrimitive();
  } else {
    getstgn(buf);
  }
  return buf;
}

void getstg(int n, char* v) {
  long total = getlen();
  if (total > n && !aaextensibility) aaerror(1);
  std::vector<unsigned char> tmp((size_t)total + 1);
  long len = gather(tmp.data(), total);
  if (len > n) len = n;
  aa_scopy(reinterpret_cast<const char*>(tmp.data()), v, (int)len);
}

// ---- object identifiers -------------------------------------------------------

namespace {
// Reads the subidentifiers of the primitive content into arcs (room cap,
// code 10 past it). Returns the number of arcs.
int readArcs(int32_t* arcs, int cap) {
  requirePrimitive();
  const unsigned char* p = d.pdu;
  const unsigned char* e = d.eop[d.lev];
  if (p == e) aaerror(11);
  if (e[-1] & 0x80) aaerror(11);
  int count = 0;
  bool first = true;
  while (p < e) {
    // Most arcs take one octet; the first is never one of them. While the
    // octets left are no more than the room left, no arc can overrun it.
    if (!first && e - p <= cap - count) {
      int32_t* out = arcs + count;
      // Eight octets at a time while none of them carries on to the next.
      while (e - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; k++) out[k] = p[k];
        out += 8;
        p += 8;
      }
      while (p < e && *p < 0x80) *out++ = *p++;
      count = (int)(out - arcs);
      if (p == e) break;
    } else if (!first && *p < 0x80) {
      if (count >= cap) aaerror(10);
      arcs[count++] = *p++;
      continue;
    }
    uint64_t v = 0;
    int k = 0;
    // A subidentifier takes its fewest octets: a leading 0x80 only pads it,
    // and would let one identifier have many encodings.
    if (*p == 0x80) aaerror(11);
    for (;;) {
      unsigned char o = *p++;
      v = (v << 7) | (o & 0x7F);
      if (v > 0xFFFFFFFFull) aaerror(12);
      k++;
      if (!(o & 0x80)) break;
    }
    if (first) {
      first = false;
      uint32_t a1, a2;
      if (v < 80) {
        a1 = (uint32_t)(v / 40);
        a2 = (uint32_t)(v % 40);
      } else {
        a1 = 2;
        a2 = (uint32_t)(v - 80);
      }
      if (cap < 2) aaerror(10);
      arcs[0] = (int32_t)a1;
      arcs[1] = (int32_t)a2;
      count = 2;
      continue;
    }
    if (count >= cap) aaerror(10);
    arcs[count++] = (int32_t)(uint32_t)v;
  }
  endPrimitive();
  return count;
}
}  // namespace

void getobj(int n, objid* v) {
  if (n > QZC_OID_MAX) n = QZC_OID_MAX;
  v->length = (uint16_t)readArcs(v->id, n);
}

// The first subidentifier reads as in getobj, though a reader that took the
// first octet alone would refuse 2.48 and above and make 2.40 to 2.47 into
// arcs under a first arc of 3: those are what this runtime's own writer (and
// any other) sends for arcs under 2, and no identifier begins with 3.
void getobjv(objidv* v) {
  requirePrimitive();
  long subids = 0;
  for (const unsigned char* p = d.pdu; p < d.eop[d.lev]; p++)
    if (!(*p & 0x80)) subids++;
  if (subids + 1 > 0xFFFF) aaerror(10);
  int32_t* arcs = static_cast<int32_t*>(poolOrFail((subids + 1) * (long)sizeof(int32_t)));
  v->length = (uint16_t)readArcs(arcs, (int)(subids + 1));
  v->id = arcs;
}

// ---- EXTERNAL ----------------------------------------------------------------

namespace {
template <class Obj, class Desc, class Ctx>
int16_t readExternalHead(Obj readObj, Desc readDesc, Ctx readCtx) {
  if (getid(0x00, 6) != -1) readObj();
  if (getid(0x00, 2) != -1) readCtx();
  if (getid(0x00, 7) != -1) readDesc();
  int code = gettype();
  if (code == 0) aaerror(15);
  return (int16_t)code;
}

void readEncoding(int16_t enc, bits* v) {
  if (enc == 0x4000) {
    any_type a;
    getany(&a);
    if (a.len == 0) aaerror(15);
    unsigned char* buf = static_cast<unsigned char*>(poolOrFail(a.len));
    std::memcpy(buf, a.ptr, (size_t)a.len);
    v->residue = 0;
    v->v.length = a.len;
    v->v.data = buf;
    if (chkend() == 0) aaerror(15);
  } else if (enc == 0x4001) {
    octstgv o;
    getoctv(&o);
    v->residue = 0;
    v->v.length = o.length;
    v->v.data = o.value;
  } else if (enc == 0x4002) {
    getbitv(v);
  } else {
    aaerror(15);
  }
  if (chkend() == 0) aaerror(15);
}
}  // namespace

void getext(ext_type* v) {
  v->id.length = 0;
  v->ctxid = -1;
  v->objdesc[0] = '\0';
  v->encoding = readExternalHead([&] { getobj(QZC_OID_MAX, &v->id); }, [&] { getstg(32, v->objdesc); },
                                 [&] { getint(&v->ctxid); });
  readEncoding(v->encoding, &v->v);
}

void getextv(extv_type* v) {
  v->id.length = 0xFFFF;
  v->id.id = nullptr;
  v->ctxid = -1;
  v->objdesc = nullptr;
  v->encoding = readExternalHead([&] { getobjv(&v->id); }, [&] { v->objdesc = getstgv(); },
                                 [&] { getint(&v->ctxid); });
  readEncoding(v->encoding, &v->v);
}

// ---- times ---------------------------------------------------------------------

namespace {
bool contentEnded() { return d.pdu >= d.eop[d.lev]; }
bool zoneNext() {
  if (contentEnded()) return false;
  char c = (char)*d.pdu;
  return c == 'Z' || c == 'z' || c == '+' || c == '-';
}
}  // namespace

void getfix(int i, int16_t* v, int n) {
  if (contentLeft() < i) aaerror(13);
  int val = 0;
  for (int k = 0; k < i; k++) {
    unsigned char c = *d.pdu++;
    if (c < '0' || c > '9') aaerror(13);
    val = val * 10 + (c - '0');
  }
  if (val > n) aaerror(13);
  *v = (int16_t)val;
}

// Fraction digits beyond the fourth carry nothing the fields can hold and are
// passed over, so the scaling in x60 and x1000 stays within range.
int apdugetvar(int16_t* v) {
  int val = 0, digits = 0;
  while (!contentEnded() && *d.pdu >= '0' && *d.pdu <= '9') {
    if (digits < 4) {
      val = val * 10 + (*d.pdu - '0');
      digits++;
    }
    d.pdu++;
  }
  *v = (int16_t)val;
  return digits;
}

void x60(int n, int16_t* v) {
  if (n <= 0) return;
  if (n > 4) n = 4;
  int div = 1;
  for (int i = 1; i < n; i++) div *= 10;
  *v = (int16_t)((int)*v * 6 / div);
}

void x1000(int n, int16_t* v) {
  if (n <= 0) return;
  int val = *v;
  for (; n < 3; n++) val *= 10;
  for (; n > 3; n--) val /= 10;
  *v = (int16_t)val;
}

int16_t getofs(atime* v) {
  if (!zoneNext()) return 0;
  char c = (char)*d.pdu++;
  if (c == '+' || c == '-') {
    int16_t h, m;
    getfix(2, &h, c == '+' ? 13 : 12);
    getfix(2, &m, 59);
    if (c == '-') {
      h = (int16_t)-h;
      m = (int16_t)-m;
    }
    v->ofs_hour = h;
    v->ofs_min = m;
  }
  if (!contentEnded()) aaerror(13);
  v->utc = 1;
  return 1;
}

void getutc(atime* v) {
  if (d.cons) aaerror(20);
  if (indefinite(d.lev)) aaerror(16);
  long len = contentLeft();
  if (len < 1) aaerror(1);
  v->tm_msec = v->ofs_min = v->ofs_hour = 0;
  v->utc = 0;
  getfix(2, &v->tm_year, 99);
  getfix(2, &v->tm_mon, 12);
  v->tm_mon--;
  getfix(2, &v->tm_mday, 31);
  getfix(2, &v->tm_hour, 23);
  getfix(2, &v->tm_min, 59);
  if (len == 11 || len == 15) {
    v->tm_sec = 0;
  } else if (len == 13 || len == 17) {
    getfix(2, &v->tm_sec, 59);
  } else {
    aaerror(13);
  }
  if (!getofs(v)) aaerror(13);
  endPrimitive();
}

void gettime(atime* v) {
  if (d.cons) aaerror(20);
  if (indefinite(d.lev)) aaerror(16);
  if (contentLeft() < 1) aaerror(13);
  v->tm_msec = v->tm_sec = v->tm_min = v->ofs_min = v->ofs_hour = v->utc = 0;
  getfix(4, &v->tm_year, 9999);
  getfix(2, &v->tm_mon, 12);
  v->tm_mon--;
  getfix(2, &v->tm_mday, 31);
  getfix(2, &v->tm_hour, 23);
  auto fraction = [&](int16_t* field, bool thousandths) {
    d.pdu++;
    int16_t f = 0;
    int n = apdugetvar(&f);
    if (thousandths) {
      x1000(n, &f);
    } else {
      x60(n, &f);
    }
    *field = f;
  };
  auto isFrac = [&] { return !contentEnded() && (*d.pdu == '.' || *d.pdu == ','); };
  if (!contentEnded() && !zoneNext()) {
    if (isFrac()) {
      fraction(&v->tm_min, false);
    } else {
      getfix(2, &v->tm_min, 59);
      if (!contentEnded() && !zoneNext()) {
        if (isFrac()) {
          fraction(&v->tm_sec, false);
        } else {
          getfix(2, &v->tm_sec, 59);
          if (isFrac()) fraction(&v->tm_msec, true);
        }
      }
    }
  }
  if (!contentEnded()) {
    if (!zoneNext()) aaerror(11);
    getofs(v);
  }
  endPrimitive();
}

// ---- dump ----------------------------------------------------------------------

namespace {
void ind() {
  for (int i = 0; i < d.indlev; i++) std::fputs("   ", stdout);
}

const char* universalName(int tag) {
  static const char* const low[] = {nullptr,        "BOOLEAN",           "INTEGER",           "BIT STRING",
                                    "OCTET STRING", "NULL",              "OBJECT IDENTIFIER", "OBJECT DESCRIPTOR",
                                    "EXTERNAL"};
  static const char* const high[] = {"SEQUENCE",       "SET",           "NumericString",   "PrintableString",
                                     "TeletexString",  "VideotexString", "IA5String",       "UTCTime",
                                     "GeneralizedTime", "GraphicString", "VisibleString",   "GeneralString"};
  if (tag >= 1 && tag <= 8) return low[tag];
  if (tag >= 16 && tag <= 27) return high[tag - 16];
  return nullptr;
}

void CI_disp() {
  int code;
  for (;;) {
    unsigned char* lenAt = nullptr;
    // gettype reads the length too; find it again for the printed length.
    if (!indefinite(d.lev) && d.pdu >= d.eop[d.lev]) {
      closeLevel();
      break;
    }
    code = gettype();
    if (code == 0) break;
    (void)lenAt;
    std::fputs("\n", stdout);
    ind();
    int cls = code / 0x2000, tag = code % 0x2000;
    const char* name = cls == 0 ? universalName(tag) : nullptr;
    if (name) {
      std::fputs(name, stdout);
    } else {
      static const char* const prefix[] = {"[UNIVERSAL ", "[APPLICATION ", "[", "[PRIVATE "};
      std::printf("%s%d]", prefix[cls], tag);
    }
    bool indef = indefinite(d.lev);
    long len = indef ? 0 : d.eop[d.lev] - d.pdu;
    if (indef) {
      std::fputs(" :", stdout);
    } else if (len > 0) {
      std::printf(" (%ld):", len);
    }
    d.indlev++;
    if (d.cons) {
      CI_disp();
    } else {
      int perLine = 26 - d.indlev;
      if (perLine < 1) perLine = 1;
      for (long i = 0; i < len; i++) {
        if (i % perLine == 0) {
          std::fputs("\n", stdout);
          ind();
        }
        std::printf("%2.2x ", d.pdu[i]);
      }
      aaskip();
    }
    d.indlev--;
  }
  std::fputs("\n", stdout);
}
}  // namespace

void display() {
  d.indlev = 0;
  CI_disp();
}
