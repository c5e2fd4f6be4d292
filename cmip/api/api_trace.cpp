// API tracing: what a primitive or a receive records in the trace facility
// under subsystem 83 (or the subsystem an application asked for).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "qzcapitrace.h"

// Turns the outcome of a primitive into a trace record and hands it to ntl_write. QZc_init_tracing
// has to run first, since it sets the flags the later steps test and clears what the previous
// primitive left. A save call then gathers pointers to the caller's variables, QZc_build_trace
// takes the decode or the encode path and leaves a buffer vector behind, and QZc_api_write_trace
// writes the one that applies. A failed receive skips these stages and is written at once. The
// pending state is global, so one primitive must finish before the next begins, and records in the
// API pool must be written before it is freed.
int16_t QZc_inherited_ss = -1;
int16_t QZc_eff_ss = QZC_TRACE_SUBSYSTEM;
bool QZc_api_trace_flag = false;
bool QZc_error_trace_flag = false;
int QZc_decode_tr_built = 0;
int QZc_error_tr_built = 0;
// Set when the record to write is the fallback text in local_tl_buf, because the pool or
// QZcPrintParms could not deliver the real one.
bool QZc_local_tl_buf_used = false;
// Once set, QZc_api_write_trace writes the internal error text in place of whatever was built.
int QZc_error_while_tracing = 0;

namespace {

const char kNoMemMaster[] = "         No memory for tracing\n";
const char kInternalMaster[] = "         QZcAPI internal error while tracing\n";
// Writable copies, because header() stamps its bytes over the leading blanks; QZc_init_tracing
// restores them from the masters.
char no_mem_text[sizeof kNoMemMaster];
char internal_text[sizeof kInternalMaster];

// Vectors end with an entry whose pointer is null, so this one has room for a single record and
// its end.
vector_buf_type dec_tl_buf[2];
vector_buf_type local_tl_buf[5];
vector_buf_type* pp_tl_buf = nullptr;
char s[400];  // an error line: the "detected on line" text and the error text
char s160[160];

QZcPrintData qzc_tr_data;
// One keyword and the terminating zero keyword. QZcPrintData wants a pointer to a vector pointer,
// which is why qzc_tr_vvp exists as well.
QZcOpParmsPair qzc_tr_vv[2];
QZcOpParmsPair* qzc_tr_vvp = nullptr;

// The receive record has a fixed size and its own buffer, so tracing a failed receive needs no
// room in the pool.
constexpr int kRcvRecord = QZC_TR_HEADER + sizeof(QZcRcvHdr);
unsigned char rcv_record[kRcvRecord];

ntlwrt_flag_type trace_flags() {
  ntlwrt_flag_type f{};
  return f;
}

void header(unsigned char* p, int kind) {
  p[0] = 0xFF;
  p[1] = static_cast<unsigned char>(QZC_TRACE_SUBSYSTEM);
  p[2] = static_cast<unsigned char>(kind);
}

// The text record of no_mem_text or internal_text: header over the first
// three blanks; with or without its terminating NUL.
vector_buf_type text_record(char* text, size_t size, bool with_nul) {
  header(reinterpret_cast<unsigned char*>(text), QZC_TR_TEXT);
  return vector_buf_type{text, static_cast<int>(with_nul ? size : size - 1)};
}

// Addresses are recorded as 64-bit numbers whatever the pointer size; they identify a buffer and
// are not followed.
uint64_t addr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Builds the decode record into the API pool; null with the no-memory text
// in the fallback vector when the pool has no room.
const char* build_decode_record(int result, const QZcPrintData* pd, int* len) {
  QZcDecodeHdr h{};
  h.fu = pd->fu ? *pd->fu : 0;
  h.prim = pd->primitive ? *pd->primitive : 0;
  if (pd->cntl) h.cntl = *pd->cntl;
  h.decode_buff_len = pd->decode_buff_len ? *pd->decode_buff_len : 0;
  h.decode_buff = pd->decode_buff ? addr(*pd->decode_buff) : 0;
  unsigned char* msg = pd->msgbuff ? *pd->msgbuff : nullptr;
  h.msgbuff = addr(msg);
  // The header keeps the length as it was read, even when it is negative or there is no buffer;
  // only the copy below uses the checked length.
  h.peilen = pd->cntl ? pd->cntl->u.msg.len_read : 0;
  h.result = result;
  const QZcOpParmsPair* vv = pd->vvector ? *pd->vvector : nullptr;
  // The count includes the terminating zero keyword, so the loop below copies that too. Two
  // keywords and a 100-byte message give the two headers plus 4 * 3 + 100 = 112 bytes.
  h.num_kw = QZc_size_vvector(vv);
  int peilen = h.peilen > 0 && msg ? h.peilen : 0;
  int size = QZC_TR_HEADER + static_cast<int>(sizeof h) + 4 * h.num_kw + peilen;
  unsigned char* p = static_cast<unsigned char*>(QZc_apiaamalloc(size));
  if (!p) {
    local_tl_buf[0] = text_record(no_mem_text, sizeof no_mem_text, true);
    local_tl_buf[1] = vector_buf_type{nullptr, 0};
    QZc_local_tl_buf_used = true;
    return nullptr;
  }
  QZcPrintData copy = *pd;
  header(p, QZc_give_header(result, &copy));
  std::memcpy(p + QZC_TR_HEADER, &h, sizeof h);
  unsigned char* k = p + QZC_TR_HEADER + sizeof h;
  for (int i = 0; i < h.num_kw; i++) {
    int32_t kw = vv[i].keyword;
    // memcpy, because nothing guarantees that k is aligned for an int32_t.
    std::memcpy(k + 4 * i, &kw, 4);
  }
  if (peilen) std::memcpy(k + 4 * h.num_kw, msg, static_cast<size_t>(peilen));
  *len = size;
  return reinterpret_cast<const char*>(p);
}

}  // namespace

void QZc_init_tracing() {
  QZc_api_trace_flag = false;
  QZc_error_trace_flag = false;
  // An inherited 127 leaves both flags off, so the save and build calls return at once; -1 means
  // nothing was inherited and leaves QZc_eff_ss as it is.
  if (QZc_inherited_ss == 127) return;
  if (QZc_inherited_ss != -1) QZc_eff_ss = QZc_inherited_ss;
  ntlwrt_flag_type f = trace_flags();
  // Every primitive starts here: one look at the facility answers for both
  // classes when neither is on, the usual case.
  bool either = ntl_check(QZc_eff_ss, QZC_TRACE_ERROR_MASK | QZC_TRACE_API_MASK, f) == 0;
  if (either && ntl_check(QZc_eff_ss, QZC_TRACE_ERROR_MASK, f) == 0) QZc_error_trace_flag = true;
  // API tracing implies error tracing, so the error flag is raised even if the error class itself
  // is off.
  if (either && ntl_check(QZc_eff_ss, QZC_TRACE_API_MASK, f) == 0) {
    QZc_api_trace_flag = true;
    QZc_error_trace_flag = true;
  }
  if (QZc_error_trace_flag) QZc_init_error_trace();
  dec_tl_buf[1] = vector_buf_type{nullptr, 0};
  QZc_decode_tr_built = 0;
  QZc_error_tr_built = 0;
  QZc_local_tl_buf_used = false;
  QZc_error_while_tracing = 0;
  std::memcpy(no_mem_text, kNoMemMaster, sizeof kNoMemMaster);
  std::memcpy(internal_text, kInternalMaster, sizeof kInternalMaster);
}

// Drops the parameter pointers of the previous primitive, which QZcPrintParms would otherwise be
// given again with the next error.
void QZc_init_error_trace() {
  qzc_tr_data = QZcPrintData{};
  std::memset(qzc_tr_vv, 0, sizeof qzc_tr_vv);
  qzc_tr_vvp = nullptr;
}

// Stores addresses, not values: the record shows what the variables hold when it is built, so they
// must still exist then. With tracing off pdata is left untouched.
void QZc_save_trace_info_dec(int* fu, int* prim, QZcPDUCntl* cntl, unsigned char** msgbuff,
                             unsigned char** decode_buff, int* decode_buff_len, QZcOpParmsPair** vvector,
                             QZcPrintData* pdata) {
  if (!(QZc_api_trace_flag || QZc_error_trace_flag) || !pdata) return;
  *pdata = QZcPrintData{};
  pdata->fu = fu;
  pdata->primitive = prim;
  pdata->cntl = cntl;
  pdata->msgbuff = msgbuff;
  pdata->decode_buff = decode_buff;
  pdata->decode_buff_len = decode_buff_len;
  pdata->vvector = vvector;
}

void QZc_save_trace_info_enc(int* fu, int* prim, QZcPrintData* pdata) {
  if (!(QZc_api_trace_flag || QZc_error_trace_flag) || !pdata) return;
  *pdata = QZcPrintData{};
  pdata->fu = fu;
  pdata->primitive = prim;
}

// Chooses the record kind from the primitive: requests and responses are encoded, so their kind is
// always the encode failure, while indications and confirmations are decoded and the sign of
// err_code decides. A missing or unknown primitive yields 0 and marks an internal error.
int QZc_give_header(int err_code, const QZcPrintData* inpparms) {
  int prim = inpparms && inpparms->primitive ? *inpparms->primitive : 0;
  if (prim == QZC_PRIM_REQUEST || prim == QZC_PRIM_RESPONSE) return QZC_TR_ENCODE_FAILED;
  if (prim == QZC_PRIM_INDICATION || prim == QZC_PRIM_CONFIRMATION)
    return err_code < 0 ? QZC_TR_DECODE_FAILED : QZC_TR_DECODED;
  QZc_error_while_tracing = 1;
  return 0;
}

void QZc_build_trace(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms) {
  if (!QZc_api_trace_flag && !QZc_error_trace_flag) return;
  // Successes belong to the API class alone; with only error tracing on they are dropped here.
  if (result >= 0 && !QZc_api_trace_flag) return;
  int prim = inpparms && inpparms->primitive ? *inpparms->primitive : 0;
  if (prim == QZC_PRIM_INDICATION || prim == QZC_PRIM_CONFIRMATION)
    QZc_build_trace_dec(result, pptag, ptr, vvkw, inpparms);
  else if (prim == QZC_PRIM_REQUEST || prim == QZC_PRIM_RESPONSE)
    QZc_build_trace_enc(result, pptag, ptr, vvkw, inpparms);
  else
    QZc_error_while_tracing = 1;
}

void QZc_build_trace_dec(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms) {
  if (result < 0 && QZc_error_trace_flag)
    QZc_build_error_trace(result, pptag, ptr, vvkw, inpparms);
  else if (result >= 0 && QZc_api_trace_flag)
    QZc_trace_dec_noerr(result, pptag, ptr, vvkw, inpparms);
}

// A successful encode leaves no record, even with API tracing on.
void QZc_build_trace_enc(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms) {
  if (result < 0) QZc_build_error_trace(result, pptag, ptr, vvkw, inpparms);
}

void QZc_trace_dec_noerr(int return_val, int, void*, int, QZcPrintData* inpparms) {
  if (!inpparms) {
    QZc_error_while_tracing = 1;
    return;
  }
  QZc_decode_tr_built = 1;
  int len = 0;
  const char* rec = build_decode_record(return_val, inpparms, &len);
  // Without pool room build_decode_record has already put the no-memory text in local_tl_buf,
  // which QZc_api_write_trace prefers to dec_tl_buf.
  if (!rec) return;
  dec_tl_buf[0] = vector_buf_type{rec, len};
  dec_tl_buf[1] = vector_buf_type{nullptr, 0};
}

// Builds the vector for a failure: QZcPrintParms lays out the parameters, entry 0 becomes the
// encode or decode header record, and the error text is appended. pptag says what ptr points to;
// only the one parameter it names is added to the common ones.
void QZc_build_error_trace(int err_code, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms) {
  if (!inpparms) {
    QZc_error_while_tracing = 1;
    return;
  }
  int kind = QZc_give_header(err_code, inpparms);
  QZc_error_tr_built = 1;
  QZcPrintData& e = qzc_tr_data;
  e.fu = inpparms->fu;
  e.primitive = inpparms->primitive;
  e.cntl = inpparms->cntl;
  e.msgbuff = inpparms->msgbuff;
  e.decode_buff = inpparms->decode_buff;
  e.decode_buff_len = inpparms->decode_buff_len;
  switch (pptag) {
    case QZc_PP_BASE_OBJECT: e.base_object = static_cast<QZcObject*>(ptr); break;
    case QZc_PP_MNGD_OBJ: e.mngd_obj = static_cast<QZcObject*>(ptr); break;
    case QZc_PP_CREATE_OBJ: e.create_obj = static_cast<QZcCreateObject*>(ptr); break;
    case QZc_PP_MOD_LIST: e.mod_list = ptr; break;
    case QZc_PP_MODE: e.mode = static_cast<int*>(ptr); break;
    case QZc_PP_EVENT_TYPE: e.event_type = static_cast<QZcEventType*>(ptr); break;
    case QZc_PP_ACTION_TYPE: e.action_type = static_cast<QZcActionType*>(ptr); break;
    case QZc_PP_VARBINDLIST: e.varbindlist = static_cast<QZcVarBindList*>(ptr); break;
    case QZc_PP_COMMUNITY: e.community = static_cast<QZcCommunityName*>(ptr); break;
    case QZc_PP_ERROR_STATUS: e.error_status = static_cast<int*>(ptr); break;
    case QZc_PP_ERROR_INDEX: e.error_index = static_cast<int*>(ptr); break;
    case QZc_PP_VVECTOR:
      qzc_tr_vv[0].keyword = vvkw;
      // The offending pair alone is printed as a vector; the decode record still takes its
      // keywords from the caller's own vector in inpparms.
      qzc_tr_vv[0].variable = static_cast<QZcOpVarType>(ptr);
      qzc_tr_vv[1].keyword = 0;
      qzc_tr_vvp = qzc_tr_vv;
      e.vvector = &qzc_tr_vvp;
      break;
    case QZc_PP_SAF_ERR:
      // Takes back the mark set above, so this error leaves no error record to write.
      QZc_error_tr_built = 0;
      return;
    default:
      if (pptag < QZc_PP_SAF_ERR || pptag > QZc_PP_ERROR_INDEX) QZc_error_while_tracing = 1;
      break;
  }

  // The result is the index of the first unused entry; the error text and the terminator go there
  // and in the entry after it, so both must exist.
  int free_entry = QZcPrintParms(&e, &pp_tl_buf);
  if (free_entry < 0 || !pp_tl_buf) {
    local_tl_buf[0] = text_record(no_mem_text, sizeof no_mem_text, false);
    std::snprintf(s, sizeof s, "%s\n", QZcStrErr(0, err_code));
    local_tl_buf[1] = vector_buf_type{s, static_cast<int>(std::strlen(s) + 1)};
    local_tl_buf[2] = vector_buf_type{nullptr, 0};
    QZc_local_tl_buf_used = true;
    return;
  }
  int prim = *inpparms->primitive;
  if (kind == QZC_TR_ENCODE_FAILED) {
    // The encode header is written over the buffer QZcPrintParms supplied for entry 0, which
    // therefore has to be writable and large enough for it.
    unsigned char* first = reinterpret_cast<unsigned char*>(const_cast<char*>(pp_tl_buf[0].bufptr));
    header(first, kind);
    QZcEncodeErrHdr h{inpparms->fu ? *inpparms->fu : 0, prim, err_code};
    std::memcpy(first + QZC_TR_HEADER, &h, sizeof h);
    pp_tl_buf[0].buflen = QZC_TR_HEADER + static_cast<int>(sizeof h);
  } else if (kind == QZC_TR_DECODE_FAILED) {
    int len = 0;
    const char* rec = build_decode_record(err_code, inpparms, &len);
    if (rec) {
      pp_tl_buf[0] = vector_buf_type{rec, len};
    } else {
      // build_decode_record has just redirected the write to local_tl_buf. Clearing the flag keeps
      // pp_tl_buf in use, so the parameters and the error text are still written and only entry 0
      // becomes the no-memory text.
      QZc_local_tl_buf_used = false;
      pp_tl_buf[0] = text_record(no_mem_text, sizeof no_mem_text, false);
    }
  } else {
    QZc_error_while_tracing = 1;
    return;
  }
  // With this tag no parameter is at fault: vvkw carries the source line number and ptr the file
  // name.
  if (pptag == QZc_PP_NULL) {
    std::snprintf(s160, sizeof s160, "Error detected on line %d of file %s\n", vvkw,
                  ptr ? static_cast<const char*>(ptr) : "");
    std::snprintf(s, sizeof s, "%s%s\n", s160, QZcStrErr(0, err_code));
  } else {
    std::snprintf(s, sizeof s, "%s\n", QZcStrErr(0, err_code));
  }
  // s is static because the vector only points to it and is written later, by QZc_api_write_trace.
  pp_tl_buf[free_entry] = vector_buf_type{s, static_cast<int>(std::strlen(s) + 1)};
  pp_tl_buf[free_entry + 1] = vector_buf_type{nullptr, 0};
}

void QZc_api_write_trace() {
  // The order matters: an internal error overrides everything, an error record comes before a
  // decode record, and the local fallback is tested before dec_tl_buf, whose entry 0 is not filled
  // in that case.
  if (QZc_error_while_tracing) {
    QZc_internal_tr_error();
    return;
  }
  if (!QZc_api_trace_flag && !QZc_error_trace_flag) return;
  if (QZc_error_tr_built) {
    call_ntl_write(QZc_local_tl_buf_used ? local_tl_buf : pp_tl_buf);
  } else if (QZc_local_tl_buf_used) {
    call_ntl_write(local_tl_buf);
  } else if (QZc_decode_tr_built) {
    call_ntl_write(dec_tl_buf);
  }
}

void QZc_trace_rcv(int32_t retcode, QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len,
                   unsigned char* msgbuff, int cntl_valid) {
  if (retcode >= 0 || !QZc_error_trace_flag) return;
  QZcRcvHdr h{};
  h.retcode = retcode;
  h.handle = handle;
  h.mode = mode;
  h.cntl_valid = cntl_valid;
  // The control block is copied only when the caller says it is valid; otherwise just its address
  // is recorded.
  if (cntl_valid && cntl)
    h.cntl = *cntl;
  else
    h.cntl_addr = addr(cntl);
  h.len = len;
  h.msgbuff = addr(msgbuff);
  std::memset(rcv_record, 0, sizeof rcv_record);
  header(rcv_record, QZC_TR_RECEIVE_FAILED);
  std::memcpy(rcv_record + QZC_TR_HEADER, &h, sizeof h);
  vector_buf_type v[2] = {{reinterpret_cast<const char*>(rcv_record), kRcvRecord}, {nullptr, 0}};
  call_ntl_write(v);
}

void QZc_internal_tr_error() {
  vector_buf_type v[2] = {text_record(internal_text, sizeof internal_text, true), {nullptr, 0}};
  call_ntl_write(v);
}

// Counts the entries including the terminating zero keyword: keywords 5, 7, 0 give 3, an empty
// vector gives 1 and a null one 0.
int QZc_size_vvector(const QZcOpParmsPair* vv) {
  if (!vv) return 0;
  int n = 0;
  while (vv[n].keyword != 0) n++;
  return n + 1;
}

// Stamps the header into the entry's buffer, which must be writable, and cuts its length to the
// header alone.
void QZc_fill_header(int hdr, vector_buf_type* tl_buf) {
  header(reinterpret_cast<unsigned char*>(const_cast<char*>(tl_buf->bufptr)), hdr);
  tl_buf->buflen = QZC_TR_HEADER;
}

void call_ntl_write(const vector_buf_type* buf) {
  ntlwrt_info_type info{};
  info.log_instance = 0;
  info.invoke_id = static_cast<int>(getpid());
  info.cid = -1;
  info.uid = static_cast<int>(getuid());
  info.pathid = -1;
  // With API tracing on, errors are also written under the API class; the error class is used only
  // when it alone is on.
  ntl_write(QZc_eff_ss, -1, QZc_api_trace_flag ? QZC_TRACE_API_MASK : QZC_TRACE_ERROR_MASK, &info, trace_flags(),
            buf);
}

// Copies n bytes between areas that may overlap. The direction keeps source bytes from being
// overwritten before they are read: moving 4 bytes from offset 0 to offset 2 runs backwards, since
// going forwards would replace bytes 2 and 3 first.
void sl_bcopy(const char* src, char* dst, int n) {
  if (n <= 0 || src == dst) return;
  if (dst < src) {
    for (int i = 0; i < n; i++) dst[i] = src[i];
  } else {
    for (int i = n - 1; i >= 0; i--) dst[i] = src[i];
  }
}
