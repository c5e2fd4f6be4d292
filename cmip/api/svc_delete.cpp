// M-DELETE: request for the base object or what scope and filter select,
// indication, response with linked replies, confirmation. Always confirmed.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpDelete = 5;  // the postmaster's operation code

int deleteResult(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out) {
  return getResultHead(kw, m->v.cmisDeleteResult, cntl, out);
}

int noMoreKeywords(int, void*, bool, PEIDeleteResult*) { return 1; }

}  // namespace

int32_t QZcDeleteReq(int32_t nmcs_uid, QZcObject* base_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                     int32_t* status) {
  Primitive p(QZC_OPN_DELETE, QZC_PRIM_REQUEST, "deletereq");
  int rc = startRequest(p, nmcs_uid, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  if (!m) return p.exitAt(-3, __LINE__);
  m->t = kPeiDeleteRequest;
  PEIDeleteArgument* a = &m->v.cmisDeleteRequest;
  p.pd().base_object = base_object;
  if ((rc = putBaseObject(base_object, &a->baseManagedObjectClass, &a->baseManagedObjectInstance)) != 0)
    return p.exit(rc, QZc_PP_BASE_OBJECT, base_object);
  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER};
  P_OP_REQ req = requestOp(kOpDelete, 1);
  ADDR_T dest{};
  return sendRequest(
      p, t, vvector, m, nmcs_uid, &req, a->baseManagedObjectClass, &a->baseManagedObjectInstance, fd,
      [&](int k, void* v) { return putRequestHead(k, v, a, &a->m, &req, &dest); }, nothingToRefuse);
}

int32_t QZcDeleteInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcObject** bobj, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_DELETE, QZC_PRIM_INDICATION, "deleteind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kPeiDeleteRequest, -1, nullptr}, &m, &result);
  if (rc) return result;
  PEIDeleteArgument* a = &m->v.cmisDeleteRequest;
  if (!bobj) return p.exit(-375, QZc_PP_BASE_OBJECT);
  if ((rc = getManagedObject(0x03, a->baseManagedObjectClass, &a->baseManagedObjectInstance, bobj)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_BASE_OBJECT);
  Template t{QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER};
  return deliverIndication(p, t, vvector, [&](int k, void** out) { return getRequestHead(k, a, out); });
}

int32_t QZcDeleteRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_DELETE, QZC_PRIM_RESPONSE, "deletersp");
  Template t{QZC_KW_LINKED_ID, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME, QZC_KW_ERROR};
  return respond<PEIDeleteResult>(p, nmcs_uid, req_id, vvector, t,
                                  ResponseCodes{QZC_OPN_DELETE, kOpDelete, kPeiDeleteResult, true, true},
                                  noMoreKeywords, nothingMore<PEIDeleteResult>);
}

int32_t QZcDeleteCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_DELETE, QZC_PRIM_CONFIRMATION, "deletecnf");
  Template t{QZC_KW_LINKED_ID, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME, QZC_KW_ERROR};
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_DELETE, kPeiDeleteResult,
                 deleteResult);
}
