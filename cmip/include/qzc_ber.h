// The BER runtime of libqzc: the value records shared by the decoder, the
// encoder and the generated message records, the decoder and encoder calls,
// the decoder pool and the codec error exit.
//
// The runtime keeps one decoding and one encoding state per process; the
// library is single-threaded. A reader or writer never returns an error: it
// calls aaerror, which records the code and leaves by a CodecError
// exception. Callers set the recovery point with aarecover, which catches it
// and gives -(2000 + code); nothing escapes past that point.
#ifndef QZC_BER_H
#define QZC_BER_H

#include <cstddef>
#include <cstdint>
#include <exception>

typedef int Length;

struct bits {
  int16_t residue;
  struct {
    int32_t length;
    unsigned char* data;
  } v;
};

// A bounded OCTET STRING kept inline; the containing record gives the room
// for the capacity its reader passes to getocts.
struct octstg {
  int16_t length;
  unsigned char value[1];
};

// The bounded octet field of a record: the same layout with room for N.
template <int N>
struct octstgN {
  int16_t length;
  unsigned char value[N];
};

struct octstgv {
  int32_t length;
  unsigned char* value;
};

enum { QZC_OID_MAX = 64 };

// Arcs travel as unsigned 32-bit subidentifiers held in signed fields.
struct objid {
  uint16_t length;
  int32_t id[QZC_OID_MAX];
};

struct objidv {
  uint16_t length;
  int32_t* id;
};

struct ext_type {
  int16_t ctxid;
  objid id;
  char objdesc[33];
  int16_t encoding;
  bits v;
};

struct extv_type {
  int16_t ctxid;
  objidv id;
  char* objdesc;
  int16_t encoding;
  bits v;
};

struct any_type {
  int32_t len;
  unsigned char* ptr;
  int16_t error;
};

struct atime {
  int16_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_msec;
  int16_t ofs_min, ofs_hour, utc;
};

// ---- codec error exit ----------------------------------------------------

// What aaerror throws; only aarecover catches it.
class CodecError : public std::exception {
 public:
  explicit CodecError(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "BER codec error"; }

 private:
  int code_;
};

extern int iparms[5];
extern int QZc_ostrel_error;
extern int aaextensibility;
extern int freeall;

// The one place where a program may watch every codec error as it happens
// (before the exit leaves the reader or writer). Null: no watcher.
typedef void (*aaerror_hook_t)(int code);
void aaseterrorhook(aaerror_hook_t hook);

[[noreturn]] void aaerror(int i);

// Runs f() under the recovery point: 0 when it returns, -(2000 + code) after
// a codec error. f must not leak other exceptions.
template <class F>
int aarecover(F&& f) {
  try {
    f();
    return 0;
  } catch (const CodecError& e) {
    return -(2000 + e.code());
  }
}

// ---- decoder ---------------------------------------------------------------

enum { QZC_MAXLEV = 512, QZC_INDEFINITE = (int)0x80000000 };

int setp(unsigned char* a, int i);
void aamark();
void aarestore();
int getid(int c, int t);
int gettype();
int chkend();
void aaskip();
void aaextens(int e);
int getlen();
int aadatalen();
int getextlen();
int igetlen();
int aapeek();  // the choice code of the next element, -1 at the level's end
int aalevel();
int aacons();  // 0x20 when the last identifier read was constructed

void getbit(bool* v);
void getint(int16_t* v);
void getlong(int32_t* v);
void getulong(uint32_t* v);
void getdouble(double* v);
int getany(any_type* v);
void getbitv(bits* v);
unsigned char* getbitn(unsigned char* d, int16_t* r, unsigned char* end);
void getbits(int n, bool* v);
void getbitw(uint16_t* v);
void getoctv(octstgv* v);
void getocts(int n, octstg* v);
unsigned char* getoctn(unsigned char* d, unsigned char* end);
void aaadjbit();
void aaadjoct();
char* getstgv();
void getstg(int n, char* v);
char* aa_scopy(const char* s, char* d, int l);
void aa_copy(const unsigned char* s, unsigned char* d, int l);
void getobj(int n, objid* v);
void getobjv(objidv* v);
void getext(ext_type* v);
void getextv(extv_type* v);
void getutc(atime* v);
void gettime(atime* v);
int16_t getofs(atime* v);
void getfix(int i, int16_t* v, int n);
int apdugetvar(int16_t* v);
void x60(int n, int16_t* v);
void x1000(int n, int16_t* v);
void display();

// ---- decoder pool ----------------------------------------------------------

// What one decode may take from the pool: QZC_DECODE_FACTOR times the
// octets setp was given, and never less than QZC_DECODE_FLOOR (a small
// message still gets its records: a filter of 64 items alone takes a third
// of a megabyte, each item's record having room for any of its forms, and
// a request with every list at its limit about one megabyte). A
// decode that
// wants more ends with codec error 18, as when malloc fails. Counted is what
// malloc takes for each block, its header and the link word included.
enum { QZC_DECODE_FACTOR = 8, QZC_DECODE_FLOOR = 2 * 1024 * 1024 };

void* aamalloc(int size);
// Starts the count of a new decode of `octets` input octets (setp does).
void aabudget(long octets);
// What the pool has taken since the current decode began, and its budget.
size_t aaspent();
size_t aabudgetleft();
void* aagetlist();
void* aagetplist();
void aafreeall(void* list);
void aaprintall(void* list);

// ---- encoder ---------------------------------------------------------------

void setf(unsigned char* a, int i);
unsigned char* getf();
int addid(int c, int t, int l);
int addeoc();
int addbit(int v);
int addint(int v);
int addlong(int32_t v);
int addulong(uint32_t v);
int adddouble(double m);
int addocts(const octstg* v);
int addoctv(const octstgv* v);
int addrawocts(const unsigned char* p, int len);
int addstg(const char* v);
int addstgv(char* v);
int addbitv(const bits* v);
int addbits(int n, const bool* v);
int addbitw(int n, int v);
int addobj(const objid* v);
int addobjv(const objidv* v);
int addutc(const atime* t);
int addtime(const atime* t);
int addany(const any_type* v);
int addext(const ext_type* v);
int addextv(const extv_type* v);
int aalenid(int len);
int afadjbit(int len);
int afadjoct(int len);

#endif
