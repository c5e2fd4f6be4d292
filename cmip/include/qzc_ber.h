// The BER runtime of libqzc: the value records shared by the decoder, the
// encoder and the generated message records, the decoder and encoder calls,
// the decoder pool and the codec error exit.
//
// The runtime keeps one decoding and one encoding state per process; the
// library is single-threaded. A reader or writer never returns an error: it
// calls aaerror, which records the code and leaves by a CodecError
// exception. Callers set the recovery point with aarecover, which catches it
// and gives -(2000 + code); nothing escapes past that point. Both are C++
// (qzc_ber_cxx.h): a C program uses the records and the calls that do not
// read or write, never a reader or writer itself.
#ifndef QZC_BER_H
#define QZC_BER_H

#include <stddef.h>
#include <stdint.h>
#include <stdbool.h>

#ifdef __cplusplus
// The exception of the error exit, aarecover, and the bounded octet fields
// as one template.
#include "qzc_ber_cxx.h"
#else
// The bounded octet fields of the records, one type per capacity: a length
// and room for N octets in the record itself.
#define QZC_OCTSTG(N) struct octstg_##N
struct octstg_4 { int16_t length; unsigned char value[4]; };
struct octstg_8 { int16_t length; unsigned char value[8]; };
struct octstg_16 { int16_t length; unsigned char value[16]; };
struct octstg_32 { int16_t length; unsigned char value[32]; };
struct octstg_512 { int16_t length; unsigned char value[512]; };
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int Length;

typedef struct bits {
  int16_t residue;
  struct {
    int32_t length;
    unsigned char* data;
  } v;
} bits;

// A bounded OCTET STRING kept inline; the containing record gives the room
// for the capacity its reader passes to getocts.
typedef struct octstg {
  int16_t length;
  unsigned char value[1];
} octstg;

typedef struct octstgv {
  int32_t length;
  unsigned char* value;
} octstgv;

enum { QZC_OID_MAX = 64 };

// Arcs travel as unsigned 32-bit subidentifiers held in signed fields.
typedef struct objid {
  uint16_t length;
  int32_t id[QZC_OID_MAX];
} objid;

typedef struct objidv {
  uint16_t length;
  int32_t* id;
} objidv;

typedef struct ext_type {
  int16_t ctxid;
  objid id;
  char objdesc[33];
  int16_t encoding;
  bits v;
} ext_type;

typedef struct extv_type {
  int16_t ctxid;
  objidv id;
  char* objdesc;
  int16_t encoding;
  bits v;
} extv_type;

typedef struct any_type {
  int32_t len;
  unsigned char* ptr;
  int16_t error;
} any_type;

typedef struct atime {
  int16_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_msec;
  int16_t ofs_min, ofs_hour, utc;
} atime;

// ---- codec error exit ----------------------------------------------------

extern int iparms[5];
extern int QZc_ostrel_error;
extern int aaextensibility;
extern int freeall;

// The one place where a program may watch every codec error as it happens
// (before the exit leaves the reader or writer). Null: no watcher.
typedef void (*aaerror_hook_t)(int code);
void aaseterrorhook(aaerror_hook_t hook);

// Records the code and leaves the reader or writer: in C++ by the exception
// that aarecover (qzc_ber_cxx.h) catches.
__attribute__((noreturn)) void aaerror(int i);

// ---- decoder ---------------------------------------------------------------

enum { QZC_MAXLEV = 512, QZC_INDEFINITE = (int)0x80000000 };

// The decoder refuses a level deeper than QZC_MAXLEV - 1 (code 17). Each
// level it opens at QZC_NOTED_LEVEL and deeper it notes in
// /tmp/testFilter.out (three lines, about eighty octets), and decoding goes
// on. The notes file is turned over once the next note would take it past
// `bytes` (0: never), with `kept` older files kept (".1", ...): 1 MiB and
// one older file until the program says otherwise.
enum { QZC_NOTED_LEVEL = 450 };
void aanotesbound(long bytes, int kept);

int setp(unsigned char* a, int i);
void aamark(void);
void aarestore(void);
int getid(int c, int t);
int gettype(void);
int chkend(void);
void aaskip(void);
void aaextens(int e);
int getlen(void);
int aadatalen(void);
int getextlen(void);
int igetlen(void);
int aapeek(void);  // the choice code of the next element, -1 at the level's end
// The next element's identifier read when its choice code is `code` (1, the
// length next for igetlen); else 0 and the cursor stays (aapeek's checks).
int aamatch(int code);
int aalevel(void);
int aacons(void);  // 0x20 when the last identifier read was constructed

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
void aaadjbit(void);
void aaadjoct(void);
char* getstgv(void);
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
void display(void);

// ---- decoder pool ----------------------------------------------------------

// What one decode may take from the pool: QZC_DECODE_FACTOR times the
// octets setp was given, and never less than QZC_DECODE_FLOOR (a small
// message still gets its records: a filter of 64 items alone takes a third
// of a megabyte, each item's record having room for any of its forms, and
// a request with every list at its limit about one megabyte). A decode that
// wants more ends with codec error 18, as when malloc fails. Counted is
// what the pool takes from malloc: each slab the blocks are carved from,
// whole, with malloc's header, so the room a slab leaves unused at its end
// (up to a quarter of it) counts as the memory it is.
enum { QZC_DECODE_FACTOR = 8, QZC_DECODE_FLOOR = 2 * 1024 * 1024 };

void* aamalloc(int size);
// Starts the count of a new decode of `octets` input octets (setp does).
void aabudget(long octets);
// What the pool has taken since the current decode began, and its budget.
size_t aaspent(void);
size_t aabudgetleft(void);
void* aagetlist(void);
void* aagetplist(void);
void aafreeall(void* list);
void aaprintall(void* list);

// ---- encoder ---------------------------------------------------------------

void setf(unsigned char* a, int i);
unsigned char* getf(void);
int addid(int c, int t, int l);
int addeoc(void);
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

#ifdef __cplusplus
}
#endif

#endif
