// Trace dumps of the postmaster's records: the operation request and
// response, remote and local addresses, the receive codes, and the BER
// encode and decode cursors. Each returns 0.
#pragma once

#include <stdio.h>

#include "xmp_ber.h"

struct P_OP_REQ;
struct P_OP_RSP;
struct remoteaddr_t;
struct localaddr_t;

struct IMP_SAF_REQ_s;

extern "C" {
int _mp_debug_saf_req_dump(FILE* debug_stream, const IMP_SAF_REQ_s* psaf_req, OM_uint32 depth, OM_uint32 column);
int _mp_debug_p_op_req_dump(FILE* debug_stream, const P_OP_REQ* preq, OM_uint32 depth, OM_uint32 column);
int _mp_debug_p_op_rsp_dump(FILE* debug_stream, const P_OP_RSP* prsp, OM_uint32 depth, OM_uint32 column);
int _mp_debug_remote_addr_dump(FILE* debug_stream, const remoteaddr_t* paddr, OM_uint32 depth, OM_uint32 column);
int _mp_debug_local_addr_dump(FILE* debug_stream, const localaddr_t* paddr, OM_uint32 depth, OM_uint32 column);
int _mp_debug_primitive_dump(FILE* debug_stream, OM_sint32 primitive);
int _mp_debug_mode_return_dump(FILE* debug_stream, OM_sint32 mode);
int _mp_debug_completion_dump(FILE* debug_stream, OM_sint32 completion);
int _mp_debug_encode_dump(FILE* debug_stream, const IMP_ENCODE* pencode, OM_uint32 depth, OM_uint32 column);
int _mp_debug_decode_dump(FILE* debug_stream, const IMP_DECODE* pdecode, OM_uint32 depth, OM_uint32 column);
}
