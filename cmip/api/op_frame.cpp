// The operation framework: the encode buffers and their growth, the decode
// buffer and its cursor, the request id, the hand-over to the postmaster and
// the common exit every primitive leaves by.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcapitrace.h"
#include "qzcops.h"
#include "qzcsession.h"

// The API encode buffer survives from one primitive to the next. The cursor and the remaining
// count move together: cursor plus remaining is always the end of the buffer, so a change to one
// needs the matching change to the other.
unsigned char* qzc_api_encode_buff = nullptr;
int32_t qzc_api_encode_len = 0;
unsigned char* qzcapi_encode_buff_curr = nullptr;
int32_t qzcapi_encode_buff_len_remaining = 0;
unsigned char* qzformat_buff = nullptr;
int32_t qzformat_len = 8192;

// The decode buffer belongs to the caller. QZc_gdbnext is where the search for the next free place
// starts, QZc_gdbcurr the element handed out last. Being global, they serve one decode buffer at a
// time.
unsigned char* QZc_gdbstart = nullptr;
unsigned char* QZc_gdbnext = nullptr;
unsigned char* QZc_gdbcurr = nullptr;
int32_t QZc_gdbmaxlen = 0;

namespace {

// Blocks the API encode buffer outgrew during the running primitive: the
// message under construction may still point into them, so they live until
// the common exit.
std::vector<unsigned char*>& outgrown() {
  static std::vector<unsigned char*> v;
  return v;
}

void release_outgrown() {
  for (unsigned char* b : outgrown()) std::free(b);
  // Without this the next common exit would free the same blocks again.
  outgrown().clear();
}

}  // namespace

// Allocates only the first time; later calls rewind the cursor and keep whatever size the buffer
// has grown to. Values encoded earlier are overwritten from then on.
int32_t QZc_init_encode_buff() {
  if (!qzc_api_encode_buff) {
    qzc_api_encode_buff = static_cast<unsigned char*>(std::malloc(4096));
    if (!qzc_api_encode_buff) return -3;
    qzc_api_encode_len = 4096;
  }
  qzcapi_encode_buff_curr = qzc_api_encode_buff;
  qzcapi_encode_buff_len_remaining = qzc_api_encode_len;
  return 0;
}

int QZc_call_QZcEncode(QZcAttributeValue* attrval, PEIAttributeValue* outattrval) {
  if (!qzc_api_encode_buff && QZc_init_encode_buff() != 0) return -3;
  QZcED_set_caller();
  int n = QZcEncode(attrval, qzcapi_encode_buff_curr, qzcapi_encode_buff_len_remaining);
  // Doubles until the value fits. With 4096 octets, 4000 of them used and a value of 5000, the
  // first growth leaves 8192 - 4000 = 4192, still too few, and the second leaves 12384.
  while (n == QZC_MAPI_ENCODE_ROOM) {
    int32_t used = static_cast<int32_t>(qzcapi_encode_buff_curr - qzc_api_encode_buff);
    // Keeps the doubling inside int32_t: the largest buffer is 1 << 30 octets.
    if (qzc_api_encode_len > (1 << 29)) return -3;
    int32_t len = qzc_api_encode_len * 2;
    unsigned char* b = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(len)));
    if (!b) return -3;
    // Copies what earlier values wrote, so their offsets stay the same in the new block. The old
    // block goes on the outgrown list and is not freed here.
    std::memcpy(b, qzc_api_encode_buff, static_cast<size_t>(used));
    outgrown().push_back(qzc_api_encode_buff);
    qzc_api_encode_buff = b;
    qzc_api_encode_len = len;
    qzcapi_encode_buff_curr = b + used;
    qzcapi_encode_buff_len_remaining = len - used;
    n = QZcEncode(attrval, qzcapi_encode_buff_curr, qzcapi_encode_buff_len_remaining);
  }
  if (n < 0) return n;
  QZcAnyType any{1, n, qzcapi_encode_buff_curr};
  // Moves past the value so that the next one does not overwrite it.
  qzcapi_encode_buff_curr += n;
  qzcapi_encode_buff_len_remaining -= n;
  int rc = QZc_cp_any(&any, &outattrval->v.av);
  if (rc != 0) return rc;
  outattrval->t = 0x4000;
  return 0;
}

// The format buffer is kept between calls and only grows. The result points into it, so it holds
// only until the next encode.
int QZc_encode_pei(PEIMSG* m, unsigned char** start, int* len) {
  if (!qzformat_buff) {
    qzformat_buff = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(qzformat_len)));
    if (!qzformat_buff) return -3;
  }
  for (;;) {
    int n = 0;
    setf(qzformat_buff, qzformat_len);
    int rc = aarecover([&] { n = fPEIMSG(m); });
    QZc_ostrel_error = rc;
    if (rc == 0) {
      *start = getf();
      *len = n;
      return 0;
    }
    // Only -2026 is cured by more room; any other code would come back on each retry.
    if (rc != -2026) return rc;
    // The output buffer was too small: twice the size, and encode again.
    std::free(qzformat_buff);
    // Nulled with the length put back to 8192 on failure, so that the next call allocates afresh
    // instead of using a freed block.
    qzformat_buff = nullptr;
    int32_t next = qzformat_len > (1 << 29) ? 0 : qzformat_len * 2;
    qzformat_buff = next ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(next))) : nullptr;
    if (!qzformat_buff) {
      qzformat_len = 8192;
      return -3;
    }
    qzformat_len = next;
  }
}

// Keeps the low 16 bits as a signed number: 0x12345 becomes 0x2345. QZc_generate_pstid_from_reqid
// applies the same cut on the way back.
int QZc_generate_reqid(int, int pservertid) { return static_cast<int16_t>(pservertid & 0xffff); }

int QZc_generate_pstid_from_reqid(int, int req_id) { return static_cast<int16_t>(req_id & 0xffff); }

// cntl is a copy, so the fields set here do not reach the caller's record, and the transaction id
// is returned as the result instead. *fd is written on failure too.
int QZc_call_p_operation(int bindid, unsigned char* startOfPdu, int len, P_OP_REQ cntl, PSERVERObjectClass* obcp,
                         PSERVERObjectInstance* obip, QZcRcvHandle* fd) {
  cntl.pei_type = PEI_QZCAPI;
  cntl.connectparms = nullptr;
  cntl.environparms = nullptr;
  cntl.fwd_evt_to_laddr = -1;
  int sock = -1;
  int rc = p_operation(static_cast<short>(bindid), &cntl, obcp, obip, startOfPdu, len, &sock);
  if (fd) *fd = static_cast<QZcRcvHandle>(sock);
  if (rc < 0) return QZc_translate_pserver_error(rc);
  return cntl.transactid;
}

// A trial decode: the message is dropped and only the code returned. It frees the whole decoder
// pool, so a message decoded earlier must no longer be in use.
int QZc_parse_pdu(unsigned char* startOfPdu, int lenOfPdu) {
  if (!startOfPdu || lenOfPdu <= 0) return -36;
  setp(startOfPdu, lenOfPdu);
  int rc = aarecover([] { aPEIMSG(); });
  aafreeall(aagetlist());
  return rc;
}

// ---- decode buffer ------------------------------------------------------------------

void QZc_init_decode() { QZc_init_tracing(); }

// The whole buffer is zeroed, so len must not exceed what the caller really owns.
int32_t QZc_init_decode_buff(unsigned char* start, int32_t len) {
  if (!start) return -34;
  if (len <= 0) return -21;
  std::memset(start, 0, static_cast<size_t>(len));
  QZc_gdbstart = QZc_gdbnext = QZc_gdbcurr = start;
  QZc_gdbmaxlen = len;
  return 0;
}

int QZc_next_element(unsigned len, void** p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(QZc_gdbnext);
  uintptr_t end = reinterpret_cast<uintptr_t>(QZc_gdbstart) + static_cast<uintptr_t>(QZc_gdbmaxlen);
  // Always moves on, by 8 when already aligned: in an aligned buffer the first element lies at
  // offset 8, and after one int32 the length used is 12. A buffer of 8 octets therefore holds
  // nothing.
  a = a - (a % 8) + 8;
  QZc_gdbnext = QZc_gdbstart + (a - reinterpret_cast<uintptr_t>(QZc_gdbstart));
  // Compared without forming a pointer past the buffer.
  if (a < end && len < end - a) {
    *p = QZc_gdbnext;
    QZc_gdbcurr = QZc_gdbnext;
    QZc_gdbnext += len;
    return 0;
  }
  *p = nullptr;
  return -5;
}

unsigned char* QZc_remaining_decode_buff_start() { return QZc_gdbnext; }

int32_t QZc_decode_buff_len_remaining() {
  long r = (QZc_gdbstart + QZc_gdbmaxlen) - QZc_gdbnext;
  // A refused QZc_next_element may leave the cursor beyond the end; that counts as nothing left.
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

// With 10 octets left, n = 4 leaves 5, while n = 10 ends exactly at the end and takes no extra
// octet.
int increment_decode_buff_ptr(unsigned n) {
  if (static_cast<long>(n) > QZc_decode_buff_len_remaining()) return -6;
  QZc_gdbnext += n;
  // The one octet more of the original rule, where it still lies inside.
  if (QZc_gdbnext < QZc_gdbstart + QZc_gdbmaxlen) QZc_gdbnext += 1;
  return 0;
}

// Unchecked: p must lie in the current buffer, such as a place taken from
// QZc_remaining_decode_buff_start. Elements handed out beyond it will be overwritten.
void QZc_reset_decode_buff_ptr(unsigned char* p) { QZc_gdbnext = p; }

// Counts the alignment gaps as well as the elements.
int32_t QZcDecodeBuffLenUsed() { return static_cast<int32_t>(QZc_gdbnext - QZc_gdbstart); }

// ---- common exit ---------------------------------------------------------------------

int32_t QZc_clean_mem(int32_t err_code, int pptag, void* ptr, int32_t vvkw, QZcPrintData* inpparms) {
  QZc_build_trace(err_code, pptag, ptr, vvkw, inpparms);
  QZc_api_write_trace();
  QZc_apiaafreeall(QZc_apiaagetlist());
  aafreeall(aagetlist());
  QZcPrintFree();
  release_outgrown();
  return err_code;
}
