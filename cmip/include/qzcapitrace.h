// The API pool (memory a primitive allocates while it builds records; all
// of it released at once at the primitive's end) and the API tracing into
// the trace facility under subsystem 83: an error trace of failed
// primitives and failed receives, and an API trace that also records every
// primitive decoded without error.
//
// The records are written field by field at their natural widths (pointers
// as this machine holds them); their lengths follow from that and are the
// sizes below plus the three header octets.
#pragma once

#include <cstdint>

#include "ntl.h"
#include "qzcmapi.h"
#include "qzcrecords.h"

// ---- API pool ----------------------------------------------------------------------

void* QZc_apiaamalloc(int size);
void* QZc_apiaagetlist();
void* QZc_apiaagetplist();
void QZc_apiaafreeall(void* list);
void QZc_apiaaprintall(void* list);

// ---- trace settings -----------------------------------------------------------------

extern int16_t QZc_inherited_ss;  // -1 keeps 83; 127 switches API tracing off
extern int16_t QZc_eff_ss;
extern bool QZc_api_trace_flag;
extern bool QZc_error_trace_flag;
extern int QZc_decode_tr_built;
extern int QZc_error_tr_built;
extern bool QZc_local_tl_buf_used;
extern int QZc_error_while_tracing;

// Record kinds (third header octet).
enum {
  QZC_TR_DECODED = 1,
  QZC_TR_DECODE_FAILED = 3,
  QZC_TR_ENCODE_FAILED = 4,
  QZC_TR_TEXT = 10,
  QZC_TR_RECEIVE_FAILED = 11,
};
constexpr int QZC_TR_HEADER = 3;

struct QZcRcvHdr {
  int32_t retcode;
  int16_t handle;
  int32_t mode;
  int32_t cntl_valid;
  uint64_t cntl_addr;
  QZcPDUCntl cntl;
  int32_t len;
  uint64_t msgbuff;
};

struct QZcDecodeHdr {
  int32_t fu;
  int32_t prim;
  QZcPDUCntl cntl;
  int32_t decode_buff_len;
  uint64_t decode_buff;
  uint64_t msgbuff;
  int32_t peilen;
  int32_t result;
  int32_t num_kw;
  uint8_t data;
};

struct QZcEncodeErrHdr {
  int32_t fu;
  int32_t prim;
  int32_t result;
};

// ---- tracing, in the order of a primitive's life -------------------------------------

void QZc_init_tracing();
void QZc_save_trace_info_dec(int* fu, int* prim, QZcPDUCntl* cntl, unsigned char** msgbuff,
                             unsigned char** decode_buff, int* decode_buff_len, QZcOpParmsPair** vvector,
                             QZcPrintData* pdata);
void QZc_save_trace_info_enc(int* fu, int* prim, QZcPrintData* pdata);
void QZc_build_trace(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms);
void QZc_build_trace_dec(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms);
void QZc_build_trace_enc(int result, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms);
void QZc_trace_dec_noerr(int return_val, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms);
void QZc_build_error_trace(int err_code, int pptag, void* ptr, int vvkw, QZcPrintData* inpparms);
void QZc_api_write_trace();
void QZc_trace_rcv(int32_t retcode, QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t len,
                   unsigned char* msgbuff, int cntl_valid);
void QZc_internal_tr_error();
int QZc_size_vvector(const QZcOpParmsPair* vv);
void QZc_fill_header(int hdr, vector_buf_type* tl_buf);
int QZc_give_header(int err_code, const QZcPrintData* inpparms);
void QZc_init_error_trace();
void call_ntl_write(const vector_buf_type* buf);

// Copies n octets, correctly for overlapping areas.
void sl_bcopy(const char* src, char* dst, int n);
